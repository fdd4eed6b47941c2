#include "gfx2d/screen_transition.h"

#include <algorithm>
#include <cstring>

#include "foundation/numeric.h"
#include "foundation/task.h"

namespace {

// Each entry is one channel scaled by level / 32, placed in the upper half of a word, so that the
// three entries of a pixel add up to its scaled value and two pixels add without carries.
struct CLevelTables {
    uint32_t blue[32][256];
    uint32_t green[32][256];
    uint32_t red[32][256];
    bool built = false;
    bool layout565 = false;
};

CLevelTables g_Tables;

void BuildTables(bool layout565) {
    if (g_Tables.built && g_Tables.layout565 == layout565) return;
    for (uint32_t i = 0; i < 32; ++i)
        for (uint32_t j = 0; j < 256; ++j) {
            g_Tables.blue[i][j] = ((i * (j & 0x1F)) >> 5) << 16;
            if (layout565) {
                g_Tables.green[i][j] = ((i * (j & 0x3F)) & 0x7E0) << 16;
                g_Tables.red[i][j] = (((i * (j >> 3)) >> 5) & 0x1F) << 27;
            } else {
                g_Tables.green[i][j] = ((i * (j & 0x1F)) & 0x3E0) << 16;
                g_Tables.red[i][j] = (((i * ((j >> 2) & 0x1F)) >> 5) & 0x1F) << 26;
            }
        }
    g_Tables.built = true;
    g_Tables.layout565 = layout565;
}

inline uint32_t Scaled(uint32_t level, uint32_t pixel) {
    return g_Tables.blue[level][pixel & 0xFF] + g_Tables.red[level][(pixel >> 8) & 0xFF] +
           g_Tables.green[level][(pixel >> 5) & 0xFF];
}

// Which pixels a kernel writes: all, those where x + y is even, or those where it is odd.
enum class EHalf { All, Even, Odd };

struct CTransitionArea {
    int32_t left = 0, top = 0;
    uint32_t width = 0, height = 0;
};

// The area every image can supply: the rectangle (or the first image's size) cut to each image.
bool FindArea(const CRect* rect, std::initializer_list<const CImage*> images,
              CTransitionArea& area) {
    const CImage& first = **images.begin();
    CRect bounds = rect ? *rect : first.Bounds();
    if (bounds.left > bounds.right || bounds.top > bounds.bottom) return false;
    for (const CImage* image : images) {
        if (image->m_Format.m_Bpp != 16 || !image->m_pPixels) return false;
        const CClipRect clip = IntersectRects(bounds, image->Bounds());
        if (!clip.nonEmpty || image->m_Width == 0 || image->m_Height == 0) return false;
        bounds = clip.rect;
    }
    area = {bounds.left, bounds.top, uint32_t(bounds.right - bounds.left + 1),
            uint32_t(bounds.bottom - bounds.top + 1)};
    return true;
}

uint16_t* RowOf(const CImage& image, const CTransitionArea& area, uint32_t y) {
    return reinterpret_cast<uint16_t*>(image.PixelAddress(area.left, area.top + int32_t(y)));
}

// Runs over the area row by row: `row(y)` makes the row's pixel function, which gives the scaled
// sum (in the upper half) for column x. Two pixels go out per 32-bit store where the half allows.
template <typename R>
void ForArea(const CImage& destination, const CTransitionArea& area, EHalf half, R&& row) {
    for (uint32_t y = 0; y < area.height; ++y) {
        uint16_t* out = RowOf(destination, area, y);
        auto pixel = row(y);
        if (half == EHalf::All) {
            uint32_t x = 0;
            for (; x + 2 <= area.width; x += 2) {
                const uint32_t pair = (pixel(x) >> 16) | (pixel(x + 1) & 0xFFFF0000u);
                std::memcpy(out + x, &pair, 4);
            }
            if (x < area.width) out[x] = static_cast<uint16_t>(pixel(x) >> 16);
            continue;
        }
        const uint32_t parity = half == EHalf::Even ? 0 : 1;
        for (uint32_t x = (y + parity) & 1; x < area.width; x += 2)
            out[x] = static_cast<uint16_t>(pixel(x) >> 16);
    }
}

EHalf HalfOf(int32_t level, bool fine) {
    if (!fine) return EHalf::All;
    return level % 2 == 0 ? EHalf::Even : EHalf::Odd;
}

// The table level of a drawing level, kept inside the tables.
uint32_t TableLevel(int32_t level, bool fine) {
    const int32_t max = fine ? 63 : 31;
    level = std::clamp(level, 0, max);
    return uint32_t(fine ? level / 2 : level);
}

int32_t LevelOf(double fraction, bool fine) {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    return TruncateToInt32(clamped * (fine ? 63 : 31));
}

void CrossFade(CImage& destination, CImage& from, CImage& to, int32_t level, bool fine,
               const CRect* rect) {
    CImageLock destinationLock(destination, kImageLockWrite);
    CImageLock fromLock(from, kImageLockRead);
    CImageLock toLock(to, kImageLockRead);
    CTransitionArea area;
    if (!destinationLock.IsReady() || !fromLock.IsReady() || !toLock.IsReady() ||
        !FindArea(rect, {&destination, &from, &to}, area))
        return;
    const uint32_t i = TableLevel(level, fine);
    ForArea(destination, area, HalfOf(level, fine), [&](uint32_t y) {
        const uint16_t* toRow = RowOf(to, area, y);
        const uint16_t* fromRow = RowOf(from, area, y);
        return [=](uint32_t x) { return Scaled(i, toRow[x]) + Scaled(31 - i, fromRow[x]); };
    });
}

} // namespace

