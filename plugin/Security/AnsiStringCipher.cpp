/*
 * Lets ANSI callers use a wide-string operation: inputs are widened, the operation's BSTR result
 * is taken into an owner, and its text is cut and narrowed into the caller's buffer. Run adds the
 * readiness and buffer checks and the log around Call.
 */
#include "Security/AnsiStringCipher.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "nimbo/Bstr.h"
#include "nimbo/Strings.h"
#include "support/DiagLog.h"

namespace {

std::u16string WideOf(const char* ansi) {
    return ansi != nullptr ? nimbo::AnsiToWide(ansi) : std::u16string();
}

}  // namespace

int32_t CAnsiStringCipher::Call(const char16_t* name, const Operation& operation,
                                const char* context, const char* text, char* out,
                                int32_t capacity) {
    // Room for the terminator: capacity 8 allows at most 7 characters and 7 bytes.
    const size_t limit = static_cast<size_t>(capacity) - 1;
    std::u16string wide;
    // Reserving up front means a failed allocation returns 0 before the operation runs.
    try {
        wide.reserve(static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
        DIAG_LOG(4, u"%s() 分配内存失败！", name);
        return 0;
    }
    BSTR result = nullptr;
    const int32_t code = operation(WideOf(context).c_str(), WideOf(text).c_str(), &result);
    const nimbo::UniqueBstr owned(result);
    wide.assign(result != nullptr ? result : u"", std::min<size_t>(SysStringLen(result), limit));
    const std::string ansi = nimbo::WideToAnsi(wide);
    // Narrowing may make more bytes than units, so the byte cut is applied again: three
    // double-byte characters with capacity 4 copy 3 of 6 bytes.
    const size_t bytes = std::min(ansi.size(), limit);
    std::memcpy(out, ansi.data(), bytes);
    out[bytes] = '\0';
    return code;
}

int32_t CAnsiStringCipher::Run(const char16_t* name, bool pluginRunning, const Operation& operation,
                               const char* context, const char* text, char* out, int32_t capacity) {
    DIAG_LOG(4, u"%s() 开始！\n", name);
    if (!pluginRunning || out == nullptr || capacity < 1) {
        return 0;
    }
    const int32_t code = Call(name, operation, context, text, out, capacity);
    DIAG_LOG(4, u"%s() 结束！\n", name);
    return code;
}
