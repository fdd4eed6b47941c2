/*
 * Builds a running game, either from a chosen quest or from a save, and tears it down again. A
 * constructor makes the world, then the engine that works on it, then the script host and the
 * interpreter; Begin does the steps that can fail and connects databases, icons, HUD, map and area
 * listener. A resumed game reads its state through one archive reader, opened in the constructor
 * and released at the end of Begin. The factories come from the table of game links and may be
 * unset, so the members they fill can be null. The replay code reuses MakeEngine and SeedRolls for
 * its second world.
 */
#include "shell/game.h"

#include "adventure/audio_services.h"
#include "adventure/engine.h"
#include "adventure/srv_evt.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/platform_hooks.h"
#include "foundation/task.h"
#include "gfx2d/image.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/text_box.h"
#include "script/interp.h"
#include "script/script_host.h"
#include "shell/install.h"
#include "shell/locale_presets.h"
#include "shell/picture_screen.h"
#include "shell/process_layer.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/shell_system.h"
#include "shell/toolkit_link.h"

#include <cstdio>
#include <string>

namespace {

// Chooses the pixel layout handed to m_Transition. With no screen image yet, 565 is assumed.
bool ScreenIs565() {
    CImage* screen = GetShellSystem().GetScreenImage();
    return !screen || screen->m_Format.GetCode() == CPixelFormat::CodeR5G6B5;
}

CString DirPath(const CString& folder) {
    CString path;
    MakeDirPath(folder.c_str(), path);
    return path;
}

// Data files are read through the shell's machine layer, as every file of the shell is.
bool LoadCatalog(CCatalog& catalog, const CString& path) {
    std::string bytes;
    return GetShellSystem().ReadDataFile(path.c_str(), bytes) && catalog.LoadContent(bytes);
}

// Any width other than 640 falls to the 800x600 folder; HudTemplate is where an unknown width is
// rejected.
const char* ResolutionFolder() {
    return GetShellSystem().GetDisplayWidth() == 640 ? "640x480\\" : "800x600\\";
}

// The interpreter's hooks: each names the game as its owner and is kept after its call.
class CGameQuestHook final : public CInterpHook {
public:
    // One class serves both ends of a quest: the begin hook passes on the answer of OnQuestBegin,
    // while the end hook simply answers true.
    CGameQuestHook(CGame* game, bool begin) : CInterpHook("IQuest", 0, -1, true), m_pGame(game) {
        m_pOwner = game;
        m_bBegin = begin;
    }
    bool CallQuest(unsigned quest, unsigned, unsigned volume) override {
        return !m_bBegin || m_pGame->OnQuestBegin(quest, volume);
    }

private:
    CGame* m_pGame;
    bool m_bBegin = false;
};

// Overrides no call: it only gives the CTR hooks the game as owner.
class CGameCtrHook final : public CInterpHook {
public:
    explicit CGameCtrHook(CGame* game) : CInterpHook("ICTR", 0, -1, true) { m_pOwner = game; }
};

} // namespace

CGame::CGame(int quest, int chapter, bool christian, int shadowMode, bool warpCache,
             bool softBilinear, bool intro, bool epilogue, int voicesLevel, int moviesVolume)
    : CProcess("Game", 1, 100, 100), m_Transition(ScreenIs565()) {
    // Must come before CreateWorld, because MakeEngine reads m_VoicesLevel.
    CommonStart(voicesLevel, moviesVolume, epilogue);
    m_Quest = quest;
    m_Chapter = chapter;
    m_Side = christian ? 1 : 0;
    CreateWorld(shadowMode, warpCache, softBilinear);
    // With the intro there is no interpreter yet, and Begin calls StartIntro instead of loading
    // scripts.
    if (intro)
        m_State = kIntro;
    else
        CreateInterpreter(static_cast<unsigned>(m_Side), false);
}