void DrawColourFade(CImage& destination, CImage& image, uint32_t colour, int32_t level, bool fine,
                    const CRect* rect) {
    CImageLock destinationLock(destination, kImageLockWrite);
    CImageLock imageLock(image, kImageLockRead);
    CTransitionArea area;
    if (!g_Tables.built || !destinationLock.IsReady() || !imageLock.IsReady() ||
        !FindArea(rect, {&destination, &image}, area))
        return;
    const uint32_t i = TableLevel(level, fine);
    const uint32_t colourPart = Scaled(i, colour & 0xFFFF);
    ForArea(destination, area, HalfOf(level, fine), [&](uint32_t y) {
        const uint16_t* imageRow = RowOf(image, area, y);
        return [=](uint32_t x) { return colourPart + Scaled(31 - i, imageRow[x]); };
    });
}

void DrawColourFadeFraction(CImage& destination, CImage& image, uint32_t colour, double fraction,
                            bool fine, const CRect* rect) {
    DrawColourFade(destination, image, colour, LevelOf(fraction, fine), fine, rect);
}

CScreenTransition::CScreenTransition(bool layout565) : m_Layout565(layout565) {
    BuildTables(layout565);
}

void CScreenTransition::UseTables() const {
    BuildTables(m_Layout565);
}

void CScreenTransition::StartCrossFade(int32_t duration, bool fine) {
    m_Mode = 0;
    m_Duration = duration;
    m_Fine = fine;
    m_Level = -1;
}

void CScreenTransition::StartFadeIn(int32_t duration, bool fine, uint32_t colour) {
    StartCrossFade(duration, fine);
    m_Mode = 1;
    m_Colour = colour;
}

void CScreenTransition::StartFadeOut(int32_t duration, bool fine, uint32_t colour) {
    StartCrossFade(duration, fine);
    m_Mode = 2;
    m_Colour = colour;
}

bool CScreenTransition::Step(CImage& destination, CImage& first, CImage* second,
                             const CRect* rect) {
    const int32_t max = m_Fine ? 63 : 31;
    if (m_Duration == -1) {
        m_Level = m_Level > max ? max + 1 : m_Level + 1;
    } else if (m_Level == -1) {
        m_StartTime = GetClockTime();
        // A transition without length has only its final state.
        m_Level = m_Duration > 0 ? 0 : max + 1;
    } else if (m_Duration <= 0) {
        m_Level = max + 1;
    } else {
        // Truncated: a level short of max + 1 is the last one, drawn and reported running. Far
        // ahead or behind (a clock jump) stays inside the tables.
        const double level = (GetClockTime() - m_StartTime) * max * 1000.0 / m_Duration;
        m_Level = level >= max + 1 ? max + 1 : std::max(TruncateToInt32(level), 0);
    }
    // Past the last level the final state is drawn at the fraction 1.0: that last level again,
    // 31/32 of the target, not the target itself.
    const bool running = m_Level <= max;
    if (m_Mode == 0) {
        if (!second) return running;
        if (running)
            DrawCrossFade(destination, first, *second, m_Level, m_Fine, rect);
        else
            DrawCrossFadeFraction(destination, first, *second, 1.0, m_Fine, rect);
    } else if (m_Mode == 1) {
        if (running)
            DrawFadeIn(destination, first, m_Colour, m_Level, m_Fine, rect);
        else
            DrawFadeInFraction(destination, first, m_Colour, 1.0, m_Fine, rect);
    } else {
        UseTables();
        if (running)
            DrawColourFade(destination, first, m_Colour, m_Level, m_Fine, rect);
        else
            DrawColourFadeFraction(destination, first, m_Colour, 1.0, m_Fine, rect);
    }
    return running;
}

void CScreenTransition::DrawCrossFade(CImage& destination, CImage& from, CImage& to, int32_t level,
                                      bool fine, const CRect* rect) {
    UseTables();
    CrossFade(destination, from, to, level, fine, rect);
}

void CScreenTransition::DrawCrossFadeFraction(CImage& destination, CImage& from, CImage& to,
                                              double fraction, bool fine, const CRect* rect) {
    DrawCrossFade(destination, from, to, LevelOf(fraction, fine), fine, rect);
}

void CScreenTransition::DrawFadeIn(CImage& destination, CImage& image, uint32_t colour,
                                   int32_t level, bool fine, const CRect* rect) {
    UseTables();
    DrawColourFade(destination, image, colour, (fine ? 63 : 31) - level, fine, rect);
}

void CScreenTransition::DrawFadeInFraction(CImage& destination, CImage& image, uint32_t colour,
                                           double fraction, bool fine, const CRect* rect) {
    UseTables();
    DrawColourFadeFraction(destination, image, colour, 1.0 - fraction, fine, rect);
}
