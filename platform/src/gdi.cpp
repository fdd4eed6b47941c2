/*
 * Finds fonts, measures text and draws it into images with FreeType, behind functions shaped like
 * the Windows GDI calls. LoadFont looks a name up among the added files, then through fontconfig,
 * then in a folder scan, and opens the face at the wanted size. A device context borrows an image
 * and a font and holds the colours and modes that DrawText reads. Measuring and drawing go through
 * the same glyph loader, so a measured width is the distance the pen travels. The added fonts,
 * their change count and the lookup caches are shared by the whole process.
 */
#include "platform/gdi.h"

#include "foundation/errors.h"
#include "foundation/string.h"
#include "gfx2d/image.h"
#include "gfx2d/pixel_format.h"
#include "platform/code_page.h"
#include "platform/system.h"
#include "platform/window.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// Owns its FreeType face, which UnloadFont releases. Ascent and descent are whole pixels measured
// away from the baseline, and their sum is the height of a text cell.
struct CFont {
    FT_Face face = nullptr;
    uint32_t height = 0;
    bool bold = false;   // drawn heavier than the face
    bool italic = false; // slanted, the face having no italic of its own
    bool underline = false;
    bool strikeOut = false;
    bool smooth = false;
    int32_t ascent = 0;
    int32_t descent = 0;
};

// Both pointers are borrowed: deleting a context frees neither the image nor the font, so both
// must outlive their use through it. A null target marks an information context, which can measure
// but draws nothing.
struct CDeviceContext {
    CImage* target = nullptr;
    HFONT font = nullptr;
    uint32_t textColor = 0; // 0x00BBGGRR
    uint32_t backgroundColor = 0x00FFFFFF;
    int backgroundMode = 2; // opaque, as a new context starts
    bool rightToLeft = false;
};

namespace {

// Describes a face on disk without holding it open, so it can be copied and cached freely;
// LoadFont opens the file again from path and index.
struct CFontFile {
    std::string name; // as added
    std::string path;
    int index = 0; // of the face in its file
    std::string family;
    bool bold = false;
    bool italic = false;
    int weight = 400; // 100 to 900, as the font's own table gives it
};

// Started on first use. A failed start is remembered as null and not tried again, so callers test
// for null.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library created = nullptr;
        if (FT_Init_FreeType(&created) != 0) created = nullptr;
        return created;
    }();
    return library;
}

// Kept in the order added, which decides between equal matches. FindFace takes pointers into this
// vector, so nothing may be added or removed while a lookup runs.
std::vector<CFontFile>& AddedFonts() {
    static std::vector<CFontFile> fonts;
    return fonts;
}

// Goes up on every successful add and removal and never down, so a caller can compare it with a
// remembered value to see that the added set has changed.
int FontChanges = 0;

// Opens the face just long enough to copy its properties. On failure the file record is left
// untouched; on success the name field is still the caller's to fill.
bool Describe(const std::string& path, CFontFile& file, int index = 0) {
    FT_Face face = nullptr;
    if (!Library() || FT_New_Face(Library(), path.c_str(), index, &face) != 0) return false;
    file.path = path;
    file.index = index;
    file.family = face->family_name ? face->family_name : "";
    file.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    file.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // A missing or zero weight in the font's table falls back on the style flag: 700 for a bold
    // face, otherwise 400.
    file.weight = os2 && os2->usWeightClass ? os2->usWeightClass : file.bold ? 700 : 400;
    FT_Done_Face(face);
    return true;
}

void ScanFolder(const std::string& folder, std::vector<CFontFile>& out, int depth) {
    // The starting folder is depth 0, so folders are read down to depth 6. As stat follows
    // symbolic links, this limit also ends a loop of links.
    if (depth > 6) return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) names.push_back(entry->d_name);
    ::closedir(dir);
    // The order readdir gives is unspecified. Sorting makes the scan repeatable, which matters
    // because PickStyle gives ties to the earlier file.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat info;
        if (::stat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            ScanFolder(path, out, depth + 1);
            continue;
        }
        const std::string lower = [&] {
            std::string text = name;
            for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return text;
        }();
        // Shorter names cannot hold an extension, and the unsigned subtraction below would wrap
        // round for them.
        if (lower.size() < 4) continue;
        const std::string extension = lower.substr(lower.size() - 4);
        if (extension != ".ttf" && extension != ".otf" && extension != ".ttc") continue;
        CFontFile file;
        if (Describe(path, file)) {
            file.name = name;
            out.push_back(file);
        }
    }
}

