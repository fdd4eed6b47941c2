#pragma once

#include <cstdint>

#include "gfx2d/image.h"
#include "gfx2d/rect.h"

// Timed fades between 16-bit images of the screen layout, through level tables shared by every
// transition: a cross-fade, a fade in from a colour and a fade out to a colour.
class CScreenTransition {
public:
    // Builds the shared tables for r5g6b5 (true) or r5g5b5 (false) unless they already are.
    explicit CScreenTransition(bool layout565);

    // Durations in milliseconds; -1 steps one level per Step. Fine fades have 63 levels drawn as
    // alternating checkerboard halves, so the destination must keep its content between steps.
    void StartCrossFade(int32_t duration, bool fine);
    // Colours are 16-bit pixels of the screen layout.
    void StartFadeIn(int32_t duration, bool fine, uint32_t colour);
    void StartFadeOut(int32_t duration, bool fine, uint32_t colour);

    // Draws the level the clock has reached: true while running, false once the final state (the
    // second image, the first one, or the colour, each at the last level: 31/32 of it) has been
    // drawn. The rectangle, or the common size of the images, is cut to every image.
    bool Step(CImage& destination, CImage& first, CImage* second, const CRect* rect);

    void DrawCrossFade(CImage& destination, CImage& from, CImage& to, int32_t level, bool fine,
                       const CRect* rect);
    void DrawCrossFadeFraction(CImage& destination, CImage& from, CImage& to, double fraction,
                               bool fine, const CRect* rect);
    void DrawFadeIn(CImage& destination, CImage& image, uint32_t colour, int32_t level, bool fine,
                    const CRect* rect);
    void DrawFadeInFraction(CImage& destination, CImage& image, uint32_t colour, double fraction,
                            bool fine, const CRect* rect);

    int32_t GetLevel() const { return m_Level; }

private:
    void UseTables() const;

    int32_t m_Mode = 0;
    double m_StartTime = 0;
    int32_t m_Level = -1;
    int32_t m_Duration = -1;
    uint32_t m_Colour = 0;
    bool m_Fine = false;
    bool m_Layout565 = true;
};

// Level 0 shows the image, the highest level the colour (each scaled by 31/32).
void DrawColourFade(CImage& destination, CImage& image, uint32_t colour, int32_t level, bool fine,
                    const CRect* rect);
void DrawColourFadeFraction(CImage& destination, CImage& image, uint32_t colour, double fraction,
                            bool fine, const CRect* rect);
