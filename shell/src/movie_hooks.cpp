/*
 * Supplies the movie player's two hooks: opening an archive member, and drawing one subtitle line
 * on the screen image through a GDI device context.
 */
#include "foundation/virtual_file.h"
#include "gfx2d/image.h"
#include "gfx2d/text_box.h"
#include "platform/gdi.h"
#include "shell/movie.h"
#include "shell/toolkit_link.h"

namespace {

// Subtitles sit in a band above the bottom edge of the screen, centred, white with a black
// outline.
void DrawSubtitleText(CImage& screen, const CWString& text, const char* fontName, int fontSize) {
    // Only a width of exactly 800 takes the wide layout, whose box spans x 8 to 791; any other
    // width gets x 8 to 631.
    const bool wide = screen.m_Width == 800;
    const int32_t width = wide ? 784 : 624;
    const int32_t bottom = wide ? 574 : 460;
    CTextRect box{8, 0, 8 + width - 1, bottom};
    CTextDrawBox draw(0, text.GetText(), CPoint{8, 0}, fontName, static_cast<uint32_t>(fontSize),
                      false, false, false, false, false, true, false, box);
    draw.m_Format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
    draw.m_TextColor = 0xFFFFFFFF;
    draw.m_ShadowColor = 0xFF000000;
    draw.m_Outline = true;
    draw.m_Shadow = false;
    draw.m_Transparent = true;
    const CToolkitLink& link = GetToolkitLink();
    if (link.IsRightToLeft && link.IsRightToLeft()) {
        draw.m_RightToLeft = 1;
        draw.m_Format |= DT_RTLREADING;
    }
    // Without a device context the subtitle is skipped; from here on, the context must reach
    // GdiDeleteDC.
    HDC dc = GdiCreateImageDC(&screen);
    if (!dc) return;
    draw.Place(8, width, dc, -1, bottom);
    draw.Draw(dc);
    GdiDeleteDC(dc);
}

} // namespace

CMovieHooks& GetMovieHooks() {
    // Built on the first call and returned by reference, so a change to a hook is seen by later
    // callers.
    static CMovieHooks hooks{&OpenArchiveMember, &DrawSubtitleText};
    return hooks;
}
