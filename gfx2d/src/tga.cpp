/*
 * Reads and writes TGA pictures. Loading takes the stream strictly in order: header and
 * identification field, colour map, then pixels, so each step depends on the one before having
 * consumed exactly its part. The header is checked against the size limit and the bytes left
 * before memory is taken for the picture. Pixels are stored raw or in run-length packets, and both
 * readers place rows through one row map. When data runs out, they blank what is missing and
 * report failure. Writing always produces an uncompressed picture with its top row first.
 */
#include "gfx2d/tga.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

#include "gfx2d/image_convert.h"
#include "read_failure.h"

namespace {

uint16_t Word(const uint8_t* bytes) {
    // The low byte comes first: 0x34, 0x12 is 0x1234, whatever the byte order of the machine.
    return uint16_t(bytes[0] | bytes[1] << 8);
}

void PutWord(uint8_t* bytes, uint32_t value) {
    // Bits above the sixteenth are dropped, so the caller has to check the range.
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

// Bytes left in the stream from its position, or -1 when it cannot tell.
int64_t Remaining(std::istream& stream) {
    const std::istream::pos_type here = stream.tellg();
    if (here == std::istream::pos_type(-1)) return -1;
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    stream.seekg(here);
    if (end == std::istream::pos_type(-1) || !stream) {
        // The failed seek or tell may have set error bits, which would make the later reads fail
        // too. They are cleared and the old position is sought again.
        stream.clear();
        stream.seekg(here);
        return -1;
    }
    return int64_t(end - here);
}

// Reads the bytes away instead of seeking, which works on streams that cannot seek and notices
// when the data ends early.
bool Skip(std::istream& stream, size_t count) {
    char buffer[256];
    while (count > 0) {
        const size_t chunk = std::min(count, sizeof buffer);
        if (!stream.read(buffer, std::streamsize(chunk))) return false;
        count -= chunk;
    }
    return true;
}

// Where pixel n of the file (counted in file order) lives in the image.
struct CRowMap {
    const CImage& image;
    uint32_t width, height;
    bool topFirst;

    uint8_t* FileRow(uint32_t fileRow) const {
        // When the file starts with the bottom row, file row 0 of a picture 100 high goes to image
        // row 99.
        return image.Row(int32_t(topFirst ? fileRow : height - 1 - fileRow));
    }
};

// Reads one row at a time, because the image may be wider than the picture and its rows need not
// follow one another in file order.
bool ReadRaw(std::istream& stream, const CRowMap& rows, uint32_t pixelBytes) {
    const size_t rowBytes = size_t(rows.width) * pixelBytes;
    for (uint32_t y = 0; y < rows.height; ++y) {
        uint8_t* row = rows.FileRow(y);
        stream.read(reinterpret_cast<char*>(row), std::streamsize(rowBytes));
        const size_t got = size_t(stream.gcount());
        if (got < rowBytes) {
            // The part of the row that did arrive is kept; the rest of it and the rows still to
            // come are set to zero, so no old memory shows.
            std::memset(row + got, 0, rowBytes - got);
            for (uint32_t rest = y + 1; rest < rows.height; ++rest)
                std::memset(rows.FileRow(rest), 0, rowBytes);
            return false;
        }
    }
    return true;
}

// Packets run on across row ends; a packet that would pass the last pixel is cut there.
bool ReadRunLength(std::istream& stream, const CRowMap& rows, uint32_t pixelBytes) {
    const uint64_t total = uint64_t(rows.width) * rows.height;
    uint64_t done = 0;
    // Four bytes are enough for the largest pixel, as the caller admits depths up to 32 bits.
    uint8_t pixel[4] = {};
    auto put = [&](const uint8_t* bytes) {
        // With a width of 4, pixel 5 lands in file row 1, column 1.
        const uint32_t fileRow = uint32_t(done / rows.width);
        const uint32_t column = uint32_t(done % rows.width);
        std::memcpy(rows.FileRow(fileRow) + size_t(column) * pixelBytes, bytes, pixelBytes);
        ++done;
    };
    while (done < total) {
        const int count = stream.get();
        if (count == std::char_traits<char>::eof()) break;
        // The low seven bits hold the count less one, the top bit the kind of packet: 0x83 repeats
        // one pixel four times, 0x03 is followed by four separate pixels.
        const uint32_t repeat = (uint32_t(count) & 0x7F) + 1;
        if (count & 0x80) {
            if (!stream.read(reinterpret_cast<char*>(pixel), pixelBytes)) break;
            for (uint32_t i = 0; i < repeat && done < total; ++i) put(pixel);
        } else {
            bool whole = true;
            for (uint32_t i = 0; i < repeat && done < total; ++i) {
                if (!stream.read(reinterpret_cast<char*>(pixel), pixelBytes)) {
                    whole = false;
                    break;
                }
                put(pixel);
            }
            if (!whole) break;
        }
    }
    if (done == total) return true;
    // Pixels that never arrived are set to zero, starting right after the last one stored.
    for (; done < total; ++done) {
        const uint32_t fileRow = uint32_t(done / rows.width);
        const uint32_t column = uint32_t(done % rows.width);
        std::memset(rows.FileRow(fileRow) + size_t(column) * pixelBytes, 0, pixelBytes);
    }
    return false;
}

bool KnownDepth(uint32_t depth) {
    return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

// The stored layout of a pixel or colour-map entry of `depth` bits; cleared when unknown.
CPixelFormat FormatOfDepth(uint32_t depth, uint32_t eightBitCode, uint32_t sixteenBitCode) {
    switch (depth) {
    case 8:
        return CPixelFormat::FromCode(eightBitCode);
    // Depths of 15 and 16 bits both occupy two bytes and share one layout.
    case 15:
    case 16:
        return CPixelFormat::FromCode(sixteenBitCode);
    case 24:
        return CPixelFormat::FromCode(CPixelFormat::CodeR8G8B8);
    case 32:
        return CPixelFormat::FromCode(CPixelFormat::CodeA8R8G8B8);
    default:
        return CPixelFormat();
    }
}

} // namespace

// Decodes the 18 bytes one field at a time, so the layout of CTgaHeader in memory does not matter.
// On success the identification field has been passed over and the stream stands at the colour
// map, or at the pixels if there is none.
bool TgaReadHeader(std::istream& stream, CTgaHeader& header) {
    uint8_t bytes[18];
    if (!stream.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
    header.idLength = bytes[0];
    header.colorMapType = bytes[1];
    header.imageType = bytes[2];
    header.colorMapFirst = Word(bytes + 3);
    header.colorMapLength = Word(bytes + 5);
    header.colorMapEntrySize = bytes[7];
    header.xOrigin = Word(bytes + 8);
    header.yOrigin = Word(bytes + 10);
    header.width = Word(bytes + 12);
    header.height = Word(bytes + 14);
    header.pixelDepth = bytes[16];
    header.descriptor = bytes[17];
    return Skip(stream, header.idLength);
}

CPixelFormat TgaImageFormat(const CTgaHeader& header) {
    // An 8-bit pixel is an index into the palette, whereas an 8-bit colour-map entry, below, is
    // itself a colour.
    return FormatOfDepth(header.pixelDepth, CPixelFormat::CodePalette8,
                         header.colorMapType ? CPixelFormat::CodePalette16
                                             : CPixelFormat::CodeR5G5B5);
}

CPixelFormat TgaPaletteFormat(const CTgaHeader& header) {
    return FormatOfDepth(header.colorMapEntrySize, CPixelFormat::CodeR3G3B2,
                         CPixelFormat::CodeR5G5B5);
}

// Expects the stream at the first pixel, with any colour map already read or skipped. The image
// may be larger than the picture, but its pixel size must match exactly. On early end of data it
// returns false, with the pixels that arrived left in the image.
bool TgaReadPixels(std::istream& stream, const CTgaHeader& header, CImage& image,
                   std::string* error) {
    const uint32_t type = header.imageType;
    if (type != 1 && type != 2 && type != 9 && type != 10)
        return Fail(error, "image type " + std::to_string(type) + " is not read");
    if (!KnownDepth(header.pixelDepth))
        return Fail(error, "pixel depth " + std::to_string(header.pixelDepth) + " is not read");
    // Rounded up to whole bytes, so 15 bits take 2.
    const uint32_t pixelBytes = (header.pixelDepth + 7u) / 8u;
    CImageLock lock(image, kImageLockWrite);
    if (!lock.IsReady() || image.BytesPerPixel() != pixelBytes || image.m_Width < header.width ||
        image.m_Height < header.height)
        return Fail(error, "the image does not fit the picture");
    if (header.width == 0 || header.height == 0) return true;
    const CRowMap rows{image, header.width, header.height, (header.descriptor & 0x20) != 0};
    const bool whole = type == 1 || type == 2 ? ReadRaw(stream, rows, pixelBytes)
                                              : ReadRunLength(stream, rows, pixelBytes);
    return whole || Fail(error, "the pixel data ends early");
}

bool TgaWrite(std::ostream& stream, CImage& image) {
    // The header stores each side in 16 bits.
    if (image.m_Width > 0xFFFF || image.m_Height > 0xFFFF) return false;
    CMemoryImage copy;
    const uint32_t code =
        image.m_Format.m_Bpp >= 24 ? CPixelFormat::CodeA8R8G8B8 : CPixelFormat::CodeR5G5B5;
    if (!copy.Create(image.m_Width, image.m_Height, CPixelFormat::FromCode(code), 0, 1))
        return false;
    // A picture that does not convert is written black, never as stale memory.
    std::memset(copy.m_pPixels, 0, copy.GetLevelSize(0));
    CopyImage(copy, image);

    uint8_t header[18] = {};
    header[2] = 2;
    PutWord(header + 12, copy.m_Width);
    PutWord(header + 14, copy.m_Height);
    header[16] = static_cast<uint8_t>(copy.m_Format.m_Bpp);
    // This bit says that the first row in the file is the top one, which is the order of the rows
    // in the copy.
    header[17] = 0x20;
    stream.write(reinterpret_cast<const char*>(header), sizeof header);
    CImageLock lock(copy, kImageLockRead);
    stream.write(reinterpret_cast<const char*>(copy.m_pPixels),
                 std::streamsize(copy.GetLevelSize(0)));
    return bool(stream);
}

// Reads a whole picture, creating the image in the format the file calls for. The palette is
// filled when the file has a colour map and the caller passes one; without a map it is left
// untouched, and without a palette the map is skipped. Messages start with the file name, which
// may be null.
bool TgaLoad(std::istream& stream, const char* fileName, CMemoryImage& image, CMemoryImage* palette,
             std::string* error) {
    const std::string name = std::string("TGA picture \"") + (fileName ? fileName : "") + "\": ";
    CTgaHeader header;
    if (!TgaReadHeader(stream, header)) return Fail(error, name + "the header is cut short");
    const uint32_t type = header.imageType;
    if (type != 1 && type != 2 && type != 9 && type != 10)
        return Fail(error, name + "image type " + std::to_string(type) + " is not read");
    const CPixelFormat format = TgaImageFormat(header);
    if (format.m_Bpp == 0)
        return Fail(error,
                    name + "pixel depth " + std::to_string(header.pixelDepth) + " is not read");
    if (header.width > kMaxPictureSide || header.height > kMaxPictureSide)
        return Fail(error, name + "the picture is larger than " + std::to_string(kMaxPictureSide) +
                               " pixels on a side");

    const uint32_t pixelBytes = format.m_Bpp / 8;
    // Computed in 64 bits, as the product of the two sides is compared with the file size below.
    const uint64_t pixels = uint64_t(header.width) * header.height;
    const uint32_t entryBytes = (header.colorMapEntrySize + 7u) / 8u;
    const uint64_t mapBytes =
        header.colorMapType ? uint64_t(header.colorMapLength) * entryBytes : 0;
    // The least a complete file can hold: the colour map, then the pixels as they are or in
    // packets of at most 128.
    const uint64_t least =
        mapBytes +
        (type == 1 || type == 2 ? pixels * pixelBytes : (pixels + 127) / 128 * (1 + pixelBytes));
    const int64_t remaining = Remaining(stream);
    // A stream that cannot tell its length gives -1 and passes; a shortage then shows up in the
    // reads themselves.
    if (remaining >= 0 && uint64_t(remaining) < least)
        return Fail(error, name + "the file is shorter than its header says");

    if (header.colorMapType && palette) {
        const CPixelFormat paletteFormat = TgaPaletteFormat(header);
        if (paletteFormat.m_Bpp == 0 ||
            !palette->Create(header.colorMapLength, 1, paletteFormat, 0, 1))
            return Fail(error, name + "colour-map entries of " +
                                   std::to_string(header.colorMapEntrySize) + " bits are not read");
        if (!stream.read(reinterpret_cast<char*>(palette->m_pPixels), std::streamsize(mapBytes)))
            return Fail(error, name + "the colour map is cut short");
    } else if (!Skip(stream, size_t(mapBytes))) {
        return Fail(error, name + "the colour map is cut short");
    }

    if (!image.Create(header.width, header.height, format, 0, 1))
        return Fail(error, name + "no memory for the picture");
    // The reason is collected separately so that the file name can be put in front of it.
    std::string what;
    if (!TgaReadPixels(stream, header, image, &what)) return Fail(error, name + what);
    return true;
}
