// SignHelper.so: the stand-in of the browser's password manager module. The account plug-in only
// asks whether the module is there, how new it is (its file version) and whether the browser has
// loaded it; the saved passwords themselves are the browser's data module's. Its one export tells
// a loader that it holds the module it meant to load. Stateless; any thread.
#define SIGN_HELPER_API extern "C" __attribute__((visibility("default")))

namespace {

// The password file format the module reads and writes: one line a password, SITE, USER and the
// account's sealed text separated by tabs.
constexpr int kPasswordFormat = 1;

}  // namespace

SIGN_HELPER_API int SignHelperPasswordFormat() {
    return kPasswordFormat;
}
