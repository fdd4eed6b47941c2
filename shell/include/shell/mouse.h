#pragma once

#include "foundation/process.h"

#include <memory>

class CSprite;
class CSpriteList;

// The game's own pointer: an animated sprite drawn at the pointer above every other process. Its
// shape is chosen by number (100 to 109); busy mode shows the hourglass and remembers the shape
// to come back to.
class CMouse final : public CProcess {
public:
    static constexpr int kDrawLayer = 30200;
    static constexpr int kBusyShape = 100;
    static constexpr int kStartShape = 103;

    CMouse();
    ~CMouse() override;

    bool Begin() override;
    int Run() override { return 1; }
    bool Draw() override;
    bool OnMouseMove(int x, int y, int flags) override;
    bool Activate(bool) override { return true; }

    void SetCursor(int shape);
    void SetBusy(bool on);
    // The size of the picture shown (0 x 0 without one): tooltips are placed below it.
    void GetPictureSize(int& width, int& height) const;

    // The sprite's name for a shape; null outside 100 to 109.
    static const char* GetShapeSprite(int shape);

    int m_X = 0;
    int m_Y = 0;
    bool m_bVisible = true;
    int m_Shape = -1;
    bool m_bBusy = false;
    int m_Remembered = -1;
    std::unique_ptr<CSpriteList> m_pSprites;
    CSprite* m_pSprite = nullptr;
};

// Draws the widget toolkit's tooltip box just below the pointer, over every screen.
class CBulle final : public CProcess {
public:
    static constexpr int kDrawLayer = 30190;

    CBulle();
    bool Begin() override { return true; }
    int Run() override { return 1; }
    bool Draw() override;
    bool Activate(bool) override { return true; }
};

// Fills the shell's services with the cursor and tooltip processes and their calls.
void InstallMouseServices();
