// The libraries LoadLibraryW loaded, by module handle, with Win32-style reference counts: each
// load adds one, each FreeLibrary drops one, the last drops the library. One instance per process,
// never destroyed (libraries stay loaded while exit handlers may still run their code); its lock
// makes it safe on any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "SharedObject.h"
#include "nimbo/WinTypes.h"

namespace nimbo::detail {

class LoadedModules {
public:
    static LoadedModules& Instance();

    // The module handle of the library at `path`, loaded if needed; null with the dynamic
    // linker's message in `error`.
    HMODULE Load(const std::string& path, std::string& error);
    // False when the handle holds no reference taken by Load.
    bool Free(HMODULE module);
    // The address of a symbol defined in the module itself. A module that Load did not load (a
    // dependency, the executable) is looked up without loading anything. `moduleFound` tells
    // whether a module is loaded at that handle at all.
    void* FindOwnSymbol(HMODULE module, const char* name, bool& moduleFound);

private:
    struct Entry {
        std::unique_ptr<SharedObject> object;
        unsigned references = 0;
    };

    LoadedModules() = default;

    std::mutex m_mutex;
    std::map<HMODULE, Entry> m_modules;
};

}  // namespace nimbo::detail
