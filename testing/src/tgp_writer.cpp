/*
 * Compresses bytes into a stream of literals and back references, with the flag bits gathered into
 * 32-bit control words between the data bytes. TgpPack searches hash chains of earlier byte pairs
 * for the longest match and picks a short or long encoding for it. BuildTgp turns 16-bit pixels
 * into bytes, packs them and puts a header with the dimensions and packed size in front. Flag bits
 * must be written before the bytes they describe, because both go into the same output.
 */
#include "testing/tgp_writer.h"

#include <algorithm>
#include <cstring>

namespace {

class CBitWriter {
public:
    explicit CBitWriter(std::vector<uint8_t>& out) : m_Out(out) {}

    // A control word is placed where the reader will look for it: at the position the stream has
    // reached when its first bit is needed.
    void Bit(uint32_t bit) {
        if (m_Used == 32) {
            // An index is kept rather than a pointer, since the vector may reallocate as data
            // bytes are appended.
            m_Word = m_Out.size();
            m_Out.insert(m_Out.end(), 4, 0);
            m_Used = 0;
        }
        // Bits fill the word from the top, and the word is stored low byte first: the first bit
        // lands as 0x80 in its fourth byte.
        const uint32_t shift = 31 - m_Used++;
        if (bit) m_Out[m_Word + shift / 8] |= static_cast<uint8_t>(1u << (shift % 8));
    }

private:
    std::vector<uint8_t>& m_Out;
    size_t m_Word = 0;
    uint32_t m_Used = 32;
};

void PutValue(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

} // namespace

std::vector<uint8_t> TgpPack(std::span<const uint8_t> data) {
    std::vector<uint8_t> out;
    CBitWriter bits(out);
    // Last position of each 2-byte prefix and the chain of earlier ones.
    std::vector<int64_t> head(65536, -1), previous(data.size(), -1);
    auto insert = [&](size_t at) {
        // The last byte starts no pair, so it has no key to be filed under.
        if (at + 1 >= data.size()) return;
        const uint32_t key = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8;
        previous[at] = head[key];
        head[key] = int64_t(at);
    };
    for (size_t at = 0; at < data.size();) {
        size_t bestLength = 0, bestDistance = 0;
        if (at + 1 < data.size()) {
            const uint32_t key = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8;
            // Caps the work on repetitive data, where one pair may have a very long chain.
            int tries = 256;
            for (int64_t candidate = head[key]; candidate >= 0 && tries-- > 0;
                 candidate = previous[size_t(candidate)]) {
                const size_t distance = at - size_t(candidate);
                // The chain runs from near to far, so every later candidate would be out of reach
                // too.
                if (distance > 8192) break;
                // A length is stored less 2 in at most one byte, so 257 becomes 255. The match may
                // overlap the current position: ten equal bytes become one literal and a match of
                // length 9 at distance 1.
                const size_t limit = std::min<size_t>(257, data.size() - at);
                size_t length = 0;
                while (length < limit && data[size_t(candidate) + length] == data[at + length])
                    ++length;
                // A 2-byte match needs the short form, which reaches 256 bytes back.
                const bool usable = length >= 3 || (length == 2 && distance <= 256);
                // The strict comparison keeps the nearest of equally long matches.
                if (usable && length > bestLength) {
                    bestLength = length;
                    bestDistance = distance;
                }
            }
        }
        if (bestLength == 0) {
            bits.Bit(1);
            out.push_back(data[at]);
            insert(at);
            ++at;
            continue;
        }
        bits.Bit(0);
        // The short form has two length bits for 2 to 5 and one byte for the distance: distance 1
        // is stored as 255 and 256 as 0.
        if (bestLength <= 5 && bestDistance <= 256) {
            const uint32_t field = uint32_t(bestLength - 2);
            bits.Bit(0);
            bits.Bit(field >> 1);
            bits.Bit(field & 1);
            out.push_back(static_cast<uint8_t>(256 - bestDistance));
        } else {
            bits.Bit(1);
            const uint32_t field = uint32_t(bestLength - 2);
            // The low three bits hold the length less 2 when it is 1 to 7; 0 there announces an
            // extra length byte. Distance 300 with length 20 gives the bytes A0 F6 12 in
            // hexadecimal. That extra byte is at least 8, which leaves 0 free for the end marker.
            const uint32_t high = (uint32_t(-int32_t(bestDistance)) << 3) & 0xFFF8;
            const uint32_t w = high | (field <= 7 ? field : 0);
            out.push_back(static_cast<uint8_t>(w));
            out.push_back(static_cast<uint8_t>(w >> 8));
            if (field > 7) out.push_back(static_cast<uint8_t>(field));
        }
        // Positions inside the match are filed too, so later matches can start there.
        for (size_t k = 0; k < bestLength; ++k) insert(at + k);
        at += bestLength;
    }
    // The end marker: a long match whose length byte is 0.
    bits.Bit(0);
    bits.Bit(1);
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::string BuildTgp(uint32_t width, uint32_t height, std::span<const uint16_t> pixels) {
    std::vector<uint8_t> raw(pixels.size() * 2);
    for (size_t i = 0; i < pixels.size(); ++i) {
        raw[2 * i] = static_cast<uint8_t>(pixels[i]);
        raw[2 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    }
    const std::vector<uint8_t> packed = TgpPack(raw);
    std::string out;
    PutValue(out, width);
    PutValue(out, height);
    out.append(32, '\0');
    PutValue(out, uint32_t(packed.size()));
    out.append(reinterpret_cast<const char*>(packed.data()), packed.size());
    return out;
}
