/*
 * Draws into images in memory: fills, pixels, lines, mip levels and a masked darkening pass. The
 * general functions clip to the image, convert the colour to the image's own format once, and pick
 * a template by bytes per pixel. The functions ending in 16 work on 16-bit images only, convert
 * the colour to the screen's format instead, and hand the clipped span to small kernels that do no
 * checking. Rectangles and spans include both end coordinates. Some functions take a lock
 * themselves, while the pixel and line functions expect the pixels to be reachable already.
 */
#include "gfx2d/primitives.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/numeric.h"
#include "gfx2d/screen_format.h"
#include "pixel_access.h"

namespace {

// The rectangle cut to the image; false when nothing of it is inside.
bool ClipToImage(const CImage& image, const CRect& rect, CRect& clipped) {
    if (image.m_Width == 0 || image.m_Height == 0 || image.m_pPixels == nullptr) return false;
    if (rect.left > rect.right || rect.top > rect.bottom) return false;
    const CClipRect clip = IntersectRects(rect, image.Bounds());
    clipped = clip.rect;
    return clip.nonEmpty;
}

// One bit per side that the point lies beyond, and 0 for a point inside or on an edge. Two codes
// with a common bit mean that both points lie beyond the same side.
uint32_t OutCode(const CRect& rect, int32_t x, int32_t y) {
    uint32_t code = 0;
    if (x < rect.left) code |= 2;
    if (x > rect.right) code |= 1;
    if (y < rect.top) code |= 4;
    if (y > rect.bottom) code |= 8;
    return code;
}

// Moves (x1, y1), outside the rectangle, to where the segment from (x0, y0) crosses its edge.
// False when neither crossing lies on the rectangle.
bool MoveEnd(const CRect& rect, int32_t x0, int32_t y0, int32_t& x1, int32_t& y1) {
    // Subtracting as double avoids the overflow that int32_t would have with ends far apart.
    const double dx = static_cast<float>(double(x1) - double(x0));
    const double dy = static_cast<float>(double(y1) - double(y0));
    bool moved = false;
    int32_t newX = x1, newY = y1;
    if (dx != 0 && (x1 > rect.right || x1 < rect.left)) {
        const int32_t edge = x1 > rect.right ? rect.right : rect.left;
        // With a rectangle of 0 to 99 and a segment from (50, 50) to (150, 70), this gives 49 *
        // 0.2 + 50.5 = 60.3, so the end moves to (99, 60). The 0.5 rounds to the nearest row.
        const int32_t y = TruncateToInt32((edge - double(x0)) * (dy / dx) + y0 + 0.5);
        if (y >= rect.top && y <= rect.bottom) {
            newX = edge;
            newY = y;
            moved = true;
        }
    }
    // Still tests the original end, because the first crossing is held in newX and newY. When both
    // crossings lie on the rectangle, this one wins.
    if (dy != 0 && (y1 > rect.bottom || y1 < rect.top)) {
        const int32_t edge = y1 > rect.bottom ? rect.bottom : rect.top;
        const int32_t x = TruncateToInt32((edge - double(y0)) * (dx / dy) + x0 + 0.5);
        if (x >= rect.left && x <= rect.right) {
            newX = x;
            newY = edge;
            moved = true;
        }
    }
    if (moved) {
        x1 = newX;
        y1 = newY;
    }
    return moved;
}

// Expects a rectangle already cut to the image. The address is worked out anew for each row, so
// padding and negative pitches need no special case.
template <int Bytes> void FillRows(const CImage& image, const CRect& rect, uint32_t pixel) {
    const uint32_t count = static_cast<uint32_t>(rect.right - rect.left + 1);
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        uint8_t* address = image.PixelAddress(rect.left, y);
        for (uint32_t i = 0; i < count; ++i, address += Bytes) StorePixel<Bytes>(address, pixel);
    }
}

