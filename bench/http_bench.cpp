// The HTTP engine beside the same exchanges made with libcurl directly, against one loopback
// server in this process: a 5 MiB multipart upload and a 5 MiB download. The bare side uses one
// easy handle per request with the same headers and hands the body over in one piece; both sides
// open a new connection per request, as the engine does.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "common/HttpTransferEx.h"
#include "nimbo/Strings.h"

namespace {

using nimbo::test::HttpAnswer;
using nimbo::test::LoopbackConnection;
using nimbo::test::LoopbackServer;
using nimbo::test::RequestTarget;

// Five MiB, 5 × 1024 × 1024 = 5,242,880 bytes: the size of the uploaded file part, of the download
// answer's body, and of the bytes Finish credits to each iteration on either side.
constexpr size_t kPayload = 5 * 1024 * 1024;
constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";

const std::string& Payload() {
    // Built once, on the first call, and then shared by the server's download answer, the engine's
    // file part and the bare multipart body, so every side sends or expects the same bytes.
    static const std::string payload = [] {
        std::string bytes(kPayload, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Byte i keeps the low eight bits of (i × 131) >> 3: i = 1 gives 16, i = 2 gives 32,
            // and i = 8 gives 1048 >> 3 = 131, which wraps in a char.
            bytes[i] = static_cast<char>((i * 131) >> 3);
        }
        return bytes;
    }();
    return payload;
}

// "/download" answers with the payload, anything else with a short sync answer.
LoopbackServer& Server() {
    static LoopbackServer server([](LoopbackConnection& connection) {
        // Both answers are made once, inside the first connection, so building the 5 MiB answer is
        // not repeated for every request.
        static const std::string download = HttpAnswer(200, Payload());
        static const std::string uploaded = HttpAnswer(200, "result=0\r\n\r\n");
        std::string request;
        if (connection.ReadRequest(request)) {
            // Only the request target decides the answer, so the upload's path and body never
            // change what comes back.
            connection.Send(RequestTarget(request) == "/download" ? download : uploaded);
        }
    });
    server.KeepRequests(false);
    return server;
}

std::u16string Wide(const std::string& text) {
    return nimbo::Utf8ToWide(text);
}

// The engine's completion callback stores the reported length through user, which is RunEngine's
// local int. It stores -1 for any status other than 200, and length also stays -1 when the
// callback never runs.
void KeepLength(int code, const char*, int length, void* user, CHttpTransferEx*) {
    *static_cast<int*>(user) = code == 200 ? length : -1;
}

int RunEngine(const std::string& url, bool upload) {
    int length = -1;
    auto transfer = CHttpTransferEx::Create(Wide(url).c_str(), KeepLength, &length);
    if (upload) {
        transfer->AddFormField(u"last_server_md5", u"0123456789abcdef0123456789abcdef");
        // The same field names and values that MultipartBody writes, so both sides put the same
        // body on the wire.
        transfer->AddFormField(u"t", u"Q=u%3D1&T=s%3D2");
        transfer->AddFormFile(u"file", Payload().data(), static_cast<int>(Payload().size()));
    }
    // Called directly, the transfer runs to its end on the calling thread, so length is final when
    // it returns.
    CHttpTransferEx::HttpThreadProc(transfer.get());
    return length;
}

// The same multipart body the engine sends, built the plain way.
std::string MultipartBody(const std::string& token) {
    // A delimiter line is "--" followed by the boundary. The header at 393 declares a boundary of
    // 27 dashes plus the token, and 2 + 27 = 29.
    const std::string dashes(29, '-');
    std::string body;
    // The 1024 spare bytes hold the part headers around the 5 MiB file, so appending them never
    // reallocates the payload.
    body.reserve(Payload().size() + 1024);
    body += dashes + token + "\r\nContent-Disposition: form-data; name=\"last_server_md5\"\r\n\r\n";
    body += "0123456789abcdef0123456789abcdef\r\n";
    body += dashes + token + "\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\n";
    body += "Q=u%3D1&T=s%3D2\r\n";
    body += dashes + token +
            "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"upload.dat\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n";
    body += Payload();
    body += "\r\n" + dashes + token + "--\r\n";
    return body;
}

size_t Append(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    // libcurl treats any count other than size × count as an error and aborts the transfer.
    return size * count;
}

long RunBare(const std::string& url, bool upload) {
    // The same token goes into the Content-Type header and into the body, so it must be made once
    // per call.
    const std::string token = "7d" + std::to_string(std::time(nullptr));
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: */*");
    headers = curl_slist_append(headers, (std::string("User-Agent: ") + kAgent).c_str());
    headers = curl_slist_append(
        headers,
        ("Content-Type: multipart/form-data; boundary=" + std::string(27, '-') + token).c_str());
    // An empty "Expect:" removes the 100-continue header libcurl adds to large POSTs, along with
    // the wait for the server's interim answer.
    headers = curl_slist_append(headers, "Expect:");
    std::string body;
    std::string answer;
    // Each call makes a fresh easy handle, so no connection is carried over to the next request.
    CURL* easy = handle.get();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
    if (upload) {
        body = MultipartBody(token);
        // libcurl keeps this pointer without copying the data, which is why body is declared
        // outside the if and lives until after curl_easy_perform.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    long status = 0;
    // When the transfer fails, status stays 0 and the call returns -1.
    if (curl_easy_perform(easy) == CURLE_OK) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    }
    curl_slist_free_all(headers);
    return status == 200 ? static_cast<long>(answer.size()) : -1;
}

void Finish(benchmark::State& state, bool ok) {
    if (!ok) {
        state.SkipWithError("the exchange failed");
    }
    // Bytes are credited as kPayload per iteration, even when a run is marked as failed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kPayload));
}

void BM_UploadEngine(benchmark::State& state) {
    const std::string url = Server().Url("/sync/upload.php");
    bool ok = true;
    for (auto _ : state) {
        // Once ok is false, the && skips every later exchange, so the remaining iterations do no
        // work.
        ok = ok && RunEngine(url, true) >= 0;
    }
    Finish(state, ok);
}

void BM_UploadBareCurl(benchmark::State& state) {
    const std::string url = Server().Url("/sync/upload.php");
    bool ok = true;
    for (auto _ : state) {
        ok = ok && RunBare(url, true) >= 0;
    }
    Finish(state, ok);
}

void BM_DownloadEngine(benchmark::State& state) {
    const std::string url = Server().Url("/download");
    bool ok = true;
    for (auto _ : state) {
        // A download must give back exactly kPayload bytes, while an upload only needs a 200.
        ok = ok && RunEngine(url, false) == static_cast<int>(kPayload);
    }
    Finish(state, ok);
}

void BM_DownloadBareCurl(benchmark::State& state) {
    const std::string url = Server().Url("/download");
    bool ok = true;
    for (auto _ : state) {
        ok = ok && RunBare(url, false) == static_cast<long>(kPayload);
    }
    Finish(state, ok);
}

// Each side runs in repetitions that the main below interleaves at random, so that both sides of
// a pair see the same machine load; compare the medians.
BENCHMARK(BM_UploadBareCurl)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_UploadEngine)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DownloadBareCurl)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DownloadEngine)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    // Defaults that the command line may override.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=12";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    // The defaults go in right after the program name, so flags given on the command line are
    // parsed later and take precedence.
    args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
    int count = static_cast<int>(args.size());
    // Initialize removes the flags it recognizes from args and lowers count, so only unknown
    // arguments remain to be reported.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
