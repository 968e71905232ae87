// What the notification program sends the plug-in: a shared-memory block (its header with the
// payload's size, then the payload) and the "MessageCenter" XML answer inside it. A block whose
// header lies about its size is read without going past its end; any payload is read as an
// answer or ignored.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DovezIduve3/NotifyBlocks.h"
#include "FuzzInput.h"
#include "OrbNotifyEvent.h"
#include "nimbo/Handle.h"
#include "nimbo/SharedMemory.h"

namespace {

enum Reader : unsigned { kXmlAnswer, kBlock, kReaderCount };

using DovezIduve3::NotifyBlockHeader;
using DovezIduve3::NotifyBlocks;

// The bytes as a block of their own size (at least one byte), read back as the plug-in reads it.
void ReadBlock(std::string_view bytes) {
    const uint32_t id = static_cast<uint32_t>(::getpid());
    const auto size = static_cast<DWORD>(bytes.empty() ? 1 : bytes.size());
    const HANDLE block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                            NotifyBlocks::Name(id).c_str());
    fuzz::Check(block != nullptr);
    void* view = MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, size);
    if (view != nullptr && !bytes.empty()) {
        std::memcpy(view, bytes.data(), bytes.size());
    }
    if (view != nullptr) {
        UnmapViewOfFile(view);
    }
    NotifyBlockHeader header{};
    std::vector<unsigned char> payload;
    if (NotifyBlocks::Read(id, &header, &payload)) {
        fuzz::Check(payload.empty() || sizeof(NotifyBlockHeader) + payload.size() <= size);
        COrbNotifyEvent::ReadXmlAnswer(reinterpret_cast<const char16_t*>(payload.data()),
                                       payload.size());
    }
    CloseHandle(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Input input = fuzz::Split(data, size, kReaderCount);
    switch (input.reader) {
        case kXmlAnswer: {
            // Whole UTF-16 units, as the block's payload carries them.
            std::u16string payload(input.bytes.size() / sizeof(char16_t), u'\0');
            if (!payload.empty()) {
                std::memcpy(payload.data(), input.bytes.data(), payload.size() * sizeof(char16_t));
            }
            COrbNotifyEvent::ReadXmlAnswer(payload.data(), payload.size() * sizeof(char16_t));
            break;
        }
        case kBlock:
            ReadBlock(input.bytes);
            break;
    }
    return 0;
}
