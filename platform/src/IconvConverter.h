// One direction of an iconv conversion (from one encoding to another), owning its iconv_t. An
// iconv_t keeps conversion state, so a converter serves one thread at a time.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace nimbo::detail {

class IconvConverter {
public:
    // Decides what becomes of input iconv cannot convert: appends a substitute to `out` and returns
    // how many input bytes to skip, or 0 to fail the conversion. `left` bytes remain at `at`.
    using InvalidInput = std::function<size_t(const char* at, size_t left, std::string& out)>;

    // Null when iconv knows no conversion between the two encodings.
    static std::unique_ptr<IconvConverter> Open(const std::string& toEncoding,
                                                const std::string& fromEncoding);
    ~IconvConverter();
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    // Appends the converted `length` bytes at `input` to `out`; false when `onInvalid` gave up.
    bool Convert(const char* input, size_t length, std::string& out, const InvalidInput& onInvalid);

private:
    explicit IconvConverter(iconv_t handle) : m_handle(handle) {}

    iconv_t m_handle;
};

}  // namespace nimbo::detail
