#pragma once

#include "foundation/process.h"
#include "foundation/string.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/screen_transition.h"

#include <memory>
#include <string>
#include <string_view>

class CSpriteList;

// Reads a full-screen picture file: the packed ".tgp" form or a TGA. The error names the file.
bool ReadPictureFile(std::string_view bytes, bool packed, const char* fileName, CMemoryImage& image,
                     CMemoryImage& palette, std::string& error);

// A process showing one full-screen picture, optionally cross-fading in from the screen and,
// after a click, back out to it.
class CPictureScreen : public CProcess {
public:
    enum : int { kFadingIn = 0, kShown = 1, kFadingOut = 2, kFadedOut = 3 };
    static constexpr int kFadeMilliseconds = 1000;

    CPictureScreen(const char* folder, const char* name, bool fade, bool closeOnClick,
                   bool endWhenClosed);
    ~CPictureScreen() override;

    bool Begin() override;
    int Run() override;
    bool Draw() override;
    bool OnLButtonUp(int x, int y, int flags) override;

    bool Load();
    void StartFade();

    CString m_Folder;
    CScreenTransition m_Transition;
    CMemoryImage m_SavedScreen;
    CMemoryImage m_Picture;
    int m_FadeState = kFadingIn;
    bool m_bClicked = false;
    bool m_bFade;
    bool m_bCloseOnClick;
    bool m_bEndWhenClosed;
};

// The map of the current landscape with an arrow at the player's position and heading; inside a
// ZI the landscape's map with the ZI set of arrows.
class CMapScreen final : public CPictureScreen {
public:
    static constexpr int kArrows = 16;

    CMapScreen(unsigned area, const char* pictureFolder, const char* spriteFolder, bool christian,
               bool inZi);
    ~CMapScreen() override;

    bool Begin() override;
    bool Draw() override;

    // The arrow for a heading in degrees: eight outdoors, the next eight inside a ZI.
    static unsigned ArrowIndex(unsigned angle, bool inZi);

    std::unique_ptr<CSpriteList> m_pSprites;
    int m_MapX = 0;
    int m_MapY = 0;
    unsigned m_Angle = 0;
    unsigned m_Sprite = 0;
    unsigned m_Area;
    bool m_bInZi;
};

// Fills the shell's services with the cover picture screen.
void InstallPictureServices();