// Starts from a save slot. Reading the header makes the archive reader current, and it has to stay
// so until Begin has restored databases, engine and world from it. Begin also replaces side, quest
// and chapter with the values the interpreter restored.
CGame::CGame(int slot, bool celtic, bool autosave, int shadowMode, bool warpCache,
             bool softBilinear, bool epilogue, int voicesLevel, int moviesVolume)
    : CProcess("Game", 1, 100, 100), m_Transition(ScreenIs565()) {
    CommonStart(voicesLevel, moviesVolume, epilogue);
    m_bResuming = true;
    m_Side = celtic ? 0 : 1;
    CString profiles = DirPath(GetShellSettings().m_ArchiveDir);
    // A save whose header cannot be read gives no game: Begin fails with a message.
    m_bSaveReadable =
        ReadSaveHeader(profiles.c_str(), static_cast<unsigned>(GetShellSettings().m_CurrentProfile),
                       static_cast<unsigned>(slot), celtic ? 'C' : 'P', autosave);
    if (m_bSaveReadable) {
        CArchiveReader* reader = GetCurrentArchive();
        // The entry holds x, y and angle, as SaveGame writes them. A save made without a map has
        // no such entry, and m_StoredMap then keeps its initial values.
        CKeywordArg values[3] = {};
        int count = 0;
        if (reader && reader->FindSection("Game") &&
            reader->FindKeyValues("Map", "ddu", values, count) && count == 3) {
            m_StoredMap[0] = values[0].m_Int;
            m_StoredMap[1] = values[1].m_Int;
            m_StoredMap[2] = static_cast<int>(values[2].m_UInt);
        }
    }
    CreateWorld(shadowMode, warpCache, softBilinear);
    // The side given here is a filler: CreateInterpreter does not use it when restoring.
    if (m_bSaveReadable) CreateInterpreter(0, true);
}

void CGame::CommonStart(int voicesLevel, int moviesVolume, bool epilogue) {
    m_bMenuEnabled = true;
    m_bFirstBegin = true;
    m_ReplaySituation.SetEvent(kNone);
    m_VoicesLevel = voicesLevel;
    m_MoviesVolume = moviesVolume;
    m_bEpilogue = epilogue;
}

CString CGame::CatalogsFolder() const {
    CString folder = GetLocaleDir();
    folder += "Catalogs\\";
    return folder;
}

// Fills the setup that StartReplay later copies, then makes the world and its engine. Both
// constructors drop the result; Begin tests m_pWorld and m_pEngine instead, so a missing world
// shows up there as a failed start.
bool CGame::CreateWorld(int shadowMode, bool warpCache, bool softBilinear) {
    const CShellSettings& settings = GetShellSettings();
    m_WorldSetup.m_DecorScripts = DirPath(settings.m_ScriptDecorDir);
    m_WorldSetup.m_DecorModules = DirPath(settings.m_ModulesDecorDir);
    m_WorldSetup.m_Objects = DirPath(settings.m_ObjetsDir);
    m_WorldSetup.m_Panoramas = DirPath(settings.m_WarpsDir);
    m_WorldSetup.m_Sound = DirPath(settings.m_SoundDir);
    m_WorldSetup.m_AutomatonFile = settings.m_ScriptAutomate;
    m_WorldSetup.m_ShadowMode = shadowMode;
    m_WorldSetup.m_bWarpCache = warpCache;
    m_WorldSetup.m_bSoftBilinear = softBilinear;
    m_WorldSetup.m_Last = 0;

    const CGameLinks& links = GetGameLinks();
    if (links.CreateWorld) m_pWorld = links.CreateWorld(m_WorldSetup);
    if (m_pWorld) m_pEngine = MakeEngine(*m_pWorld);

    m_pIcons = std::make_unique<CIconsDatabase>();
    for (auto& catalog : m_IconCatalogs) catalog = std::make_unique<CCatalog>();

    CCatalog tales;
    CString talesPath = CatalogsFolder();
    talesPath += "Tales.cat";
    // A catalogue that cannot be loaded is no error: the pause and disc texts are left as they
    // were.
    if (LoadCatalog(tales, talesPath)) {
        tales.GetText(301, m_PauseText);
        tales.GetText(509, m_DiscText1);
        tales.GetText(510, m_DiscText2);
    }

    m_pMouse = FindProcess("mouse");
    GetPresetFont(kFontSubTitles, m_SubtitleFont, m_SubtitleFontSize);

    CAudioServices* audio = links.GetAudioServices ? links.GetAudioServices() : nullptr;
    // Sound is optional; without it m_pBank is not created and no voice is added.
    if (audio && audio->SoundAvailable()) {
        CString folder = DirPath(settings.m_InterfaceDir);
        folder += "Sounds\\";
        m_pBank = audio->CreateBank(folder.c_str());
        if (m_pBank) {
            m_Voices[0] = m_pBank->AddVoice("JPick", 0);
            m_Voices[1] = m_pBank->AddVoice("SBoule", 1);
            m_Voices[2] = m_pBank->AddVoice("SBJeu", 2);
        }
    }
    return m_pWorld != nullptr;
}

