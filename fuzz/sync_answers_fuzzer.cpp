// The sync server's answers as the whole-file tasks read them: the "result=", "uctitle=",
// "ucurl=" and "msg=" lines, and the "server_md5=" line with the packed content after the first
// empty line, which is written to a file and unpacked as a restore would.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "nimbo/Strings.h"
#include "tasks/BaseTask.h"
#include "tasks/PackedFile.h"

namespace {

enum Reader : unsigned { kResultLines, kContent, kReaderCount };

std::string g_folder;

std::u16string InFolder(const char* name) {
    return nimbo::Utf8ToWide(g_folder + "/" + name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/sync-answers-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::abort();
    }
    g_folder = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Input input = fuzz::Split(data, size, kReaderCount);
    const int length = static_cast<int>(input.bytes.size());
    switch (input.reader) {
        case kResultLines: {
            CBaseTask::ServerMessage message;
            const int result = CBaseTask::GetResponseResult(input.bytes.data(), length, message);
            fuzz::Check(length > 0 || result == SyncResult::kHttpFailed);
            break;
        }
        case kContent: {
            std::u16string serverMd5;
            const std::u16string packed = InFolder("content.packed");
            const std::u16string target = InFolder("restored.txt");
            if (CBaseTask::GetResponseFileContent(input.bytes.data(), length, packed, serverMd5)) {
                CPackedFile::UnpackFile(packed, target);
            }
            break;
        }
    }
    return 0;
}
