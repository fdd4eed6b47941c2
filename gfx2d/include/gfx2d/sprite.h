#pragma once

#include <cstdint>

#include "foundation/named_object.h"
#include "gfx2d/image.h"
#include "gfx2d/rect.h"

class CSpriteFile;

// One placed and animated sprite of a sprite file. The visible flag is the named object's flag
// byte.
class CSprite : public CNamedObject {
public:
    // Draw's number for "the current sprite".
    static constexpr int32_t kCurrent = 0x0FFFFFFE;

    CSprite(CSpriteFile* file, const char* name, int id);
    ~CSprite() override;

    // {left, top, right, bottom} that the sprite would cover; nothing is drawn or advanced.
    virtual void GetRect(CImage& image, int32_t number, int32_t* rect);
    virtual bool Load(const char* folder);
    // Draws into a locked 16-bit image, then advances the animation.
    virtual void Draw(CImage& image, int32_t number = kCurrent);
    void NextFrame();

    bool IsVisible() const { return m_Flag != 0; }
    void SetVisible(bool visible) { m_Flag = visible ? 1 : 0; }
    CSpriteFile* GetFile() const { return m_pFile; }

    CSpriteFile* m_pFile;
    // Equal left and right: the whole image.
    CRect m_Clip;
    int32_t m_Current = 0;
    int32_t m_Step = 0;
    bool m_PingPong = false;
    // Sprites per second; 0 steps by m_Step at each draw.
    float m_Speed = 0;
    float m_Position = 0;
    double m_StartTime = 0;
    // Elapsed time at the previous draw; -1 until timing begins at the first draw.
    double m_LastTime = -1.0;
    int32_t m_X = 0;
    int32_t m_Y = 0;
    // The library places the sprite itself (centred in the clip).
    bool m_Unplaced = true;
};
