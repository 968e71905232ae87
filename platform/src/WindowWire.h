// The frames that carry window requests between processes over a window socket: a request
// header followed by its texts (UTF-16 units), answered by one reply. Both ends run on the same
// machine and build, so the frames are plain structs in native byte order.
#pragma once

#include <cstdint>

namespace nimbo::detail {

inline constexpr uint32_t kWindowWireMagic = 0x314D574E;  // "NWM1"
// A text longer than this is refused: window titles and class names are short.
inline constexpr uint32_t kWindowWireMaxText = 4096;
// Marks a null text (as opposed to an empty one).
inline constexpr uint32_t kWindowWireNoText = 0xFFFFFFFF;

enum class WindowRequestKind : uint32_t {
    Post = 1,
    Send = 2,
    IsWindow = 3,
    ThreadProcessId = 4,
    FindWindow = 5,
};

struct WindowRequest {
    uint32_t magic = kWindowWireMagic;
    WindowRequestKind kind = WindowRequestKind::Post;
    uint64_t hwnd = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    uint32_t message = 0;
    // FindWindow only: the class name's and the title's lengths, in UTF-16 units.
    uint32_t classLength = kWindowWireNoText;
    uint32_t titleLength = kWindowWireNoText;
    uint32_t reserved = 0;
};

// result: the message result, TRUE/FALSE, the thread id or the window found.
struct WindowReply {
    int64_t result = 0;
    uint32_t error = 0;
    uint32_t processId = 0;
};

}  // namespace nimbo::detail
