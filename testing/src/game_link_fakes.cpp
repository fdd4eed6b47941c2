/*
 * Fills the game's table of link factories with ones that make recording fakes, so the engine can
 * run without its real world, screens or sound. While a CGameLinkFakes lives, the factories reach
 * it through g_pFakes, copy its prepared answers into a new object, and give ownership to the
 * caller. Plain pointers stay behind for the test, and the world, head-up display and two base
 * screens clear theirs through Forget when destroyed. The fakes log their calls as text and keep a
 * little state to be checked.
 */
#include "testing/game_link_fakes.h"

#include "adventure/engine.h"
#include "foundation/anim_marker_callback.h"
#include "foundation/archive.h"
#include "foundation/task.h"
#include "gfx2d/pixel_format.h"
#include "script/interp.h"
#include "shell/process_layer.h"
#include "testing/script_host_fake.h"

#include <algorithm>
#include <cstdio>

namespace {

// The factories are plain functions with no object of their own, so they find the live fakes here.
// One set can be current at a time, and null means none.
CGameLinkFakes* g_pFakes = nullptr;

std::string Flag(bool on) {
    return on ? "1" : "0";
}

std::string Text(const char* text) {
    // Building a std::string from a null pointer is undefined, so null gets a visible word of its
    // own in the log.
    return text ? text : "(null)";
}

std::string Narrow(const CWString& text) {
    std::string out;
    // Keeps the low byte of each character, which is enough to read plain ASCII text in the log.
    for (int i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
    return out;
}

std::string Frame(const CWorldViewport& v) {
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.width) + " " +
           std::to_string(v.height);
}

// A host whose script files come from the fakes' table; quests, areas and chapters also open in
// the engine, as the game's host does.
class CFakeGameScriptHost final : public CRecordingScriptHost {
public:
    // The engine is kept by reference and must outlive the host. The script texts are copied, so a
    // later change to the fakes' table does not reach a host that already exists.
    CFakeGameScriptHost(const std::map<std::string, std::string>& files, CAEngine& engine)
        : m_Engine(engine) {
        for (const auto& [path, text] : files) m_Files[path] = text;
    }
    bool OpenQuest(unsigned quest, bool paladin, bool questFlag) override {
        // Recording comes first, so the entry is in place before whatever the engine sets off. The
        // answer returned is the engine's; that of the recorder is dropped.
        CRecordingScriptHost::OpenQuest(quest, paladin, questFlag);
        return m_Engine.OpenQuest(quest, paladin, questFlag);
    }
    void EnterArea(uint32_t area) override {
        CRecordingScriptHost::EnterArea(area);
        m_Engine.EnterArea(area);
    }
    void OpenChapter(unsigned chapter) override {
        CRecordingScriptHost::OpenChapter(chapter);
        m_Engine.OpenChapter(chapter);
    }
    void CloseChapter() override {
        CRecordingScriptHost::CloseChapter();
        m_Engine.CloseChapter();
    }

private:
    CAEngine& m_Engine;
};

std::unique_ptr<CGameWorldLink> MakeWorld(const CGameWorldSetup& setup) {
    // A null world plays the case in which the game cannot create one.
    if (!g_pFakes || g_pFakes->m_bWorldFails) return nullptr;
    auto world = std::make_unique<CFakeGameWorld>(setup);
    // m_pWorld stays with the first world while that one lives; later worlds are found in
    // m_Worlds.
    if (!g_pFakes->m_pWorld) g_pFakes->m_pWorld = world.get();
    g_pFakes->m_Worlds.push_back(world.get());
    // The hook sees the world before the caller does, so a test can still set answers such as
    // m_bOpens in time for the first Open.
    if (g_pFakes->m_OnWorld) g_pFakes->m_OnWorld(*world);
    return world;
}

CAudioServices* GetAudio() {
    // Null tells the engine that there is no sound. Otherwise the services belong to the fakes and
    // the caller must not delete them.
    return g_pFakes && g_pFakes->m_bSound ? &g_pFakes->m_Audio : nullptr;
}

std::unique_ptr<CScriptHost> MakeHost(CAEngine& engine, CGameWorldLink&) {
    // Unlike MakeWorld, this uses the fakes without a test for null, so they must still be alive.
    return std::make_unique<CFakeGameScriptHost>(g_pFakes->m_Scripts, engine);
}

std::unique_ptr<CHeadUpDisplayLink> MakeHud(const char* templateName, CAEngine&, bool christian) {
    auto hud = std::make_unique<CFakeHud>(g_pFakes->m_Log, templateName, christian);
    hud->Log(std::string("Create ") + templateName + " " + Flag(christian));
    // This follows the newest display, unlike m_pWorld, which stays with the first world.
    g_pFakes->m_pHud = hud.get();
    return hud;
}

std::unique_ptr<CDocBaseLink> MakeDocBase(const char* folder, bool christian, const char* font,
                                          int size, bool transitions, bool allOpen) {
    auto base = std::make_unique<CFakeDocBase>(g_pFakes->m_Log);
    base->Log("Create " + Text(folder) + " " + Flag(christian) + " " + Text(font) + " " +
              std::to_string(size) + " " + Flag(transitions) + " " + Flag(allOpen));
    // Points at the newest base and is cleared by Forget once that base is destroyed.
    g_pFakes->m_pDocBase = base.get();
    return base;
}

std::unique_ptr<CGameBaseLink> MakeGameBase(const char* folder, bool christian, const char* font,
                                            int size, bool transitions, bool allOpen) {
    auto base = std::make_unique<CFakeGameBase>(g_pFakes->m_Log);
    base->Log("Create " + Text(folder) + " " + Flag(christian) + " " + Text(font) + " " +
              std::to_string(size) + " " + Flag(transitions) + " " + Flag(allOpen));
    g_pFakes->m_pGameBase = base.get();
    return base;
}

std::unique_ptr<CGameMenuLink> MakeMenu(int profile, bool christian) {
    auto menu = std::make_unique<CFakeGameMenu>(g_pFakes->m_Log);
    // Result and slot are copied when the menu is made, so a test must set them before the game
    // opens it.
    menu->m_Result = g_pFakes->m_MenuResult;
    menu->m_Slot = g_pFakes->m_MenuSlot;
    g_pFakes->m_Log.push_back("Menu.Create " + std::to_string(profile) + " " + Flag(christian));
    return menu;
}

std::unique_ptr<CHomeScreenLink> MakeHome(const CHomeScreenSetup& setup) {
    auto home = std::make_unique<CFakeHomeScreen>(g_pFakes->m_Log, setup);
    // The answers are copied now; changing the fakes' fields later affects the next home screen,
    // not this one.
    home->m_ExitCode = g_pFakes->m_HomeExitCode;
    home->m_Choices = g_pFakes->m_HomeChoices;
    home->m_SoundDriver = g_pFakes->m_HomeSoundDriver;
    home->m_DisplayDevice = g_pFakes->m_HomeDisplayDevice;
    // Setups are collected over all home screens, so a test can compare what the game passed each
    // time it came back.
    g_pFakes->m_HomeSetups.push_back(setup);
    g_pFakes->m_pHome = home.get();
    return home;
}

} // namespace

