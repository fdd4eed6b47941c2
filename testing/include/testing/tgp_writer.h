#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Packs bytes into the LZ77 form with 32-bit control words that TgpUnpack reads, ending with the
// end marker. Greedy: the longest match within reach, else a literal.
std::vector<uint8_t> TgpPack(std::span<const uint8_t> data);

// A whole TGP file: width, height, a 36-byte record ending in the packed length, packed data.
std::string BuildTgp(uint32_t width, uint32_t height, std::span<const uint16_t> pixels);