// Both ends must already be inside the image, since nothing is checked here. The loop advances one
// pixel at a time along the longer axis and draws both ends, so the line has major + 1 pixels.
template <int Bytes>
void BresenhamLine(const CImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   uint32_t pixel) {
    const bool yMajor = std::abs(x1 - x0) < std::abs(y1 - y0);
    // Running the longer axis upwards lets the loop use a plain increment, and makes a line cover
    // the same pixels whichever end is given first.
    if (yMajor ? y0 > y1 : x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int32_t major = yMajor ? y1 - y0 : x1 - x0;
    const int32_t minor = std::abs(yMajor ? x1 - x0 : y1 - y0);
    const int32_t minorStep = (yMajor ? x1 >= x0 : y1 >= y0) ? 1 : -1;
    // The sign tells when to step sideways. From (0, 0) to (4, 2) it starts at 0 and alternates
    // between -4 and 0, which draws (0,0), (1,1), (2,1), (3,2), (4,2).
    int32_t error = 2 * minor - major;
    int32_t x = x0, y = y0;
    StorePixel<Bytes>(image.PixelAddress(x, y), pixel);
    for (int32_t i = 0; i < major; ++i) {
        if (error >= 0) {
            (yMajor ? x : y) += minorStep;
            error += 2 * (minor - major);
        } else {
            error += 2 * minor;
        }
        ++(yMajor ? y : x);
        StorePixel<Bytes>(image.PixelAddress(x, y), pixel);
    }
}

// Averages each channel of a 2 x 2 block; 64-bit sums so that the top byte cannot overflow.
template <int Bytes>
void AverageLevel(const uint8_t* input, uint32_t inputWidth, uint8_t* output, uint32_t width,
                  uint32_t height, int32_t outputPitch, const uint32_t (&masks)[4]) {
    // Input rows are packed without padding, while the output pitch is counted in pixels. The
    // output must be no more than half the input in each direction; an odd last column or row of
    // the input is not read.
    const size_t inputRow = size_t(inputWidth) * Bytes;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* top = input + size_t(2 * y) * inputRow;
        const uint8_t* bottom = top + inputRow;
        uint8_t* out = output + ptrdiff_t(y) * outputPitch * Bytes;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t a = LoadPixel<Bytes>(top + 2 * x * Bytes);
            const uint32_t b = LoadPixel<Bytes>(top + (2 * x + 1) * Bytes);
            const uint32_t c = LoadPixel<Bytes>(bottom + 2 * x * Bytes);
            const uint32_t d = LoadPixel<Bytes>(bottom + (2 * x + 1) * Bytes);
            uint32_t pixel = 0;
            for (uint32_t m : masks) {
                // The channels are summed in place, without shifting them down. For mask 0x1f the
                // values 31, 31, 0 and 1 give 63 >> 2 = 15. The final AND drops the fraction that
                // slips below the mask, and bits outside all masks end as 0.
                const uint64_t sum = uint64_t(a & m) + (b & m) + (c & m) + (d & m);
                pixel |= static_cast<uint32_t>(sum >> 2) & m;
            }
            StorePixel<Bytes>(out + x * Bytes, pixel);
        }
    }
}

// Packs for the screen's layout, not for the layout of the image being drawn to, so the two must
// agree for the colour to come out right.
uint16_t ScreenPixel(uint32_t colour) {
    return static_cast<uint16_t>(CPixelFormat::ColorToPixel(GetScreenPixelFormat(), colour));
}

uint16_t* Address16(const CImage& image, int32_t x, int32_t y) {
    return reinterpret_cast<uint16_t*>(image.PixelAddress(x, y));
}

// Cuts a span [a, b] on one axis to [0, limit); false when nothing is left.
bool CutSpan(int32_t& a, int32_t& b, uint32_t limit) {
    // The limit is compared in 64 bits because it may exceed the int32_t range. The span [-3, 10]
    // with limit 8 becomes [0, 7]. Passing one variable as both ends tests a single coordinate and
    // leaves it unchanged when it is inside.
    if (a > b || b < 0 || limit == 0 || a >= int64_t(limit)) return false;
    a = std::max(a, 0);
    b = static_cast<int32_t>(std::min<int64_t>(b, int64_t(limit) - 1));
    return true;
}

bool Is16Bit(const CImage& image) {
    return image.m_Format.m_Bpp == 16 && image.m_pPixels;
}

} // namespace

void ClearImage(CImage& image, uint32_t colour) {
    CImageLock lock(image, kImageLockWrite);
    if (!lock.IsReady()) return;
    // Colour 0 gives pixel 0 in every layout, so zero bytes are enough. The pitch must equal the
    // width: padded rows are not contiguous, and with a negative pitch m_pPixels is not the lowest
    // address.
    if (colour == 0 && image.m_Pitch == static_cast<int32_t>(image.m_Width) &&
        StoredBytes(image.m_Format.m_Bpp) != 0) {
        std::memset(image.m_pPixels, 0,
                    size_t(image.m_Width) * image.m_Height * image.BytesPerPixel());
        return;
    }
    // FillImageRect takes its own lock while this one is held, so CImageLock has to allow nesting.
    FillImageRect(image, image.Bounds(), colour);
}

