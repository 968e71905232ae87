/*
 * Formats an event as its name and, in parentheses, the value if there is one, then the quoted ID
 * and the Context when the event had parameters, separated by a comma.
 */
#include "ListenedEvent.h"

#include "CallArguments.h"

namespace nimbo::host {

std::string ListenedEvent::ToText() const {
    std::string text = name + "(";
    std::string separator;
    if (value) {
        text += std::to_string(*value);
        separator = ", ";
    }
    if (hasParams) {
        text += separator + "ID=" + CallArguments::Quote(paramsId) +
                ", Context=" + std::to_string(paramsContext);
    }
    return text + ")";
}

}  // namespace nimbo::host
