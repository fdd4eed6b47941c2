/*
 * Turns player input and world notices into changes of the running game. Key and mouse handlers
 * mostly set flags on the engine, the world or the game, which are acted on elsewhere. Saving
 * pauses everything, draws a small view for the thumbnail and writes the parts in sequence.
 * Leaving an area records where the player came from; the entry handlers read that record to
 * choose a fade, an iris or the mounting sequence, which then advances from one animation marker
 * to the next. The map screen follows the current area and is replaced when that area changes.
 */
#include "adventure/engine.h"
#include "adventure/marker_watch.h"
#include "foundation/anim_marker_callback.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "gfx2d/image_convert.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/tga.h"
#include "script/interp.h"
#include "shell/game.h"
#include "shell/install.h"
#include "shell/picture_screen.h"
#include "shell/process_layer.h"
#include "shell/settings.h"
#include "shell/shell_system.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace {

enum : int { kKeyEnter = 28, kKeyLeftShift = 42, kKeyRightShift = 54, kKeySpace = 57 };
enum : int { kKeyDelete = 117, kKeyShift = 123 };
// With the height below this gives 4:3, the shape of both 640 x 480 and 800 x 600, so the small
// view is not distorted.
constexpr int kThumbnailWidth = 192;
constexpr int kThumbnailHeight = 144;

bool IsShift(int key) {
    return key == kKeyLeftShift || key == kKeyRightShift || key == kKeyShift;
}

// The thumbnail of a save: the top-left 192 x 144 pixels of the screen.
class CScreenThumbnail final : public CSaveThumbnail {
public:
    // The picture is encoded in memory first, so a failed encoding writes nothing to the save
    // file.
    bool WriteTga(CVirtualFile& file) const override {
        std::ostringstream stream;
        if (!TgaWrite(stream, m_Image)) return false;
        const std::string bytes = stream.str();
        return file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // The writer takes the image to lock it.
    mutable CMemoryImage m_Image;
};

// Above 359 taken modulo 360; a heading below 0 (a turn the other way) is brought into range
// too, since the map's arrow is chosen by it.
unsigned ReduceAngle(int angle) {
    // The remainder keeps the sign of the dividend, hence the second step: -30 stays -30 and
    // becomes 330, while 382 gives 22.
    angle %= 360;
    return static_cast<unsigned>(angle < 0 ? angle + 360 : angle);
}

} // namespace

// Confirm and action are raised on release, not on press, so holding the key down does not repeat
// them.
bool CGame::OnKeyUp(int keyIndex, int, int) {
    if (keyIndex == kKeyEnter) {
        if (m_pEngine) m_pEngine->m_ConfirmFlag = true;
    } else if (IsShift(keyIndex)) {
        if (m_pWorld) m_pWorld->SetRunFlag(false);
        m_bRunKey = false;
    } else if (keyIndex == kKeySpace) {
        if (m_pEngine) m_pEngine->m_ActionFlag = true;
    } else if (keyIndex == kKeyDelete) {
        // The interpreter keeps running: only the world is held.
        m_bPause = !m_bPause;
        if (m_pWorld) {
            if (m_bPause)
                m_pWorld->Pause();
            else
                m_pWorld->Resume();
        }
    }
    return false;
}

bool CGame::OnKeyDown(int keyIndex, int, int) {
    if (IsShift(keyIndex) && m_pWorld) {
        m_pWorld->SetRunFlag(true);
        m_bRunKey = true;
    }
    return false;
}

// The click flag is also what ends a running replay in StepReplay.
bool CGame::OnLButtonUp(int, int, int) {
    m_bClick = true;
    return false;
}

bool CGame::OnRButtonUp(int, int, int) {
    OpenInfoPanelRequest();
    return false;
}

// Unlike the pause key, losing activation holds the interpreter as well as the world.
bool CGame::Activate(bool active) {
    if (!m_pWorld) return false;
    if (active) {
        m_pWorld->Resume();
        if (m_pInterp) m_pInterp->Resume();
    } else {
        m_pWorld->Pause();
        if (m_pInterp) m_pInterp->Pause();
    }
    return false;
}

