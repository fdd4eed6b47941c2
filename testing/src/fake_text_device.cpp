/*
 * Measures and draws text without real fonts: characters are solid blocks of fixed width, so a
 * test can work out extents and pixels by hand. The constructor makes the object the current text
 * device and the destructor puts the earlier one back, so nested fakes must go in reverse order.
 * Fonts and contexts are heap objects passed around as handles, and a context gathers the font,
 * colours and image that later calls use. Both text output calls end in Draw, which records the
 * call and then paints.
 */
#include "testing/fake_text_device.h"

#include <algorithm>
#include <cstring>

#include "gfx2d/pixel_format.h"

// The platform has its own font and context types behind the same handles; the fake's are
// named apart so that the two never meet in one program.
namespace {

struct CFakeFont {
    uint32_t height = 0;
    bool italic = false;
};

// A new context paints black on opaque white, left to right. Without a font, measuring and drawing
// fail; without an image, drawing leaves no pixels.
struct CFakeContext {
    CImage* image = nullptr;
    CFakeFont* font = nullptr;
    uint32_t textColour = 0xFF000000;
    uint32_t bkColour = 0xFFFFFFFF;
    bool transparent = false;
    bool rightToLeft = false;
};

// The casts hold for handles made by this device alone, since nothing checks what a handle points
// to.
CFakeFont* Font(HFONT font) {
    return reinterpret_cast<CFakeFont*>(font);
}
HFONT Handle(CFakeFont* font) {
    return reinterpret_cast<HFONT>(font);
}
CFakeContext* Context(HDC dc) {
    return reinterpret_cast<CFakeContext*>(dc);
}

} // namespace

CFakeTextDevice::CFakeTextDevice() : m_pPrevious(GetTextDevice()) {
    SetTextDevice(this);
}

CFakeTextDevice::~CFakeTextDevice() {
    SetTextDevice(m_pPrevious);
}

// Having four different widths makes a mistake in adding them up visible: "Will" is 10 + 2 + 6 + 6
// = 24.
int32_t CFakeTextDevice::CharWidth(char16_t character) {
    switch (character) {
    case u' ':
        return 4;
    case u'i':
        return 2;
    case u'W':
    case u'M':
        return 10;
    default:
        return 6;
    }
}

HFONT CFakeTextDevice::LoadFont(const char* name, uint32_t height, bool, bool, bool italic, bool,
                                bool, bool, bool) {
    // The request is noted before the refusal test, so a test also sees the font that was turned
    // down. A refused font does not count as loaded.
    m_LastFontName = name;
    m_LastFontHeight = height;
    if (std::find(m_RefusedFonts.begin(), m_RefusedFonts.end(), name) != m_RefusedFonts.end())
        return nullptr;
    ++m_FontsLoaded;
    return Handle(new CFakeFont{height, italic});
}

void CFakeTextDevice::UnloadFont(HFONT font, const char*, bool) {
    ++m_FontsUnloaded;
    delete Font(font);
}

HDC CFakeTextDevice::CreateDisplayIC() {
    ++m_ContextsAlive;
    return reinterpret_cast<HDC>(new CFakeContext);
}

HDC CFakeTextDevice::CreateImageDC(CImage* image) {
    // CreateDisplayIC does the counting, so an image context is counted once. The image is
    // borrowed and must outlive the context.
    HDC dc = CreateDisplayIC();
    Context(dc)->image = image;
    return dc;
}

void CFakeTextDevice::DeleteDC(HDC dc) {
    --m_ContextsAlive;
    // A font still selected is not freed with the context; that is left to UnloadFont.
    delete Context(dc);
}

HFONT CFakeTextDevice::SelectObject(HDC dc, HFONT font) {
    HFONT previous = Handle(Context(dc)->font);
    Context(dc)->font = Font(font);
    // For a fresh context this is a null handle, which can be selected again to restore that
    // state.
    return previous;
}

bool CFakeTextDevice::SetTextColor(HDC dc, uint32_t colour) {
    Context(dc)->textColour = colour;
    return true;
}

bool CFakeTextDevice::SetBkColor(HDC dc, uint32_t colour) {
    Context(dc)->bkColour = colour;
    return true;
}

bool CFakeTextDevice::SetBkMode(HDC dc, bool transparent) {
    Context(dc)->transparent = transparent;
    return true;
}

