/*
 * Shows a still picture as a process, optionally cross-fading from the screen's old contents and
 * back, and builds the map screen with its direction arrow on top of that. Begin saves the screen
 * and loads the picture, Draw advances the fade, and Run turns a click into the fade-out and then
 * the modal result. The fade state links them: Draw ends a fade, and Run starts the closing one.
 */
#include "shell/picture_screen.h"

#include "foundation/errors.h"
#include "gfx2d/image_convert.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/sprite.h"
#include "gfx2d/sprite_list.h"
#include "gfx2d/tga.h"
#include "gfx2d/tgp.h"
#include "shell/shell_services.h"
#include "shell/shell_system.h"

#include <cstdio>
#include <sstream>

namespace {

// With no screen the answer is 565, the same format the map's sprites fall back to.
bool IsLayout565() {
    CImage* screen = GetShellSystem().GetScreenImage();
    return !screen || screen->m_Format.GetCode() == CPixelFormat::CodeR5G6B5;
}

} // namespace

// Decodes a file already in memory. The palette is filled only on the TGA path, so a packed
// picture leaves it untouched.
bool ReadPictureFile(std::string_view bytes, bool packed, const char* fileName, CMemoryImage& image,
                     CMemoryImage& palette, std::string& error) {
    std::istringstream stream{std::string(bytes)};
    // The TGP reader checks the sizes and the packed length against the file before it
    // allocates or unpacks anything.
    if (packed) return TgpLoad(stream, fileName, image, &error);
    return TgaLoad(stream, fileName, image, &palette, &error);
}

CPictureScreen::CPictureScreen(const char* folder, const char* name, bool fade, bool closeOnClick,
                               bool endWhenClosed)
    : CProcess(name, -1, 100, 100), m_Folder(folder ? folder : ""), m_Transition(IsLayout565()),
      m_bFade(fade), m_bCloseOnClick(closeOnClick), m_bEndWhenClosed(endWhenClosed) {}

CPictureScreen::~CPictureScreen() = default;

bool CPictureScreen::Begin() {
    if (m_bFade) StartFade();
    return Load();
}

// Keeps a copy of the screen as the image to fade from and, on closing, back to. It has to run
// before the first Draw writes over the screen.
void CPictureScreen::StartFade() {
    m_Transition.StartCrossFade(kFadeMilliseconds, false);
    CImage* screen = GetShellSystem().GetScreenImage();
    if (!screen) return;
    if (m_SavedScreen.Create(screen->m_Width, screen->m_Height, screen->m_Format, 0, 1))
        CopyImage(m_SavedScreen, *screen);
}

bool CPictureScreen::Load() {
    CShellSystem& system = GetShellSystem();
    CImage* screen = system.GetScreenImage();
    if (!screen) return false;
    std::string bytes;
    // Folder and name are joined without a separator, so the folder must bring its own. The .tgp
    // is tried first and the .tga only if that cannot be read; which one was read selects the
    // decoder.
    CString path = m_Folder + GetName() + ".tgp";
    const bool packed = system.ReadDataFile(path.c_str(), bytes);
    if (!packed) {
        path = m_Folder + GetName() + ".tga";
        if (!system.ReadDataFile(path.c_str(), bytes)) return false;
    }
    CMemoryImage image;
    CMemoryImage palette;
    std::string error;
    if (!ReadPictureFile(bytes, packed, path.c_str(), image, palette, error)) {
        WarningMessage("%s", error.c_str());
        return false;
    }
    // The picture is kept in the screen's format, so the conversion is done once here and not at
    // every Draw.
    if (!m_Picture.Create(image.m_Width, image.m_Height, screen->m_Format, 0, 1)) return false;
    if (image.m_Format.HasFlag(CPixelFormat::Paletted))
        CopyImagePal(m_Picture, image, palette);
    else
        CopyImage(m_Picture, image);
    return true;
}

int CPictureScreen::Run() {
    if (m_bFade) {
        // A click during the fade-in is remembered in m_bClicked and acted on once the picture is
        // fully shown.
        if (m_FadeState == kShown && m_bClicked) {
            m_FadeState = kFadingOut;
            m_Transition.StartCrossFade(kFadeMilliseconds, false);
        } else if (m_FadeState == kFadedOut && m_bEndWhenClosed) {
            m_ModalResult = 1;
            m_bModalDone = true;
        }
    } else if (m_bEndWhenClosed && m_bClicked) {
        m_ModalResult = 1;
        m_bModalDone = true;
    }
    return 1;
}