// The click is recorded before any test, so a right click counts as one even when the panel may
// not open; during a replay this is what ends it.
void CGame::OpenInfoPanelRequest() {
    m_bClick = true;
    if ((m_pInterp && m_pInterp->IsCtrRunning()) || m_bPanelLocked ||
        (m_State != kPlay && m_State != kIntro) || !m_pHud)
        return;
    // In dialogue mode the panel is opened or closed directly and the pointer is left as it is.
    if (m_bDialogueMode) {
        if (!m_pHud->IsInfoPanelOpen())
            m_pHud->OpenInfoPanel();
        else
            m_pHud->CloseInfoPanel();
        return;
    }
    // Read before the toggle, which changes the slide state the pointer decision rests on.
    const int slide = m_pHud->GetSlideState();
    // The toggle opens the panel from hidden or hiding: the pointer shows exactly then.
    ShowPointer(slide == CHeadUpDisplayLink::kHidden || slide == CHeadUpDisplayLink::kHiding);
    m_pHud->ToggleInfoPanel();
}

// Writes the game to a slot. Missing profile folders end the attempt before PauseAll, so nothing
// needs resuming on that path; from there on each path reaches ResumeAll. A failed save is
// reported but does not stop the game.
void CGame::SaveGame(int slot, bool autosave) {
    if (!m_pInterp || !m_pEngine || !m_pWorld) return;
    m_bSaveRequest = false;
    if (!EnsureProfileFolders()) {
        DebugStream() << "CGame::SaveGame: profile folders cannot be created, nothing saved\n";
        return;
    }
    PauseAll();

    CImage* screen = GetShellSystem().GetScreenImage();
    CScreenThumbnail thumbnail;
    // The world is drawn once through a 192 x 144 view in the top-left corner, and the real view
    // is put back at once so that later drawing is unaffected.
    const CWorldViewport viewport = m_pWorld->GetViewport();
    const CWorldViewport viewRect = m_pWorld->GetViewRect();
    const CWorldViewport small{0, 0, kThumbnailWidth, kThumbnailHeight};
    m_pWorld->SetViewport(small);
    m_pWorld->SetViewRect(small);
    if (screen) m_pWorld->Draw(*screen);
    m_pWorld->SetViewport(viewport);
    m_pWorld->SetViewRect(viewRect);
    if (screen &&
        thumbnail.m_Image.Create(kThumbnailWidth, kThumbnailHeight, screen->m_Format, 0, 1))
        CopyImageRect(thumbnail.m_Image, CRect(0, 0, kThumbnailWidth - 1, kThumbnailHeight - 1),
                      *screen, CRect(0, 0, kThumbnailWidth - 1, kThumbnailHeight - 1));

    CString profiles;
    MakeDirPath(GetShellSettings().m_ArchiveDir.c_str(), profiles);
    bool saved =
        BeginSave(profiles.c_str(), static_cast<unsigned>(GetShellSettings().m_CurrentProfile),
                  static_cast<unsigned>(slot), m_Side == 1 ? 'P' : 'C',
                  screen ? &thumbnail : nullptr, autosave);
    if (saved) {
        saved = CArchiveWriter::BeginSection("Game");
        // Written as x, y and angle, the order in which the resuming constructor reads them back.
        // Without a map the entry is left out.
        if (saved && m_pMap)
            saved = CArchiveWriter::WriteInt3("Map", m_pMap->m_MapX, m_pMap->m_MapY,
                                              static_cast<int>(m_pMap->m_Angle));
        // Once one part fails, the later ones are not written, and the archive is closed through
        // CloseIfOpen instead of Close.
        saved = saved && m_pWorld->Save();
        saved = saved && m_pEngine->Save();
        saved = saved && m_pInterp->Save();
        if (saved && m_pBaseDoc) saved = m_pBaseDoc->Save();
        if (saved && m_pBaseJeu) saved = m_pBaseJeu->Save();
        if (saved)
            saved = CArchiveWriter::Close();
        else
            CArchiveWriter::CloseIfOpen();
    }
    if (!saved) {
        // The previous save is left whole; the player is told this one was not written.
        WarningMessage("CGame::SaveGame - la sauvegarde a échoué !");
    }

    // Draws the full view again over the small one left in the corner of the screen.
    if (screen) m_pWorld->Draw(*screen);
    ResumeAll();
}

