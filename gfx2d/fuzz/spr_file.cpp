/*
 * Feeds the input to the sprite library as an in-memory ".spr" file and, if it is accepted,
 * measures and draws its sprites on a 16 x 16 target.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx2d/sprite_library.h"
#include "testing/spr_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process, so later inputs reuse the started library. Byte 0 stays 0, the 5-6-5
    // mode.
    static bool started = [] {
        CSprScreenRecord screen;
        screen.bytes[2] = 5;
        screen.bytes[4] = 6;
        screen.bytes[6] = 5;
        return SprInit(kSprInterfaceVersion, screen, 0) == kSprOk;
    }();
    if (!started) return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    CSprMemoryFile file{&bytes, 0};
    InstallSprMemoryFile(file);
    std::vector<uint8_t> block(size);
    size_t kept = 0;
    if (SprReadFile("fuzz.spr", block.data(), block.size(), &kept) != kSprOk) return 0;

    uint16_t pixels[16 * 16];
    CSprTarget target;
    target.pixels = reinterpret_cast<uint8_t*>(pixels);
    target.pitch = 16;
    target.bottom = 15;
    target.right = 15;
    const int32_t count = SprGetCount(block.data());
    // Goes one past each end: a count of 3 tries -1 to 3, though sprites are numbered 0 to 2.
    for (int32_t n = -1; n <= count && n < 64; ++n) {
        int32_t dims[2], rect[4];
        SprGetSize(block.data(), n, dims);
        SprGetRect(block.data(), target, -3, 5, n, rect);
        SprDraw(block.data(), target, -3, 5, n);
        SprDraw(block.data(), target, kSprUnplaced, kSprUnplaced, n);
    }
    return 0;
}
