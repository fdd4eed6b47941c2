/*
 * Assembles sprite files in memory and lets the sprite library read them without touching the
 * disk. WriteSprFile grows one byte buffer in file order and fills in each sprite's table entry
 * when that sprite's position is known. Its bytes can be saved with WriteSprFixture, or served by
 * the callbacks that InstallSprMemoryFile registers. Those callbacks share the read position kept
 * in the CSprMemoryFile.
 */
#include "testing/spr_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx2d/sprite_encoding.h"
#include "gfx2d/sprite_library.h"

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(value >> (8 * i));
}

void Append16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// The handle is the user pointer itself, so opening again rewinds the one shared position.
intptr_t OpenMemory(const char*, void* user) {
    static_cast<CSprMemoryFile*>(user)->position = 0;
    return reinterpret_cast<intptr_t>(user);
}

uint32_t ReadMemory(intptr_t handle, void* buffer, uint32_t size, uint32_t capacity, void*) {
    auto* file = reinterpret_cast<CSprMemoryFile*>(handle);
    const size_t left = file->bytes->size() - file->position;
    // A size of 0 asks for the rest of the file. A request larger than what is left or than the
    // buffer returns 0 and leaves the position alone.
    const size_t n = size ? size : left;
    if (n > left || n > capacity) return 0;
    if (n) std::memcpy(buffer, file->bytes->data() + file->position, n);
    file->position += n;
    return uint32_t(n);
}

void CloseMemory(intptr_t, void*) {}

} // namespace

// Only the address is registered, so file and its bytes must outlive the reads.
int InstallSprMemoryFile(CSprMemoryFile& file) {
    return SprSetFileCallbacks(&OpenMemory, &ReadMemory, &CloseMemory, &file);
}

std::vector<uint8_t> WriteSprFile(const std::vector<CSprFixtureSprite>& sprites, uint32_t flags,
                                  const char* signature) {
    std::vector<uint8_t> out(kSprSignatureSize, 0);
    std::memcpy(out.data(), signature, std::min<size_t>(std::strlen(signature), 8));
    const size_t data = out.size();
    out.resize(data + SprBodyOffset(flags), 0);
    Put32(out, data, flags);

    const size_t body = out.size();
    out.resize(body + kSprBodyHeaderSize + 4 * sprites.size(), 0);
    std::memcpy(&out[body], kSprBodyMagic, 4);
    Put32(out, body + 4, uint32_t(sprites.size()));
    for (size_t n = 0; n < sprites.size(); ++n) {
        const CSprFixtureSprite& sprite = sprites[n];
        // Offsets count from the start of the body, not of the file.
        Put32(out, body + kSprBodyHeaderSize + 4 * n, uint32_t(out.size() - body));
        Append16(out, sprite.width);
        Append16(out, sprite.height);
        const size_t count = size_t(sprite.width) * sprite.height;
        for (size_t i = 0; i < count; ++i)
            Append16(out, i < sprite.pixels.size() ? sprite.pixels[i] : 0);
        // One bit per pixel, lowest bit first, so 10 pixels take 2 bytes. An empty drawn list
        // means a fully drawn sprite, while a short one leaves the remaining pixels undrawn.
        std::vector<uint8_t> mask((count + 7) / 8, 0);
        for (size_t i = 0; i < count; ++i) {
            if (sprite.drawn.empty() || (i < sprite.drawn.size() && sprite.drawn[i]))
                mask[i >> 3] |= uint8_t(1u << (i & 7));
        }
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

CSprFixtureSprite SolidSprite(uint16_t width, uint16_t height, uint16_t colour) {
    CSprFixtureSprite sprite;
    sprite.width = width;
    sprite.height = height;
    sprite.pixels.assign(size_t(width) * height, colour);
    return sprite;
}

bool WriteSprFixture(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first so that the file is closed even after a failed write; buffered bytes may
    // also fail only here.
    return std::fclose(file) == 0 && ok;
}