// The system's fonts, read once: the stand-in for the system's font mapper when fontconfig is
// not there.
const std::vector<CFontFile>& SystemFonts() {
    static const std::vector<CFontFile> fonts = [] {
        std::vector<CFontFile> found;
        // This folder is scanned first, so its faces come before the system's when two fit equally
        // well.
        if (const char* extra = std::getenv("OATHVALE_FONT_DIR")) ScanFolder(extra, found, 0);
        ScanFolder("/usr/share/fonts", found, 0);
        return found;
    }();
    return fonts;
}

// Strips folders and the last extension: "fonts\Arial.ttf" becomes "Arial". A dot in first place
// is not taken as an extension, so ".ttf" stays whole.
std::string StemOf(const std::string& name) {
    std::string stem = name;
    const size_t slash = stem.find_last_of("/\\");
    if (slash != std::string::npos) stem = stem.substr(slash + 1);
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem = stem.substr(0, dot);
    return stem;
}

// The best file of a family: the wanted style first, then the plain face; of several, the one
// nearest the weight asked for (a family's extra-light face is not its plain one).
const CFontFile* PickStyle(const std::vector<const CFontFile*>& candidates, bool bold,
                           bool italic) {
    const int weight = bold ? 700 : 400;
    // Weights are compared by distance from 700 or 400. For a plain face, files of weight 200 and
    // 500 lie 200 and 100 away, so the second wins; the strict comparison keeps the earlier file
    // on a tie.
    const auto nearest = [&](auto fits) {
        const CFontFile* best = nullptr;
        for (const CFontFile* file : candidates)
            if (fits(*file) &&
                (!best || std::abs(file->weight - weight) < std::abs(best->weight - weight)))
                best = file;
        return best;
    };
    if (const CFontFile* file =
            nearest([&](const CFontFile& f) { return f.bold == bold && f.italic == italic; }))
        return file;
    // With no exact style the plain face is taken, because LoadFont can embolden or slant it to
    // stand for the missing style.
    if (const CFontFile* file = nearest([](const CFontFile& f) { return !f.bold && !f.italic; }))
        return file;
    // Null comes back only for an empty list, which callers use as the sign to look elsewhere.
    return candidates.empty() ? nullptr : candidates.front();
}

} // namespace

// The leak checker's switch, there only in a sanitized build.
extern "C" {
// Being weak, these symbols have a null address when no leak checker is linked in, so each call is
// guarded by a test of the address.
__attribute__((weak)) void __lsan_disable();
__attribute__((weak)) void __lsan_enable();
}

namespace {

// The system's font configuration, the user's own included, loaded once; null when fontconfig
// cannot start. Fonts of the folder OATHVALE_FONT_DIR join the system's. Reading the
// configuration loses a few blocks inside fontconfig (2.14), once a process: the leak checker
// leaves out what that one call allocates, and still sees every other.
FcConfig* FontConfig() {
    static FcConfig* const config = [] {
        if (__lsan_disable) __lsan_disable();
        FcConfig* loaded = FcInitLoadConfigAndFonts();
        if (__lsan_enable) __lsan_enable();
        const char* extra = std::getenv("OATHVALE_FONT_DIR");
        if (loaded && extra) FcConfigAppFontAddDir(loaded, reinterpret_cast<const FcChar8*>(extra));
        return loaded;
    }();
    return config;
}

// The face fontconfig gives a name in a style, as a desktop's programs find it: its aliases give
// the Windows names their metric twins, and a name it does not know takes its own substitute.
// Only outline faces, which draw at any size. None when its match has no file.
std::optional<CFontFile> MatchFace(FcConfig* config, const std::string& name, bool bold,
                                   bool italic) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    if (!name.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configured aliases go in first and the defaults fill what is still unset; fontconfig
    // expects both steps before a match.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<CFontFile> found;
    FcChar8* path = nullptr;
    int index = 0;
    // The path belongs to the match pattern, so Describe has to copy it before the pattern is
    // destroyed below.
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        CFontFile file;
        if (Describe(reinterpret_cast<const char*>(path), file, index)) found = file;
    }
    FcPatternDestroy(match);
    return found;
}

