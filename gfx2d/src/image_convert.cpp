/*
 * Copies pixels between images, converting where the layouts differ. The whole-image copies go
 * through CopyLocked, which locks the images for ConvertImage; that picks a raw, RGB, palette or
 * depth copy from the two formats and works on the area common to both. The rectangle blits do not
 * convert: they need equal formats, and BlitArea trims both rectangles before a pixel is touched.
 * Failures are silent and leave the destination as it was.
 */
#include "gfx2d/image_convert.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/numeric.h"
#include "pixel_access.h"

namespace {

// How one channel moves from the source layout to the destination layout: masked, shifted right
// or left (never both), masked again. A shift of 32 or more empties the channel.
struct CChannelMove {
    uint32_t sourceMask = 0;
    uint32_t right = 0;
    uint32_t left = 0;
    uint32_t destinationMask = 0;

    CChannelMove() = default;
    CChannelMove(uint32_t source, int shift, uint32_t destination)
        : sourceMask(source), destinationMask(destination) {
        if (shift >= 32 || shift <= -32)
            sourceMask = 0;
        else if (shift > 0)
            right = uint32_t(shift);
        else
            left = uint32_t(-shift);
    }
    uint32_t operator()(uint32_t value) const {
        return (((value & sourceMask) >> right) << left) & destinationMask;
    }
};

struct CTransfer {
    CChannelMove channels[4];