CFakeScreenProcess::~CFakeScreenProcess() {
    // Leaves the process layer before the object goes away, so the layer keeps no pointer to a
    // destroyed process even if the screen was still shown.
    RemoveProcess(this);
}

CFakeHud::~CFakeHud() {
    if (g_pFakes) g_pFakes->Forget(this);
}
void CFakeHud::ShowScreen() {
    Log("Show");
    // Showing registers a real process with the process layer, so a test can see the screen as
    // part of what is running. HideScreen takes it out again.
    AddProcess(&m_Process, false, false, true);
}
void CFakeHud::HideScreen() {
    Log("Hide");
    RemoveProcess(&m_Process);
}
unsigned char CFakeHud::RunScreenModal() {
    Log("RunModal");
    // Returns the prepared answer at once; no modal loop runs.
    return m_ModalResult;
}
void CFakeHud::SetSpriteDirs(const char* first, const char* second) {
    Log("SetSpriteDirs " + Text(first) + " " + Text(second));
}
void CFakeHud::SetIconDirs(const char* first, const char* second) {
    Log("SetIconDirs " + Text(first) + " " + Text(second));
}
void CFakeHud::SetExploreBackdrop(const char* name, const char* key) {
    Log("SetExploreBackdrop " + Text(name) + " " + Text(key));
}
void CFakeHud::SetBackdropNames(const char* name, const char* prefix) {
    Log("SetBackdropNames " + Text(name) + " " + Text(prefix));
}
void CFakeHud::AddItem(int page, const char* iconName, int id, int state, const CWString& text) {
    Log("AddItem " + std::to_string(page) + " " + Text(iconName) + " " + std::to_string(id) + " " +
        std::to_string(state) + " " + Narrow(text));
    // Items are kept by page and id, so adding the same id again replaces its state.
    m_Items[page][id] = state;
}
void CFakeHud::AddNewItem(int page, const char* iconName, int id, int state, const CWString& text) {
    Log("AddNewItem " + std::to_string(page) + " " + Text(iconName) + " " + std::to_string(id) +
        " " + std::to_string(state) + " " + Narrow(text));
    // AddNewItem leaves the same state as AddItem; a test tells the two apart by the log.
    m_Items[page][id] = state;
}
void CFakeHud::RemoveItem(int page, int id) {
    Log("RemoveItem " + std::to_string(page) + " " + std::to_string(id));
    m_Items[page].erase(id);
}
void CFakeHud::SetItemState(int page, int id, int state) {
    Log("SetItemState " + std::to_string(page) + " " + std::to_string(id) + " " +
        std::to_string(state));
    // An item that was not added stays absent: the call is logged, but the test for its id keeps
    // the index operator from creating an entry.
    if (m_Items[page].count(id)) m_Items[page][id] = state;
}
void CFakeHud::ClearPage(int page) {
    Log("ClearPage " + std::to_string(page));
    // A negative page clears all pages at once.
    if (page < 0)
        m_Items.clear();
    else
        m_Items.erase(page);
}
void CFakeHud::SelectPage(int page, bool open) {
    Log("SelectPage " + std::to_string(page) + " " + Flag(open));
}
void CFakeHud::SetMode(int layout, bool forced) {
    Log("SetMode " + std::to_string(layout) + " " + Flag(forced));
    // Layout 0 is logged but leaves the last real layout in m_Layout.
    if (layout) m_Layout = layout;
}
void CFakeHud::SlideIn(int layout) {
    Log("SlideIn " + std::to_string(layout));
}
void CFakeHud::SlideOut(int layout) {
    Log("SlideOut " + std::to_string(layout));
}
void CFakeHud::HideWithPanel(int layout) {
    Log("HideWithPanel " + std::to_string(layout));
    // Hiding the display closes the info panel as well, so a later toggle opens it.
    m_bPanelOpen = false;
}
void CFakeHud::OpenInfoPanel() {
    Log("OpenInfoPanel");
    m_bPanelOpen = true;
}
void CFakeHud::CloseInfoPanel() {
    Log("CloseInfoPanel");
    m_bPanelOpen = false;
}
void CFakeHud::ToggleInfoPanel() {
    Log("ToggleInfoPanel");
    m_bPanelOpen = !m_bPanelOpen;
}
void CFakeHud::SetMainButtonActive(bool on) {
    Log("SetMainButtonActive " + Flag(on));
}
void CFakeHud::SetMainButtonNormal() {
    Log("SetMainButtonNormal");
}
void CFakeHud::SetMainButtonAlternate() {
    Log("SetMainButtonAlternate");
}
void CFakeHud::EnableMenuButton(bool on) {
    Log("EnableMenuButton " + Flag(on));
}
void CFakeHud::EnableBaseJeuButton(bool on) {
    Log("EnableBaseJeuButton " + Flag(on));
}
void CFakeHud::FlashBaseJeuButton() {
    Log("FlashBaseJeuButton");
}
void CFakeHud::SetTargetMode(bool on) {
    Log("SetTargetMode " + Flag(on));
    m_bTarget = on;
}
void CFakeHud::Suspend() {
    Log("Suspend");
    ++m_Suspensions;
}
void CFakeHud::Resume() {
    Log("Resume");
    // One Resume undoes any number of suspensions: after three calls to Suspend it brings the
    // count from 3 straight to 0.
    m_Suspensions = 0;
}
bool CFakeHud::TakeItemSelection(int& page, int& id) {
    page = m_SelectedPage;
    id = m_SelectedItem;
    // A selection is handed out once. With page 1 and item 5 prepared, the first call gives them
    // and returns true; the next gives -1 for both and returns false.
    m_SelectedPage = m_SelectedItem = -1;
    return page != -1;
}