void FillImageRect(CImage& image, const CRect& rect, uint32_t colour) {
    CImageLock lock(image, kImageLockWrite);
    CRect area;
    if (!lock.IsReady() || !ClipToImage(image, rect, area)) return;
    const uint32_t pixel = CPixelFormat::ColorToPixel(image.m_Format, colour);
    // A depth that is not 8, 16, 24 or 32 bits gives a size of 0, and nothing is drawn.
    DispatchBytes(StoredBytes(image.m_Format.m_Bpp),
                  [&]<int Bytes>() { FillRows<Bytes>(image, area, pixel); });
}

// Takes no lock, so the caller must hold one where the image needs it. An image without a pixel
// pointer is rejected by ClipToImage.
void PutPixelClipped(CImage& image, CPoint point, const CRect& clip, uint32_t colour) {
    CRect area;
    if (!ClipToImage(image, clip, area)) return;
    if (point.y < area.top || point.y > area.bottom || point.x < area.left || point.x > area.right)
        return;
    const uint32_t pixel = CPixelFormat::ColorToPixel(image.m_Format, colour);
    DispatchBytes(StoredBytes(image.m_Format.m_Bpp), [&]<int Bytes>() {
        StorePixel<Bytes>(image.PixelAddress(point.x, point.y), pixel);
    });
}

void PutPixel(CImage& image, CPoint point, uint32_t colour) {
    PutPixelClipped(image, point, image.Bounds(), colour);
}

bool ClipLine(const CRect& rect, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
    const uint32_t startCode = OutCode(rect, x0, y0);
    const uint32_t endCode = OutCode(rect, x1, y1);
    if (startCode == 0 && endCode == 0) return true;
    // Both ends lie beyond the same side, so the segment cannot touch the rectangle.
    if (startCode & endCode) return false;
    if (endCode != 0) {
        if (!MoveEnd(rect, x0, y0, x1, y1)) return false;
        if (startCode == 0) return true;
    }
    // The start is moved along the segment towards the end as already clipped. Its result is not
    // tested, so a true return does not promise that the start is inside; DrawLine checks both
    // ends again.
    MoveEnd(rect, x1, y1, x0, y0);
    return true;
}

void DrawLine(CImage& image, CPoint p0, CPoint p1, const CRect& clip, uint32_t colour) {
    CRect area;
    if (!ClipToImage(image, clip, area)) return;
    int32_t x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
    if (!ClipLine(area, x0, y0, x1, y1)) return;
    // A crossing that missed by rounding leaves an end outside; such a line is not drawn.
    if (OutCode(area, x0, y0) != 0 || OutCode(area, x1, y1) != 0) return;
    const uint32_t pixel = CPixelFormat::ColorToPixel(image.m_Format, colour);
    DispatchBytes(StoredBytes(image.m_Format.m_Bpp),
                  [&]<int Bytes>() { BresenhamLine<Bytes>(image, x0, y0, x1, y1, pixel); });
}

void DrawCheckerboard(CImage& image, uint32_t cellSize) {
    if (cellSize == 0) return;
    CImageLock lock(image, kImageLockWrite);
    if (!lock.IsReady()) return;
    for (uint32_t y = 0; y < image.m_Height; ++y)
        for (uint32_t x = 0; x < image.m_Width; ++x) {
            // The cell at the top left is even and gets 0xFFFFFFFF. With cells of 8, pixel (9, 3)
            // is in cell (1, 0), whose sum is odd, and gets 0xFF000000.
            const bool odd = ((x / cellSize + y / cellSize) & 1) != 0;
            PutPixel(image, CPoint{int32_t(x), int32_t(y)}, odd ? 0xFF000000 : 0xFFFFFFFF);
        }
}

