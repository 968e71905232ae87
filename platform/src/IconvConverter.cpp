/*
 * Wraps one iconv_t. Open creates it or returns null. Convert pushes input through a 1 KB buffer
 * and appends each filled chunk to the output. Bytes iconv cannot convert go to the caller's
 * callback, which either substitutes them or stops the conversion.
 */
#include "IconvConverter.h"

#include <algorithm>
#include <cerrno>

namespace nimbo::detail {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
const size_t kIconvFailed = static_cast<size_t>(-1);

}  // namespace

std::unique_ptr<IconvConverter> IconvConverter::Open(const std::string& toEncoding,
                                                     const std::string& fromEncoding) {
    const iconv_t handle = ::iconv_open(toEncoding.c_str(), fromEncoding.c_str());
    if (handle == kNoConverter) {
        return nullptr;
    }
    return std::unique_ptr<IconvConverter>(new IconvConverter(handle));
}

IconvConverter::~IconvConverter() {
    ::iconv_close(m_handle);
}

bool IconvConverter::Convert(const char* input, size_t length, std::string& out,
                             const InvalidInput& onInvalid) {
    ::iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
    // The call just above reset the state, so a sequence cut off in an earlier call does not carry
    // over. iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(input);
    size_t inLeft = length;
    char buffer[1024];
    while (inLeft > 0) {
        char* outPos = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t result = ::iconv(m_handle, &in, &inLeft, &outPos, &outLeft);
        // errno is read at once because the append below could change it.
        const int error = errno;
        out.append(buffer, static_cast<size_t>(outPos - buffer));
        // E2BIG only means the buffer filled, so the loop appends that part and goes on with the
        // rest.
        if (result != kIconvFailed || error == E2BIG) {
            continue;
        }
        // EILSEQ (an invalid or unconvertible sequence) or EINVAL (one cut off by the end).
        const size_t skip = onInvalid(in, inLeft, out);
        // A skip of 0 means give up. A skip larger than what is left is clamped, so inLeft never
        // wraps below zero.
        if (skip == 0) {
            return false;
        }
        in += std::min(skip, inLeft);
        inLeft -= std::min(skip, inLeft);
    }
    // A final call with null input writes any closing shift sequence, so stateful encodings end in
    // their initial state.
    char* outPos = buffer;
    size_t outLeft = sizeof(buffer);
    ::iconv(m_handle, nullptr, nullptr, &outPos, &outLeft);
    out.append(buffer, static_cast<size_t>(outPos - buffer));
    return true;
}

}  // namespace nimbo::detail
