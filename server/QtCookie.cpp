/*
 * Scans the CR LF separated lines for one that starts with "name="; for "Q=a\r\nT=bc" and name
 * "T", the second line matches and "bc" is returned.
 */
#include "QtCookie.h"

namespace orb {

std::string QtCookieValue(const std::string& qt, const std::string& name) {
    size_t start = 0;
    while (start < qt.size()) {
        size_t end = qt.find("\r\n", start);
        if (end == std::string::npos) {
            end = qt.size();
        }
        if (qt.compare(start, name.size() + 1, name + "=") == 0) {
            return qt.substr(start + name.size() + 1, end - start - name.size() - 1);
        }
        start = end + 2;
    }
    return {};
}

}  // namespace orb