    CTransfer(const CPixelFormat& destination, const CPixelFormat& source) {
        for (int k = 0; k < 4; ++k) {
            const uint32_t s = source.m_Masks[k], d = destination.m_Masks[k];
            // Lines up the top bits of both masks, so a channel keeps its most significant bits
            // whatever its width. Red from 0xF800 to 0xFF0000 gives 16 - 24 = -8, a left shift by
            // 8: full red 0xF800 becomes 0xF80000, with the new low bits zero. The other way the
            // shift is 8 to the right and the destination mask drops the three lowest bits.
            channels[k] = CChannelMove(
                s, int(MaskShift(s) + CountMaskBits(s)) - int(MaskShift(d) + CountMaskBits(d)), d);
        }
    }
    uint32_t Rgb(uint32_t value) const {
        return channels[0](value) | channels[1](value) | channels[2](value);
    }
    uint32_t Rgba(uint32_t value) const { return Rgb(value) | channels[3](value); }
};

// How the destination's alpha is made: Alpha converts the source's, SourceAlpha drops it because
// the destination has none, Keyed writes 0 for pixels equal to the key and the full alpha mask for
// the rest, Opaque writes the full mask throughout. Where that mask is 0 the OR changes nothing.
enum class EVariant { Alpha, SourceAlpha, Keyed, Opaque };

struct CArea {
    uint32_t width;
    uint32_t height;
};

CArea CommonArea(const CImage& destination, const CImage& source) {
    return {std::min(destination.m_Width, source.m_Width),
            std::min(destination.m_Height, source.m_Height)};
}

// The key is compared with the raw source value before any conversion, so it must be given in the
// source's layout, unused bits included.
template <int SourceBytes, int DestinationBytes, EVariant Variant>
void ConvertRgbRows(CImage& destination, const CImage& source, CArea area, uint32_t key) {
    const CTransfer transfer(destination.m_Format, source.m_Format);
    const uint32_t alpha = destination.m_Format.m_Masks[3];
    // A three-byte pixel loads into the low 24 bits, so a key with a bit set in its top byte would
    // match nothing.
    if constexpr (SourceBytes == 3) key &= 0xFFFFFF;
    for (uint32_t y = 0; y < area.height; ++y) {
        const uint8_t* in = source.Row(int32_t(y));
        uint8_t* out = destination.Row(int32_t(y));
        for (uint32_t x = 0; x < area.width; ++x, in += SourceBytes, out += DestinationBytes) {
            const uint32_t value = LoadPixel<SourceBytes>(in);
            uint32_t result;
            if constexpr (Variant == EVariant::Alpha)
                result = transfer.Rgba(value);
            else if constexpr (Variant == EVariant::SourceAlpha)
                result = transfer.Rgb(value);
            else if constexpr (Variant == EVariant::Keyed)
                result = value == key ? 0 : transfer.Rgb(value) | alpha;
            else
                result = transfer.Rgb(value) | alpha;
            StorePixel<DestinationBytes>(out, result);
        }
    }
}

template <int SourceBytes, int DestinationBytes>
void ConvertRgb(CImage& destination, const CImage& source, CArea area, EVariant variant,
                uint32_t key) {
    switch (variant) {
    case EVariant::Alpha:
        ConvertRgbRows<SourceBytes, DestinationBytes, EVariant::Alpha>(destination, source, area,
                                                                       key);
        break;
    case EVariant::SourceAlpha:
        ConvertRgbRows<SourceBytes, DestinationBytes, EVariant::SourceAlpha>(destination, source,
                                                                             area, key);
        break;
    case EVariant::Keyed:
        ConvertRgbRows<SourceBytes, DestinationBytes, EVariant::Keyed>(destination, source, area,
                                                                       key);
        break;
    case EVariant::Opaque:
        ConvertRgbRows<SourceBytes, DestinationBytes, EVariant::Opaque>(destination, source, area,
                                                                        key);
        break;
    }
}

// Converts the palette once into a 256-entry table, so each pixel costs one lookup. Converted
// entries do not carry the palette's own alpha: they get the destination's full alpha mask.
template <int EntryBytes, int DestinationBytes>
void ConvertPaletted(CImage& destination, const CImage& source, const CImage& palette, CArea area,
                     bool keyed, uint32_t key) {
    const CTransfer transfer(destination.m_Format, palette.m_Format);
    const uint32_t alpha = destination.m_Format.m_Masks[3];
    // Entries already in the destination's format go in unchanged, alpha included, and index 0
    // then keeps its colour. A keyed copy takes the converting path so that its key index can be
    // cleared.
    const bool sameFormat = destination.m_Format.IsEqual(palette.m_Format) && !keyed;
    // Indices past the first palette row have no entry and give 0.
    uint32_t entries[256] = {};
    const uint32_t entryCount = std::min<uint32_t>(palette.m_Width, 256);
    for (uint32_t n = 0; n < entryCount; ++n) {
        const uint32_t entry = LoadPixel<EntryBytes>(palette.m_pPixels + n * EntryBytes);
        entries[n] = sameFormat ? entry : transfer.Rgb(entry) | alpha;
    }
    // Every converting copy compares the index with the key, and an unkeyed copy passes 0: index
    // 0 is the transparent colour of the pictures made for the game.
    if (!sameFormat && key < 256) entries[key] = 0;
    for (uint32_t y = 0; y < area.height; ++y) {
        const uint8_t* in = source.Row(int32_t(y));
        uint8_t* out = destination.Row(int32_t(y));
        for (uint32_t x = 0; x < area.width; ++x, out += DestinationBytes)
            StorePixel<DestinationBytes>(out, entries[in[x]]);
    }
}

// A 5-bit exponent over the 11 bits that follow the leading one.
uint16_t FloatDepthCode(uint32_t v) {
    if (v == 0) return 0;
    const uint32_t e = 31 - static_cast<uint32_t>(std::countl_zero(v));
    // Shifts the leading one out at the top and keeps the next 11 bits; for e == 0 the shift would
    // be by 32, which is undefined. For v = 0x60000000, e is 30 and m is 0x80000000 >> 21 = 0x400,
    // giving the code 0xF400.
    const uint32_t m = e == 0 ? 0 : (v << (32 - e)) >> 21;
    return static_cast<uint16_t>(e << 11 | m);
}

float LoadFloat(const uint8_t* address) {
    float value;
    std::memcpy(&value, address, 4);
    return value;
}

// Reads 32-bit samples as floats and writes 32-bit integers, 16-bit integers or 16-bit
// FloatDepthCode values. Other pairings return before the first write.
void ConvertDepth(CImage& destination, const CImage& source, CArea area) {
    const bool sourceInteger = source.m_Format.HasFlag(CPixelFormat::Integer);
    const bool destinationInteger = destination.m_Format.HasFlag(CPixelFormat::Integer);
    const uint32_t sourceBpp = source.m_Format.m_Bpp, destinationBpp = destination.m_Format.m_Bpp;
    if (sourceInteger && destinationInteger) return;
    if (sourceBpp != 32) return;
    if (destinationInteger && destinationBpp != 32 && destinationBpp != 16) return;
    if (!destinationInteger && destinationBpp != 16) return;
    const double scale31 = static_cast<double>(2147483648.0f);
    const double scale16 = static_cast<double>(65535.0f);
    for (uint32_t y = 0; y < area.height; ++y) {
        const uint8_t* in = source.Row(int32_t(y));
        uint8_t* out = destination.Row(int32_t(y));
        for (uint32_t x = 0; x < area.width; ++x, in += 4) {
            const double depth = LoadFloat(in);
            if (destinationInteger && destinationBpp == 32) {
                StorePixel<4>(out + 4 * x, uint32_t(TruncateToInt32(depth * scale31)));
            } else if (destinationInteger) {
                StorePixel<2>(out + 2 * x, uint32_t(TruncateToInt32(depth * scale16)) & 0xFFFF);
            } else {
                // Truncated through a 64-bit integer, as the unsigned conversion is made.
                const double scaled = depth * scale31;
                // The bounds keep the cast inside the range of int64_t, outside which it is
                // undefined; a NaN fails the comparison and gives 0 too.
                const uint32_t v = scaled > -9.2e18 && scaled < 9.2e18
                                       ? static_cast<uint32_t>(static_cast<int64_t>(scaled))
                                       : 0;
                StorePixel<2>(out + 2 * x, FloatDepthCode(v));
            }
        }
    }
}

bool Addressable(const CImage& image) {
    return image.m_pPixels != nullptr;
}

// The parts of two rectangles, cut to their images, that line up from the rectangles' corners.
struct CBlitArea {
    int32_t destinationX, destinationY, sourceX, sourceY, columns, rows;
};

// Rectangles are inclusive and are not scaled: when their sizes differ, the part present in both
// is used, counted from the corners. False means there is nothing to copy, and area is then
// untouched.
bool BlitArea(const CImage& destination, const CRect& destinationRect, const CImage& source,
              const CRect& sourceRect, CBlitArea& area) {
    if (destinationRect.left > destinationRect.right ||
        destinationRect.top > destinationRect.bottom || sourceRect.left > sourceRect.right ||
        sourceRect.top > sourceRect.bottom)
        return false;
    const CClipRect d = IntersectRects(destinationRect, destination.Bounds());
    const CClipRect s = IntersectRects(sourceRect, source.Bounds());
    if (!d.nonEmpty || !s.nonEmpty || destination.m_Width == 0 || source.m_Width == 0 ||
        destination.m_Height == 0 || source.m_Height == 0)
        return false;
    // Offsets from each rectangle's own corner.
    const int64_t left = std::max<int64_t>(int64_t(d.rect.left) - destinationRect.left,
                                           int64_t(s.rect.left) - sourceRect.left);
    // For columns -3 to 6 of the destination and 10 to 19 of the source, with both images wide
    // enough, left is max(3, 0) = 3 and right is min(9, 9) = 9: seven columns, from source column
    // 13 to destination column 0. The 64-bit arithmetic keeps differences of extreme coordinates
    // from overflowing.
    const int64_t right = std::min<int64_t>(int64_t(d.rect.right) - destinationRect.left,
                                            int64_t(s.rect.right) - sourceRect.left);
    const int64_t top = std::max<int64_t>(int64_t(d.rect.top) - destinationRect.top,
                                          int64_t(s.rect.top) - sourceRect.top);
    const int64_t bottom = std::min<int64_t>(int64_t(d.rect.bottom) - destinationRect.top,
                                             int64_t(s.rect.bottom) - sourceRect.top);
    // Both rectangles can meet their images and still share nothing, for example when the
    // destination shows offsets 0 to 2 and the source 5 to 9.
    if (left > right || top > bottom) return false;
    area = {int32_t(destinationRect.left + left),
            int32_t(destinationRect.top + top),
            int32_t(sourceRect.left + left),
            int32_t(sourceRect.top + top),
            int32_t(right - left + 1),
            int32_t(bottom - top + 1)};
    return true;
}

// Both images must have the same format, since one byte count serves both sides. memmove lets the
// two spans of a row overlap, as they may when an image is copied onto itself.
void MoveRows(CImage& destination, const CImage& source, const CBlitArea& area) {
    const size_t bytes = size_t(area.columns) * destination.BytesPerPixel();
    for (int32_t y = 0; y < area.rows; ++y)
        std::memmove(destination.PixelAddress(area.destinationX, area.destinationY + y),
                     source.PixelAddress(area.sourceX, area.sourceY + y), bytes);
}

// Row addresses are worked out only after IsReady has confirmed that there are pixels. With only16
// set, just 16-bit formats pass; otherwise any depth with a non-zero StoredBytes does.
void CopyRects(CImage& destination, const CRect& destinationRect, CImage& source,
               const CRect& sourceRect, bool only16) {
    CImageLock destinationLock(destination, kImageLockWrite);
    CImageLock sourceLock(source, kImageLockRead);
    if (!destinationLock.IsReady() || !sourceLock.IsReady()) return;
    if (!destination.m_Format.IsEqual(source.m_Format)) return;
    if (only16 ? destination.m_Format.m_Bpp != 16 : StoredBytes(destination.m_Format.m_Bpp) == 0)
        return;
    CBlitArea area;
    if (BlitArea(destination, destinationRect, source, sourceRect, area))
        MoveRows(destination, source, area);
}

// ConvertImage does no locking, so the locks here have to outlive the call. The palette's lock
// sits in the inner scope and is released first, then the source's, then the destination's.
void CopyLocked(CImage& destination, CImage& source, CImage* palette, bool keyed, uint32_t key) {
    CImageLock destinationLock(destination, kImageLockWrite);
    CImageLock sourceLock(source, kImageLockRead);
    if (palette) {
        CImageLock paletteLock(*palette, kImageLockRead);
        if (destinationLock.IsReady() && sourceLock.IsReady() && paletteLock.IsReady())
            ConvertImage(destination, source, palette, keyed, key);
    } else if (destinationLock.IsReady() && sourceLock.IsReady()) {
        ConvertImage(destination, source, nullptr, keyed, key);
    }
}

} // namespace

