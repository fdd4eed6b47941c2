/*
 * Shows full-screen still pictures and fades the screen in from or out to black. A picture is read
 * from the screens folder, in the subfolder chosen by the display width, and copied into an
 * off-screen image with the screen's size and format. That image feeds both the fade and the final
 * copies, which are presented through the shell system's Flip. Without a screen image nothing is
 * shown.
 */
#include "foundation/errors.h"
#include "gfx2d/image_convert.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/primitives.h"
#include "gfx2d/screen_transition.h"
#include "gfx2d/tga.h"
#include "gfx2d/tgp.h"
#include "shell/process_layer.h"
#include "shell/settings.h"
#include "shell/shell_system.h"

#include <sstream>
#include <string>

namespace {

constexpr int kFadeMilliseconds = 1500;
// Drawn this many times so that every buffer of the flipping chain holds the picture.
constexpr int kChainLength = 3;

// The packed picture when there is one, else the TGA picture of the same name.
bool LoadPicture(const CString& folder, const char* name, CMemoryImage& picture) {
    // A .tgp file that can be read but not decoded is logged and fails; the .tga is tried only
    // when reading the .tgp fails.
    CShellSystem& system = GetShellSystem();
    std::string bytes;
    std::string error;
    CString path = folder + name + ".tgp";
    if (system.ReadDataFile(path.c_str(), bytes)) {
        std::istringstream stream(bytes);
        if (TgpLoad(stream, path.c_str(), picture, &error)) return true;
    } else {
        path = folder + name + ".tga";
        if (!system.ReadDataFile(path.c_str(), bytes)) return false;
        std::istringstream stream(bytes);
        if (TgaLoad(stream, path.c_str(), picture, nullptr, &error)) return true;
    }
    DebugStream() << "ShowScreenPicture: " << error << '\n';
    return false;
}

bool IsLayout565(const CImage& screen) {
    return screen.m_Format.GetCode() == CPixelFormat::CodeR5G6B5;
}

// Runs a fade to its last level, presenting every level drawn.
void RunFade(CScreenTransition& transition, CImage& screen, CImage& picture) {
    CShellSystem& system = GetShellSystem();
    bool running = true;
    while (running) {
        running = transition.Step(screen, picture, nullptr, nullptr);
        system.Flip();
    }
}

// Only allocates an image with the screen's dimensions and format; filling in the pixels is up to
// the caller.
bool MakeScreenCopy(CImage& screen, CMemoryImage& copy) {
    return copy.Create(screen.m_Width, screen.m_Height, screen.m_Format, 0, 1);
}

} // namespace

bool ShowScreenPicture(const char* name, bool fadeIn) {
    CShellSystem& system = GetShellSystem();
    CImage* screen = system.GetScreenImage();
    if (!screen || !name) return false;
    CString folder;
    MakeDirPath(GetShellSettings().m_ScreensDir.c_str(), folder);
    // Any width other than 640 uses the 800x600 pictures.
    folder += system.GetDisplayWidth() == 640 ? "640x480\\" : "800x600\\";
    CMemoryImage picture;
    if (!LoadPicture(folder, name, picture)) return false;

    CMemoryImage copy;
    if (!MakeScreenCopy(*screen, copy)) return false;
    // Clearing first gives every pixel a defined value, whatever part of the image CopyImage then
    // fills.
    ClearImage(copy, 0);
    CopyImage(copy, picture);
    if (fadeIn) {
        CScreenTransition transition(IsLayout565(*screen));
        transition.StartFadeIn(kFadeMilliseconds, false, 0);
        RunFade(transition, *screen, copy);
    }
    for (int i = 0; i < kChainLength; ++i) {
        CopyImage(*screen, copy);
        system.Flip();
    }
    return true;
}

bool ShowCoverPicture(bool fadeIn) {
    return ShowScreenPicture("Couv", fadeIn);
}

void FadeScreenToBlack() {
    CShellSystem& system = GetShellSystem();
    CImage* screen = system.GetScreenImage();
    if (!screen) return;
    CMemoryImage copy;
    if (!MakeScreenCopy(*screen, copy)) return;
    // The fade writes to the screen itself, so its source must be a copy taken before the first
    // step.
    CopyImage(copy, *screen);
    CScreenTransition transition(IsLayout565(*screen));
    transition.StartFadeOut(kFadeMilliseconds, false, 0);
    RunFade(transition, *screen, copy);
    for (int i = 0; i < kChainLength; ++i) {
        ClearImage(*screen, 0);
        system.Flip();
    }
}
