/*
 * Tests the call-recording pieces of the host. CallArguments builds the blank-separated key=value
 * text of one call. HostCall turns a call into one line and back; the rejected lines show that
 * line as four tab-separated fields: table, offset, arguments and result. CallRecorder is one
 * process-wide instance that takes calls from any thread, selects them by table and offset, and
 * writes them to a file one line per call. Only the TEST_F tests touch that shared instance, and
 * their fixture empties it around each test.
 */
#include "CallRecorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CallArguments.h"
#include "HostCall.h"

namespace nimbo::host {
namespace {

class CallRecorderTest : public testing::Test {
protected:
    // Clearing in both SetUp and TearDown means each test starts empty even after an earlier test
    // stopped midway, and leaves nothing behind for later tests in the same process.
    void SetUp() override { CallRecorder::Instance().Clear(); }
    void TearDown() override { CallRecorder::Instance().Clear(); }
};

// Texts are quoted and escaped so an argument can never split a recorded line. Tab, newline and
// carriage return become \t, \n and \r, and quote and backslash get a leading backslash. Other
// control characters become \x with two upper-case hex digits, such as 0x1f becoming \x1F, while
// non-ASCII characters pass through unescaped. A null pointer is written as the bare word null, so
// it stays apart from the empty quoted "".
TEST(CallArguments, QuotesTextsSoALineStaysOneLine) {
    const struct {
        const char16_t* text;
        std::string expected;
    } cases[] = {
        {u"plain", "t=\"plain\""},
        {u"a\tb\nc\rd", "t=\"a\\tb\\nc\\rd\""},
        {u"say \"hi\" \\ bye", "t=\"say \\\"hi\\\" \\\\ bye\""},
        {u"\x01\x1f", "t=\"\\x01\\x1F\""},
        {u"\u8d26\u53f7", "t=\"\u8d26\u53f7\""},
        {u"", "t=\"\""},
        {nullptr, "t=null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallArguments().Text("t", c.text).Str(), c.expected);
    }
}

// Pairs are joined in call order. Ints prints count values as a bracketed comma list, or null for
// a null pointer whatever the count. Presence records only whether a pointer is set, not what it
// points to.
TEST(CallArguments, JoinsPairsWithOneBlank) {
    const int32_t rect[] = {1, -2, 48, 48};
    EXPECT_EQ(CallArguments()
                  .Int("frame", -7)
                  .Ints("rect", rect, 4)
                  .Ints("none", nullptr, 4)
                  .Presence("item", rect)
                  .Presence("out", nullptr)
                  .Str(),
              "frame=-7 rect=[1,-2,48,48] none=null item=set out=null");
}

// Each call must come back unchanged from ToLine and FromLine. The cases cover escaped tabs and
// quotes in the arguments, empty arguments, a negative result and INTPTR_MAX. FromLine must also
// accept the trailing newline that a line read from a file carries.
TEST(HostCall, LineRoundTripsEveryField) {
    const HostCall calls[] = {
        {"HostFrameTable", 180, CallArguments().Text("text", u"tab\there \"q\"").Str(), 1},
        {"HostAppTable", 236, "", 1},
        {"INimboHost", 20, "pluginId=101 type=5 size=24", -1},
        {"HostMenuTable", 4, "", INTPTR_MAX},
    };
    for (const HostCall& call : calls) {
        const std::string line = call.ToLine();
        // A newline inside the line would split one call over two lines of a written file.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        std::optional<HostCall> back = HostCall::FromLine(line + "\n");
        ASSERT_TRUE(back) << line;
        EXPECT_EQ(*back, call);
    }
}

// These are an empty line, too few fields, a non-numeric offset, a fifth field, an empty table
// name and an empty result.
TEST(HostCall, RejectsLinesThatAreNotCalls) {
    for (const char* line :
         {"", "HostAppTable\t236\t", "HostAppTable\tx\t\t1", "HostAppTable\t236\t\t1\textra",
          "\t236\t\t1", "HostAppTable\t236\t\t"}) {
        EXPECT_FALSE(HostCall::FromLine(line)) << line;
    }
}

// Four threads record 2000 calls each at once. The table name carries the thread number and the
// result carries a per-thread counter. Afterwards no call may be missing, and each thread's
// results must read 0, 1, 2 and so on through the combined list, however the threads interleaved.
TEST_F(CallRecorderTest, KeepsEachThreadsCallsInOrderUnderConcurrency) {
    constexpr int kThreads = 4;
    constexpr int kCallsPerThread = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kCallsPerThread; ++i) {
                CallRecorder::Instance().Record(
                    HostCall{"T" + std::to_string(t), i * 4, "", static_cast<intptr_t>(i)});
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<HostCall> calls = CallRecorder::Instance().Calls();
    ASSERT_EQ(calls.size(), static_cast<size_t>(kThreads * kCallsPerThread));
    std::vector<intptr_t> next(kThreads, 0);
    for (const HostCall& call : calls) {
        // The table is "T" plus the thread number, so "T3" gives index 3.
        const int t = std::stoi(call.table.substr(1));
        EXPECT_EQ(call.result, next[t]++);
    }
}

// CallsTo keeps only calls matching both table and offset, in recording order. The same table at
// offset 184 and another table at offset 180 are both left out.
TEST_F(CallRecorderTest, SelectsCallsByTableAndOffset) {
    CallRecorder& recorder = CallRecorder::Instance();
    recorder.Record({"HostFrameTable", 180, "text=\"a\"", 1});
    recorder.Record({"HostFrameTable", 184, "loggedIn=0 automatic=0", 1});
    recorder.Record({"HostAppTable", 180, "", 1});
    recorder.Record({"HostFrameTable", 180, "text=\"b\"", 1});
    std::vector<HostCall> names = recorder.CallsTo("HostFrameTable", 180);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].arguments, "text=\"a\"");
    EXPECT_EQ(names[1].arguments, "text=\"b\"");
}

// The written file must read back with getline and FromLine to exactly the recorded calls. The
// second argument holds a newline, which the quoting turns into \n so the call stays on one line.
TEST_F(CallRecorderTest, WritesOneParsableLinePerCall) {
    CallRecorder& recorder = CallRecorder::Instance();
    recorder.Record({"INimboHost", 16, "type=3 size=292", 1});
    recorder.Record({"HostFrameTable", 180, CallArguments().Text("text", u"x\ny").Str(), 1});
    // The process id in the name keeps simultaneous test runs sharing one temporary folder from
    // writing the same file.
    const std::filesystem::path file =
        std::filesystem::path(testing::TempDir()) / ("calls-" + std::to_string(getpid()) + ".txt");
    ASSERT_TRUE(recorder.WriteTo(file));

    std::ifstream in(file);
    std::vector<HostCall> read;
    for (std::string line; std::getline(in, line);) {
        std::optional<HostCall> call = HostCall::FromLine(line);
        ASSERT_TRUE(call) << line;
        read.push_back(*call);
    }
    std::filesystem::remove(file);
    EXPECT_EQ(read, recorder.Calls());
}

// A path inside a folder that does not exist must make WriteTo return false.
TEST_F(CallRecorderTest, ReportsAFileItCannotWrite) {
    CallRecorder::Instance().Record({"HostAppTable", 228, "", 1});
    EXPECT_FALSE(CallRecorder::Instance().WriteTo("/nonexistent-folder/calls.txt"));
}

}  // namespace
}  // namespace nimbo::host