// Slots 0 to 2 hold entity numbers for the mounting sequence, slot 3 selects its variant and slot
// 4 affects area pictures and fades. Without an interpreter each reads as 0.
uint32_t CGame::Published(int slot) const {
    return m_pInterp ? m_pInterp->GetPublished(slot) : 0;
}

// Runs while the area being left is still the current one, so its kind and number are recorded
// here for OnAreaEntered and OnLandscapeEntered. If the number is unknown, m_LastArea keeps its
// earlier value.
void CGame::OnAreaExit(unsigned destination, bool) {
    if (!m_pWorld) return;
    CWorldServices& services = m_pWorld->GetServices();
    m_bLeftZI = m_pWorld->GetAreaKind() == CGameWorldLink::kAreaKindZI;
    if (m_pHud) m_pHud->HideWithPanel(1);
    ResetDestinations();
    ShowPointer(false);
    unsigned area = 0;
    const bool known = services.GetAreaID(area);
    if (!known) return;
    m_LastArea = static_cast<int>(area);
    // Moves from or to areas 112 and 0 get no picture, nor do moves while slot 4 is set. For
    // destination 7 the picture is "Area007".
    if (area != 112 && area != 0 && destination != 112 && destination != 0 &&
        (!m_pInterp || Published(4) == 0)) {
        char name[16];
        std::snprintf(name, sizeof name, "Area%03u", destination);
        ShowScreenPicture(name, true);
    }
    if (!m_bLeftZI) UpdateMapPosition();
}

// Sets the HUD for the new area and picks the visual transition. Without a HUD nothing is done,
// not even the transition.
void CGame::OnAreaEntered(unsigned area, unsigned) {
    if (!m_pWorld || !m_pHud) return;
    CString region;
    CString icon;
    if (m_pWorld->GetRegionInfo(area, region, icon))
        m_pHud->SetExploreBackdrop(region.c_str(), icon.c_str());
    m_pHud->SetMainButtonActive(!(area == 112 || area == 0 || area == 400 || area == 113));
    if (!m_pEngine || m_pEngine->GetQuest() >= 20) return;
    if (m_State != kGameOver) {
        // Returning here leaves m_bQuestStarted set, so the iris of a new quest waits for the next
        // entry that involves neither area.
        if (m_LastArea == 112 || m_LastArea == 0 || area == 112 || area == 0) {
            m_bCaptureFadeRequest = true;
            return;
        }
        if (m_pInterp && Published(4) == 1)
            m_bCaptureFadeRequest = true;
        else
            FadeScreenToBlack();
    }
    if (m_bQuestStarted) {
        m_bQuestStarted = false;
        m_Iris.Start(1500, 0xFF000000);
        m_bIris = true;
        m_bEngineHold = true;
        // Keeps OnLandscapeEntered from starting the mounting sequence on the entry that opens a
        // quest.
        m_bPlainEntry = false;
    } else {
        m_bPlainEntry = true;
    }
}

void CGame::WatchHorse(int entity, const char* marker, int code) {
    // Made only when it is filed; the world owns it from then on, and a call after the game has
    // gone does nothing.
    WatchState(m_pWorld->GetServices(), entity, marker, code);
}

bool CGame::OnMarker(int) {
    OnHorseMarker();
    return true;
}

