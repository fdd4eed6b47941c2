// The movie player's work on a 1024 x 768 picture: decoding a delta picture against its
// reference and presenting it into the back buffer, against copying the picture (the memory
// limit). Then the drift of the pictures against the sound over 60 s of a 15 fps stereo movie,
// with the sound mixed at its own rate and the pictures timed by the movie clock.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "gfx2d/memory_image.h"
#include "media/decoder_library.h"
#include "media/movie_player.h"
#include "media/zqv_decoder.h"
#include "platform/direct_sound.h"
#include "ratio_reporter.h"
#include "testing/zqv_movie_writer.h"

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;

struct CPictures {
    std::vector<uint16_t> first, second;
    std::vector<uint8_t> delta;
    CMemoryImage reference, current, back;
    CPictures() {
        const auto pictures = MoviePictures(int(kWidth), int(kHeight), 2, 5);
        first = pictures[0];
        second = pictures[1];
        // A moving band over a third of the picture, as a pan over a still scene.
        for (size_t i = 0; i < second.size(); ++i)
            if ((i / kWidth) % 3 == 0) second[i] = uint16_t(i * 2654435761u >> 16);
        delta = ZqvDeltaPicture::Encode(kWidth, kHeight, second, first);
        const CPixelFormat format = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
        reference.Create(kWidth, kHeight, format, 0, 1);
        current.Create(kWidth, kHeight, format, 0, 1);
        back.Create(kWidth, kHeight, format, 0, 1);
        std::memcpy(reference.m_pPixels, first.data(), first.size() * 2);
    }
};
CPictures& Pictures() {
    static CPictures pictures;
    return pictures;
}

void BM_DecodeAndPresent(benchmark::State& state) {
    CPictures& p = Pictures();
    std::vector<uint8_t> header(64, 0);
    std::memcpy(header.data(), "ZQV6", 4);
    header[8] = uint8_t(kWidth);
    header[9] = uint8_t(kWidth >> 8);
    header[10] = uint8_t(kHeight);
    header[11] = uint8_t(kHeight >> 8);
    LoadDecoderLibrary(header.data(), 16);
    const ZqvDecodeFrameProc decode = GetDecodeFrameProc();
    Tarrok::CMovieDisplay display;
    display.SetPictureSize(kWidth, kHeight, 16);
    display.SetSurfaces(&p.back, &p.back);
    display.SetPixelFormat(nullptr);
    display.m_DestRight = int(kWidth);
    display.m_DestBottom = int(kHeight);
    for (auto _ : state) {
        decode(p.delta.data(), p.delta.size(), p.reference.m_pPixels, p.current.m_pPixels);
        display.PresentPicture(&p.current, 0);
        benchmark::DoNotOptimize(p.back.m_pPixels);
    }
    FreeDecoderLibrary();
}
BENCHMARK(BM_DecodeAndPresent);

void BM_CopyPicture(benchmark::State& state) {
    CPictures& p = Pictures();
    for (auto _ : state) {
        std::memcpy(p.back.m_pPixels, p.current.m_pPixels, size_t(kWidth) * kHeight * 2);
        benchmark::DoNotOptimize(p.back.m_pPixels);
    }
}
BENCHMARK(BM_CopyPicture);

// A clock moved by the sound: pictures wait for it to reach their time.
class CSoundDrivenTime final : public Tarrok::CMovieTimeSource {
public:
    double NowMs() override { return m_Now.load(); }
    void WaitUntil(Tarrok::CMovieSync& sync, const Tarrok::CMovieEvent& abort,
                   double due) override {
        while (m_Now.load() < due)
            if (Tarrok::WaitAny(sync, {&abort}, 0.1) == 0) return;
    }
    std::atomic<double> m_Now{0};
};

// Plays 60 s of a stereo movie at 22050 Hz, the virtual device mixing 1/30 s at a time and the
// clock following the mixed sound; prints where the pictures stand against the sound.
void PrintDrift() {
    constexpr int kSeconds = 60;
    CZqvMovieContent content;
    content.pictures = MoviePictures(512, 4, kSeconds * 15 + 40, 1);
    const int frames = 22050 * (kSeconds + 3);
    for (int i = 0; i < frames; ++i) {
        const auto value = int16_t(3000 * std::sin(i * 0.05) + 100);
        content.pcm.push_back(value);
        content.pcm.push_back(value);
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / "oathvale_bench_drift.zqv").string();
    {
        const std::string bytes = BuildPlayableMovie(content).file;
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    CVirtualSoundDevice device;
    SetVirtualSoundDevice(&device);
    CSoundDrivenTime time;
    CMemoryImage screen;
    screen.Create(640, 480, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1);
    Tarrok::CMovieWindow window;
    Tarrok::CMovieEnv env;
    env.window = &window;
    env.message = 0x8000;
    env.primary = &screen;
    Tarrok::CMovieOptions options;
    options.fullScreen = 1;
    options.skipLateFrames = 0;
    Tarrok::CMoviePlayer player;
    player.SetTimeSource(&time);
    player.SetOptions(&options);
    auto none = [](Tarrok::CMovieWindow*, int, int, const void*) {};
    player.SetCallbacks(none, none, none, none);
    if (player.PlayFile(path.c_str(), &env) != 0) {
        std::printf("drift: the movie did not play\n");
        SetVirtualSoundDevice(nullptr);
        return;
    }
    size_t soundStart = 0;
    bool started = false;
    double worst = 0;
    double soundMs = 0;
    for (int step = 0; step < kSeconds * 3000 && soundMs < kSeconds * 1000.0; ++step) {
        device.Advance(735);
        const std::vector<int16_t>& out = device.Output();
        if (!started) {
            while (soundStart < out.size() && out[soundStart] == 0) ++soundStart;
            started = soundStart < out.size();
            if (!started) continue;
        }
        soundMs = double(out.size() - soundStart) / 2 * 1000.0 / 22050;
        time.m_Now = soundMs;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double pictureMs = player.GetFrameCounter() * 1000.0 / 15;
        worst = std::max(worst, std::abs(soundMs - pictureMs));
    }
    soundMs = double(device.Output().size() - soundStart) / 2 * 1000.0 / 22050;
    const double pictureMs = player.GetFrameCounter() * 1000.0 / 15;
    std::printf("drift after %.1f s of sound: pictures %+.1f ms against the sound (worst %.1f ms, "
                "one picture is 66.7 ms)\n",
                soundMs / 1000, pictureMs - soundMs, worst);
    player.Stop();
    player.WaitEnd();
    SetVirtualSoundDevice(nullptr);
    std::filesystem::remove(path);
}

} // namespace

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("BM_DecodeAndPresent", "BM_CopyPicture");
    PrintDrift();
    return 0;
}