CFakeDocBase::~CFakeDocBase() {
    if (g_pFakes) g_pFakes->Forget(this);
}
void CFakeDocBase::ShowScreen() {
    Log("Show");
    AddProcess(&m_Process, false, false, true);
}
void CFakeDocBase::HideScreen() {
    Log("Hide");
    RemoveProcess(&m_Process);
}
unsigned char CFakeDocBase::RunScreenModal() {
    Log("RunModal");
    return m_ModalResult;
}
void CFakeDocBase::SetFicheActive(int fiche, bool on) {
    Log("SetFicheActive " + std::to_string(fiche) + " " + Flag(on));
}
bool CFakeDocBase::Save() {
    Log("Save");
    // When the save is set to fail, the section is not begun at all, so nothing of this base
    // reaches the archive.
    return !m_bSaveFails && CArchiveWriter::BeginSection("BDoc");
}
bool CFakeDocBase::Restore(CArchiveReader&) {
    Log("Restore");
    // The reader is left unread; the log entry is what shows that the restore took place.
    return true;
}

CFakeGameBase::~CFakeGameBase() {
    if (g_pFakes) g_pFakes->Forget(this);
}
void CFakeGameBase::ShowScreen() {
    Log("ShowScreen");
    // ShowScreen and HideScreen change the process layer, while Show and Hide further down do no
    // more than log.
    AddProcess(&m_Process, false, false, true);
}
void CFakeGameBase::HideScreen() {
    Log("HideScreen");
    RemoveProcess(&m_Process);
}
unsigned char CFakeGameBase::RunScreenModal() {
    Log("RunModal");
    return m_ModalResult;
}
void CFakeGameBase::SelectQuestFiche(unsigned quest) {
    Log("SelectQuestFiche " + std::to_string(quest));
}
bool CFakeGameBase::SetBlocTexteActive(unsigned entry, unsigned quest, bool active,
                                       BJInfo* situation) {
    std::string call = "SetBlocTexteActive " + std::to_string(entry) + " " + std::to_string(quest) +
                       " " + Flag(active);
    // The situation is optional. Its fields are added to the log entry when it is given, the three
    // scenario numbers joined by slashes as in 1/2/3.
    if (situation)
        call += " " + std::string(situation->m_PlayerName.c_str()) + " " +
                std::to_string(situation->m_Area) + " " + std::to_string(situation->m_Module) +
                " " + std::to_string(situation->m_Target) + " " +
                std::to_string(situation->m_Scenario[0]) + "/" +
                std::to_string(situation->m_Scenario[1]) + "/" +
                std::to_string(situation->m_Scenario[2]);
    Log(call);
    // A refusal leaves the situation out of m_Kept. An accepted call stores the pointer there even
    // when it is null, so the entries match the accepted calls one to one.
    if (!m_bTakes) return false;
    m_Kept.emplace_back(situation);
    return true;
}
void CFakeGameBase::Show() {
    Log("Show");
}
void CFakeGameBase::Hide() {
    Log("Hide");
}
void CFakeGameBase::ClearSelectedLink() {
    Log("ClearSelectedLink");
    m_pSelected = nullptr;
}
bool CFakeGameBase::Save() {
    Log("Save");
    return CArchiveWriter::BeginSection("BJeu");
}
bool CFakeGameBase::Restore(CArchiveReader&) {
    Log("Restore");
    return true;
}

