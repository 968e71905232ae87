// The conversation between the account plug-in and the desktop notification program: the window
// messages, the payload kind, the names of the shared-memory blocks and of the program's window,
// and the header at the start of every block. Both sides compile against this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nimbo/WinTypes.h"

namespace DovezIduve3 {

// wParam the payload kind, lParam the block id: a block is ready to be read.
inline constexpr UINT kNotifyBlockReady = 0x9D98;
// wParam the sender's handle of the block (from its header): the receiver has read it.
inline constexpr UINT kNotifyBlockRead = 0x9D99;
// Plug-in to program: wParam 0, lParam the plug-in's window handle.
inline constexpr UINT kNotifyQuery = 0x8006;
// Program to plug-in: wParam the answer value.
inline constexpr UINT kNotifyQueryAnswer = 0x8007;

// The only payload kind in use: a UTF-16 "MessageCenter" XML document without terminating zero.
inline constexpr WPARAM kNotifyPayloadXml = 0x9901;

// printf form; %d is the block id, the low 32 bits of the sender's file time as a signed int.
inline constexpr const char16_t* kNotifyBlockNameFormat = u"WY_IPC_FILEMAPPING_MAPPING_%d";
inline constexpr int kNotifyBlockNameMax = 127;

// The program's window title: the bare identifier while nobody is logged in, else the identifier
// followed by the suffix and the account's zid.
inline constexpr const char16_t* kNotifyWindowTitle = u"{533B1D80-9C69-4B7B-912F-2F3B1155923F}";
inline constexpr const char16_t* kNotifyWindowAccountSuffix = u"_OrbID:";

// The start of every block; the payload follows at sizeof(NotifyBlockHeader).
struct NotifyBlockHeader {
    HWND sender;          // the window that receives kNotifyBlockRead
    HANDLE block;         // the sender's handle of this block, valid in the sender's process only
    int32_t payloadSize;  // bytes
};

#if INTPTR_MAX == INT32_MAX
static_assert(offsetof(NotifyBlockHeader, sender) == 0);
static_assert(offsetof(NotifyBlockHeader, block) == 4);
static_assert(offsetof(NotifyBlockHeader, payloadSize) == 8);
static_assert(sizeof(NotifyBlockHeader) == 12);
#endif

}  // namespace DovezIduve3
