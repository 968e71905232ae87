// The notice board's answers as a sync task's follow-up reads them: a JSON object of notices by
// category key, taken only from a 200 answer of 1 to 999 bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "sync/SyncCategories.h"
#include "ucenter/NoticeBoard.h"

namespace {

// The first byte chooses the status the answer came with.
constexpr int kStatuses[] = {200, 503};
constexpr unsigned kStatusCount = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Input input = fuzz::Split(data, size, kStatusCount);
    const int status = kStatuses[input.reader];
    const int length = static_cast<int>(input.bytes.size());
    const CDataCacheInfo::ServerState state =
        CNoticeBoard::AnalysisNoticeServerReturn(status, input.bytes.data(), length);
    const bool readable = status == 200 && length >= 1 && length <= CNoticeBoard::kLargestAnswer;
    fuzz::Check(state.noAnswer == (readable ? 0 : 1));
    fuzz::Check(readable || state.notices.empty());
    fuzz::Check(state.text1.empty() && state.text2.empty());
    for (const auto& [number, notice] : state.notices) {
        fuzz::Check(CSyncCategories::FindByNumber(number) != nullptr);
        fuzz::Check(notice.mark == 0);
    }
    return 0;
}