int CFakeGameMenu::Run(int startScreen, int enableMask) {
    m_Log.push_back("Menu.Run " + std::to_string(startScreen) + " " + std::to_string(enableMask));
    // The result was copied in by MakeMenu; the start screen and mask are logged but do not change
    // it.
    return m_Result;
}

int CFakeHomeScreen::Execute() {
    m_Log.push_back("Home.Execute");
    return m_ExitCode;
}

CFakeGameWorld::~CFakeGameWorld() {
    if (g_pFakes) g_pFakes->Forget(this);
}
bool CFakeGameWorld::Open() {
    Log("Open");
    // Lets a test create a world successfully and still have its opening fail, which is a
    // different case from MakeWorld returning null.
    return m_bOpens;
}
void CFakeGameWorld::Pause() {
    Log("Pause");
    m_bPaused = true;
}
void CFakeGameWorld::Resume() {
    Log("Resume");
    m_bPaused = false;
}
bool CFakeGameWorld::Save() {
    Log("Save");
    // The flag is tested first, so a failing save does not begin the "Eng" section.
    return !m_bSaveFails && CArchiveWriter::BeginSection("Eng");
}
bool CFakeGameWorld::Restore(CArchiveReader&) {
    Log("Restore");
    return m_bRestores;
}
void CFakeGameWorld::SeedRandom(uint32_t seed) {
    // The seed is kept as a number besides being logged, so a test can compare it without taking
    // the log text apart.
    m_Seed = seed;
    Log("SeedRandom " + std::to_string(seed));
}
void CFakeGameWorld::SeedEntities(uint32_t seed) {
    m_EntitySeed = seed;
    Log("SeedEntities " + std::to_string(seed));
}
void CFakeGameWorld::SetRunFlag(bool on) {
    Log("SetRunFlag " + Flag(on));
}
bool CFakeGameWorld::Draw(CImage& screen) {
    Log("Draw " + Frame(m_Viewport));
    // A screen that cannot be locked gives false with no pixel written; the log entry has been
    // made by then.
    if (!screen.Lock(0)) return false;
    // Fills the whole screen with m_Colour, not just the viewport, which appears in the log alone.
    // Pixels are taken as 16 bits wide, and each row is fetched by its own address because rows
    // need not follow one another without gaps.
    for (uint32_t y = 0; y < screen.m_Height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(screen.Row(static_cast<int32_t>(y)));
        std::fill(row, row + screen.m_Width, m_Colour);
    }
    screen.Unlock();
    return true;
}
void CFakeGameWorld::SetViewport(const CWorldViewport& viewport) {
    Log("SetViewport " + Frame(viewport));
    m_Viewport = viewport;
}
void CFakeGameWorld::SetViewRect(const CWorldViewport& rect) {
    Log("SetViewRect " + Frame(rect));
    m_ViewRect = rect;
}
// Makes a 640 by 480 picture in a single colour. The three captures use different ones, 0x1111,
// 0x2222 and 0x3333, so one pixel is enough to tell which capture was used.
std::unique_ptr<CMemoryImage> CFakeGameWorld::MakeCapture(uint16_t colour) {
    auto image = std::make_unique<CMemoryImage>();
    image->Create(640, 480, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1);
    image->Lock(0);
    for (uint32_t y = 0; y < image->m_Height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(image->Row(static_cast<int32_t>(y)));
        std::fill(row, row + image->m_Width, colour);
    }
    image->Unlock();
    return image;
}
bool CFakeGameWorld::CreateAreaExitCapture(bool flag) {
    Log("CreateAreaExitCapture " + Flag(flag));
    m_AreaExit = MakeCapture(0x1111);
    return true;
}
bool CFakeGameWorld::CreateFrameCapture(bool flag) {
    Log("CreateFrameCapture " + Flag(flag));
    m_Frame = MakeCapture(0x2222);
    return true;
}
bool CFakeGameWorld::CreateModuleExitCapture(bool flag) {
    Log("CreateModuleExitCapture " + Flag(flag));
    m_ModuleExit = MakeCapture(0x3333);
    return true;
}
void CFakeGameWorld::RequestFrameCapture() {
    // Logs the request and leaves m_Frame alone; a picture appears there when CreateFrameCapture
    // is called.
    Log("RequestFrameCapture");
}
bool CFakeGameWorld::AddDarkRect(int id, const CRect& rect, int level) {
    Log("AddDarkRect " + std::to_string(id) + " " + std::to_string(rect.left) + " " +
        std::to_string(rect.top) + " " + std::to_string(rect.right) + " " +
        std::to_string(rect.bottom) + " " + std::to_string(level));
    // Adding an id a second time replaces both its rectangle and its level.
    m_DarkRects[id] = {rect, level};
    return true;
}
bool CFakeGameWorld::RemoveDarkRect(int id) {
    Log("RemoveDarkRect " + std::to_string(id));
    return m_DarkRects.erase(id) != 0;
}
bool CFakeGameWorld::GetDarkRect(int id, CRect& rect) {
    auto found = m_DarkRects.find(id);
    // For an unknown id the caller's rectangle is left as it was.
    if (found == m_DarkRects.end()) return false;
    rect = found->second.first;
    return true;
}
bool CFakeGameWorld::LockCamera() {
    Log("LockCamera");
    return true;
}
bool CFakeGameWorld::RetargetCamera(bool immediate) {
    Log("RetargetCamera " + Flag(immediate));
    return true;
}
bool CFakeGameWorld::AddTimer(int id) {
    Log("AddTimer " + std::to_string(id));
    // Adding an id that exists resets its timer to a fresh one.
    m_Timers[id] = Timer();
    return true;
}
bool CFakeGameWorld::StartTimer(int id) {
    auto found = m_Timers.find(id);
    if (found == m_Timers.end()) return false;
    found->second.m_Active = true;
    // Starting counts from zero again, even for a timer that was stopped with a value or is still
    // running, since an active timer is read from its start time alone.
    found->second.m_Start = GetClockTime();
    return true;
}
bool CFakeGameWorld::StopTimer(int id) {
    auto found = m_Timers.find(id);
    if (found == m_Timers.end()) return false;
    // The value has to be taken while the timer is still active: once the flag is off,
    // GetTimerValue returns the stored m_Value instead of measuring. Stopping a stopped timer
    // therefore keeps its value.
    found->second.m_Value = GetTimerValue(id);
    found->second.m_Active = false;
    return true;
}
bool CFakeGameWorld::IsTimerActive(int id) {
    auto found = m_Timers.find(id);
    return found != m_Timers.end() && found->second.m_Active;
}
int CFakeGameWorld::GetTimerValue(int id) {
    auto found = m_Timers.find(id);
    if (found == m_Timers.end()) return 0;
    if (!found->second.m_Active) return found->second.m_Value;
    // The clock difference is scaled by 1000 and cut to a whole number, so 1.5 reads as 1500. An
    // unknown timer reads as 0, the same as one just started.
    return static_cast<int>((GetClockTime() - found->second.m_Start) * 1000.0);
}
bool CFakeGameWorld::DeleteTimer(int id) {
    Log("DeleteTimer " + std::to_string(id));
    return m_Timers.erase(id) != 0;
}
void CFakeGameWorld::SetAreaListener(CGameAreaListener* listener) {
    Log(listener ? "SetAreaListener" : "SetAreaListener null");
    m_pListener = listener;
}
bool CFakeGameWorld::GetParentLandscapeID(unsigned& landscape) {
    // A negative m_ParentLandscape means that there is no parent, and the caller's value is then
    // not changed.
    if (m_ParentLandscape < 0) return false;
    landscape = static_cast<unsigned>(m_ParentLandscape);
    return true;
}
bool CFakeGameWorld::GetRegionInfo(unsigned area, CString& name, CString& icon) {
    auto found = m_Regions.find(area);
    if (found == m_Regions.end()) return false;
    name = found->second.first.c_str();
    icon = found->second.second.c_str();
    return true;
}
bool CFakeGameWorld::GetModuleID(unsigned& module) {
    module = m_Module;
    return true;
}
bool CFakeGameWorld::FindEntityByName(const char* name) {
    return m_EntityNames.count(name) != 0;
}
bool CFakeGameWorld::GetEntityNames(int entity, CString& name, CString& typeName) {
    // Entity -1 is the player, whose real id is asked from the services before the lookup.
    auto found = m_Names.find(entity == -1 ? m_Services.GetPlayerID() : entity);
    if (found == m_Names.end()) return false;
    name = found->second.first.c_str();
    typeName = found->second.second.c_str();
    return true;
}
bool CFakeGameWorld::SetEntityArea(int entity, unsigned area, unsigned module) {
    Log("SetEntityArea " + std::to_string(entity) + " " + std::to_string(area) + " " +
        std::to_string(module));
    return true;
}
bool CFakeGameWorld::SetEntityModule(int entity, unsigned module) {
    Log("SetEntityModule " + std::to_string(entity) + " " + std::to_string(module));
    return true;
}
bool CFakeGameWorld::SetEntityFrame(int entity, const CEntityFrame& frame) {
    Log("SetEntityFrame " + std::to_string(entity) + " " +
        std::to_string(static_cast<int>(frame.m_Position[0])));
    return true;
}
bool CFakeGameWorld::RefreshEntityPosition(int entity) {
    Log("RefreshEntityPosition " + std::to_string(entity));
    return true;
}
bool CFakeGameWorld::ResetEntityTime(int entity) {
    Log("ResetEntityTime " + std::to_string(entity));
    return true;
}
bool CFakeGameWorld::SetSceneFlag(int entity, bool on) {
    Log("SetSceneFlag " + std::to_string(entity) + " " + Flag(on));
    return true;
}
bool CFakeGameWorld::SwapAlterEgo(unsigned id, bool place) {
    Log("SwapAlterEgo " + std::to_string(id) + " " + Flag(place));
    return true;
}
bool CFakeGameWorld::GetMapPosition(int entity, int width, int height, int& x, int& y, int& angle,
                                    bool wholeArea) {
    Log("GetMapPosition " + std::to_string(entity) + " " + std::to_string(width) + " " +
        std::to_string(height) + " " + Flag(wholeArea));
    // The question is logged even when the fake is set not to answer, in which case x, y and angle
    // keep the caller's values.
    if (!m_bMapAnswers) return false;
    x = m_MapPosition[0];
    y = m_MapPosition[1];
    angle = m_MapPosition[2];
    return true;
}
bool CFakeGameWorld::AddGotoWatch(CAnimMarkerCallback* watcher, int entity) {
    Log("AddGotoWatch " + std::string(watcher->GetName()) + " " + std::to_string(entity));
    // The list takes ownership of the watcher, so the caller must not delete it. It is destroyed
    // by RemoveGotoWatch, after FireGoto has called it, or with the world.
    m_GotoWatches.emplace_back(watcher, entity);
    return true;
}
bool CFakeGameWorld::RemoveGotoWatch(int watcherId, int entity) {
    Log("RemoveGotoWatch " + std::to_string(watcherId) + " " + std::to_string(entity));
    // Both the entity and the watcher's id must match, and the first such entry alone is removed.
    auto found = std::find_if(m_GotoWatches.begin(), m_GotoWatches.end(), [&](const auto& w) {
        return w.second == entity && w.first->GetId() == watcherId;
    });
    if (found == m_GotoWatches.end()) return false;
    m_GotoWatches.erase(found);
    return true;
}
bool CFakeGameWorld::GotoBox(int entity, unsigned box, bool run, bool flag) {
    Log("GotoBox " + std::to_string(entity) + " " + std::to_string(box) + " " + Flag(run) + " " +
        Flag(flag));
    return true;
}
bool CFakeGameWorld::GotoObj(int entity, int target, bool run, bool flag) {
    Log("GotoObj " + std::to_string(entity) + " " + std::to_string(target) + " " + Flag(run) + " " +
        Flag(flag));
    return true;
}
bool CFakeGameWorld::StopWalk(int entity) {
    Log("StopWalk " + std::to_string(entity));
    return true;
}
bool CFakeGameWorld::OrientToObj(int entity, int target) {
    Log("OrientToObj " + std::to_string(entity) + " " + std::to_string(target));
    return true;
}
bool CFakeGameWorld::IsDoorOpen(unsigned door) {
    return m_OpenDoors.count(door) != 0;
}
// Plays the arrival of an entity: calls its watches in the order they were added, drops them, and
// returns how many were called. With watches for entities 3, 5 and 3, FireGoto(3) returns 2 and
// leaves the one for 5.
int CFakeGameWorld::FireGoto(int entity) {
    int fired = 0;
    // The index does not advance after a removal, because the next entry has moved into its place.
    // Reading the size each time round also takes in watches that a callback adds.
    for (size_t i = 0; i < m_GotoWatches.size();) {
        if (m_GotoWatches[i].second != entity) {
            ++i;
            continue;
        }
        // The watch leaves the list before it is called, as the callback may change the list
        // itself. The local owner keeps the watcher alive until the call has returned.
        std::unique_ptr<CAnimMarkerCallback> watcher = std::move(m_GotoWatches[i].first);
        m_GotoWatches.erase(m_GotoWatches.begin() + static_cast<std::ptrdiff_t>(i));
        watcher->Call(entity, watcher->GetName(), watcher->GetValue());
        ++fired;
    }
    return fired;
}