// Works on 16-bit and 32-bit images that are not locked. An image with one level succeeds without
// any work. If a lock fails midway, the levels already written keep their new contents.
bool BuildMipmaps(CImage& image) {
    const uint32_t bytes = image.m_Format.m_Bpp / 8;
    if ((bytes != 2 && bytes != 4) || image.IsLocked()) return false;
    if (image.m_MipLevels <= 1) return true;
    // Each level is read into a buffer before the next one is locked, so the levels need not
    // share one block.
    std::vector<uint8_t> input;
    uint32_t inputWidth = 0;
    for (uint32_t level = 0; level < image.m_MipLevels; ++level) {
        if (!image.LockAs(level == 0 ? kImageLockRead : kImageLockWrite, level)) {
            // Unlock is not called on this path, so the lock bits in m_Flags are cleared here.
            image.m_Flags &= kImageUnlockMask;
            return false;
        }
        // While a level is locked, the image's width, height and pitch are those of that level, so
        // they are read only after the lock.
        const uint32_t width = image.m_Width, height = image.m_Height;
        if (level > 0 && image.m_pPixels) {
            const uint32_t(&masks)[4] = image.m_Format.m_Masks;
            if (bytes == 2)
                AverageLevel<2>(input.data(), inputWidth, image.m_pPixels, width, height,
                                image.m_Pitch, masks);
            else
                AverageLevel<4>(input.data(), inputWidth, image.m_pPixels, width, height,
                                image.m_Pitch, masks);
        }
        // Only now may the buffer be overwritten, since the averaging above still read the
        // previous level from it. Copying row by row drops any pitch padding.
        input.resize(size_t(width) * height * bytes);
        for (uint32_t y = 0; y < height && image.m_pPixels; ++y)
            std::memcpy(input.data() + size_t(y) * width * bytes, image.Row(int32_t(y)),
                        size_t(width) * bytes);
        inputWidth = width;
        image.m_Flags &= kImageUnlockMask;
        image.Unlock();
        // Another halving would bring a side to 0. An 8 x 2 image therefore gets its 4 x 1 level,
        // and later levels are left as they were.
        if (width < 2 || height < 2) break;
    }
    return true;
}

// Halves the brightness of target areas that correspond to marked parts of the source, scaled from
// source to target size. Each mask word covers one source row, and each of its bits covers
// cellWidth columns, with bit 63 leftmost. The target is read as well as written, hence the
// read-back lock.
void DarkenByMask(CImage& target, CImage& source, const CDirtyCells& mask) {
    CImageLock targetLock(target, kImageLockWrite | kImageLockReadBack);
    CImageLock sourceLock(source, kImageLockRead);
    if (!targetLock.IsReady() || !sourceLock.IsReady() || !Is16Bit(target) || !Is16Bit(source) ||
        !mask.rows || source.m_Width == 0 || source.m_Height == 0 || mask.cellWidth == 0)
        return;
    const uint32_t* masks = target.m_Format.m_Masks;
    // A pixel becomes (p >> 1) AND k, which is (p AND (k << 1)) >> 1 for the kernel.
    const uint32_t keep = ((masks[0] >> 1) & masks[0]) | ((masks[1] >> 1) & masks[1]) | 0xF;
    const uint16_t darken = static_cast<uint16_t>(keep << 1);
    const float sx = float(target.m_Width) / float(source.m_Width);
    const float sy = float(target.m_Height) / float(source.m_Height);
    const int32_t targetRight = int32_t(target.m_Width) - 1;
    const int32_t targetBottom = int32_t(target.m_Height) - 1;
    const int32_t firstRow = std::max(mask.minRow, 0);
    // Bounds the row by the source and by the mask's own row count, so both rows[i] and the source
    // row exist.
    const int64_t lastRow = std::min<int64_t>(
        {int64_t(mask.maxRow), int64_t(source.m_Height) - 1, int64_t(mask.rowCount) - 1});
    if (firstRow > lastRow) return;

    auto darkenBlock = [&](int32_t left, int32_t right, int32_t top, int32_t bottom) {
        right = std::min(right, targetRight);
        bottom = std::min(bottom, targetBottom);
        // When the target is smaller than the source, a row or column can cover no whole pixel;
        // its end then falls before its start and it is skipped.
        if (left > right || top > bottom || left < 0 || top < 0) return;
        DarkenRect16(Address16(target, left, top), target.m_Pitch, uint32_t(right - left + 1),
                     uint32_t(bottom - top + 1), darken);
    };

    float rowStart = float(firstRow) * sy;
    for (int32_t i = firstRow; i <= lastRow; ++i) {
        const float rowEnd = rowStart + sy;
        const int32_t top = TruncateToInt32(rowStart);
        // Each block ends just before the next one starts, so no pixel is halved twice. With sy =
        // 1.5 the first rows cover 0 to 0, 1 to 2 and 3 to 3.
        const int32_t bottom = TruncateToInt32(rowEnd) - 1;
        rowStart = rowEnd;
        const uint64_t word = mask.rows[i];
        const uint16_t* sourceRow = Address16(source, 0, i);
        for (uint32_t u = 0; u < 64;) {
            if (!((word >> u) & 1)) {
                ++u;
                continue;
            }
            uint32_t length = 0;
            while (u + length < 64 && ((word >> (u + length)) & 1)) ++length;
            // Bits count from the right, so the run is mirrored into columns. With cells of 10
            // columns, bits 60 and 61 give u = 60 and length = 2, which is columns 20 to 39.
            const uint64_t firstColumn = uint64_t(mask.cellWidth) * (64 - u - length);
            const uint64_t endColumn =
                std::min<uint64_t>(firstColumn + uint64_t(mask.cellWidth) * length, source.m_Width);
            bool darkened = false;
            float nextLeft = 0;
            uint16_t before = 0x0FFF;
            float columnStart = float(firstColumn) * sx;
            for (uint64_t c = firstColumn; c < endColumn; ++c) {
                const float columnEnd = columnStart + sx;
                const uint16_t value = sourceRow[c];
                // A column is skipped only when it and its left neighbour both hold 0x0FFF, so the
                // darkened shape reaches one column past its right edge. The neighbour starts as
                // 0x0FFF for each run, so nothing carries over from the run before.
                if (value != 0x0FFF || before != 0x0FFF) {
                    darkenBlock(TruncateToInt32(columnStart), TruncateToInt32(columnEnd) - 1, top,
                                bottom);
                    darkened = true;
                    nextLeft = columnEnd;
                }
                before = value;
                columnStart = columnEnd;
            }
            // Bit 0 is the rightmost cell. A run that includes it darkens one more column width
            // after the last darkened column, as far as the target reaches.
            if (darkened && u == 0)
                darkenBlock(TruncateToInt32(nextLeft), TruncateToInt32(nextLeft + sx) - 1, top,
                            bottom);
            u += length;
        }
    }
}

