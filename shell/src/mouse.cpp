/*
 * Draws the mouse pointer and the toolkit's bubble box, and plugs both into the shell services as
 * processes. The pointer loads its sprites in Begin, takes its position from mouse moves and
 * paints itself on each Draw; shape changes go through SetCursor, which is held back while the
 * busy shape is on. The bubble keeps no state and asks the toolkit link for its box at each draw.
 * InstallMouseServices must run before anything creates or drives a pointer through the services.
 */
#include "shell/mouse.h"

#include "gfx2d/image.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/primitives.h"
#include "gfx2d/screen_format.h"
#include "gfx2d/sprite.h"
#include "gfx2d/sprite_file.h"
#include "gfx2d/sprite_list.h"
#include "gfx2d/text_draw.h"
#include "platform/gdi.h"
#include "shell/process_layer.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/shell_system.h"
#include "shell/toolkit_link.h"

#include <algorithm>

namespace {

constexpr int kFirstShape = 100;
constexpr int kShapeCount = 10;
constexpr float kAnimationSpeed = 30.0f;
// Shapes 100 to 109 in order; two pairs share a sprite.
constexpr const char* kShapeSprites[kShapeCount] = {
    "sablier", "objet", "dialogue", "pointoff", "pointon",
    "suite",   "epee",  "epee",     "objet",    "cheval",
};

constexpr uint32_t kBevelLight = 0xFF969696;
constexpr uint32_t kBevelDark = 0xFF000000;

CString SpriteFolder() {
    // The toolkit's folder takes precedence when it supplies one, so both load sprites from the
    // same place.
    const CToolkitLink& link = GetToolkitLink();
    if (link.GetSpriteFolder) return CString(link.GetSpriteFolder());
    // The folder start-up hands the toolkit as its sprite folder.
    CString folder;
    MakeDirPath(GetShellSettings().m_InterfaceDir.c_str(), folder);
    return folder;
}

// Yields null for a process of another type, which lets the service hooks ignore it instead of
// miscasting.
CMouse* AsMouse(CProcess* process) {
    return dynamic_cast<CMouse*>(process);
}

// The translucent box: the inside darkened to half, then a light and dark bevel.
void DrawTranslucent(CImage& screen, const CRect& box, const CRect& inner, bool border) {
    // The mask drops the lowest bit of each channel, 0x7BDE for 5-5-5 and 0xF7DE otherwise, as
    // halving packed pixels with a shift requires.
    const uint16_t mask =
        GetScreenPixelFormat().GetCode() == CPixelFormat::CodeR5G5B5 ? 0x7BDE : 0xF7DE;
    // Edges are inclusive, so left == right is still one column. A box wholly off screen arrives
    // with its edges reversed and must not reach PixelAddress.
    if (inner.left <= inner.right && inner.top <= inner.bottom)
        DarkenRect16(reinterpret_cast<uint16_t*>(screen.PixelAddress(inner.left, inner.top)),
                     screen.m_Pitch, static_cast<uint32_t>(inner.Width()),
                     static_cast<uint32_t>(inner.Height()), mask);
    if (!border) return;
    const int32_t left = box.left, top = box.top, right = box.right, bottom = box.bottom;
    // The lines stop one pixel short of the corners, which leaves the four corner pixels untouched
    // and rounds the box. Light falls on the top and left, dark on the bottom and right.
    HLineBlend16(screen, kBevelLight, left + 1, right - 1, top);
    VLineBlend16(screen, kBevelLight, top + 1, bottom - 2, left);
    PutPixelBlend16(screen, kBevelLight, left + 1, top + 1);
    PutPixelBlend16(screen, kBevelLight, right, top + 1);
    HLine16(screen, kBevelDark, left + 1, right - 1, bottom);
    VLine16(screen, kBevelDark, top + 2, bottom - 1, right);
    PutPixel16(screen, kBevelDark, right - 1, bottom - 1);
    PutPixel16(screen, kBevelDark, left, bottom - 1);
}

// Same layout as the translucent box, but with a solid fill and one border colour on all sides.
void DrawOpaque(CImage& screen, const CRect& box, const CRect& inner, uint32_t colour,
                uint32_t borderColour, bool border) {
    if (inner.left <= inner.right && inner.top <= inner.bottom)
        FillRect16(
            reinterpret_cast<uint16_t*>(screen.PixelAddress(inner.left, inner.top)), screen.m_Pitch,
            static_cast<uint32_t>(inner.Width()), static_cast<uint32_t>(inner.Height()),
            static_cast<uint16_t>(CPixelFormat::ColorToPixel(GetScreenPixelFormat(), colour)));
    if (!border) return;
    const int32_t left = box.left, top = box.top, right = box.right, bottom = box.bottom;
    HLine16(screen, borderColour, left + 1, right - 1, top);
    HLine16(screen, borderColour, left + 1, right - 1, bottom);
    VLine16(screen, borderColour, top + 1, bottom - 1, left);
    VLine16(screen, borderColour, top + 1, bottom - 1, right);
    // One pixel inside each corner thickens the outline where the lines leave the corner itself
    // open.
    PutPixel16(screen, borderColour, left + 1, top + 1);
    PutPixel16(screen, borderColour, right - 1, bottom - 1);
    PutPixel16(screen, borderColour, left + 1, bottom - 1);
    PutPixel16(screen, borderColour, right - 1, top + 1);
}

} // namespace

