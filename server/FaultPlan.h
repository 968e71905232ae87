// The faults orb-server stages for tests of its clients, one per page: which fault each page's
// answers carry ("download.php=truncate", "intf.php=503", ...). Parsed once from the command line
// before the server starts and only read afterwards, so any thread may ask.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace orb {

enum class Fault {
    None,
    Refuse,        // the page's server address in the client configuration refuses connections
    Stall,         // no answer until the client gives up (or the server stops)
    Unavailable,   // status 503, the request not served
    ProxyAuth,     // status 407 with a proxy challenge, the request not served
    Truncate,      // the announced length, half the body, then the connection closes
    Corrupt,       // one byte of the body changed (after any digest of it was taken)
    WrongVt,       // the "vt" header does not echo the request's check number
    Oversize,      // the body followed by filler far beyond what any client takes
    CloseMidBody,  // a chunked body that stops halfway, its connection closed
    Unchanged,     // "result=3" in place of the answer's "result=0", its content kept
};

class FaultPlan {
public:
    // The fault of that name as the command line spells it ("503", "wrong-vt", ...).
    static std::optional<Fault> FaultNamed(std::string_view name);

    // Adds "PAGE=FAULT" (PAGE may be "sync" for both sync pages); false with the reason.
    bool Add(std::string_view spec, std::string& error);
    Fault For(std::string_view page) const;
    bool Empty() const { return m_faults.empty(); }
    // The client configuration's server names whose pages are to refuse connections.
    std::set<std::string> RefusedServers() const;

private:
    std::map<std::string, Fault, std::less<>> m_faults;
};

}  // namespace orb
