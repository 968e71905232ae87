// File mappings backed by memory: creating, opening and mapping views of them.
#include "nimbo/SharedMemory.h"

#include "HandleTable.h"
#include "MappedViews.h"
#include "SharedMemoryBlock.h"

using nimbo::detail::HandleTable;
using nimbo::detail::MappedViews;
using nimbo::detail::SharedMemoryBlock;

namespace {

// Access that includes FILE_MAP_WRITE maps writable; FILE_MAP_READ alone maps read-only.
bool WantsWrite(DWORD access) {
    return (access & FILE_MAP_WRITE) != 0;
}

}  // namespace

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name) {
    // Only memory-backed mappings are supported, so any real file handle is rejected.
    if (file != INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The two halves join into one 64-bit size; for example, high 1 and low 0 give 4 GiB.
    const uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    if ((protect != PAGE_READWRITE && protect != PAGE_READONLY) || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    auto block = SharedMemoryBlock::Create(name, size, protect == PAGE_READWRITE, &existed);
    if (!block) {
        return nullptr;
    }
    const HANDLE handle = HandleTable::Instance().Add(std::move(block));
    // Set even on success, because callers tell a reused name from a new one by
    // ERROR_ALREADY_EXISTS.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenFileMappingW(DWORD desiredAccess, BOOL, LPCWSTR name) {
    auto block = SharedMemoryBlock::Open(name, WantsWrite(desiredAccess));
    if (!block) {
        return nullptr;
    }
    return HandleTable::Instance().Add(std::move(block));
}

void* MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                    size_t numberOfBytesToMap) {
    const auto block = HandleTable::Instance().FindKind<SharedMemoryBlock>(mapping);
    if (!block) {
        return nullptr;
    }
    // Joined the same way as the size. Map requires it to be a multiple of 64 KiB.
    const uint64_t offset = (static_cast<uint64_t>(fileOffsetHigh) << 32) | fileOffsetLow;
    return block->Map(offset, numberOfBytesToMap, WantsWrite(desiredAccess));
}

BOOL UnmapViewOfFile(const void* baseAddress) {
    // Map records each view under its base address, and only such an address can be removed here.
    if (!MappedViews::Instance().Remove(baseAddress)) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    return TRUE;
}
