// The shared-memory messages inside one process: a block the window sends (header, payload, kept
// until confirmed, gone afterwards) and a block it reads (answer raised, confirmation posted back),
// with the blocks and messages a careless or hostile peer could send.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "AppFixture.h"
#include "DovezIduve3/NotifyMessages.h"
#include "NotifyTestSupport.h"
#include "OrbNotifyEvent.h"
#include "nimbo/Format.h"
#include "nimbo/Handle.h"
#include "nimbo/SharedMemory.h"

namespace {

using namespace DovezIduve3;
using nimbo::test::DispatchPending;
using nimbo::test::StandInNotifier;

std::u16string BlockName(LPARAM id) {
    return nimbo::FormatWide(kNotifyBlockNameFormat, static_cast<int32_t>(id));
}

// A block made by the test as the program would make it; size overrides the header's size.
class PeerBlock {
public:
    PeerBlock(int32_t id, HWND sender, const std::u16string& xml, int32_t claimedSize = -1)
        : m_id(id) {
        const size_t size = xml.size() * sizeof(char16_t);
        const auto total = static_cast<DWORD>(sizeof(NotifyBlockHeader) + size);
        m_handle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, total,
                                      BlockName(id).c_str());
        void* view = MapViewOfFile(m_handle, FILE_MAP_WRITE, 0, 0, total);
        const NotifyBlockHeader header{sender, m_handle,
                                       claimedSize >= 0 ? claimedSize : static_cast<int32_t>(size)};
        std::memcpy(view, &header, sizeof(header));
        std::memcpy(static_cast<char*>(view) + sizeof(header), xml.data(), size);
        UnmapViewOfFile(view);
    }
    ~PeerBlock() { CloseHandle(m_handle); }
    HANDLE Handle() const { return m_handle; }
    int32_t Id() const { return m_id; }

private:
    int32_t m_id;
    HANDLE m_handle = nullptr;
};

class NotifyBlockTest : public nimbo::test::NotifyFixture {
protected:
    StandInNotifier m_notifier{kNotifyWindowTitle};
};

TEST_F(NotifyBlockTest, ASentBlockHoldsHeaderAndRequestUntilTheReceiverConfirmsIt) {
    m_notify->SendGetSetting(LoginResultInfo());
    m_notifier.WaitFor(1);
    ASSERT_EQ(m_notifier.posted[0].message, kNotifyBlockReady);
    EXPECT_EQ(m_notifier.posted[0].wParam, kNotifyPayloadXml);
    const std::u16string name = BlockName(m_notifier.posted[0].lParam);

    const HANDLE block = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    ASSERT_NE(block, nullptr);
    const auto* bytes =
        static_cast<const unsigned char*>(MapViewOfFile(block, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(bytes, nullptr);
    NotifyBlockHeader header{};
    std::memcpy(&header, bytes, sizeof(header));
    const std::u16string expected = COrbNotifyEvent::GetSettingRequest(m_notify->GetHwnd());
    EXPECT_EQ(header.sender, m_notify->GetHwnd());
    ASSERT_EQ(header.payloadSize, static_cast<int32_t>(expected.size() * sizeof(char16_t)));
    std::u16string payload(expected.size(), u'\0');
    std::memcpy(payload.data(), bytes + sizeof(header), header.payloadSize);
    EXPECT_EQ(payload, expected);
    UnmapViewOfFile(bytes);
    CloseHandle(block);

    // A confirmation naming another handle closes nothing; the right one removes the block.
    PostMessageW(m_notify->GetHwnd(), kNotifyBlockRead, reinterpret_cast<WPARAM>(header.block) + 4,
                 0);
    DispatchPending();
    const HANDLE stillThere = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    EXPECT_NE(stillThere, nullptr);
    CloseHandle(stillThere);
    PostMessageW(m_notify->GetHwnd(), kNotifyBlockRead, reinterpret_cast<WPARAM>(header.block), 0);
    DispatchPending();
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
}

TEST_F(NotifyBlockTest, AReadBlockRaisesItsAnswerAndIsConfirmedToItsSender) {
    const PeerBlock answer(
        7001, m_notifier.Window(),
        u"<MessageCenter><Action Name=\"Common_GetSettingResult\"/><Data UploadDatabase=\"True\"/>"
        u"</MessageCenter>");
    PostMessageW(m_notify->GetHwnd(), kNotifyBlockReady, kNotifyPayloadXml, answer.Id());
    m_notifier.WaitFor(1);
    EXPECT_EQ(m_notifier.posted[0].message, kNotifyBlockRead);
    EXPECT_EQ(m_notifier.posted[0].wParam, reinterpret_cast<WPARAM>(answer.Handle()));
    ASSERT_EQ(m_executor.executed.size(), 1u);
    EXPECT_EQ(m_executor.executed[0].command, 15);
    EXPECT_EQ(m_executor.executed[0].value1, 1);
}

// A header that claims more than its block is never read past the block's end, a block of another
// kind is confirmed unread, and a payload message that did not come from a block is ignored; none
// raises a command.
TEST_F(NotifyBlockTest, OversizedBlocksAndStrayPayloadMessagesAreIgnored) {
    const std::u16string setAnswer =
        u"<A><Action Name=\"Common_SetSettingResult\" Result=\"True\"/></A>";
    const PeerBlock oversized(7002, m_notifier.Window(), setAnswer, 1 << 20);
    PostMessageW(m_notify->GetHwnd(), kNotifyBlockReady, kNotifyPayloadXml, oversized.Id());
    m_notifier.WaitFor(1);
    EXPECT_EQ(m_notifier.posted[0].message, kNotifyBlockRead) << "still confirmed";

    const PeerBlock otherKind(7004, m_notifier.Window(), setAnswer);
    PostMessageW(m_notify->GetHwnd(), kNotifyBlockReady, WM_CLOSE, otherKind.Id());
    m_notifier.WaitFor(2);
    EXPECT_EQ(m_notifier.posted[1].message, kNotifyBlockRead);
    EXPECT_TRUE(IsWindow(m_notify->GetHwnd())) << "a kind is never dispatched as a message";

    SendMessageW(m_notify->GetHwnd(), static_cast<UINT>(kNotifyPayloadXml),
                 setAnswer.size() * sizeof(char16_t), reinterpret_cast<LPARAM>(setAnswer.data()));
    PostMessageW(m_notify->GetHwnd(), kNotifyBlockReady, kNotifyPayloadXml, 7003);  // no block
    DispatchPending();
    EXPECT_TRUE(m_executor.executed.empty());
}

}  // namespace