// What fontconfig gave each name and style so far: a name is looked up once, as the widgets make
// a font for every text they show.
std::optional<CFontFile> MatchFaceOnce(FcConfig* config, const std::string& name, bool bold,
                                       bool italic) {
    static std::mutex lock;
    static std::map<std::tuple<std::string, bool, bool>, std::optional<CFontFile>> matches;
    // Lower-cased so that "Arial" and "ARIAL" share one entry; the lookup itself still gets the
    // name as written.
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Held during the lookup too, so a second thread asking for the same name waits for the answer
    // instead of searching again.
    const std::lock_guard<std::mutex> guard(lock);
    // A new entry starts empty and stays so when the match fails, so failures are remembered as
    // well and not tried again.
    const auto [entry, added] = matches.try_emplace({key, bold, italic});
    if (added) entry->second = MatchFace(config, name, bold, italic);
    return entry->second;
}

// The folder scan: a family or file stem of that name, else DejaVu Sans, else any font.
std::optional<CFontFile> ScanForFace(const std::string& wanted, const std::string& stem, bool bold,
                                     bool italic) {
    // These pointers stay valid because the system list is built once and never changed; the
    // chosen record is copied out on return.
    std::vector<const CFontFile*> candidates;
    for (const CFontFile& file : SystemFonts())
        if (EqualNoCase(file.family, wanted) || EqualNoCase(file.family, stem))
            candidates.push_back(&file);
    if (candidates.empty())
        for (const CFontFile& file : SystemFonts())
            if (EqualNoCase(file.family, "DejaVu Sans")) candidates.push_back(&file);
    if (candidates.empty())
        for (const CFontFile& file : SystemFonts()) candidates.push_back(&file);
    const CFontFile* file = PickStyle(candidates, bold, italic);
    return file ? std::optional<CFontFile>(*file) : std::nullopt;
}

// The face for a name: a font file added under that name, or the family of an added file; else
// the face the system gives the name.
std::optional<CFontFile> FindFace(const char* name, bool bold, bool italic) {
    const std::string wanted = name ? name : "";
    const std::string stem = StemOf(wanted);
    std::vector<const CFontFile*> candidates;
    // A file added under exactly this name wins whatever its style; LoadFont then draws in the
    // bold or italic it lacks.
    for (const CFontFile& file : AddedFonts())
        if (EqualNoCase(file.name, wanted)) return file;
    for (const CFontFile& file : AddedFonts())
        if (EqualNoCase(file.family, wanted) || EqualNoCase(file.family, stem))
            candidates.push_back(&file);
    // Added families come before the system's, so a font brought along by the program overrides an
    // installed one of the same name.
    if (const CFontFile* file = PickStyle(candidates, bold, italic)) return *file;
    if (FcConfig* config = FontConfig())
        if (std::optional<CFontFile> file = MatchFaceOnce(config, wanted, bold, italic))
            return file;
    return ScanForFace(wanted, stem, bold, italic);
}

// FreeType measures in 64ths of a pixel. Adding 32, half a pixel, rounds to the nearest: 95 gives
// 1 and 96 gives 2.
int32_t Round26(FT_Pos value) {
    return static_cast<int32_t>((value + 32) >> 6);
}

