// Building a model (a 30-bone character with a skinned part per bone and four 256 x 256 textures)
// against reading the bytes of its scene file and textures.
#include "entities/model.h"
#include "foundation/virtual_file.h"
#include "testing/model_builder.h"
#include "testing/tga_writer.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Times building a character model from files next to reading the same files as raw bytes. Files()
// writes the scene and its textures to a temporary folder once, registers that folder as a data
// root and keeps the paths. ReadBytes goes through the paths directly, while BuildModel finds the
// files by model name through the data root.
constexpr int kBones = 30;
constexpr int kTextures = 4;
constexpr uint16_t kTextureSide = 256;

struct CModelFiles {
    std::string m_Folder;
    std::vector<std::string> m_Paths;
    CModelFiles() {
        char pattern[] = "/tmp/oathvale-bench-model-XXXXXX";
        m_Folder = mkdtemp(pattern);
        std::filesystem::create_directories(m_Folder + "/models");
        CModelFileBuilder builder;
        builder.AddCharacter(kBones);
        for (int i = 0; i < kTextures; ++i) {
            const std::string texture = "skin" + std::to_string(i) + ".tga";
            builder.AddMaterial(("cloth" + std::to_string(i)).c_str(), texture.c_str());
            CTgaWriterPicture picture;
            // In the TGA format, type 1 is a colour-mapped picture: each pixel is an 8-bit index
            // into the 256-entry map filled below.
            picture.imageType = 1;
            picture.pixelDepth = 8;
            picture.width = picture.height = kTextureSide;
            // Since 7 is odd, 256 pixels in a row use each index once; adding i shifts the
            // pattern, so the four textures differ.
            for (int p = 0; p < kTextureSide * kTextureSide; ++p)
                picture.pixels.push_back(uint32_t((p * 7 + i) & 0xFF));
            picture.colorMapEntrySize = 24;
            for (uint32_t c = 0; c < 256; ++c) picture.colorMap.push_back(c * 0x010203u);
            const std::string path = m_Folder + "/models/" + texture;
            // The stream is a temporary, closed at the end of the statement, so the file is
            // complete before its path is recorded.
            std::ofstream(path, std::ios::binary) << BuildTga(picture);
            m_Paths.push_back(path);
        }
        const std::string scene = m_Folder + "/models/hero.db";
        builder.WriteFile(scene);
        m_Paths.push_back(scene);
        GetDataRoots().Add((m_Folder + "\\").c_str());
    }
    // Unregisters the root before deleting its folder, at program exit.
    ~CModelFiles() {
        ClearDataRoots();
        std::filesystem::remove_all(m_Folder);
    }
};

CModelFiles& Files() {
    static CModelFiles files;
    return files;
}

void ReadBytes(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& path : Files().m_Paths) {
            std::ifstream file(path, std::ios::binary);
            // Sized from the file on disk, so each file is read whole in one call; the allocation
            // is part of the measured time.
            std::vector<char> bytes(std::filesystem::file_size(path));
            file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            benchmark::DoNotOptimize(bytes.data());
        }
    }
}

void BuildModel(benchmark::State& state) {
    // Called only so that the files and the data root exist before the loop.
    Files();
    for (auto _ : state) {
        // A fresh model per pass makes Build start from nothing each time. Its destruction is
        // timed as well.
        GModel model("hero", 1, 100, nullptr, 0, 0, 1, 0, true, 0);
        benchmark::DoNotOptimize(model.Build("models\\", nullptr));
    }
}

} // namespace

BENCHMARK(ReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildModel)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("BuildModel", "ReadBytes");
    return 0;
}