// Clears the lowest bit of each channel, so that halving cannot push it into the channel below:
// bits 0, 5 and 10 for 5-5-5, where the unused bit 15 is cleared too, and bits 0, 5 and 11 for
// 5-6-5.
uint16_t ScreenBlendMask() {
    return GetScreenPixelFormat().IsEqual(CPixelFormat::FromCode(CPixelFormat::CodeR5G5B5))
               ? 0x7BDE
               : 0xF7DE;
}

void PutPixel16(CImage& image, uint32_t colour, int32_t x, int32_t y) {
    // These 16-bit functions take no lock and silently ignore points outside the image.
    if (!Is16Bit(image) || !CutSpan(x, x, image.m_Width) || !CutSpan(y, y, image.m_Height)) return;
    StorePixel16(Address16(image, x, y), ScreenPixel(colour));
}

void PutPixelBlend16(CImage& image, uint32_t colour, int32_t x, int32_t y) {
    if (!Is16Bit(image) || !CutSpan(x, x, image.m_Width) || !CutSpan(y, y, image.m_Height)) return;
    BlendPixel16(Address16(image, x, y), ScreenPixel(colour), ScreenBlendMask());
}

void HLine16(CImage& image, uint32_t colour, int32_t x0, int32_t x1, int32_t y) {
    if (!Is16Bit(image) || !CutSpan(x0, x1, image.m_Width) || !CutSpan(y, y, image.m_Height))
        return;
    // Both ends are included, hence the + 1; CutSpan guarantees at least one pixel.
    FillRow16(Address16(image, x0, y), uint32_t(x1 - x0 + 1), ScreenPixel(colour));
}

void HLineBlend16(CImage& image, uint32_t colour, int32_t x0, int32_t x1, int32_t y) {
    if (!Is16Bit(image) || !CutSpan(x0, x1, image.m_Width) || !CutSpan(y, y, image.m_Height))
        return;
    BlendRow16(Address16(image, x0, y), uint32_t(x1 - x0 + 1), ScreenPixel(colour),
               ScreenBlendMask());
}

