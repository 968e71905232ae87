// Writing and reading the shared-memory blocks of the notification messages, for both ends of the
// conversation. A block is named by its id, holds a NotifyBlockHeader and the payload, and stays
// until its writer closes the handle (when the reader confirms it). Header-only, so that the
// notification program needs no part of the plug-in; any thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DovezIduve3/NotifyMessages.h"
#include "nimbo/Format.h"
#include "nimbo/Handle.h"
#include "nimbo/SharedMemory.h"
#include "nimbo/System.h"

namespace DovezIduve3 {

class NotifyBlocks {
public:
    // A name in use is left to its owner and the next id is tried, this many times.
    static constexpr int kNameAttempts = 16;

    static std::u16string Name(uint32_t id) {
        return nimbo::FormatWide(kNotifyBlockNameFormat, static_cast<int32_t>(id));
    }

    // Makes a block holding the header (sender, the block's own handle, size) and the payload,
    // named by the low half of the current file time or one of the ids after it. The open handle,
    // with *id set; null when no block could be made or written.
    static HANDLE Write(HWND sender, const void* payload, size_t size, uint32_t* id) {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        *id = now.dwLowDateTime;
        const auto total = static_cast<DWORD>(sizeof(NotifyBlockHeader) + size);
        const HANDLE block = CreateFresh(total, id);
        if (block == nullptr) {
            return nullptr;
        }
        const View view(block, FILE_MAP_WRITE, total);
        if (view.Bytes() == nullptr) {
            CloseHandle(block);
            return nullptr;
        }
        const NotifyBlockHeader header{sender, block, static_cast<int32_t>(size)};
        std::memcpy(view.Bytes(), &header, sizeof(header));
        std::memcpy(view.Bytes() + sizeof(header), payload, size);
        return block;
    }

    // Copies the header and the payload of the block named by id. False when the block cannot be
    // opened; a header whose size runs past the block leaves the payload empty (the header is
    // still read, so the block can be confirmed).
    static bool Read(uint32_t id, NotifyBlockHeader* header, std::vector<unsigned char>* payload) {
        *header = NotifyBlockHeader{};
        payload->clear();
        const HANDLE block = OpenFileMappingW(FILE_MAP_READ, FALSE, Name(id).c_str());
        if (block == nullptr) {
            return false;
        }
        {
            const View head(block, FILE_MAP_READ, sizeof(NotifyBlockHeader));
            if (head.Bytes() != nullptr) {
                std::memcpy(header, head.Bytes(), sizeof(NotifyBlockHeader));
            }
        }
        if (header->payloadSize > 0) {
            // A size beyond the block fails to map, so nothing is read past its end.
            const auto size = static_cast<size_t>(header->payloadSize);
            const View whole(block, FILE_MAP_READ, sizeof(NotifyBlockHeader) + size);
            if (whole.Bytes() != nullptr) {
                const unsigned char* start = whole.Bytes() + sizeof(NotifyBlockHeader);
                payload->assign(start, start + size);
            }
        }
        CloseHandle(block);
        return true;
    }

private:
    // Unmaps a view when it goes out of scope.
    class View {
    public:
        View(HANDLE mapping, DWORD access, size_t bytes)
            : m_view(MapViewOfFile(mapping, access, 0, 0, bytes)) {}
        ~View() {
            if (m_view != nullptr) {
                UnmapViewOfFile(m_view);
            }
        }
        View(const View&) = delete;
        View& operator=(const View&) = delete;
        unsigned char* Bytes() const { return static_cast<unsigned char*>(m_view); }

    private:
        void* m_view;
    };

    static HANDLE CreateFresh(DWORD size, uint32_t* id) {
        for (int attempt = 0; attempt < kNameAttempts; ++attempt, ++*id) {
            const HANDLE block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                                    0, size, Name(*id).c_str());
            if (block == nullptr) {
                return nullptr;
            }
            if (GetLastError() != ERROR_ALREADY_EXISTS) {
                return block;
            }
            CloseHandle(block);
        }
        return nullptr;
    }
};

}  // namespace DovezIduve3