// Starts the mounting sequence when the player comes out of a ZI area by a plain entry, then
// brings the map up to date. OnHorseMarker carries the sequence on, and the entities locked here
// stay locked until it releases them.
void CGame::OnLandscapeEntered(unsigned entryBox) {
    if (!m_pWorld) return;
    CWorldServices& services = m_pWorld->GetServices();
    unsigned playerArea = 0;
    unsigned playerModule = 0;
    services.GetEntityArea(-1, playerArea);
    services.GetEntityModule(-1, playerModule);
    m_bMountPending = true;
    if (m_bLeftZI && m_bPlainEntry) {
        const int e0 = static_cast<int>(Published(0));
        const int e1 = static_cast<int>(Published(1));
        const int e2 = static_cast<int>(Published(2));
        switch (Published(3)) {
        case 0:
            services.SetActive(e2, false);
            // The watch is filed before SetState starts the state whose marker it waits for. The
            // other variants keep the same order.
            WatchHorse(e0, "pause - monter", 0);
            services.Lock(e0, true);
            services.ClearEvents(e0);
            m_pWorld->ResetEntityTime(e0);
            services.SetState(e0, "pause - monter");
            break;
        case 1:
            m_pWorld->SetEntityArea(e2, playerArea, playerModule);
            // Entity e2 is placed at the box numbered 1000 above the entry box: entry box 12 puts
            // it at 1012.
            services.MoveToBox(e2, entryBox + 1000, true);
            services.ClearEvents(e2);
            m_pWorld->ResetEntityTime(e2);
            services.SetState(e2, "tenir cheval");
            // Collisions between entities are off for both e2 and e0 while they act together;
            // OnHorseMarker turns them on again.
            services.SetCollideEntities(e2, false);
            services.SetActive(e2, true);
            WatchHorse(e0, "pause - monter", 0);
            services.Lock(e0, true);
            services.SetCollideEntities(e0, false);
            services.ClearEvents(e0);
            m_pWorld->ResetEntityTime(e0);
            services.SetState(e0, "pause - monter");
            break;
        case 2:
            WatchHorse(e1, "pause - monter", 0);
            services.Lock(e1, true);
            services.ClearEvents(e1);
            m_pWorld->ResetEntityTime(e1);
            services.SetState(e1, "pause - monter");
            break;
        default:
            break;
        }
    }
    unsigned area = 0;
    if (services.GetAreaID(area)) {
        SetMapArea(area);
        UpdateMapPosition();
    }
}

// Advances the sequence by one step per marker; the two flags tell which step is due, since
// OnMarker ignores its argument. Variants 0 and 2 finish on the first marker. Variant 1 takes
// three: e2 is sent on, then e0 is freed, then e2 is made inactive and the destinations are
// refreshed.
void CGame::OnHorseMarker() {
    if (!m_pWorld) return;
    CWorldServices& services = m_pWorld->GetServices();
    const int e0 = static_cast<int>(Published(0));
    const int e1 = static_cast<int>(Published(1));
    const int e2 = static_cast<int>(Published(2));
    if (m_bMountPending) {
        m_bMountPending = false;
        switch (Published(3)) {
        case 0:
            RefreshDestinations();
            services.Lock(e0, false);
            break;
        case 1:
            m_bHoldingHorse = true;
            WatchHorse(e2, "tenir cheval - pause", 1);
            services.SendEvent(29, e2);
            break;
        case 2:
            RefreshDestinations();
            services.Lock(e1, false);
            break;
        default:
            break;
        }
    } else if (m_bHoldingHorse) {
        services.Lock(e0, false);
        services.SetCollideEntities(e0, true);
        services.SetCollideEntities(e2, true);
        m_bHoldingHorse = false;
        WatchHorse(e2, "pause", 2);
    } else {
        services.SetActive(e2, false);
        RefreshDestinations();
    }
}

// Puts the items of kind 2 back to state 1, the value Begin gives them. RefreshDestinations only
// raises items to state 5, so this has to run on leaving an area or old marks would remain.
void CGame::ResetDestinations() {
    if (!m_pEngine || !m_pHud) return;
    const auto player = static_cast<unsigned>(m_pEngine->GetPlayer());
    if (!m_pEngine->HasInventory(player, 2)) return;
    const int count = m_pEngine->GetInventoryCount(player, 2);
    for (int j = 0; j < count; ++j) {
        const int item = m_pEngine->GetInventoryItem(player, 2, j - 1);
        if (item >= 0) m_pHud->SetItemState(2, item, 1);
    }
}

