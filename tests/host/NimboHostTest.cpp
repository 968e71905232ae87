/*
 * Tests NimboHost. NimboHost fills in the host function tables that the plug-in asks for and keeps
 * copies of the callback tables the plug-in registers. Each table is a vector of TableSlot whose
 * slot 0 holds its size in bytes, and its entries are named by byte offset; in these tables, slot
 * i is the entry at offset 4·i. CallRecorder and HostTables are shared singletons, so the fixture
 * clears the recorder and resets the answers before each test. The tests check which slots
 * GetTable fills and that it never writes past the given size. They also check what it refuses,
 * how requests are recorded, how callback tables are copied and replaced, and what each entry
 * returns and records.
 */
#include "NimboHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CallRecorder.h"
#include "HostTables.h"

namespace nimbo::host {
namespace {

using namespace DovezIduve3;

// The entries the plug-in calls, by table type; every other slot must stay 0.
const std::map<int32_t, std::set<int32_t>> kEntries = {
    {kHostAppTable, {HostApp::kRefresh, HostApp::kCurrentFrame, HostApp::kSyncValues}},
    {kHostFrameTable,
     {HostFrame::kOpenUrl, HostFrame::kFrameWindow, HostFrame::kAccountButtonRect,
      HostFrame::kSetAccountPicture, HostFrame::kDisplayMode, HostFrame::kSetAccountButtonImage,
      HostFrame::kRedrawAccountButton, HostFrame::kSetAccountName, HostFrame::kSetAccountState}},
    {kHostMenuTable,
     {HostMenu::kContext, HostMenu::kEmpty, HostMenu::kInsert, HostMenu::kRemoveFirst}},
    {kHostReservedTable, {}},
};

// A table buffer with room beyond its declared size, so writes past the size show.
constexpr TableSlot kUntouched = 0x5a5a;
// The buffer has SlotCount(size) slots plus extraSlots guard slots set to kUntouched. Slot 0
// carries the declared size, which GetTable reads to know how far it may write.
std::vector<TableSlot> TableBuffer(int32_t size, size_t extraSlots = 8) {
    std::vector<TableSlot> table(static_cast<size_t>(SlotCount(size)) + extraSlots, 0);
    table[0] = size;
    for (size_t i = static_cast<size_t>(SlotCount(size)); i < table.size(); ++i) {
        table[i] = kUntouched;
    }
    return table;
}

class NimboHostTest : public testing::Test {
protected:
    void SetUp() override {
        CallRecorder::Instance().Clear();
        HostTables::Instance().SetAnswers(HostAnswers());
    }
    void TearDown() override { CallRecorder::Instance().Clear(); }