CGameLinkFakes::CGameLinkFakes() {
    // The factories depend on this pointer, so it is set before they are put into the table.
    g_pFakes = this;
    CGameLinks& links = GetGameLinks();
    links.CreateWorld = &MakeWorld;
    links.GetAudioServices = &GetAudio;
    links.CreateScriptHost = &MakeHost;
    links.CreateHeadUpDisplay = &MakeHud;
    links.CreateDocBase = &MakeDocBase;
    links.CreateGameBase = &MakeGameBase;
    links.CreateGameMenu = &MakeMenu;
    links.CreateHomeScreen = &MakeHome;
}

CGameLinkFakes::~CGameLinkFakes() {
    // Puts back a default table, not the one found at construction. With g_pFakes cleared as well,
    // fakes destroyed after this point skip Forget.
    GetGameLinks() = CGameLinks();
    g_pFakes = nullptr;
}

// Called from destructors, so the address is compared and not followed. When the first world goes,
// m_pWorld becomes null even if others remain, and the next world created takes its place.
void CGameLinkFakes::Forget(const void* object) {
    if (object == m_pWorld) m_pWorld = nullptr;
    m_Worlds.erase(std::remove(m_Worlds.begin(), m_Worlds.end(), object), m_Worlds.end());
    if (object == m_pHud) m_pHud = nullptr;
    if (object == m_pDocBase) m_pDocBase = nullptr;
    if (object == m_pGameBase) m_pGameBase = nullptr;
}

CGameLinkFakes* GetCurrentGameLinkFakes() {
    // Null when no CGameLinkFakes is alive, so callers have to test the result.
    return g_pFakes;
}