// Leaves the glyph in the face's single slot, where the next load overwrites it, so callers must
// use it before loading another. A character the face lacks maps to glyph 0, the font's own
// missing-character shape.
bool LoadGlyph(HFONT font, char32_t character) {
    FT_Face face = font->face;
    const FT_UInt index = FT_Get_Char_Index(face, character);
    const FT_Int32 flags = font->smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // The strength is in 64ths of a pixel: height / 32 pixels, but at least one. Height 48
        // gives 96, or 1.5 pixels, while height 16 would give 32 and is raised to 64.
        if (font->bold) FT_Outline_Embolden(&slot->outline, std::max<FT_Pos>(font->height * 2, 64));
        if (font->italic) {
            // A 16.16 fixed-point matrix that moves each point right by about 0.2126 of its height
            // above the baseline, a slant of 12 degrees. A point 20 pixels up moves about 4.25
            // pixels.
            FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    return true;
}

// Loads the glyph as a side effect, which DrawText and GdiGetCharABCWidths rely on. Artificial
// bold widens the step by height / 32 whole pixels, at least one: 1 at height 48, 2 at height 64.
// A glyph that fails to load takes no room.
int32_t Advance(HFONT font, char32_t character) {
    if (!LoadGlyph(font, character)) return 0;
    int32_t advance = Round26(font->face->glyph->advance.x);
    if (font->bold) advance += std::max<int32_t>(1, static_cast<int32_t>(font->height) / 32);
    return advance;
}

// Adds up the same rounded steps that DrawText moves its pen by, so background, underline and
// glyphs end at the same place.
int32_t TextWidth(HFONT font, const char16_t* text) {
    int32_t width = 0;
    for (const char16_t* p = text; *p; ++p) width += Advance(font, *p);
    return width;
}

uint32_t ExpandChannel(uint32_t pixel, uint32_t mask) {
    // A channel the format lacks reads as 0. The early return also keeps the loop below from
    // running with a step of zero bits, which would never end.
    if (!mask) return 0;
    const uint32_t bits = CountMaskBits(mask);
    uint32_t value = (pixel & mask) >> MaskShift(mask);
    if (bits >= 8) return value >> (bits - 8);
    uint32_t result = 0;
    // Repeats the channel's bits until eight are filled, so full intensity becomes 255. The 5-bit
    // value 22 gives 22 << 3 = 176, then 22 >> 2 = 5, together 181.
    for (int shift = 8 - static_cast<int>(bits); shift > -static_cast<int>(bits); shift -= bits)
        result |= shift >= 0 ? value << shift : value >> -shift;
    return result & 0xFF;
}

// Copied bytewise because a pixel address need not be aligned for a 32-bit read; value starts at
// zero so that bytes a narrow pixel lacks stay clear.
uint32_t ReadPixel(const CImage& image, int32_t x, int32_t y) {
    const uint8_t* p = image.PixelAddress(x, y);
    uint32_t value = 0;
    std::memcpy(&value, p, image.BytesPerPixel() > 4 ? 4 : image.BytesPerPixel());
    return value;
}

void WritePixel(CImage& image, int32_t x, int32_t y, uint32_t value) {
    std::memcpy(image.PixelAddress(x, y), &value,
                image.BytesPerPixel() > 4 ? 4 : image.BytesPerPixel());
}

// Swaps red and blue between 0x00BBGGRR and 0x00RRGGBB: pure red, 0x000000FF, becomes 0x00FF0000.
// Green keeps its place.
uint32_t ColourOfRef(uint32_t colorRef) {
    return ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
}

// Mixes the text colour over a pixel by a coverage of 0..255.
void BlendPixel(CImage& image, int32_t x, int32_t y, uint32_t colour, uint32_t coverage) {
    if (coverage == 0) return;
    const CPixelFormat& format = image.m_Format;
    if (coverage >= 255) {
        WritePixel(image, x, y, CPixelFormat::ColorToPixel(format, colour));
        return;
    }
    const uint32_t old = ReadPixel(image, x, y);
    uint32_t mixed = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const uint32_t under = ExpandChannel(old, format.m_Masks[channel]);
        const uint32_t over = (colour >> (16 - 8 * channel)) & 0xFF;
        // A weighted mean, with 127 added so that the division rounds to nearest. Text 200 over
        // 100 at coverage 64 gives (12800 + 19100 + 127) / 255 = 125.
        const uint32_t value = (over * coverage + under * (255 - coverage) + 127) / 255;
        mixed |= value << (16 - 8 * channel);
    }
    const uint32_t alphaBits = old & format.m_Masks[3];
    WritePixel(image, x, y, CPixelFormat::ColorToPixel(format, mixed) | alphaBits);
}

struct CClip {
    int32_t left, top, right, bottom; // right and bottom exclusive
};

