#pragma once

#include <cstdint>

class CImage;

// The opening of a new quest's first picture: a disc centred on the screen grows from a point to
// the whole screen, the source inside it and a flat colour outside.
class CIrisTransition {
public:
    void Start(int duration, uint32_t colour);
    // Draws the step the clock has reached into the target; false once the disc has fully opened
    // (that call draws the fully open step). Both images are 16-bit, of one size, and locked.
    bool Step(CImage& target, CImage& source);

    // The disc at a fraction of the full radius (half the diagonal).
    static void DrawOpening(CImage& target, CImage& source, uint32_t colour, float fraction);

    double m_StartTime = 0;
    float m_Progress = -1.0f;
    int m_Duration = 0;
    uint32_t m_Colour = 0;
};
