#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One sprite of a fixture: pixels row by row, and which of them are drawn (all when empty).
struct CSprFixtureSprite {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint16_t> pixels;
    std::vector<bool> drawn;
};

// A ".spr" file in the built-in library's encoding: signature, flags word (zero-filled colour
// blocks when the flags ask for them), then the sprites.
std::vector<uint8_t> WriteSprFile(const std::vector<CSprFixtureSprite>& sprites,
                                  uint32_t flags = 0x80, const char* signature = "SPRDRAL1");

// A w x h sprite of one colour, every pixel drawn.
CSprFixtureSprite SolidSprite(uint16_t width, uint16_t height, uint16_t colour);

// A file in memory served through the sprite library's file callbacks (whatever the path).
struct CSprMemoryFile {
    const std::vector<uint8_t>* bytes = nullptr;
    size_t position = 0;
};
// Installs the callbacks over the file; the result of SprSetFileCallbacks.
int InstallSprMemoryFile(CSprMemoryFile& file);

// Writes the bytes of a fixture to a host file.
bool WriteSprFixture(const std::string& path, const std::vector<uint8_t>& bytes);