// The box is cut to the clip first, so it may lie partly or wholly outside; when nothing is left
// the loops do not run. The clip itself must lie within the image, as WritePixel checks nothing.
void FillRect(CImage& image, CClip box, const CClip& clip, uint32_t colour) {
    box.left = std::max(box.left, clip.left);
    box.top = std::max(box.top, clip.top);
    box.right = std::min(box.right, clip.right);
    box.bottom = std::min(box.bottom, clip.bottom);
    const uint32_t pixel = CPixelFormat::ColorToPixel(image.m_Format, colour);
    for (int32_t y = box.top; y < box.bottom; ++y)
        for (int32_t x = box.left; x < box.right; ++x) WritePixel(image, x, y, pixel);
}

// The y given is the top of the text cell, not the baseline. False means that the context, text or
// font is missing, or the image cannot be locked or has an unsupported pixel size; text with
// nothing visible still counts as drawn.
bool DrawText(HDC dc, int32_t x, int32_t y, const RECT* rect, const char16_t* text) {
    if (!dc || !text || !dc->font || !dc->font->face) return false;
    if (!dc->target) return true; // an information context draws nothing
    CImage& image = *dc->target;
    CImageLock lock(image, kImageLockWrite);
    if (!lock.IsReady()) return false;
    const uint32_t bytes = image.BytesPerPixel();
    if (bytes < 2 || bytes > 4) return false;
    HFONT font = dc->font;
    CClip clip = {0, 0, static_cast<int32_t>(image.m_Width), static_cast<int32_t>(image.m_Height)};
    // The caller's rectangle can only narrow the clip that starts as the whole image, so no pixel
    // outside the image is touched.
    if (rect) {
        clip.left = std::max(clip.left, rect->left);
        clip.top = std::max(clip.top, rect->top);
        clip.right = std::min(clip.right, rect->right);
        clip.bottom = std::min(clip.bottom, rect->bottom);
    }
    if (clip.left >= clip.right || clip.top >= clip.bottom) return true;
    const int32_t width = TextWidth(font, text);
    const int32_t cell = font->ascent + font->descent;
    // For right-to-left text x is the right edge: x 100 with a width of 30 starts at 70.
    const int32_t left = dc->rightToLeft ? x - width : x;
    // Filled before the glyphs, as their partly covered edges blend with whatever lies beneath.
    if (dc->backgroundMode == 2)
        FillRect(image, {left, y, left + width, y + cell}, clip, ColourOfRef(dc->backgroundColor));
    const uint32_t colour = ColourOfRef(dc->textColor);
    const int32_t baseline = y + font->ascent;
    const size_t length = std::char_traits<char16_t>::length(text);
    int32_t pen = left;
    for (size_t i = 0; i < length; ++i) {
        // The pen moves left to right in both cases. Taking the characters from the end puts the
        // first one at the right.
        const char16_t character = dc->rightToLeft ? text[length - 1 - i] : text[i];
        // Must come before rendering: it loads this character into the slot, whose outline is then
        // turned into a bitmap in place.
        const int32_t advance = Advance(font, character);
        FT_GlyphSlot slot = font->face->glyph;
        if (FT_Render_Glyph(slot, font->smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) ==
            0) {
            const FT_Bitmap& bitmap = slot->bitmap;
            const int32_t originX = pen + slot->bitmap_left;
            // bitmap_top counts upwards from the baseline while image rows count downwards, hence
            // the subtraction.
            const int32_t originY = baseline - slot->bitmap_top;
            for (uint32_t row = 0; row < bitmap.rows; ++row) {
                const int32_t py = originY + static_cast<int32_t>(row);
                if (py < clip.top || py >= clip.bottom) continue;
                // The pitch is signed, and the cast keeps the product signed as well; the unsigned
                // row would otherwise turn a negative pitch into a huge offset.
                const unsigned char* line =
                    bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
                for (uint32_t column = 0; column < bitmap.width; ++column) {
                    const int32_t px = originX + static_cast<int32_t>(column);
                    if (px < clip.left || px >= clip.right) continue;
                    uint32_t coverage;
                    // Mono bitmaps pack eight pixels a byte, leftmost in the highest bit: column
                    // 10 is byte 1, mask 0x20. Smooth bitmaps hold one coverage byte a pixel.
                    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                        coverage = (line[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
                    else
                        coverage = line[column];
                    BlendPixel(image, px, py, colour, coverage);
                }
            }
        }
        // Moves on even when rendering failed, to keep the later characters where TextWidth
        // counted them.
        pen += advance;
    }
    // One pixel for each 16 of height, at least one: height 40 gives 2.
    const int32_t thickness = std::max<int32_t>(1, static_cast<int32_t>(font->height) / 16);
    if (font->underline)
        FillRect(image, {left, baseline + 1, left + width, baseline + 1 + thickness}, clip, colour);
    if (font->strikeOut) {
        const int32_t middle = baseline - font->ascent / 3;
        FillRect(image, {left, middle, left + width, middle + thickness}, clip, colour);
    }
    return true;
}

} // namespace

// Returns the number of fonts added, 1 or 0. The name is stored as the caller gave it, not as the
// mapped path, because lookup and removal compare with that. Adding a file twice lists it twice.
int AddFontResource(const char* file) {
    if (!file) return 0;
    CFontFile font;
    if (!Describe(MapHostPath(file), font)) return 0;
    font.name = file;
    AddedFonts().push_back(font);
    ++FontChanges;
    return 1;
}

bool RemoveFontResource(const char* file) {
    std::vector<CFontFile>& fonts = AddedFonts();
    for (size_t i = 0; file && i < fonts.size(); ++i) {
        // Takes out just the first entry of that name, so each removal undoes one add and a file
        // added twice stays available after one removal.
        if (EqualNoCase(fonts[i].name, file)) {
            fonts.erase(fonts.begin() + static_cast<ptrdiff_t>(i));
            ++FontChanges;
            return true;
        }
    }
    return false;
}

int GetFontChangeCount() {
    return FontChanges;
}

HFONT LoadFont(const char* name, uint32_t height, bool fromFile, bool bold, bool italic,
               bool underline, bool strikeOut, bool smooth, bool quiet) {
    int added = 0;
    // Added before the lookup so that FindFace can find it by name. If it cannot be added the
    // search still goes on, and may find a system font.
    if (fromFile) {
        added = AddFontResource(name);
        if (added == 0 && !quiet)
            WarningMessage("Unable to load font '%s %u'...", name ? name : "", height);
    }
    const std::optional<CFontFile> file =
        height > 0 && Library() ? FindFace(name, bold, italic) : std::nullopt;
    FT_Face face = nullptr;
    if (!file || FT_New_Face(Library(), file->path.c_str(), file->index, &face) != 0) {
        // Every failure after the add takes the file out again, so a null result leaves no entry
        // behind.
        if (added) RemoveFontResource(name);
        return nullptr;
    }
    FT_Size_RequestRec request = {};
    // A cell request makes the height cover ascender plus descender, not just the em square. It is
    // in 64ths of a pixel, so height 16 is sent as 1024.
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.height = static_cast<FT_Long>(height) * 64;
    if (FT_Request_Size(face, &request) != 0) {
        FT_Done_Face(face);
        if (added) RemoveFontResource(name);
        return nullptr;
    }
    auto* font = new CFont;
    font->face = face;
    font->height = height;
    // The style is drawn artificially only when it was asked for and the chosen face does not
    // already have it.
    font->bold = bold && !file->bold;
    font->italic = italic && !file->italic;
    font->underline = underline;
    font->strikeOut = strikeOut;
    font->smooth = smooth;
    font->ascent = Round26(face->size->metrics.ascender);
    // FreeType gives depths below the baseline as negative numbers; the sign is turned so that
    // ascent + descent is the cell height.
    font->descent = Round26(-face->size->metrics.descender);
    return font;
}

// Select the font out of every context first, as a context keeps only the pointer. Pass the same
// name and fromFile as to LoadFont, so that the added entry goes too.
void UnloadFont(HFONT font, const char* name, bool fromFile) {
    if (font) {
        if (font->face) FT_Done_Face(font->face);
        delete font;
    }
    if (fromFile) RemoveFontResource(name);
}

int32_t GetFontCellHeight(HFONT font) {
    return font ? font->ascent + font->descent : 0;
}
int32_t GetFontAscent(HFONT font) {
    return font ? font->ascent : 0;
}
// The text belongs to the face and is valid until the font is unloaded; without a name it is an
// empty string, not null.
const char* GetFontFamilyName(HFONT font) {
    return font && font->face && font->face->family_name ? font->face->family_name : "";
}
const char* GetFontStyleName(HFONT font) {
    return font && font->face && font->face->style_name ? font->face->style_name : "";
}

HDC GdiCreateDisplayIC() {
    return new CDeviceContext;
}

HDC GdiCreateImageDC(CImage* image) {
    HDC dc = new CDeviceContext;
    dc->target = image;
    return dc;
}

void GdiDeleteDC(HDC dc) {
    delete dc;
}

// Hands back the font selected before, so that the caller can restore it; ownership of either font
// does not change.
HFONT GdiSelectObject(HDC dc, HFONT font) {
    if (!dc) return nullptr;
    HFONT previous = dc->font;
    dc->font = font;
    return previous;
}

HDC GetScreenDC() {
    return ScreenSurface.GetSurface() ? ScreenSurface.GetDC() : nullptr;
}

// When there is no screen surface at the time of release, the context is freed directly.
void ReleaseScreenDC(HDC dc) {
    if (ScreenSurface.GetSurface())
        ScreenSurface.ReleaseDC(dc);
    else
        GdiDeleteDC(dc);
}

bool GdiSetTextColor(HDC dc, uint32_t colour) {
    if (!dc) return false;
    // Stored in 0x00BBGGRR order, which is also what GdiGetTextColor returns; DrawText turns it
    // back before mixing.
    dc->textColor = ToColorRef(colour);
    return true;
}

bool GdiSetBkColor(HDC dc, uint32_t colour) {
    if (!dc) return false;
    dc->backgroundColor = ToColorRef(colour);
    return true;
}

bool GdiSetBkMode(HDC dc, bool transparent) {
    if (!dc) return false;
    // 1 is transparent and 2 opaque, which leaves 0 for GdiGetBkMode to report a null context.
    dc->backgroundMode = transparent ? 1 : 2;
    return true;
}

bool GdiSetRightToLeft(HDC dc, bool on) {
    if (!dc) return false;
    dc->rightToLeft = on;
    return true;
}

uint32_t GdiGetTextColor(HDC dc) {
    return dc ? dc->textColor : 0;
}
uint32_t GdiGetBkColor(HDC dc) {
    return dc ? dc->backgroundColor : 0;
}
int GdiGetBkMode(HDC dc) {
    return dc ? dc->backgroundMode : 0;
}

bool GdiTextOutW(HDC dc, int32_t x, int32_t y, const char16_t* text) {
    return DrawText(dc, x, y, nullptr, text);
}

bool GdiExtTextOutW(HDC dc, int32_t x, int32_t y, const RECT* clip, const char16_t* text) {
    return DrawText(dc, x, y, clip, text);
}

// The height is the font's full cell whatever the text, so an empty string measures 0 wide but
// still one line high. On failure size is not written.
bool GdiGetTextExtentW(HDC dc, const char16_t* text, SIZE* size) {
    if (!dc || !text || !size || !dc->font || !dc->font->face) return false;
    size->cx = TextWidth(dc->font, text);
    size->cy = dc->font->ascent + dc->font->descent;
    return true;
}

bool GdiGetCharABCWidths(HDC dc, uint8_t character, int32_t* a, uint32_t* b, int32_t* c) {
    if (!dc || !dc->font || !dc->font->face || !a || !b || !c) return false;
    const std::u16string wide = AnsiToWideString(std::string(1, static_cast<char>(character)));
    // Comes first because it loads the glyph whose metrics are read next. The three widths add up
    // to this advance: advance 8, bearing 1 and ink 9 leave c at -2, ink reaching past the step.
    const int32_t advance = Advance(dc->font, wide[0]);
    const FT_Glyph_Metrics& metrics = dc->font->face->glyph->metrics;
    *a = Round26(metrics.horiBearingX);
    *b = static_cast<uint32_t>(std::max<int32_t>(0, Round26(metrics.width)));
    *c = advance - *a - static_cast<int32_t>(*b);
    return true;
}