void VLine16(CImage& image, uint32_t colour, int32_t y0, int32_t y1, int32_t x) {
    if (!Is16Bit(image) || !CutSpan(y0, y1, image.m_Height) || !CutSpan(x, x, image.m_Width))
        return;
    // The pitch counts pixels, and so steps a uint16_t pointer by exactly one row.
    FillColumn16(Address16(image, x, y0), image.m_Pitch, uint32_t(y1 - y0 + 1),
                 ScreenPixel(colour));
}

void VLineBlend16(CImage& image, uint32_t colour, int32_t y0, int32_t y1, int32_t x) {
    if (!Is16Bit(image) || !CutSpan(y0, y1, image.m_Height) || !CutSpan(x, x, image.m_Width))
        return;
    BlendColumn16(Address16(image, x, y0), image.m_Pitch, uint32_t(y1 - y0 + 1),
                  ScreenPixel(colour), ScreenBlendMask());
}

// The row kernels move two pixels per 32-bit word; the blend mask has bit 0 clear, so halving a
// pair moves no bit from one pixel into the other.
void FillRow16(uint16_t* address, uint32_t count, uint16_t pixel) {
    const uint32_t pair = uint32_t(pixel) | uint32_t(pixel) << 16;
    uint32_t i = 0;
    // memcpy lets a pair start at an address that is not a multiple of 4. A count of 5 writes two
    // pairs and leaves one pixel for the line below.
    for (; i + 2 <= count; i += 2) std::memcpy(address + i, &pair, 4);
    if (i < count) address[i] = pixel;
}

void BlendRow16(uint16_t* address, uint32_t count, uint16_t pixel, uint16_t mask) {
    const uint32_t pairMask = uint32_t(mask) | uint32_t(mask) << 16;
    // The new colour's half is the same for every pair, so it is worked out once.
    const uint32_t half = ((uint32_t(pixel) | uint32_t(pixel) << 16) & pairMask) >> 1;
    uint32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        uint32_t pair;
        std::memcpy(&pair, address + i, 4);
        // Each half is at most the mask shifted right by one, so the sum never exceeds the mask
        // and nothing carries into a neighbouring channel or pixel.
        pair = ((pair & pairMask) >> 1) + half;
        std::memcpy(address + i, &pair, 4);
    }
    if (i < count) BlendPixel16(address + i, pixel, mask);
}

void FillRect16(uint16_t* address, int32_t pitch, uint32_t width, uint32_t height, uint16_t pixel) {
    for (uint32_t y = 0; y < height; ++y, address += pitch) FillRow16(address, width, pixel);
}

// The mask must have bit 0 clear, or the upper pixel of a pair would pass a bit to the lower one.
// With mask 0xF7DE, 0xFFFF becomes 0x7BEF.
void DarkenRect16(uint16_t* address, int32_t pitch, uint32_t width, uint32_t height,
                  uint16_t mask) {
    const uint32_t pairMask = uint32_t(mask) | uint32_t(mask) << 16;
    for (uint32_t y = 0; y < height; ++y, address += pitch) {
        uint32_t i = 0;
        for (; i + 2 <= width; i += 2) {
            uint32_t pair;
            std::memcpy(&pair, address + i, 4);
            pair = (pair & pairMask) >> 1;
            std::memcpy(address + i, &pair, 4);
        }
        if (i < width) address[i] = static_cast<uint16_t>((address[i] & mask) >> 1);
    }
}

void FillColumn16(uint16_t* address, int32_t pitch, uint32_t count, uint16_t pixel) {
    for (uint32_t i = 0; i < count; ++i, address += pitch) *address = pixel;
}

void BlendColumn16(uint16_t* address, int32_t pitch, uint32_t count, uint16_t pixel,
                   uint16_t mask) {
    for (uint32_t i = 0; i < count; ++i, address += pitch) BlendPixel16(address, pixel, mask);
}

void StorePixel16(uint16_t* address, uint16_t pixel) {
    *address = pixel;
}

// Averages old and new pixel after dropping each channel's lowest bit. With mask 0xF7DE, 0xFFFF
// over 0 gives 0x7BEF, and 0xFFFF over 0xFFFF gives 0xF7DE, slightly darker than either.
void BlendPixel16(uint16_t* address, uint16_t pixel, uint16_t mask) {
    *address = static_cast<uint16_t>(((*address & mask) >> 1) + ((pixel & mask) >> 1));
}
