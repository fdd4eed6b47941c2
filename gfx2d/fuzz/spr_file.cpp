#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx2d/sprite_library.h"

namespace {

struct CMemoryFile {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t position = 0;
};

intptr_t Open(const char*, void* user) {
    static_cast<CMemoryFile*>(user)->position = 0;
    return reinterpret_cast<intptr_t>(user);
}

uint32_t Read(intptr_t handle, void* buffer, uint32_t size, uint32_t capacity, void*) {
    auto* file = reinterpret_cast<CMemoryFile*>(handle);
    const size_t left = file->size - file->position;
    const size_t n = size ? size : left;
    if (n > left || n > capacity) return 0;
    if (n) std::memcpy(buffer, file->bytes + file->position, n);
    file->position += n;
    return uint32_t(n);
}

void Close(intptr_t, void*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        CSprScreenRecord screen;
        screen.bytes[2] = 5;
        screen.bytes[4] = 6;
        screen.bytes[6] = 5;
        return SprInit(kSprInterfaceVersion, screen, 0) == kSprOk;
    }();
    if (!started) return 0;
    CMemoryFile file{data, size, 0};
    SprSetFileCallbacks(&Open, &Read, &Close, &file);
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
    for (int32_t n = -1; n <= count && n < 64; ++n) {
        int32_t dims[2], rect[4];
        SprGetSize(block.data(), n, dims);
        SprGetRect(block.data(), target, -3, 5, n, rect);
        SprDraw(block.data(), target, -3, 5, n);
        SprDraw(block.data(), target, kSprUnplaced, kSprUnplaced, n);
    }
    return 0;
}