CMouse::CMouse() : CProcess("Mouse", -1, 100, kDrawLayer) {}

CMouse::~CMouse() = default;

// Valid numbers are 100 to 109: shape 107 reads index 7, "epee", the same sprite as 106. Others
// give null.
const char* CMouse::GetShapeSprite(int shape) {
    if (shape < kFirstShape || shape >= kFirstShape + kShapeCount) return nullptr;
    return kShapeSprites[shape - kFirstShape];
}

bool CMouse::Begin() {
    CImage* screen = GetShellSystem().GetScreenImage();
    // Without a screen the sprites are still loaded in the general screen format; just the
    // clipping and the starting position are skipped.
    const CPixelFormat format = screen ? screen->m_Format : GetScreenPixelFormat();
    m_pSprites = std::make_unique<CSpriteList>(SpriteFolder().c_str(), format);
    for (int i = 0; i < kShapeCount; ++i) m_pSprites->Add(kShapeSprites[i], kFirstShape + i);
    // The sprite list must exist by now, because SetCursor cannot pick a picture without it.
    SetCursor(kStartShape);
    m_Remembered = kStartShape;
    if (screen) {
        // The clip rectangle includes its edges, so a 640-pixel screen ends at 639.
        const int right = static_cast<int>(screen->m_Width) - 1;
        const int bottom = static_cast<int>(screen->m_Height) - 1;
        m_pSprites->SetClipRect(CRect(0, 0, right, bottom));
        // A pointer made when the display re-opens starts where the input is: the input keeps
        // its position across the re-open, and until the next move the pointer would be drawn,
        // and the screens that begin would take their hover, at the corner. The input cuts its
        // position to the new screen at its next read, as here.
        int x = 0, y = 0;
        GetShellSystem().GetMousePosition(x, y);
        // The inner max keeps the upper bound from going below 0 on an empty screen, which
        // std::clamp does not allow.
        m_X = std::clamp(x, 0, std::max(right, 0));
        m_Y = std::clamp(y, 0, std::max(bottom, 0));
    }
    for (CSprite* sprite = m_pSprites->First(); sprite; sprite = m_pSprites->Next())
        sprite->m_Speed = kAnimationSpeed;
    return true;
}

void CMouse::SetCursor(int shape) {
    // While busy, a request is only noted; SetBusy(false) applies the latest one.
    if (m_bBusy) {
        m_Remembered = shape;
        return;
    }
    if (shape == m_Shape) return;
    // Stored before the sprite is looked up, so m_Shape follows the request even when the old
    // picture stays on screen.
    m_Shape = shape;
    // A shape without a sprite keeps the one shown.
    const char* name = GetShapeSprite(shape);
    if (!name || !m_pSprites) return;
    auto* sprite = static_cast<CSprite*>(
        const_cast<CObjectList&>(m_pSprites->GetSprites()).FindByName(name, nullptr, true, true));
    if (!sprite) return;
    m_pSprite = sprite;
    if (sprite->GetFile() && sprite->GetFile()->GetCount() >= 1) sprite->m_Step = 1;
}

void CMouse::SetBusy(bool on) {
    // A repeated call must stop here: a second "on" would save the busy shape as the one to
    // restore.
    if (m_bBusy == on) return;
    if (on) {
        m_Remembered = m_Shape;
        // The flag is raised after this call and lowered before the one below, since SetCursor
        // changes nothing on screen while it is set. If the shape is 101 and 104 is requested
        // while busy, turning busy off shows 104.
        SetCursor(kBusyShape);
        m_bBusy = true;
    } else {
        m_bBusy = false;
        SetCursor(m_Remembered);
    }
}