bool CFakeTextDevice::SetRightToLeft(HDC dc, bool on) {
    Context(dc)->rightToLeft = on;
    return true;
}

bool CFakeTextDevice::TextOut(HDC dc, int32_t x, int32_t y, const char16_t* text) {
    return Draw(dc, x, y, nullptr, text);
}

bool CFakeTextDevice::ExtTextOut(HDC dc, int32_t x, int32_t y, const CTextRect& clip,
                                 const char16_t* text) {
    return Draw(dc, x, y, &clip, text);
}

bool CFakeTextDevice::GetTextExtent(HDC dc, const char16_t* text, CTextSize& size) {
    if (!Context(dc)->font) return false;
    size.cx = 0;
    for (const char16_t* p = text; *p; ++p) size.cx += CharWidth(*p);
    size.cy = int32_t(Context(dc)->font->height);
    return true;
}

bool CFakeTextDevice::GetCharABCWidths(HDC dc, char16_t character, int32_t& a, uint32_t& b,
                                       int32_t& c) {
    if (!Context(dc)->font) return false;
    a = 0;
    c = Context(dc)->font->italic ? -2 : 0;
    // The three widths add up to the advance: an italic 'W' has c = -2 and b = 12, which gives 10.
    // The 2 matches the overhang that Draw paints.
    b = uint32_t(CharWidth(character) - c);
    return true;
}

bool CFakeTextDevice::Draw(HDC dc, int32_t x, int32_t y, const CTextRect* clip,
                           const char16_t* text) {
    CFakeTextCall call;
    call.x = x;
    call.y = y;
    call.text = text;
    call.clipped = clip != nullptr;
    if (clip) call.clip = *clip;
    call.colour = Context(dc)->textColour;
    call.rightToLeft = Context(dc)->rightToLeft;
    call.transparent = Context(dc)->transparent;
    // Recorded before the font test, so a drawing call that fails is in the list as well.
    m_Calls.push_back(call);
    if (!Context(dc)->font) return false;

    CImage* image = Context(dc)->image;
    // A display context has no image, and drawing on it succeeds without painting.
    if (!image || !image->m_pPixels) return true;
    const uint32_t bytes = image->BytesPerPixel();
    if (bytes != 2 && bytes != 4) return true;
    int32_t left = 0, top = 0;
    int32_t right = int32_t(image->m_Width), bottom = int32_t(image->m_Height);
    // The clip can narrow the image bounds but not widen them, so put does not write outside the
    // image.
    if (clip) {
        left = std::max(left, clip->left);
        top = std::max(top, clip->top);
        right = std::min(right, clip->right);
        bottom = std::min(bottom, clip->bottom);
    }
    const auto put = [&](int32_t px, int32_t py, uint32_t colour) {
        if (px < left || px >= right || py < top || py >= bottom) return;
        const uint32_t pixel = CPixelFormat::ColorToPixel(image->m_Format, colour);
        std::memcpy(image->PixelAddress(px, py), &pixel, bytes);
    };

    CTextSize size;
    GetTextExtent(dc, text, size);
    // For right-to-left text x is the right edge: x = 100 and a width of 24 start the pen at 76.
    // The characters are still laid from left to right.
    int32_t pen = Context(dc)->rightToLeft ? x - size.cx : x;
    // The background fills the whole extent before the characters, which would otherwise be
    // painted over.
    if (!Context(dc)->transparent) {
        for (int32_t py = y; py < y + size.cy; ++py)
            for (int32_t px = pen; px < pen + size.cx; ++px) put(px, py, Context(dc)->bkColour);
    }
    const int32_t overhang = Context(dc)->font->italic ? 2 : 0;
    // One column is left free after a block: a 'W' with the pen at 0 fills columns 0 to 8. In
    // italics it fills 0 to 10 and reaches into the next cell, which starts at 10.
    for (const char16_t* p = text; *p; ++p) {
        const int32_t width = CharWidth(*p);
        if (*p != u' ') {
            for (int32_t py = y; py < y + size.cy; ++py)
                for (int32_t px = pen; px < pen + width - 1 + overhang; ++px)
                    put(px, py, Context(dc)->textColour);
        }
        pen += width;
    }
    return true;
}