// The images must already be locked; without pixels on either side nothing happens. Equal formats
// are copied raw unless the copy is keyed, which sends them on to the conversions below.
void ConvertImage(CImage& destination, const CImage& source, const CImage* palette, bool keyed,
                  uint32_t key) {
    if (!Addressable(destination) || !Addressable(source)) return;
    const CArea area = CommonArea(destination, source);
    if (area.width == 0 || area.height == 0) return;
    const CPixelFormat& in = source.m_Format;
    const CPixelFormat& out = destination.m_Format;

    if (in.IsEqual(out) && !keyed) {
        const size_t bytes = size_t(area.width) * in.BytesPerPixel();
        if (bytes == 0) return;
        // One block is copied only if the destination's full width is covered and both pitches
        // equal it, so that rows follow each other without gaps. Otherwise rows go singly, and
        // destination bytes beyond the common width stay as they were.
        if (destination.m_Width == area.width && destination.m_Pitch == source.m_Pitch &&
            destination.m_Pitch == int32_t(destination.m_Width)) {
            std::memcpy(destination.m_pPixels, source.m_pPixels, bytes * area.height);
            return;
        }
        for (uint32_t y = 0; y < area.height; ++y)
            std::memcpy(destination.Row(int32_t(y)), source.Row(int32_t(y)), bytes);
        return;
    }

    if (in.HasFlag(CPixelFormat::Rgb) && out.HasFlag(CPixelFormat::Rgb)) {
        // Alpha in the source takes precedence over keying: the key counts only when the source
        // format has none.
        EVariant variant = EVariant::Opaque;
        if (in.HasFlag(CPixelFormat::Alpha) && out.HasFlag(CPixelFormat::Alpha))
            variant = EVariant::Alpha;
        else if (in.HasFlag(CPixelFormat::Alpha))
            variant = EVariant::SourceAlpha;
        else if (keyed)
            variant = EVariant::Keyed;
        const uint32_t sourceBytes = StoredBytes(in.m_Bpp);
        const uint32_t destinationBytes = StoredBytes(out.m_Bpp);
        if (sourceBytes == 0 || destinationBytes == 0) return;
        // Turns the two run-time byte counts into template arguments, so the pixel loops carry no
        // size tests.
        DispatchBytes(sourceBytes, [&]<int S>() {
            DispatchBytes(destinationBytes, [&]<int D>() {
                ConvertRgb<S, D>(destination, source, area, variant, key);
            });
        });
        return;
    }

    if (palette && Addressable(*palette) && palette->m_Format.HasFlag(CPixelFormat::Rgb) &&
        in.HasFlag(CPixelFormat::Paletted) && out.HasFlag(CPixelFormat::Rgb)) {
        const uint32_t entryBytes = palette->m_Format.m_Bpp / 8;
        const uint32_t destinationBytes = StoredBytes(out.m_Bpp);
        if (in.m_Bpp != 8 || entryBytes < 2 || entryBytes > 4 || palette->m_Format.m_Bpp % 8 ||
            destinationBytes == 0)
            return;
        DispatchBytes(entryBytes, [&]<int E>() {
            DispatchBytes(destinationBytes, [&]<int D>() {
                ConvertPaletted<E, D>(destination, source, *palette, area, keyed, key);
            });
        });
        return;
    }

    if (in.HasFlag(CPixelFormat::Depth) && out.HasFlag(CPixelFormat::Depth))
        ConvertDepth(destination, source, area);
}