void CGame::RefreshDestinations() {
    if (!m_pEngine || !m_pHud || !m_pWorld) return;
    const auto player = static_cast<unsigned>(m_pEngine->GetPlayer());
    const int count = m_pEngine->GetInventoryCount(player, 2);
    for (int j = 0; j < count; ++j) {
        const int item = m_pEngine->GetInventoryItem(player, 2, j - 1);
        // The item number doubles as the number of the virtual trigger that makes the destination
        // available.
        if (item >= 0 && m_pWorld->GetServices().IsVirtTrigActive(static_cast<unsigned>(item)))
            m_pHud->SetItemState(2, item, 5);
    }
}

// A map for the same area is kept with its position. A new one starts without a position, so
// callers set it right afterwards.
void CGame::SetMapArea(unsigned area) {
    if (m_pMap && m_pMap->m_Area == area) return;
    m_pMap.reset();
    const char* resolution = GetShellSystem().GetDisplayWidth() == 640 ? "640x480\\" : "800x600\\";
    CString pictures;
    MakeDirPath(GetShellSettings().m_ScreensDir.c_str(), pictures);
    pictures += resolution;
    CString sprites;
    MakeDirPath(GetShellSettings().m_InterfaceDir.c_str(), sprites);
    sprites += resolution;
    char name[16];
    std::snprintf(name, sizeof name, "map%03u.tgp", area);
    CString path = pictures;
    path += name;
    // An area without a picture such as "map007.tgp" has no map: m_pMap stays null and the HUD
    // button is turned off.
    if (GetShellSystem().ExistsOnDataRoots(path.c_str(), false)) {
        m_pMap = std::make_unique<CMapScreen>(area, pictures.c_str(), sprites.c_str(), m_Side == 1,
                                              false);
    } else if (m_pHud) {
        m_pHud->SetMainButtonActive(false);
    }
}

void CGame::SetStoredMapPosition() {
    if (!m_pMap) return;
    m_pMap->m_MapX = m_StoredMap[0];
    m_pMap->m_MapY = m_StoredMap[1];
    m_pMap->m_Angle = ReduceAngle(m_StoredMap[2] + 22);
}

// If the world gives no position, the map keeps its old one and the result is false.
bool CGame::UpdateMapPosition() {
    if (!m_pMap || !m_pWorld) return false;
    CShellSystem& system = GetShellSystem();
    const int width = system.GetDisplayWidth();
    const int height = width == 640 ? 480 : 600;
    int x = 0, y = 0, angle = 0;
    if (!m_pWorld->GetMapPosition(-1, width, height, x, y, angle, true)) return false;
    m_pMap->m_MapX = x;
    m_pMap->m_MapY = y;
    // A heading of 350 becomes 372 and is reduced to 12.
    m_pMap->m_Angle = ReduceAngle(angle + 22);
    return true;
}

// The world is held and one frame is drawn with the HUD suspended and m_bHidden set before the map
// is added as a process.
void CGame::ShowMap() {
    if (!m_pMap || !m_pWorld) return;
    m_pWorld->Pause();
    m_bHidden = true;
    if (m_pHud) m_pHud->Suspend();
    Draw();
    if (m_pWorld->GetAreaKind() == CGameWorldLink::kAreaKindZI) {
        // Inside a ZI area the position is not recomputed, so the map keeps the one it had.
        m_pMap->m_bInZi = true;
    } else {
        UpdateMapPosition();
        m_pMap->m_bInZi = false;
    }
    AddProcess(m_pMap.get(), false, true, true);
    if (m_pHud) m_pHud->Resume();
    m_bHidden = false;
    m_pWorld->Resume();
}
