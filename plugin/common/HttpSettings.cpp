#include "common/HttpSettings.h"

HttpSettings HttpSettings::FromConfiguration() {
    return HttpSettings();
}
