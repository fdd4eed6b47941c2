/*
 * Provides the sprite routines from inside the program, under the entry point names that
 * SprLoadDll asks a module for. A data block starts with a flags word or colour blocks, followed
 * by a body: magic, sprite count, a table of offsets, then the sprites. A sprite is a header with
 * width and height, its 16-bit pixels and one mask bit per pixel. Check has to pass before the
 * other routines walk these offsets, and Draw and GetRect share Place, so that the drawn and the
 * reported position agree.
 */
#include "gfx2d/sprite_encoding.h"
#include "gfx2d/sprite_library.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "foundation/string.h"

// The built-in sprite library: draws the encoding of gfx2d/sprite_encoding.h into 16-bit
// targets. Every data block it is handed went through its check when the file was read, so the
// drawing entry points trust offsets and sizes and check only the sprite number.

namespace {

uint8_t g_Mode = kSprMode565;

// Built byte by byte, lowest first, so neither the alignment of p nor the byte order of the
// machine matters.
uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Half(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

const uint8_t* Body(const uint8_t* data) {
    return data + SprBodyOffset(Word(data));
}

// The sprite's header, or null for a number out of range.
const uint8_t* Sprite(const uint8_t* data, int32_t number) {
    const uint8_t* body = Body(data);
    const uint32_t count = Word(body + 4);
    if (number < 0 || uint32_t(number) >= count) return nullptr;
    // Table entries count from the start of the body, not of the block.
    return body + Word(body + kSprBodyHeaderSize + 4 * size_t(number));
}

int8_t Init(const char*, const CSprScreenRecord* screen, uint32_t) {
    const uint8_t mode = screen->bytes[0];
    // A refused mode gives a non-zero result and leaves g_Mode as it was.
    if (mode != kSprMode565 && mode != kSprMode555) return 3;
    g_Mode = mode;
    return 0;
}

void Free() {
    g_Mode = kSprMode565;
}

// Returns 0 for usable data and 1 otherwise. The flags word is read before size is looked at, so
// the caller must supply at least four bytes, as SprReadFile does.
int32_t Check(const uint8_t* data, size_t size) {
    const size_t start = SprBodyOffset(Word(data));
    // Comparing start with size first keeps the unsigned subtraction from wrapping.
    if (start > size || size - start < kSprBodyHeaderSize) return 1;
    const uint8_t* body = data + start;
    const size_t bodySize = size - start;
    if (std::memcmp(body, kSprBodyMagic, 4) != 0) return 1;
    const uint32_t count = Word(body + 4);
    // Dividing the space instead of multiplying the count keeps a huge count from overflowing the
    // test.
    if (count > (bodySize - kSprBodyHeaderSize) / 4) return 1;
    // Sprites may not overlap the table or each other: converting one must not touch another.
    size_t free = kSprBodyHeaderSize + 4 * size_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t offset = Word(body + kSprBodyHeaderSize + 4 * size_t(i));
        // The offsets must rise through the table, since free is the end of the sprite before.
        if (offset < free || offset > bodySize || bodySize - offset < kSprSpriteHeaderSize)
            return 1;
        const size_t pixels = size_t(Half(body + offset)) * Half(body + offset + 2);
        // Mask bits run on across rows without padding: a 3 x 3 sprite needs 18 bytes of pixels
        // and 2 of mask after its header.
        const size_t need = kSprSpriteHeaderSize + 2 * pixels + (pixels + 7) / 8;
        if (bodySize - offset < need) return 1;
        free = offset + need;
    }
    return 0;
}

int32_t GetCount(const uint8_t* data) {
    return int32_t(Word(Body(data) + 4));
}

void GetSize(const uint8_t* data, int32_t number, int32_t* size) {
    const uint8_t* sprite = Sprite(data, number);
    size[0] = sprite ? Half(sprite) : 0;
    size[1] = sprite ? Half(sprite + 2) : 0;
}

// Top-left corner of a sprite of w x h at (x, y), or centred in the target rectangle.
void Place(const CSprTarget& target, int32_t x, int32_t y, int32_t w, int32_t h, int64_t& left,
           int64_t& top) {
    left = x;
    top = y;
    if (x == kSprUnplaced && y == kSprUnplaced) {
        // The shift rounds down for negative room too: a sprite 5 wide in columns 0 to 3 has -1 to
        // spare and starts at -1.
        left = target.left + ((int64_t(target.right) - target.left + 1 - w) >> 1);
        top = target.top + ((int64_t(target.bottom) - target.top + 1 - h) >> 1);
    }
}

void GetRect(const uint8_t* data, const CSprTarget* target, int32_t x, int32_t y, int32_t number,
             int32_t* rect) {
    // An unknown number has size 0 x 0, so its right and bottom edges come out one less than left
    // and top. The rectangle is left, top, right, bottom and is not cut to the target.
    int32_t size[2];
    GetSize(data, number, size);
    int64_t left, top;
    Place(*target, x, y, size[0], size[1], left, top);
    const auto clamp = [](int64_t v) {
        return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    rect[0] = clamp(left);
    rect[1] = clamp(top);
    rect[2] = clamp(left + size[0] - 1);
    rect[3] = clamp(top + size[1] - 1);
}

uint8_t Draw(const uint8_t* data, const CSprTarget* target, int32_t x, int32_t y, int32_t number) {
    const uint8_t* sprite = Sprite(data, number);
    if (!sprite || !target->pixels) return 0;
    const int32_t w = Half(sprite), h = Half(sprite + 2);
    int64_t left, top;
    Place(*target, x, y, w, h, left, top);
    // The 64-bit edges let a position near the int32 limits be cut to the target without overflow.
    const int64_t x0 = std::max<int64_t>(left, target->left);
    const int64_t y0 = std::max<int64_t>(top, target->top);
    const int64_t x1 = std::min<int64_t>(left + w - 1, target->right);
    const int64_t y1 = std::min<int64_t>(top + h - 1, target->bottom);
    if (x0 > x1 || y0 > y1) return 0;
    const uint8_t* pixels = sprite + kSprSpriteHeaderSize;
    const uint8_t* mask = pixels + 2 * size_t(w) * h;
    // The lowest bit comes first: pixel 10 is bit 2 of mask byte 1.
    const auto isDrawn = [mask](size_t i) { return (mask[i >> 3] >> (i & 7)) & 1; };
    bool drawn = false;
    for (int64_t ty = y0; ty <= y1; ++ty) {
        // The pitch counts pixels, hence the factor of two bytes.
        uint8_t* row = target->pixels + ty * target->pitch * 2;
        // Index in the sprite of the row's first visible pixel: 8 wide, three columns cut off at
        // the left, second row gives 1 * 8 + 3 = 11.
        const size_t first = size_t(ty - top) * w + size_t(x0 - left);
        const size_t count = size_t(x1 - x0 + 1);
        // Copies each run of drawn pixels at once; whole mask bytes are skipped or taken eight
        // pixels at a time.
        const auto wholeByte = [&](size_t k, uint8_t value) {
            // The shortcut needs a byte boundary and eight pixels left in the visible span;
            // otherwise it would reach into cut-off columns or the next row.
            return ((first + k) & 7) == 0 && k + 8 <= count && mask[(first + k) >> 3] == value;
        };
        for (size_t k = 0; k < count;) {
            if (wholeByte(k, 0)) {
                k += 8;
                continue;
            }
            if (!isDrawn(first + k)) {
                ++k;
                continue;
            }
            size_t end = k + 1;
            while (end < count) {
                if (wholeByte(end, 0xFF)) {
                    end += 8;
                } else if (isDrawn(first + end)) {
                    ++end;
                } else {
                    break;
                }
            }
            std::memcpy(row + (x0 + int64_t(k)) * 2, pixels + 2 * (first + k), 2 * (end - k));
            drawn = true;
            k = end;
        }
    }
    return drawn ? 1 : 0;
}

// r5g5b5 to r5g6b5 by shift alone: green gains a zero low bit.
void Convert(uint8_t* data) {
    const uint8_t* body = Body(data);
    const uint32_t count = Word(body + 4);
    for (uint32_t n = 0; n < count; ++n) {
        uint8_t* sprite = const_cast<uint8_t*>(Sprite(data, int32_t(n)));
        const size_t pixels = size_t(Half(sprite)) * Half(sprite + 2);
        uint8_t* p = sprite + kSprSpriteHeaderSize;
        for (size_t i = 0; i < pixels; ++i, p += 2) {
            const uint16_t v = Half(p);
            // White 0x7FFF becomes 0xFFDF. The top bit of the source is dropped.
            const uint16_t out = uint16_t((v & 0x7C00) << 1 | (v & 0x03E0) << 1 | (v & 0x001F));
            p[0] = uint8_t(out);
            p[1] = uint8_t(out >> 8);
        }
    }
}

void Ignore(uint8_t*) {}
// Stands in for listed entry points that have no routine here, because SprLoadDll refuses a module
// lacking one of them.
void Stub() {}

struct CEntry {
    const char* name;
    SprProc proc;
};

// The cast drops the signature, so a caller must cast back to the routine's own type before
// calling.
template <typename T> SprProc AsProc(T proc) {
    return reinterpret_cast<SprProc>(proc);
}

class CBuiltinModule : public CSprModule {
public:
    SprProc Find(const char* name) override {
        static const CEntry kEntries[] = {
            {"SprDll_Init", AsProc(&Init)},      {"SprDll_Free", AsProc(&Free)},
            {"AFF_SPR", AsProc(&Draw)},          {"SPR_CONVPAL32", AsProc(&Ignore)},
            {"SPR_CONVPAL16", AsProc(&Ignore)},  {"GET_SPRZ", AsProc(&GetRect)},
            {"GET_SPRT", AsProc(&GetSize)},      {"GET_NBSPR", AsProc(&GetCount)},
            {"CONV_SPR32_64", AsProc(&Convert)}, {"SPR_CHECKDATA", AsProc(&Check)},
        };
        // Real routines are looked up before the stubs, or the stubs would hide them.
        // SPR_CHECKDATA is found here although it is not in kSprEntryPoints.
        for (const CEntry& entry : kEntries) {
            if (std::strcmp(entry.name, name) == 0) return entry.proc;
        }
        for (const char* known : kSprEntryPoints) {
            if (std::strcmp(known, name) == 0) return &Stub;
        }
        return nullptr;
    }
};

} // namespace

std::unique_ptr<CSprModule> OpenBuiltinSprModule(const char* fileName) {
    // Both processor variants lead to the same module, with letter case ignored.
    if (CompareNoCase(fileName, "spr_p5.dll") != 0 && CompareNoCase(fileName, "spr_p6.dll") != 0)
        return nullptr;
    return std::make_unique<CBuiltinModule>();
}
