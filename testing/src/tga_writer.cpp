/*
 * Serializes a picture description into TGA bytes: header, id, colour map, then pixels. The pixels
 * are first flattened into storage order, and image types 9 and 10 then pass through a run-length
 * coder while other types are written as they are. Multi-byte values go out low byte first.
 */
#include "testing/tga_writer.h"

namespace {

void PutValue(std::string& out, uint32_t value, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

} // namespace

std::string BuildTga(const CTgaWriterPicture& picture) {
    // Bits round up to whole bytes, so a 15-bit pixel takes 2.
    const uint32_t pixelBytes = (picture.pixelDepth + 7u) / 8u;
    const uint32_t entryBytes = (picture.colorMapEntrySize + 7u) / 8u;
    std::string out;
    out.push_back(static_cast<char>(picture.id.size()));
    out.push_back(picture.colorMap.empty() ? 0 : 1);
    out.push_back(static_cast<char>(picture.imageType));
    PutValue(out, 0, 2);
    PutValue(out, uint32_t(picture.colorMap.size()), 2);
    out.push_back(static_cast<char>(picture.colorMap.empty() ? 0 : picture.colorMapEntrySize));
    PutValue(out, 0, 4);
    PutValue(out, picture.width, 2);
    PutValue(out, picture.height, 2);
    out.push_back(static_cast<char>(picture.pixelDepth));
    out.push_back(static_cast<char>(picture.topFirst ? 0x20 : 0));
    out += picture.id;
    for (uint32_t entry : picture.colorMap) PutValue(out, entry, entryBytes);

    std::vector<uint32_t> stored;
    for (uint32_t row = 0; row < picture.height; ++row) {
        // The source rows run top to bottom; without topFirst the bottom row is stored first. The
        // pixels must hold width times height values.
        const uint32_t y = picture.topFirst ? row : picture.height - 1 - row;
        for (uint32_t x = 0; x < picture.width; ++x)
            stored.push_back(picture.pixels[size_t(y) * picture.width + x]);
    }
    if (picture.imageType != 9 && picture.imageType != 10) {
        for (uint32_t value : stored) PutValue(out, value, pixelBytes);
        return out;
    }
    for (size_t i = 0; i < stored.size();) {
        size_t run = 1;
        while (i + run < stored.size() && run < 128 && stored[i + run] == stored[i]) ++run;
        if (run >= 2) {
            // The high bit marks a run and the low seven bits hold its length less one, hence the
            // limit of 128.
            out.push_back(static_cast<char>(0x80 | (run - 1)));
            PutValue(out, stored[i], pixelBytes);
            i += run;
            continue;
        }
        size_t literal = 1;
        // A literal packet stops before the next equal pair so that the pair can become a run. The
        // values A A A B C C give 0x82 A, 0x00 B, 0x81 C.
        while (i + literal < stored.size() && literal < 128 &&
               !(i + literal + 1 < stored.size() && stored[i + literal] == stored[i + literal + 1]))
            ++literal;
        out.push_back(static_cast<char>(literal - 1));
        for (size_t k = 0; k < literal; ++k) PutValue(out, stored[i + k], pixelBytes);
        i += literal;
    }
    return out;
}