// Serves the live world and the replay world alike. The event server is moved into the engine, so
// later access to it goes through GetServer.
std::unique_ptr<CAEngine> CGame::MakeEngine(CGameWorldLink& world) {
    const CShellSettings& settings = GetShellSettings();
    const CGameLinks& links = GetGameLinks();
    CAudioServices* audio = links.GetAudioServices ? links.GetAudioServices() : nullptr;
    CString sound = DirPath(settings.m_SoundDir);
    auto server = std::make_unique<SrvEvt>(world.GetServices(), audio, sound.c_str());
    return std::make_unique<CAEngine>(
        world.GetServices(), audio, std::move(server), DirPath(settings.m_ScenarioDir).c_str(),
        CatalogsFolder().c_str(), GetVoicesDir().c_str(), sound.c_str(), true, m_VoicesLevel);
}

// The cast to SrvEvt holds because MakeEngine gives its engines a server of that type. A replay
// calls this with the same m_RandomSeed, so its rolls start from the same seed as those of the
// live game.
void CGame::SeedRolls(CGameWorldLink& world, CAEngine& engine) const {
    world.SeedRandom(m_RandomSeed);
    static_cast<SrvEvt&>(engine.GetServer()).GetRandom().Seed(m_RandomSeed);
}

// The host refers to the engine and the world, and the interpreter to the host, so they are made
// in that order. On false there is no interpreter, and Begin fails later for a new game without
// intro as well as for a resumed one.
bool CGame::CreateInterpreter(unsigned side, bool restore) {
    if (!m_pEngine || !m_pWorld) return false;
    const CGameLinks& links = GetGameLinks();
    if (!links.CreateScriptHost) return false;
    m_pHost = links.CreateScriptHost(*m_pEngine, *m_pWorld);
    if (!m_pHost) return false;
    // The string copies the path before the temporary returned by DirPath is destroyed at the end
    // of the statement.
    std::string folder = DirPath(GetShellSettings().m_ScenarioDir).c_str();
    if (restore)
        m_pInterp = std::make_unique<CInterp>(*m_pHost, folder);
    else
        m_pInterp = std::make_unique<CInterp>(*m_pHost, folder, side);
    FileHooks();
    return true;
}

void CGame::FileHooks() {
    m_pInterp->AddQuestBeginHook(std::make_unique<CGameQuestHook>(this, true));
    m_pInterp->AddQuestEndHook(std::make_unique<CGameQuestHook>(this, false));
    m_pInterp->AddCtrBeginHook(std::make_unique<CGameCtrHook>(this));
    m_pInterp->AddCtrEndHook(std::make_unique<CGameCtrHook>(this));
}

// While a save is being restored m_bResuming is still set, so a quest beginning then does not
// count as newly started and OnAreaEntered opens no iris for it.
bool CGame::OnQuestBegin(unsigned quest, unsigned disc) {
    const bool present = RequestDisc(disc);
    if (m_pBaseJeu) m_pBaseJeu->SelectQuestFiche(quest);
    if (!m_bResuming) m_bQuestStarted = true;
    return present;
}

void CGame::ShowPointer(bool visible) {
    const CShellServices& services = GetShellServices();
    if (m_pMouse && services.ShowMouseCursor) services.ShowMouseCursor(m_pMouse, visible);
}