    NimboHost m_host;
};

TEST_F(NimboHostTest, FillsExactlyTheEntriesOfEachTable) {
    for (const auto& [type, entries] : kEntries) {
        SCOPED_TRACE(HostTables::TableName(type));
        std::vector<TableSlot> table = TableBuffer(HostTables::TableSize(type));
        ASSERT_EQ(m_host.GetTable(table.data(), type), 1);
        // GetTable must leave the size word as the caller gave it.
        EXPECT_EQ(table[0], HostTables::TableSize(type));
        for (int slot = 1; slot < SlotCount(HostTables::TableSize(type)); ++slot) {
            // Slot i holds the entry at byte offset 4·i. For example, the app table's entry at
            // offset 236 sits in slot 59.
            const bool isEntry = entries.count(slot * 4) != 0;
            EXPECT_EQ(table[slot] != 0, isEntry) << "offset " << slot * 4;
        }
        // The guard slots past the declared size must keep kUntouched, which shows GetTable wrote
        // nothing beyond the table.
        for (size_t slot = SlotCount(HostTables::TableSize(type)); slot < table.size(); ++slot) {
            EXPECT_EQ(table[slot], kUntouched);
        }
    }
}

TEST_F(NimboHostTest, WritesNoSlotBeyondTheSizeTheCallerGave) {
    // 176 bytes cover offsets up to 172: the frame table's entries at 176 to 184 must not be set.
    std::vector<TableSlot> table = TableBuffer(176);
    ASSERT_EQ(m_host.GetTable(table.data(), kHostFrameTable), 1);
    // An entry below the limit is still filled, so a short size trims the table instead of
    // refusing it.
    EXPECT_NE(table[SlotOf(HostFrame::kSetAccountButtonImage)], 0);
    // From slot 44 (offset 176) on, every slot must keep its guard value.
    for (size_t slot = SlotOf(176); slot < table.size(); ++slot) {
        EXPECT_EQ(table[slot], kUntouched) << "slot " << slot;
    }
}

TEST_F(NimboHostTest, RefusesTablesItCannotFill) {
    const struct {
        int32_t type;
        TableSlot size;
    } cases[] = {{4, 64}, {-1, 64}, {kHostAppTable, 0}, {kHostAppTable, -292}};
    for (const auto& c : cases) {
        std::vector<TableSlot> table(80, 0);
        table[0] = c.size;
        EXPECT_EQ(m_host.GetTable(table.data(), c.type), 0);
        // Slot 0 is left out of the count. All 79 other slots must still be zero, so a refused
        // table is not even partly written.
        EXPECT_EQ(std::count(table.begin() + 1, table.end(), 0), 79);
    }
    EXPECT_EQ(m_host.GetTable(nullptr, kHostAppTable), 0);
}

TEST_F(NimboHostTest, KeepsTheOrderOfTableRequestsAndRecordsThem) {
    // The tables are asked for in reverse type order, so keeping the order means keeping the call
    // order, not sorting by type.
    for (int32_t type : {3, 2, 1, 0}) {
        std::vector<TableSlot> table = TableBuffer(HostTables::TableSize(type));
        m_host.GetTable(table.data(), type);
    }
    EXPECT_EQ(m_host.TableRequests(), (std::vector<int32_t>{3, 2, 1, 0}));
    std::vector<HostCall> calls = CallRecorder::Instance().CallsTo(NimboHost::kRecordName, 16);
    ASSERT_EQ(calls.size(), 4u);
    // Each record holds the type and the size read from slot 0. Type 3's table is 292 bytes, and
    // type 0's is 240.
    EXPECT_EQ(calls[0].arguments, "type=3 size=292");
    EXPECT_EQ(calls[3].arguments, "type=0 size=240");
}

// The two callbacks return different values, so a call tells which function a slot points at.
int32_t ItemMsgA(ExternalItemMsgRecord*) {
    return 11;
}
int32_t ItemMsgB(ExternalItemMsgRecord*) {
    return 22;
}

TEST_F(NimboHostTest, KeepsACopyOfEachCallbackTable) {
    std::vector<TableSlot> table(SlotCount(kPluginItemMsgCallbacksSize), 0);
    table[0] = kPluginItemMsgCallbacksSize;
    table[SlotOf(ItemMsgCallbacks::kOnExternalItemMsg)] = reinterpret_cast<TableSlot>(&ItemMsgA);
    ASSERT_EQ(m_host.RegisterCallbacks(101, table.data(), kPluginItemMsgCallbacks), 1);
    // The caller's slot is cleared after registering. The callback still returning 11 shows the
    // host kept its own copy of the table.
    table[SlotOf(ItemMsgCallbacks::kOnExternalItemMsg)] = 0;

    auto callback = m_host.CallbackAs<ItemMsgCallbacks::ItemMsgFn>(
        kPluginItemMsgCallbacks, ItemMsgCallbacks::kOnExternalItemMsg);
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback(nullptr), 11);
    // An unfilled slot, an offset equal to the table size (one past its end) and a type never
    // registered all give 0.
    EXPECT_EQ(m_host.Callback(kPluginItemMsgCallbacks, ItemMsgCallbacks::kOnExternalItemMsg2), 0);
    EXPECT_EQ(m_host.Callback(kPluginItemMsgCallbacks, kPluginItemMsgCallbacksSize), 0);
    EXPECT_EQ(m_host.Callback(kPluginFrameCallbacks, ItemMsgCallbacks::kOnExternalItemMsg), 0);

    std::vector<CallbackRegistration> registrations = m_host.Registrations();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].pluginId, 101);
    // Size() reports the byte size from slot 0 of the copy, and the copy holds exactly that many
    // slots.
    EXPECT_EQ(registrations[0].Size(), kPluginItemMsgCallbacksSize);
    EXPECT_EQ(registrations[0].slots.size(),
              static_cast<size_t>(SlotCount(kPluginItemMsgCallbacksSize)));
}

TEST_F(NimboHostTest, TheLatestRegistrationOfATypeWins) {
    for (auto function : {&ItemMsgA, &ItemMsgB}) {
        std::vector<TableSlot> table(SlotCount(kPluginItemMsgCallbacksSize), 0);
        table[0] = kPluginItemMsgCallbacksSize;
        table[SlotOf(ItemMsgCallbacks::kOnExternalItemMsg)] = reinterpret_cast<TableSlot>(function);
        // Both registrations use the same plug-in id and type, so the second replaces the first,
        // and the callback returns 22.
        m_host.RegisterCallbacks(101, table.data(), kPluginItemMsgCallbacks);
    }
    auto callback = m_host.CallbackAs<ItemMsgCallbacks::ItemMsgFn>(
        kPluginItemMsgCallbacks, ItemMsgCallbacks::kOnExternalItemMsg);
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback(nullptr), 22);
}