void CopyImage(CImage& destination, CImage& source) {
    CopyLocked(destination, source, nullptr, false, 0);
}

// key is a raw pixel value in the source's format, not a colour to be converted. In a source
// without alpha, matching pixels are written as 0 rather than skipped.
void CopyImageKeyed(CImage& destination, CImage& source, uint32_t key) {
    CopyLocked(destination, source, nullptr, true, key);
}

void CopyImagePal(CImage& destination, CImage& source, CImage& palette) {
    CopyLocked(destination, source, &palette, false, 0);
}

// key is a palette index here; a key of 256 or more matches no index, so no entry is cleared.
void CopyImagePalKeyed(CImage& destination, CImage& source, CImage& palette, uint32_t key) {
    CopyLocked(destination, source, &palette, true, key);
}

// Unlike in CopyImageKeyed, pixels that match the key leave the destination as it is, so what lies
// beneath shows through. Both images need the same 16-bit format.
void BlitImageTransparent(CImage& destination, const CRect& destinationRect, CImage& source,
                          const CRect& sourceRect, uint32_t keyColour) {
    CImageLock destinationLock(destination, kImageLockWrite);
    CImageLock sourceLock(source, kImageLockRead);
    if (!destinationLock.IsReady() || !sourceLock.IsReady()) return;
    if (!destination.m_Format.IsEqual(source.m_Format) || destination.m_Format.m_Bpp != 16) return;
    CBlitArea area;
    if (!BlitArea(destination, destinationRect, source, sourceRect, area)) return;
    const uint32_t key = CPixelFormat::ColorToPixel(source.m_Format, keyColour);
    for (int32_t y = 0; y < area.rows; ++y) {
        uint8_t* out = destination.PixelAddress(area.destinationX, area.destinationY + y);
        const uint8_t* in = source.PixelAddress(area.sourceX, area.sourceY + y);
        for (int32_t x = 0; x < area.columns; ++x, in += 2, out += 2) {
            const uint32_t pixel = LoadPixel<2>(in);
            if (pixel != key) StorePixel<2>(out, pixel);
        }
    }
}

void Blit16(CImage& destination, const CRect& destinationRect, CImage& source,
            const CRect& sourceRect) {
    CopyRects(destination, destinationRect, source, sourceRect, true);
}

void CopyImageRect(CImage& destination, const CRect& destinationRect, CImage& source,
                   const CRect& sourceRect) {
    CopyRects(destination, destinationRect, source, sourceRect, false);
}