// Holds the caller until the disc with this number is found or the player declines, and returns
// whether it is present at the end. Declining also moves the game to its finished ending state.
bool CGame::RequestDisc(unsigned disc) {
    char label[32];
    std::snprintf(label, sizeof label, "VALEOATH%u", disc);
    char number[16];
    std::snprintf(number, sizeof number, "%u", disc);
    m_DiscNumber = number;

    const CShellServices& services = GetShellServices();
    CProcess* cover = nullptr;
    // The cover picture is put up only while the first Begin is not complete. This method owns it,
    // so it is removed from the process list before being deleted.
    if (!IsGameDiscPresent(label) && m_bFirstBegin && services.CreatePictureScreen) {
        CString folder = DirPath(GetShellSettings().m_ScreensDir);
        folder += ResolutionFolder();
        cover = services.CreatePictureScreen(folder.c_str(), "Couv");
        if (cover) AddProcess(cover, true, false, true);
    }
    // A disc is reported, but not under the wanted label, so it is ejected before the player is
    // asked.
    if (!IsGameDiscPresent(label) && IsGameDiscPresent(nullptr)) EjectGameDisc();

    bool asked = false;
    bool cancelled = false;
    while (!IsGameDiscPresent(label)) {
        ShowPointer(true);
        CWString text = m_DiscText1;
        // The digits are plain ASCII, so each char widens directly. For disc 2 the message is
        // m_DiscText1, a 2, a line break and m_DiscText2.
        for (const char* c = number; *c; ++c) text += static_cast<char16_t>(*c);
        text += u'\n';
        text += m_DiscText2;
        const CToolkitLink& toolkit = GetToolkitLink();
        // Without a message box link the question counts as declined, which keeps this loop from
        // spinning forever.
        const bool accepted =
            toolkit.RunMessageBox && toolkit.RunMessageBox(kDiscBoxTemplate, text, kDiscBoxFlags);
        ShowPointer(false);
        if (!accepted) {
            m_State = kEnding;
            m_SubState = kEndingDone;
            cancelled = true;
            break;
        }
        asked = true;
    }
    if (cover) {
        RemoveProcess(cover);
        delete cover;
        ShowCoverPicture(false);
    }
    const bool present = IsGameDiscPresent(label);
    // A disc found at the first look needs no call. It is made when the wanted disc came after a
    // prompt, or when the player declined with some disc present.
    if ((cancelled && IsGameDiscPresent(nullptr)) || (asked && present)) OnGameDiscReady();
    return present;
}

// Joins side and width into a template name: side 1 at 640 gives "p6jeu", side 0 at 800 gives
// "c8jeu". Other widths throw.
CString CGame::HudTemplate() const {
    const int width = GetShellSystem().GetDisplayWidth();
    if (width != 640 && width != 800) ThrowError("%s", "Résolution inconnue !");
    CString name = m_Side ? "p" : "c";
    name += width == 640 ? "6jeu" : "8jeu";
    return name;
}

CString CGame::IconsFile(bool christian) const {
    CString path = DirPath(GetShellSettings().m_InterfaceDir);
    path += christian ? "IconsP.cfg" : "IconsC.cfg";
    return path;
}

// Returns false only when a database exists but cannot be restored. A factory that is unset or
// gives null just leaves that database out.
bool CGame::CreateDatabases(bool restore) {
    const CGameLinks& links = GetGameLinks();
    const CShellSettings& settings = GetShellSettings();
    CArchiveReader* reader = restore ? GetCurrentArchive() : nullptr;
    CString font;
    int size = 0;
    if (links.CreateDocBase) {
        GetPresetFontForWidth(kFontDocDB, GetShellSystem().GetDisplayWidth(), font, size);
        m_pBaseDoc = links.CreateDocBase(settings.m_BaseDocDir.c_str(), m_Side == 1, font.c_str(),
                                         size, true, false);
        if (m_pBaseDoc && reader && !m_pBaseDoc->Restore(*reader)) return false;
    }
    if (links.CreateGameBase) {
        GetPresetFont(kFontGameDB, font, size);
        m_pBaseJeu = links.CreateGameBase(settings.m_BaseJeuDir.c_str(), m_Side == 1, font.c_str(),
                                          size, true, false);
        if (m_pBaseJeu) {
            m_pBaseJeu->ShowScreen();
            SetProcessDrawLayer(&m_pBaseJeu->GetScreenProcess(), 99);
            m_pBaseJeu->SelectQuestFiche(static_cast<unsigned>(m_Quest));
            if (reader && !m_pBaseJeu->Restore(*reader)) return false;
        }
    }
    return true;
}

