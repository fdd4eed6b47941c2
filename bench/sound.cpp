// The software mixer with 8 to 64 voices (each with its own volume, pan and frequency) and QMS
// decoding, each against copying the same samples.
#include "media/adpcm.h"
#include "platform/direct_sound.h"
#include "testing/qms_writer.h"

#include "ratio_reporter.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each workload is paired with a plain copy of equal sample volume: Mix with CopyVoices for the
// same voice count, QmsDecode with CopyDecoded. CMix sets up the voices before timing starts, and
// the timed loop then only advances the virtual device and collects its output. The encoded QMS
// data is likewise prepared once and decoded from its beginning in each iteration. main pairs the
// results by benchmark name.
constexpr int kFrames = 22050; // one second of output

std::vector<int16_t> Tone(size_t samples, double rate) {
    std::vector<int16_t> pcm(samples);
    for (size_t i = 0; i < samples; ++i)
        pcm[i] = static_cast<int16_t>(8000 * std::sin(rate * static_cast<double>(i)));
    return pcm;
}

// N looping voices on a virtual device.
struct CMix {
    CVirtualSoundDevice device;
    IDirectSound* sound = nullptr;
    std::vector<IDirectSoundBuffer*> buffers;

    explicit CMix(int voices) {
        // The virtual device is installed before DirectSoundCreate so that the sound object is
        // created on it.
        SetVirtualSoundDevice(&device);
        DirectSoundCreate(nullptr, &sound, nullptr);
        const std::vector<int16_t> pcm = Tone(kFrames, 0.05);
        for (int i = 0; i < voices; ++i) {
            WAVEFORMATEX format{1, 1, kMixRate, 2 * kMixRate, 2, 16, 0};
            DSBUFFERDESC description;
            description.dwFlags = 0x100E2;
            description.dwBufferBytes = 2 * kFrames;
            description.lpwfxFormat = &format;
            IDirectSoundBuffer* buffer = nullptr;
            sound->CreateSoundBuffer(&description, &buffer, nullptr);
            void* part = nullptr;
            uint32_t bytes = 0;
            // Locks the whole buffer from offset 0, so the region cannot wrap and the second
            // pointer and size can be null.
            buffer->Lock(0, 2 * kFrames, &part, &bytes, nullptr, nullptr, 0);
            std::memcpy(part, pcm.data(), bytes);
            buffer->Unlock(part, bytes, nullptr, 0);
            // The settings are spread by voice index within fixed ranges: volume -1999 to 0, pan
            // -10000 to 10000, frequency 11025 to 44099. Voice 0 gets 0, -10000 and 11025; voice
            // 34 gets -1258, -9159 and 11168, its frequency having wrapped (33218 % 33075 = 143).
            buffer->SetVolume(-(i * 37) % 2000);
            buffer->SetPan((i * 613) % 20001 - 10000);
            buffer->SetFrequency(11025 + static_cast<uint32_t>(i * 977) % 33075);
            // Looping keeps every voice sounding however many iterations run, as a buffer holds
            // only kFrames samples.
            buffer->Play(0, 0, DSBPLAY_LOOPING);
            buffers.push_back(buffer);
        }
    }
    ~CMix() {
        // The buffers go first, then the sound object, and the device is uninstalled last, before
        // the member itself is destroyed.
        for (IDirectSoundBuffer* buffer : buffers) buffer->Release();
        sound->Release();
        SetVirtualSoundDevice(nullptr);
    }
};

void Mix(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    CMix mix(voices);
    for (auto _ : state) {
        // Emptied in each iteration so that the output does not pile up over the run.
        mix.device.Output().clear();
        mix.device.Advance(kFrames);
        benchmark::DoNotOptimize(mix.device.Output().data());
    }
    state.SetItemsProcessed(state.iterations() * voices * kFrames);
}

// Reading every voice's samples once and writing them out: the memory traffic of the mix.
void CopyVoices(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    // Every voice gets its own copy of the tone, so 64 voices read 64 separate blocks of 44,100
    // bytes rather than one cached block.
    std::vector<std::vector<int16_t>> sources(static_cast<size_t>(voices), Tone(kFrames, 0.05));
    std::vector<int16_t> out(2 * kFrames);
    for (auto _ : state) {
        for (const std::vector<int16_t>& source : sources) {
            std::memcpy(out.data(), source.data(), source.size() * 2);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * voices * kFrames);
}

void QmsDecode(benchmark::State& state) {
    Adpcm_Init(kAdpcmLibraryVersion);
    const CQmsEncoded encoded = EncodeQms(Tone(2 * kFrames, 0.03), kMixRate, true);
    std::vector<int16_t> out(2 * kFrames);
    for (auto _ : state) {
        AdpcmStream stream;
        Adpcm_OpenStream(reinterpret_cast<const QmsHeader*>(encoded.file.data()), &stream);
        // Adpcm_Decode receives the cursor's address and may move it, so it is set back to the
        // start of the output for each iteration.
        int16_t* cursor = out.data();
        int shortBy = 0;
        Adpcm_Decode(&cursor, &stream, kFrames, &shortBy);
        benchmark::ClobberMemory();
    }
    // A frame is two 16-bit samples, 4 bytes, which makes 88,200 bytes per iteration, the same as
    // CopyDecoded.
    state.SetBytesProcessed(state.iterations() * kFrames * 4);
}

void CopyDecoded(benchmark::State& state) {
    const std::vector<int16_t> source = Tone(2 * kFrames, 0.03);
    std::vector<int16_t> out(2 * kFrames);
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), source.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrames * 4);
}

} // namespace

BENCHMARK(Mix)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyVoices)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(QmsDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyDecoded)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    // These numbers must match the Arg values registered above: a name without a result prints no
    // ratio and no error.
    for (const char* voices : {"8", "16", "32", "64"})
        reporter.PrintRatio(std::string("Mix/") + voices, std::string("CopyVoices/") + voices);
    reporter.PrintRatio("QmsDecode", "CopyDecoded");
    benchmark::Shutdown();
    return 0;
}
