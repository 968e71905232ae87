/*
 * Maps each page to the fault it should simulate, filled from "page=fault" specs. Add checks the
 * page against the table of known pages and the fault against the table of known names, and "sync"
 * sets both download.php and upload.php. For answers with the page's fault, or None, and
 * RefusedServers turns pages set to refuse into the configuration's server names. A later spec for
 * the same page replaces the earlier one.
 */
#include "FaultPlan.h"

#include <utility>
#include <vector>

namespace orb {

namespace {

// Names are compared exactly, so matching is case-sensitive. FaultNamed searches this list in
// order.
constexpr std::pair<const char*, Fault> kFaults[] = {
    {"refuse", Fault::Refuse},
    {"stall", Fault::Stall},
    {"503", Fault::Unavailable},
    {"407", Fault::ProxyAuth},
    {"truncate", Fault::Truncate},
    {"corrupt", Fault::Corrupt},
    {"wrong-vt", Fault::WrongVt},
    {"oversize", Fault::Oversize},
    {"close-mid-body", Fault::CloseMidBody},
    {"unchanged", Fault::Unchanged},
};

// Each page with the names of the client configuration's servers that reach it.
const std::map<std::string, std::vector<std::string>, std::less<>>& ServersOfPages() {
    // std::less<> allows lookups with a string_view without building a std::string first.
    static const std::map<std::string, std::vector<std::string>, std::less<>> servers = {
        {"intf.php", {"AccountServer", "AccountServerPlain"}},
        {"checkpwc.php", {"PasswordCheckServer", "PasswordCheckServerPlain"}},
        {"logout.php", {"PasswordCheckServer", "PasswordCheckServerPlain"}},
        {"api.php", {"DataServer"}},
        {"hc.php", {"ReportServer"}},
        {"download.php", {"SyncServer1", "SyncServer2", "SyncServer3", "SyncServer4"}},
        {"upload.php", {"SyncServer1", "SyncServer2", "SyncServer3", "SyncServer4"}},
    };
    return servers;
}

}  // namespace

std::optional<Fault> FaultPlan::FaultNamed(std::string_view name) {
    for (const auto& [text, fault] : kFaults) {
        if (name == text) {
            return fault;
        }
    }
    return std::nullopt;
}

bool FaultPlan::Add(std::string_view spec, std::string& error) {
    // Without '=', equals is npos, so page becomes the whole spec and the fault lookup is skipped,
    // which ends in "no such fault" for a known page. For example, "api.php=503" gives
    // Unavailable.
    const size_t equals = spec.find('=');
    const std::string_view page = spec.substr(0, equals);
    const bool sync = page == "sync";
    if (!sync && !ServersOfPages().contains(page)) {
        error = "bad fault \"" + std::string(spec) + "\": no page \"" + std::string(page) + "\"";
        return false;
    }
    const std::optional<Fault> named =
        equals == std::string_view::npos ? std::nullopt : FaultNamed(spec.substr(equals + 1));
    if (!named) {
        error = "bad fault \"" + std::string(spec) + "\": no such fault";
        return false;
    }
    const Fault fault = *named;
    if (sync) {
        m_faults.insert_or_assign("download.php", fault);
        m_faults.insert_or_assign("upload.php", fault);
    } else {
        m_faults.insert_or_assign(std::string(page), fault);
    }
    return true;
}

Fault FaultPlan::For(std::string_view page) const {
    const auto it = m_faults.find(page);
    return it == m_faults.end() ? Fault::None : it->second;
}

std::set<std::string> FaultPlan::RefusedServers() const {
    std::set<std::string> refused;
    for (const auto& [page, fault] : m_faults) {
        if (fault == Fault::Refuse) {
            // Every key that Add stores is in ServersOfPages, so this find always hits. The set
            // removes duplicates: refusing both sync pages lists SyncServer1 to SyncServer4 once
            // each.
            for (const std::string& server : ServersOfPages().find(page)->second) {
                refused.insert(server);
            }
        }
    }
    return refused;
}

}  // namespace orb
