// Reading a 16 MB member of a BigFile archive against reading the same bytes from a plain file.
#include "foundation/bigfile_channel.h"
#include "foundation/bigfile_stream_buf.h"
#include "foundation/virtual_file.h"
#include "testing/bigfile_writer.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times three ways of reading the same 16 MB: system reads of a plain file, the virtual file in
// archive mode, and a stream opened on an archive channel. One shared fixture writes both files
// into a temporary folder and removes them when the program ends. Each benchmark takes its buffer
// size as its argument, and main sets the two archive ways against the plain file at the same
// size.
constexpr std::size_t kMemberSize = 16 << 20;

struct CFixture {
    std::string m_Folder;
    std::string m_Plain;
    CFixture() {
        // mkdtemp writes the folder's name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/oathvale-bench-XXXXXX";
        m_Folder = mkdtemp(pattern);
        std::string bytes(kMemberSize, '\0');
        // The bytes vary with their place: i = 0, 1, 2, 3 give 0, 16, 32, 49.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 >> 3);
        m_Plain = m_Folder + "/plain.bin";
        WriteHostFile(m_Plain, bytes);
        CBigFileWriter writer;
        writer.AddFile("lead.bin", "before the member");
        writer.AddFile("Data\\Big\\member.bin", bytes);
        writer.WriteTo(m_Folder + "/OVL_DD.BF");
        GetDataRoots().Add((m_Folder + "\\").c_str());
    }
    ~CFixture() {
        // Archive mode and the data roots are global, so they are reset before the folder they
        // refer to is deleted.
        SetBigFileMode(false);
        ClearDataRoots();
        std::filesystem::remove_all(m_Folder);
    }
};

CFixture& Fixture() {
    static CFixture fixture;
    return fixture;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMemberSize);
}

void PlainFile(benchmark::State& state) {
    std::vector<char> buffer(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Opening and closing are timed too. With a 4,096-byte buffer the loop makes 4,096 full
        // reads and one more that returns 0 and ends it.
        int descriptor = open(Fixture().m_Plain.c_str(), O_RDONLY);
        std::size_t total = 0;
        ssize_t got = 0;
        while ((got = read(descriptor, buffer.data(), buffer.size())) > 0) total += got;
        close(descriptor);
        benchmark::DoNotOptimize(total);
    }
    SetBytes(state);
}

void ArchiveMember(benchmark::State& state) {
    // Called for its effect: the data root must be there before the member is opened by name.
    Fixture();
    SetBigFileMode(true);
    std::uint32_t chunk = static_cast<std::uint32_t>(state.range(0));
    std::vector<char> buffer(chunk);
    for (auto _ : state) {
        CVirtualFile file;
        // The case differs from the name the member was written under, so the lookup has to ignore
        // case.
        file.Open("data\\big\\MEMBER.bin", kVfRead | kVfShareRead);
        std::size_t total = 0;
        // The step is never larger than what is left, so the unsigned count ends at exactly 0
        // instead of wrapping, even for a chunk that does not divide the size.
        for (std::size_t left = kMemberSize; left > 0; left -= std::min<std::size_t>(left, chunk)) {
            std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(left, chunk));
            if (!file.Read(buffer.data(), count)) break;
            total += count;
        }
        benchmark::DoNotOptimize(total);
    }
    SetBigFileMode(false);
    SetBytes(state);
}

void ArchiveStream(benchmark::State& state) {
    // The channel is made once, outside the timing; each iteration opens only a new stream on it.
    CBigFile::CChannel channel((Fixture().m_Folder + "/OVL_DD.BF").c_str(), 0);
    std::vector<char> buffer(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto stream = channel.OpenStream();
        stream->Open("Data\\Big\\member.bin");
        std::size_t total = 0;
        // A short last read fails the stream but still delivers bytes, and gcount lets them be
        // counted. Ten bytes through a buffer of 4 come as 4, 4 and 2; the next read gets 0 and
        // ends the loop.
        while (stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
               stream->gcount() > 0) {
            total += static_cast<std::size_t>(stream->gcount());
        }
        benchmark::DoNotOptimize(total);
    }
    SetBytes(state);
}

} // namespace

BENCHMARK(PlainFile)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveMember)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveStream)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    Fixture(); // written once, outside the timed runs
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    // A benchmark's name carries its argument after a slash, so these sizes must match the Arg
    // values registered above.
    for (const char* size : {"4096", "65536"})
        for (const char* kind : {"ArchiveMember", "ArchiveStream"})
            reporter.PrintRatio(std::string(kind) + "/" + size, std::string("PlainFile/") + size);
    benchmark::Shutdown();
    return 0;
}