void CMouse::GetPictureSize(int& width, int& height) const {
    // Both sizes stay 0 when there is no sprite or its file holds no pictures, so callers need not
    // test for a pointer picture first.
    width = height = 0;
    if (!m_pSprite || !m_pSprite->GetFile() || m_pSprite->GetFile()->GetCount() < 1) return;
    int32_t size[2] = {0, 0};
    m_pSprite->GetFile()->GetSize(m_pSprite->m_Current, size);
    width = size[0];
    height = size[1];
}

bool CMouse::Draw() {
    CImage* screen = GetShellSystem().GetScreenImage();
    if (!m_bVisible || !m_pSprite || !screen) return true;
    CImageLock lock(*screen, kImageLockWrite);
    if (!lock.IsReady()) return true;
    // The position is handed to the sprite only now, because sprites belong to the list and the
    // pointer may have switched to another since the last draw.
    m_pSprite->m_X = m_X;
    m_pSprite->m_Y = m_Y;
    m_pSprite->m_Unplaced = false;
    m_pSprite->Draw(*screen);
    return true;
}

bool CMouse::OnMouseMove(int x, int y, int) {
    // Nothing is painted here; the new position shows at the next Draw.
    m_X = x;
    m_Y = y;
    return false;
}

CBulle::CBulle() : CProcess("Bulle", -1, 100, kDrawLayer) {}

bool CBulle::Draw() {
    const CToolkitLink& link = GetToolkitLink();
    const CBulleBox* bulle = link.GetBulleBox ? link.GetBulleBox() : nullptr;
    CImage* screen = GetShellSystem().GetScreenImage();
    if (!bulle || !bulle->m_bShown || !screen) return true;
    {
        // The enclosing braces release the pixel lock before a device context is requested on the
        // same image for the text.
        CImageLock lock(*screen, kImageLockWrite);
        if (!lock.IsReady() || screen->m_Format.m_Bpp != 16) return true;
        const CRect& box = bulle->m_Box;
        // The toolkit may place the box partly off screen: the inside is cut to the screen
        // before a pixel is touched (the lines cut themselves).
        CRect inner(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
        inner.left = std::max(inner.left, 0);
        inner.top = std::max(inner.top, 0);
        // A box from 700 to 750 on a 640-pixel screen ends up with left 701 and right 639, which
        // the drawing helpers recognise as empty.
        inner.right = std::min(inner.right, static_cast<int32_t>(screen->m_Width) - 1);
        inner.bottom = std::min(inner.bottom, static_cast<int32_t>(screen->m_Height) - 1);
        if (bulle->m_bTranslucent)
            DrawTranslucent(*screen, box, inner, bulle->m_bBorder);
        else
            DrawOpaque(*screen, box, inner, bulle->m_BoxColour, bulle->m_BorderColour,
                       bulle->m_bBorder);
    }
    if (bulle->m_pText) {
        // If no device context can be had, the box appears without its text. One that was obtained
        // is deleted as soon as the text is drawn.
        if (HDC dc = GdiCreateImageDC(screen)) {
            bulle->m_pText->Draw(dc);
            GdiDeleteDC(dc);
        }
    }
    return true;
}

// The single link shared by the whole shell. Its hooks may be unset, so each user tests a hook
// before calling it.
CToolkitLink& GetToolkitLink() {
    static CToolkitLink link;
    return link;
}

void InstallMouseServices() {
    CShellServices& services = GetShellServices();
    // Start-up shows the pointer only where a screen asks for it.
    services.CreateMouse = []() -> CProcess* {
        // The new process is handed over to the caller, which adds it to the process list, as
        // CheckGameDisc does.
        auto* mouse = new CMouse;
        mouse->m_bVisible = false;
        return mouse;
    };
    services.CreateBulle = []() -> CProcess* { return new CBulle; };
    services.SetMouseCursor = [](CProcess* mouse, int shape) {
        if (CMouse* cursor = AsMouse(mouse)) cursor->SetCursor(shape);
    };
    services.SetMouseBusy = [](CProcess* mouse, bool on) {
        if (CMouse* cursor = AsMouse(mouse)) cursor->SetBusy(on);
    };
    services.ShowMouseCursor = [](CProcess* mouse, bool visible) {
        if (CMouse* cursor = AsMouse(mouse)) cursor->m_bVisible = visible;
    };
}