bool CPictureScreen::Draw() {
    CImage* screen = GetShellSystem().GetScreenImage();
    // A width of 0 means no picture was created, so the screen is left as it is.
    if (!screen || !m_Picture.m_Width) return true;
    CImageLock screenLock(*screen, kImageLockWrite);
    CImageLock pictureLock(m_Picture, kImageLockRead);
    if (!screenLock.IsReady() || !pictureLock.IsReady()) return true;
    if (!m_bFade || m_FadeState == kShown) {
        CopyImage(*screen, m_Picture);
        return true;
    }
    // Without a saved screen (no screen when the fade began) the picture shows at once.
    const bool saved = m_SavedScreen.m_Width != 0;
    if (m_FadeState == kFadingIn) {
        // Step works from the first image towards the second, and a false result ends the fade.
        // The saved test comes first, so Step is never given an empty image.
        if (!saved || !m_Transition.Step(*screen, m_SavedScreen, &m_Picture, nullptr))
            m_FadeState = kShown;
        if (!saved) CopyImage(*screen, m_Picture);
    } else if (m_FadeState == kFadingOut) {
        // The same fade with the images swapped. Once it is over, Draw no longer touches the
        // screen.
        if (!saved || !m_Transition.Step(*screen, m_Picture, &m_SavedScreen, nullptr))
            m_FadeState = kFadedOut;
    }
    return true;
}

bool CPictureScreen::OnLButtonUp(int, int, int) {
    // The click is only recorded here; Run decides when it takes effect.
    if (m_bCloseOnClick) m_bClicked = true;
    return false;
}

CMapScreen::CMapScreen(unsigned area, const char* pictureFolder, const char* spriteFolder,
                       bool christian, bool inZi)
    : CPictureScreen(pictureFolder, "MAP000", true, true, true), m_Area(area), m_bInZi(inZi) {
    // Replaces the placeholder name given to the base: area 7 becomes Map007, which Load later
    // uses as the file name.
    char name[32];
    std::snprintf(name, sizeof name, "Map%03u", area);
    SetName(name);
    CImage* screen = GetShellSystem().GetScreenImage();
    m_pSprites = std::make_unique<CSpriteList>(
        spriteFolder, screen ? screen->m_Format : CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5));
    for (unsigned i = 0; i < kArrows; ++i) {
        // The index doubles as the sprite's id, and the last letter selects the set: index 3 gives
        // map03p or map03c.
        std::snprintf(name, sizeof name, "map%02u%c", i, christian ? 'p' : 'c');
        if (CSprite* sprite = m_pSprites->Add(name, static_cast<int>(i))) {
            sprite->m_Speed = 15.0f;
            sprite->m_Current = 0;
            sprite->m_Position = 0;
        }
    }
    // Leaves arrow 0 alone visible; Draw then swaps arrows one for one.
    for (unsigned i = 0; i < kArrows; ++i) m_pSprites->Show(static_cast<int>(i), i == 0);
}

CMapScreen::~CMapScreen() = default;

// Splits the circle into eight steps of 45 degrees, rounding down: 90 gives 2 and 359 gives 7, or
// 10 and 15 with inZi. The angle must stay below 360, since 360 would give 8, the first index of
// the inZi set.
unsigned CMapScreen::ArrowIndex(unsigned angle, bool inZi) {
    return angle * 8 / 360 + (inZi ? 8 : 0);
}

bool CMapScreen::Begin() {
    // The game keeps the map between showings: each starts over from a fresh copy of the screen.
    m_bClicked = false;
    // Without this reset a second showing would start in the faded-out state, and Run would end it
    // at once.
    m_FadeState = kFadingIn;
    if (m_bFade) StartFade();
    return Load();
}

bool CMapScreen::Draw() {
    // The picture goes first so that the arrow lands on top. The base call releases its screen
    // lock on return, before the lock below is taken.
    CPictureScreen::Draw();
    // After a click the arrow keeps its last direction while the map fades out.
    if (!m_bClicked) {
        const unsigned index = ArrowIndex(m_Angle, m_bInZi);
        if (index != m_Sprite) {
            m_pSprites->Show(static_cast<int>(m_Sprite), false);
            m_pSprites->Show(static_cast<int>(index), true);
            m_Sprite = index;
        }
    }
    CImage* screen = GetShellSystem().GetScreenImage();
    if (!screen) return true;
    if (auto* sprite = static_cast<CSprite*>(const_cast<CObjectList&>(m_pSprites->GetSprites())
                                                 .FindById(static_cast<int>(m_Sprite)))) {
        // The position is set at every Draw, since the visible arrow may just have changed.
        sprite->m_X = m_MapX;
        sprite->m_Y = m_MapY;
        sprite->m_Unplaced = false;
    }
    CImageLock lock(*screen, kImageLockWrite);
    if (lock.IsReady()) m_pSprites->Draw(*screen);
    return true;
}

void InstallPictureServices() {
    // The caller receives a newly allocated process that neither fades nor reacts to clicks, so
    // something else has to end it.
    GetShellServices().CreatePictureScreen = [](const char* folder, const char* name) -> CProcess* {
        return new CPictureScreen(folder, name, false, false, false);
    };
}