TEST_F(NimboHostTest, RefusesCallbackTablesWithoutAPlausibleSize) {
    // The refused sizes are zero, negative, and one step above kMaxCallbackTableSize.
    for (TableSlot size :
         {TableSlot{0}, TableSlot{-24}, TableSlot{NimboHost::kMaxCallbackTableSize + 4}}) {
        std::vector<TableSlot> table(4, 0);
        table[0] = size;
        EXPECT_EQ(m_host.RegisterCallbacks(101, table.data(), kPluginItemMsgCallbacks), 0);
    }
    EXPECT_EQ(m_host.RegisterCallbacks(101, nullptr, kPluginFrameCallbacks), 0);
    EXPECT_TRUE(m_host.Registrations().empty());
    // None of the four attempts is kept as a registration, yet each one is still recorded.
    EXPECT_EQ(CallRecorder::Instance().CallsTo(NimboHost::kRecordName, 20).size(), 4u);
}

// EntryOf turns the slot at a byte offset back into a typed function pointer, as the plug-in
// would.
template <typename Function>
Function EntryOf(const std::vector<TableSlot>& table, int32_t offset) {
    return reinterpret_cast<Function>(table[SlotOf(offset)]);
}

TEST_F(NimboHostTest, EntriesAnswerAndRecordTheirArguments) {
    HostAnswers answers;
    // A value of 4242 tells the configured answer apart from the default one.
    answers.frameWindow = 4242;
    HostTables::Instance().SetAnswers(answers);
    std::vector<TableSlot> app = TableBuffer(kHostAppTableSize);
    std::vector<TableSlot> frame = TableBuffer(kHostFrameTableSize);
    std::vector<TableSlot> menu = TableBuffer(kHostMenuTableSize);
    m_host.GetTable(app.data(), kHostAppTable);
    m_host.GetTable(frame.data(), kHostFrameTable);
    m_host.GetTable(menu.data(), kHostMenuTable);
    // GetTable records its own requests, so the recorder is cleared here to leave only the entry
    // calls made below.
    CallRecorder::Instance().Clear();

    // The frame id that CurrentFrame answers is passed to the frame entries below, and it appears
    // in their records.
    const intptr_t frameId = EntryOf<HostApp::CurrentFrameFn>(app, HostApp::kCurrentFrame)();
    EXPECT_EQ(frameId, answers.currentFrame);
    EXPECT_EQ(EntryOf<HostFrame::FrameWindowFn>(frame, HostFrame::kFrameWindow)(frameId, 0, u""),
              4242);
    int32_t rect[4] = {};
    EXPECT_EQ(EntryOf<HostFrame::AccountButtonRectFn>(frame, HostFrame::kAccountButtonRect)(frameId,
                                                                                            rect),
              1);
    // AccountButtonRect copies answers.accountButton into the caller's array.
    EXPECT_TRUE(std::equal(std::begin(rect), std::end(rect), std::begin(answers.accountButton)));
    EXPECT_EQ(EntryOf<HostFrame::DisplayModeFn>(frame, HostFrame::kDisplayMode)(), 0);
    EntryOf<HostFrame::SetAccountNameFn>(frame, HostFrame::kSetAccountName)(u"\u5f20\u4e09");
    EntryOf<HostFrame::SetAccountStateFn>(frame, HostFrame::kSetAccountState)(1, 0);
    const intptr_t context = EntryOf<HostMenu::ContextFn>(menu, HostMenu::kContext)();
    EXPECT_EQ(context, answers.menuContext);
    EntryOf<HostMenu::RemoveFirstFn>(menu, HostMenu::kRemoveFirst)(context, 77, 0, 1);

    const std::string frameText = "frame=" + std::to_string(frameId);
    const std::string rectText = "[" + std::to_string(rect[0]) + "," + std::to_string(rect[1]) +
                                 "," + std::to_string(rect[2]) + "," + std::to_string(rect[3]) +
                                 "]";
    // Each record holds the table name, the entry's byte offset, the argument text and the result,
    // in call order. Calls whose return the test ignores still record a result of 1.
    const std::vector<HostCall> expected = {
        {"HostAppTable", 236, "", frameId},
        {"HostFrameTable", 16, frameText + " a=0 b=\"\"", 4242},
        {"HostFrameTable", 160, frameText + " rect=" + rectText, 1},
        {"HostFrameTable", 168, "", answers.displayMode},
        {"HostFrameTable", 180, "text=\"\u5f20\u4e09\"", 1},
        {"HostFrameTable", 184, "loggedIn=1 automatic=0", 1},
        {"HostMenuTable", 4, "", context},
        {"HostMenuTable", 32, "context=" + std::to_string(context) + " menu=77 a=0 b=1", 1},
    };
    EXPECT_EQ(CallRecorder::Instance().Calls(), expected);
}

}  // namespace
}  // namespace nimbo::host
