/*
 * Places, draws and animates a sprite whose data lies in a CSpriteFile that several sprites can
 * share. GetRect and Draw both build a target record from the image and the clip, then pass it
 * with the position to the sprite library. Draw ends by calling NextFrame, which moves m_Current
 * on by whole steps per call or by elapsed clock time.
 */
#include "gfx2d/sprite.h"

#include <algorithm>
#include <cmath>

#include "foundation/task.h"
#include "gfx2d/sprite_file.h"
#include "gfx2d/sprite_library.h"

namespace {

// The target record for an image, with the sprite's clip kept inside the image; false when
// nothing of the image can be drawn.
bool MakeTarget(const CImage& image, const CRect& clip, CSprTarget& target) {
    if (!image.m_pPixels || image.m_Format.m_Bpp != 16 || image.m_Width == 0 ||
        image.m_Height == 0) {
        return false;
    }
    target.pixels = image.m_pPixels;
    target.pitch = image.m_Pitch;
    target.top = 0;
    target.bottom = int32_t(image.m_Height) - 1;
    target.left = 0;
    target.right = int32_t(image.m_Width) - 1;
    // Equal left and right edges stand for no clip, whatever top and bottom hold.
    if (clip.left != clip.right) {
        target.top = std::max(target.top, clip.top);
        target.bottom = std::min(target.bottom, clip.bottom);
        target.left = std::max(target.left, clip.left);
        target.right = std::min(target.right, clip.right);
    }
    return target.left <= target.right && target.top <= target.bottom;
}

} // namespace

CSprite::CSprite(CSpriteFile* file, const char* name, int id)
    : CNamedObject(name, id, 0), m_pFile(file) {
    // The file is used without a null test and must outlive the sprite, whose destructor takes
    // this count back.
    ++m_pFile->m_UseCount;
}

CSprite::~CSprite() {
    --m_pFile->m_UseCount;
}

void CSprite::GetRect(CImage& image, int32_t number, int32_t* rect) {
    if (number == kCurrent) number = m_Current;
    CSprTarget target;
    const bool drawable = MakeTarget(image, m_Clip, target);
    if (!m_pFile->IsLoaded() || !drawable) {
        std::fill(rect, rect + 4, 0);
        return;
    }
    const int32_t x = m_Unplaced ? kSprUnplaced : m_X;
    const int32_t y = m_Unplaced ? kSprUnplaced : m_Y;
    SprGetRect(m_pFile->GetData(), target, x, y, number, rect);
}

bool CSprite::Load(const char* folder) {
    return m_pFile->Load(folder);
}

void CSprite::Draw(CImage& image, int32_t number) {
    if (number == kCurrent) number = m_Current;
    CSprTarget target;
    if (m_pFile->IsLoaded() && MakeTarget(image, m_Clip, target)) {
        const int32_t x = m_Unplaced ? kSprUnplaced : m_X;
        const int32_t y = m_Unplaced ? kSprUnplaced : m_Y;
        SprDraw(m_pFile->GetData(), target, x, y, number);
    }
    // The animation moves on even when nothing could be drawn or an explicit number was given.
    NextFrame();
}

void CSprite::NextFrame() {
    const int32_t n = m_pFile->GetCount();
    // A file without sprites has nothing to step through.
    if (n <= 0) {
        m_Current = 0;
        m_Position = 0;
        return;
    }
    if (m_Speed == 0) {
        m_Current += m_Step;
        if (m_PingPong) {
            if (m_Current >= n) {
                m_Step = -1;
                // Turning skips the end sprite so that it is not shown twice: with n = 4 the order
                // is 2, 3, 2, 1, 0, 1.
                m_Current = n - 2;
            } else if (m_Current < 0) {
                m_Step = 1;
                m_Current = 1;
            }
            // A single sprite has no other end to turn at.
            m_Current = std::clamp(m_Current, 0, n - 1);
        } else {
            m_Current %= n;
            // The remainder keeps the sign: with n = 5, -1 % 5 is -1 and becomes 4.
            if (m_Current < 0) m_Current += n;
        }
        return;
    }

    // -1.0 marks a clock not yet started; time counts from this first call.
    if (m_LastTime == -1.0) {
        m_LastTime = 0;
        m_StartTime = GetClockTime();
    }
    const double t = GetClockTime() - m_StartTime;
    m_Position += float((t - m_LastTime) * m_Speed);
    m_LastTime = t;
    // fmod rather than repeated subtraction: a large step must not spin.
    if (!std::isfinite(m_Position)) m_Position = 0;
    if (m_Position >= float(n) || m_Position < 0) {
        m_Position = std::fmod(m_Position, float(n));
        if (m_Position < 0) m_Position += float(n);
        // Adding n to a tiny negative remainder can round to n itself, which is one past the last
        // sprite.
        if (m_Position >= float(n)) m_Position = 0;
    }
    m_Current = std::clamp(int32_t(m_Position), 0, n - 1);
}
