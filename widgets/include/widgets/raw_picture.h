#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CImage;

// A raw picture file: width and height (2 bytes each, little-endian), then width x height 16-bit
// pixels in the screen's format, top row first. The pixels hold what the data held: a short file
// leaves them shorter than width x height.
struct CRawPicture {
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    std::vector<uint16_t> m_Pixels;

    bool IsShort() const { return m_Pixels.size() < static_cast<size_t>(m_Width) * m_Height; }
};

// False when the data is shorter than the header.
bool ParseRawPicture(const uint8_t* data, size_t size, CRawPicture& picture);
// Reads name + ".raw" on the data roots. A missing file or a short header warns and gives false;
// short pixel data warns and keeps the rows it holds. No more is read than the file holds.
bool LoadRawPicture(const char* name, CRawPicture& picture);
// Nearest-neighbour copy into a 16-bit image of any size, pixels copied as they are; the pixels
// the data does not hold come out magenta (transparent).
void StretchRawPicture(const CRawPicture& raw, CImage& picture);
// Nearest-neighbour sampling of an image into another of the same pixel size: destination column
// j takes source column trunc(t_j), t summed in single precision from width ratio; rows likewise.
// Both images must be addressable.
void SampleNearest(CImage& destination, const CImage& source);
