// Packing a 5 MiB favourites file and taking the MD5 of the packed bytes, as an upload does before
// it sends anything, beside the same work done with zlib's one-call compression and OpenSSL's MD5
// alone, on the same file in the same process.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchFavourites.h"
#include "TempDir.h"
#include "nimbo/Strings.h"
#include "tasks/PackedFile.h"

namespace {

constexpr size_t kFileBytes = 5 * 1024 * 1024;

// Favourites as a browser keeps them: titles and addresses, varied enough to pack like real ones.
struct PackWorld {
    PackWorld() {
        path = folder.Path() / "favorites.txt";
        std::ofstream(path, std::ios::binary) << BenchFavourites(kFileBytes);
    }
    nimbo::test::TempDir folder;
    std::filesystem::path path;
};

PackWorld& World() {
    static PackWorld world;
    return world;
}

void BM_PackedMd5(benchmark::State& state) {
    const std::u16string file = nimbo::Utf8ToWide(World().path.string());
    for (auto _ : state) {
        const std::string md5 = CPackedFile::PackedMd5(file);
        if (md5.size() != 32) {
            state.SkipWithError("packing failed");
            break;
        }
        benchmark::DoNotOptimize(md5);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void BM_BareCompressAndMd5(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(World().path, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        const std::string data = read.str();
        uLongf length = compressBound(static_cast<uLong>(data.size()));
        std::string packed(length, '\0');
        compress(reinterpret_cast<Bytef*>(packed.data()), &length,
                 reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digestLength = 0;
        EVP_Digest(packed.data(), length, digest, &digestLength, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

BENCHMARK(BM_BareCompressAndMd5)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PackedMd5)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