void CGame::SetHudFolders() {
    const CShellSettings& settings = GetShellSettings();
    CString sprites = DirPath(settings.m_ObjetsDir);
    if (m_pWorld) sprites += m_pWorld->GetSpriteFolderName();
    // The sprite folder name was appended to a finished directory path, so the result goes through
    // DirPath once more.
    CString sprites2 = DirPath(sprites);
    m_pHud->SetSpriteDirs(sprites2.c_str(), nullptr);
    CString icons = DirPath(settings.m_ModulesDecorDir);
    icons += "Icons\\";
    m_pHud->SetIconDirs(icons.c_str(), nullptr);
}

// Gives true even when no HUD was made, so users of m_pHud must test it. HudTemplate runs before
// the links are looked at, so an unknown width throws in either case.
bool CGame::CreateHud() {
    const CGameLinks& links = GetGameLinks();
    CString name = HudTemplate();
    if (!links.CreateHeadUpDisplay || !m_pEngine) return true;
    m_pHud = links.CreateHeadUpDisplay(name.c_str(), *m_pEngine, m_Side == 1);
    if (!m_pHud) return true;
    m_pHud->ShowScreen();
    m_pHud->Suspend();
    SetHudFolders();
    return true;
}

// Does the part of the start that can fail, in dependency order. A true result does not alone mean
// the game is fully set up: m_bBegun is set only when the last step has been reached.
bool CGame::Begin() {
    const bool resuming = m_bResuming;
    if (resuming && !m_bSaveReadable) {
        // The chosen save cannot be read: say so and go back to the home screen.
        WarningMessage("CGame::Begin - partie sauvegardée illisible !");
        return false;
    }
    if (!m_pWorld || !m_pEngine) return false;
    // The seed is kept in a member because a replay seeds its own world with it again.
    m_RandomSeed = GetUtcTime().m_Second;
    SeedRolls(*m_pWorld, *m_pEngine);
    m_pWorld->SeedEntities(m_RandomSeed);

    if (!resuming && !RequestDisc(1)) return false;
    if (!m_pWorld->Open()) return false;
    if (!m_pEngine->SetInventoryKinds(0, 1, 2)) return false;
    if (resuming) {
        if (!m_pInterp) return false;
        unsigned side = 0, quest = 0, chapter = 0;
        int32_t area = 0;
        // The saved side must be known before the databases, the icon file and the HUD are chosen,
        // since all three depend on it.
        m_pInterp->GetRestoredPosition(&side, &quest, &chapter, &area);
        m_Side = side != 0 ? 1 : 0;
        m_Quest = static_cast<int>(quest);
        m_Chapter = static_cast<int>(chapter);
    }
    if (m_State != kIntro && !CreateDatabases(resuming)) return false;

    if (!m_pIcons->Load(IconsFile(m_Side == 1).c_str())) return false;
    static const char* const kCatalogs[3] = {"IconsObj.cat", "IconsInd.cat", "IconsDst.cat"};
    for (size_t k = 0; k < 3; ++k) {
        CString path = CatalogsFolder();
        path += kCatalogs[k];
        // A catalogue that does not exist is skipped; one that exists but cannot be loaded stops
        // the start.
        if (GetShellSystem().ExistsOnDataRoots(path.c_str(), false) &&
            !LoadCatalog(*m_IconCatalogs[k], path))
            return false;
    }

    if (resuming) {
        // Result 2 is a failure. Result 1 leaves with true before the HUD, the area listener and
        // m_bBegun are set; LoadScripts below is read the same way.
        const int restored = m_pInterp->RestoreScripts();
        if (restored == 2) return false;
        if (restored == 1) return true;
        CArchiveReader* reader = GetCurrentArchive();
        if (!reader || !m_pEngine->Restore(*reader) || !m_pWorld->Restore(*reader) ||
            !m_pEngine->ApplyPersos())
            return false;
    } else if (m_State != kIntro) {
        const int loaded = m_pInterp ? m_pInterp->LoadScripts(kNone, true) : 2;
        if (loaded == 2) return false;
        if (loaded == 1) return true;
    } else if (!StartIntro()) {
        return false;
    }

    CreateHud();
    ShowPointer(false);
    if (m_State == kIntro) {
        if (m_pHud) m_pHud->EnableBaseJeuButton(false);
        m_bMenuEnabled = false;
    }

    if (resuming && m_pHud) {
        const unsigned player = static_cast<unsigned>(m_pEngine->GetPlayer());
        // The HUD starts without items, so its three rows are refilled from the restored
        // inventory.
        for (int k = 0; k < 3; ++k) {
            const int count = m_pEngine->GetInventoryCount(player, static_cast<unsigned>(k));
            for (int j = 0; j < count; ++j) {
                // The position passed starts at -1: for a count of 3 it is -1, 0 and 1. Negative
                // answers are skipped.
                const int item =
                    m_pEngine->GetInventoryItem(player, static_cast<unsigned>(k), j - 1);
                if (item < 0) continue;
                CString icon;
                CWString text;
                IconText(k, static_cast<uint32_t>(item), icon, text);
                m_pHud->AddItem(k, icon.c_str(), item, 1, text);
            }
        }
    }

    m_pWorld->SetAreaListener(this);
    m_pWorld->CreateAreaExitCapture(false);
    m_pWorld->CreateFrameCapture(false);
    m_pWorld->CreateModuleExitCapture(false);
    m_pWorld->RequestFrameCapture();
    CWorldServices& services = m_pWorld->GetServices();
    services.NotifyAreaEntered();
    services.ResetObjectClock();

    unsigned area = 0;
    // In an area of this kind the map belongs to the parent landscape, and its position comes from
    // m_StoredMap. Elsewhere the area has its own map and the position is computed from the world.
    if (m_pWorld->GetAreaKind() == CGameWorldLink::kAreaKindZI) {
        unsigned landscape = 0;
        if (m_pWorld->GetParentLandscapeID(landscape)) {
            SetMapArea(landscape);
            if (m_pMap) SetStoredMapPosition();
        }
    } else if (services.GetAreaID(area)) {
        SetMapArea(area);
        UpdateMapPosition();
    }

    // The reader may go only now, as the restoring steps above read from it.
    if (resuming) {
        m_bResuming = false;
        ReleaseSaveReader();
    }
    m_bFirstBegin = false;
    m_bBegun = true;
    return true;
}

// Users go before what they use: the listener is detached first, each interpreter goes before its
// host, the hosts before the engines, and the engines before the worlds.
CGame::~CGame() {
    if (m_pWorld) m_pWorld->SetAreaListener(nullptr);
    m_pMap.reset();
    if (m_pBaseDoc) m_pBaseDoc->HideScreen();
    m_pBaseDoc.reset();
    if (m_pBaseJeu) m_pBaseJeu->HideScreen();
    m_pBaseJeu.reset();
    m_pBank.reset();
    if (m_pHud) m_pHud->HideScreen();
    m_pHud.reset();
    for (auto& catalog : m_IconCatalogs) catalog.reset();
    m_pIcons.reset();
    m_pInterp.reset();
    m_pReplayInterp.reset();
    m_pHost.reset();
    m_pReplayHost.reset();
    m_pEngine.reset();
    m_pReplayEngine.reset();
    m_pWorld.reset();
    m_pReplayWorld.reset();
    // The flag is still set when Begin failed or left early, so the reader is released here
    // instead.
    if (m_bResuming) ReleaseSaveReader();
}
