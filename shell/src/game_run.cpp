/*
 * Advances and paints one frame of the game. Run() looks at m_State, steps the engine, passes what
 * the engine posted on to the display, the documentation and the game base, then steps the
 * interpreter or the scene in progress, and last deals with saves and the way out. Draw() paints
 * the picture m_DrawMode asks for and lays the running transitions over it. The two meet in flags:
 * Run() starts a colour fade and waits on m_bFadeRunning, which Draw() clears, so the states move
 * on when both are called in turn. Menus and movies run inside a call, with world, engine and
 * interpreter paused around them.
 */
#include "adventure/audio_services.h"
#include "adventure/engine.h"
#include "adventure/fight.h"
#include "adventure/message.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "gfx2d/image_convert.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/primitives.h"
#include "gfx2d/text_box.h"
#include "platform/gdi.h"
#include "script/interp.h"
#include "shell/game.h"
#include "shell/install.h"
#include "shell/locale_presets.h"
#include "shell/movie.h"
#include "shell/process_layer.h"
#include "shell/settings.h"
#include "shell/shell_system.h"
#include "shell/toolkit_link.h"

#include <cstdio>

namespace {

constexpr double kGameOverSeconds = 3.0;
constexpr double kWhiteSeconds = 1.0;
constexpr int kColourFadeMs = 1500;
constexpr int kCrossFadeMs = 1000;
// One id serves the one rectangle behind the subtitle, so DrawSubtitle() can ask the world whether
// it is already there instead of keeping its own record.
constexpr int kDarkRectId = 0;
constexpr int kDarkRectLevel = 128;
constexpr int kDarkRectMargin = 8;
constexpr uint32_t kPauseTextColour = 0xFFC8C800;
constexpr int kPauseTextSize = 66;

// Moves every node of the engine's list into a local one: the drains work on what the frame
// produced, and whatever they call may post again.
void TakeOver(CObjectList& from, CObjectList& to) {
    // The head is read afresh on each turn, so the loop ends when the source is empty. A node is
    // taken out of one list before it enters the other, and the caller then disposes of it with
    // DeleteAll() on the local list.
    while (CNamedObject* node = from.GetHead()) {
        from.Remove(node);
        to.Insert(node);
    }
}

// The toolkit entry may be unset; the text is then laid out left to right.
bool IsRightToLeft() {
    const CToolkitLink& toolkit = GetToolkitLink();
    return toolkit.IsRightToLeft && toolkit.IsRightToLeft();
}

// A hook in the game links takes precedence over the platform call. GiveScreenDC() tests its own
// hook separately, so the two hooks have to be set as a pair, or a context would go back by
// another way than it came.
HDC TakeScreenDC() {
    const CGameLinks& links = GetGameLinks();
    return links.GetScreenDC ? links.GetScreenDC() : GetScreenDC();
}

void GiveScreenDC(HDC dc) {
    const CGameLinks& links = GetGameLinks();
    if (links.ReleaseScreenDC)
        links.ReleaseScreenDC(dc);
    else
        ReleaseScreenDC(dc);
}

// The copy has the screen's size and format. A false return means it could not be created, and the
// callers in Draw() then end their fade rather than go on without a picture.
bool CopyOfScreen(CImage& screen, CMemoryImage& copy) {
    if (!copy.Create(screen.m_Width, screen.m_Height, screen.m_Format, 0, 1)) return false;
    CopyImage(copy, screen);
    return true;
}

} // namespace

// Stops the world first and the interpreter last; ResumeAll() goes the opposite way. Any of the
// three may be absent, for instance the interpreter before the intro has ended.
void CGame::PauseAll() {
    if (m_pWorld) m_pWorld->Pause();
    if (m_pEngine) m_pEngine->Pause();
    if (m_pInterp) m_pInterp->Pause();
}

void CGame::ResumeAll() {
    if (m_pInterp) m_pInterp->Resume();
    if (m_pEngine) m_pEngine->Resume();
    if (m_pWorld) m_pWorld->Resume();
}

void CGame::PlayVoice(CSoundVoicePort* voice) {
    if (voice) voice->Play(false);
}

// Returns 2 when the game is over or was never begun, 1 to be called again, and -1 when a replay
// could not be started.
int CGame::Run() {
    if (!m_bBegun) return 2;
    // Reached once the fades after a lost game have ended in black. StartGameOver() moves
    // m_SubState on to the scene, so the test fails on the next call.
    if (m_State == kGameOver && m_SubState == kGameOverBlack) {
        if (m_pHud) m_pHud->Suspend();
        StartGameOver();
    }
    // StepReplay() answers true when the replay has finished. Until then nothing else of the frame
    // runs; afterwards the call goes on in whatever state EndReplay() leaves.
    if (m_State == kReplay) {
        if (!StepReplay()) return 1;
        EndReplay();
    }
    // While the game base is open the engine and the scripts stand still. A close request is
    // looked at before a chosen situation, so closing wins if both are waiting.
    if (m_State == kGameBase) {
        if (m_pBaseJeu) {
            if (m_pBaseJeu->TakeCloseRequest()) {
                CloseGameDatabase();
                return 1;
            }
            if (const BJInfo* situation = m_pBaseJeu->GetSelectedLink()) {
                if (!StartReplay(*situation)) return -1;
                StepReplay();
            }
        }
        return 1;
    }

    // The game-over state passes this test on purpose of its scene, which StepInterpreter()
    // advances. A capture fade blocks the block because Draw() has paused everything until that
    // fade is over.
    if (!m_bPause && m_State != kEnding && !m_bCaptureFade) {
        if (m_pHud && m_pEngine) {
            if (m_pHud->TakeMainButtonClick()) ShowMap();
            if (m_pHud->TakeBaseJeuRequest()) {
                // Returning here keeps the engine from taking a step in the frame that opens the
                // base.
                OpenGameDatabase();
                return 1;
            }
            // The menu is modal and may set m_State to kEnding. The rest of this call still runs,
            // which is how the save it asks for on quitting gets made further down.
            if (m_pHud->TakeMenuRequest()) RunMenu();
            // The display's two choices are the player's one way to a fight a conversation
            // offers, and the display lies below the screen while he talks: it comes up with
            // them, and goes down again when the offer goes without a fight.
            const bool target = m_pEngine->m_CombatTarget != kNone;
            // The display's state is compared with the engine's, so the slides start on a change
            // and not in each frame. In the combat layout the display stays up, because the offer
            // then went away in favour of a fight.
            if (m_pHud->IsTargetPresent() && !target) {
                m_pHud->SetTargetMode(false);
                if (m_pHud->GetLayout() != CHeadUpDisplayLink::kCombatLayout) m_pHud->SlideOut(0);
            } else if (!m_pHud->IsTargetPresent() && target) {
                m_pHud->SlideIn(CHeadUpDisplayLink::kTargetLayout);
                m_pHud->SetTargetMode(true);
            }
            // The engine gets the id of the event current at the click along with the request, so
            // both must be written before it runs below.
            if (m_pHud->TakeCombatRequest()) {
                m_pEngine->m_FightRequest = true;
                m_pEngine->m_RequestingEvent = m_pEngine->GetServer().GetCurrentEventId();
            }
        }
        // During a hold the world's services still step, while the engine and, further down, the
        // interpreter wait. Draw() lifts the hold when the capture fade or the iris ends.
        if (!m_pEngine || m_bEngineHold) {
            if (m_pWorld) m_pWorld->GetServices().Step();
        } else {
            // The player's selection is handed over before the engine runs, so it counts in this
            // frame.
            int page = -1;
            int item = -1;
            if (m_pHud && m_pHud->TakeItemSelection(page, item)) {
                m_pEngine->m_SelectedKind = page;
                m_pEngine->m_SelectedItem = item;
            }
            m_pEngine->Run();
            // The drains follow the engine's step directly because they read what it has just
            // posted. DrainItemMessages() also settles m_bPanelLocked, which StepInterpreter()
            // reads next to switch the menu button.
            DrainItemMessages();
            DrainDocMessages();
            DrainJeuMessages();
        }
        // A failed step ends the game without a fade: kEndingDone is picked up at the bottom of
        // this same call, which then returns 2.
        if (!m_bEngineHold && StepInterpreter() == -1) {
            m_State = kEnding;
            m_SubState = kEndingDone;
        }
    }

    if (m_State == kGameOver || GetShellSettings().m_InstallType == kInstallVolatile) {
        const double now = GetClockTime();
        // The way from defeat to the scene takes about seven seconds: 3 of waiting, 1.5 of fading
        // to white, 1 of white and 1.5 of fading to black. Each case leaves by changing
        // m_SubState, so one stage at most passes per call.
        switch (m_SubState) {
        case kGameOverWait:
            if (now - m_TimeMark > kGameOverSeconds) {
                m_SubState = kGameOverToWhite;
                StartColourFade(255, 255, 255);
            }
            break;
        case kGameOverToWhite:
            if (!m_bFadeRunning) {
                // The plain colour takes over as soon as the fade has finished; otherwise the next
                // Draw() would show the world again. The black stage does the same.
                m_DrawMode = kDrawWhite;
                m_TimeMark = now;
                m_SubState = kGameOverWhite;
            }
            break;
        case kGameOverWhite:
            if (now - m_TimeMark > kWhiteSeconds) {
                StartColourFade(0, 0, 0);
                m_SubState = kGameOverToBlack;
            }
            break;
        case kGameOverToBlack:
            if (!m_bFadeRunning) {
                m_DrawMode = kDrawBlack;
                m_SubState = kGameOverBlack;
            }
            break;
        default:
            break;
        }
    } else if (m_pWorld) {
        // A slot other than 0 is a save the player chose in the menu. Slot 0 is handled by the
        // next test, together with the engine's own request, so a single frame can write both.
        if (m_pEngine && m_bSaveRequest && m_RequestedSlot != 0) SaveGame(m_RequestedSlot, false);
        if (m_pEngine && (m_pEngine->m_SaveRequest || (m_bSaveRequest && m_RequestedSlot == 0)))
            SaveGame(0, true);
    }

    if (m_State == kEnding) {
        // After the fade the draw mode turns black and the call still returns 1, which leaves room
        // for one black frame before the next call returns 2.
        if (m_SubState == kEndingFade && !m_bFadeRunning) {
            m_SubState = kEndingDone;
            m_DrawMode = kDrawBlack;
        } else if (m_SubState == kEndingDone) {
            return 2;
        }
    }
    return 1;
}

// Steps whatever m_State is playing. Run() acts on -1 alone; the other results matter inside this
// method.
int CGame::StepInterpreter() {
    switch (m_State) {
    case kPlay: {
        if (!m_pInterp) return 0;
        int result = m_pInterp->Step(true);
        if (result == CInterp::kStepFailed) return -1;
        // m_bMenuEnabled remembers what the buttons were last told, so they are called when the
        // lock changes and left alone otherwise.
        if (m_pHud) {
            if (m_bMenuEnabled && m_bPanelLocked) {
                m_pHud->EnableMenuButton(false);
                m_pHud->EnableBaseJeuButton(false);
                m_bMenuEnabled = false;
            } else if (!m_bMenuEnabled && !m_bPanelLocked) {
                m_pHud->EnableMenuButton(true);
                m_pHud->EnableBaseJeuButton(true);
                m_bMenuEnabled = true;
            }
        }
        if (m_pInterp->IsCtrRunning()) {
            ShowPointer(false);
            if (m_pHud) m_pHud->HideWithPanel(0);
        }
        // The movie plays to its end inside this step. The name is held in a local copy for that
        // time, and the result of EndCinematic() replaces the step's own, so a script that
        // finishes with a movie still reaches the game-over or side-ended branch below.
        if (!m_pInterp->GetCinematic().empty()) {
            const std::string name = m_pInterp->GetCinematic();
            PauseAll();
            if (m_pHud) m_pHud->Suspend();
            m_bHidden = true;
            FadeScreenToBlack();
            PlayMovie(name.c_str(), false);
            result = m_pInterp->EndCinematic();
            m_bHidden = false;
            ResumeAll();
        }
        // The code is kept for StepGameOver(), which uses it as the row of lines to speak, and the
        // time mark starts the wait that Run() measures.
        if (result == CInterp::kStepGameOver) {
            m_State = kGameOver;
            m_SubState = kGameOverWait;
            m_GameOverRow = m_pInterp->GetGameOverCode();
            m_TimeMark = GetClockTime();
        } else if (result == CInterp::kStepSideEnded) {
            if (m_bEpilogue) {
                StartEpilogue();
            } else {
                m_State = kEnding;
                m_SubState = kEndingDone;
            }
        }
        return result;
    }
    // The intro locks the menu button in the same way but leaves the game base button alone.
    // EndIntro() follows in the very frame StepIntro() reports the end.
    case kIntro: {
        if (m_pHud) {
            if (m_bMenuEnabled && m_bPanelLocked) {
                m_pHud->EnableMenuButton(false);
                m_bMenuEnabled = false;
            } else if (!m_bMenuEnabled && !m_bPanelLocked) {
                m_pHud->EnableMenuButton(true);
                m_bMenuEnabled = true;
            }
        }
        if (!StepIntro()) return 0;
        return EndIntro();
    }
    case kEpilogue:
        if (StepEpilogue()) EndScene();
        return 0;
    // During the wait and the fades the sub-state is a different one, so no line is spoken before
    // StartGameOver() has set the scene up.
    case kGameOver:
        if (m_SubState == kGameOverScene && StepGameOver()) EndScene();
        return 0;
    default:
        return 0;
    }
}

// Turns the finished intro into the game proper. StepIntro() must have set m_Side by now, since
// the interpreter and the icons are chosen by it. A return of -1 makes Run() end the game.
int CGame::EndIntro() {
    PlayMovie("Intro2", true);
    m_State = kPlay;
    if (!CreateInterpreter(static_cast<unsigned>(m_Side), false)) return -1;
    if (m_pInterp->LoadScripts(kNone, true) != 0) return -1;
    // Side 1 uses a different icon table. It is loaded aside and moved in afterwards, so a failed
    // load leaves m_pIcons as it was.
    if (m_Side == 1) {
        auto icons = std::make_unique<CIconsDatabase>();
        if (!icons->Load(IconsFile(true).c_str())) return 0;
        m_pIcons = std::move(icons);
    }
    if (!CreateDatabases(false)) return -1;
    if (m_pBaseJeu) m_pBaseJeu->Hide();
    // The intro's display is hidden and destroyed before CreateHud() builds the one for the game,
    // so the two never exist together.
    if (m_pHud) {
        m_pHud->HideScreen();
        m_pHud.reset();
    }
    CreateHud();
    if (m_pHud) m_pHud->SetMainButtonActive(true);
    unsigned area = 0;
    CString region;
    CString icon;
    if (m_pHud && m_pWorld && m_pWorld->GetServices().GetAreaID(area) &&
        m_pWorld->GetRegionInfo(area, region, icon))
        m_pHud->SetExploreBackdrop(region.c_str(), icon.c_str());
    ShowPointer(false);
    return 1;
}

// Finds the icon name and the text of an inventory item; m_pIcons and the catalog of that kind
// must be loaded. Kind 1 with icon number 7 gives "iic1007". An unknown kind yields an empty name
// and text, and an item missing from the catalog yields an empty text with its icon name kept.
void CGame::IconText(int kind, uint32_t item, CString& icon, CWString& text) const {
    text = CWString();
    if (kind < 0 || kind > 2) {
        // The three catalogs and icon tables are those of the inventory kinds.
        WarningMessage("CGame: page d'inventaire inconnue : %d", kind);
        icon = "";
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "iic%u%03u", static_cast<unsigned>(kind),
                  static_cast<unsigned>(m_pIcons->GetIconNumber(kind, item)));
    icon = name;
    if (!m_IconCatalogs[static_cast<size_t>(kind)]->GetText(static_cast<int>(item), text))
        text = CWString();
}

// Passes the engine's inventory and dialogue news to the display. The order of the loops counts:
// page commands come first so that a clear does not wipe items given in the same frame, removals
// follow additions so that an item given and taken ends up gone, and states come last so that they
// find items just added.
void CGame::DrainItemMessages() {
    if (!m_pHud || !m_pEngine) return;
    CWorldServices* services = m_pWorld ? &m_pWorld->GetServices() : nullptr;
    if (services && !services->IsStandby(-1) &&
        m_pHud->GetLayout() == CHeadUpDisplayLink::kExploreLayout && !m_pHud->IsInfoPanelOpen()) {
        ShowPointer(false);
        m_pHud->HideWithPanel(0);
    }
    CObjectList given, taken, states, commands;
    TakeOver(m_pEngine->m_ItemsGiven, given);
    TakeOver(m_pEngine->m_ItemsTaken, taken);
    TakeOver(m_pEngine->m_ItemStates, states);
    TakeOver(m_pEngine->m_InterfaceCommands, commands);

    // The first argument is the command: 1 selects a page, 5 clears one, and 6 clears with -1 in
    // place of a page number. Other values are passed over.
    for (CNamedObject* node : commands) {
        const auto* message = static_cast<CSrvEvtMsg*>(node);
        const uint32_t a = message->m_Arg[0];
        const int b = static_cast<int>(message->m_Arg[1]);
        if (a == 5)
            m_pHud->ClearPage(b);
        else if (a == 6)
            m_pHud->ClearPage(-1);
        else if (a == 1)
            m_pHud->SelectPage(b, false);
    }
    // The flag is consumed here, ahead of the additions, so what the player receives in this frame
    // survives the clearing.
    if (m_pEngine->m_PlayerRecordDropped) {
        m_pEngine->m_PlayerRecordDropped = false;
        m_pHud->ClearPage(-1);
    }
    bool announced = false;
    for (CNamedObject* node : given) {
        const auto* message = static_cast<CSrvEvtMsg*>(node);
        const uint32_t item = message->m_Arg[0];
        const int page = static_cast<int>(message->m_Arg[1]);
        CString icon;
        CWString text;
        IconText(page, item, icon, text);
        // A third argument of 1 adds the item quietly. Anything else announces it, and the sound
        // follows the loop, so three new items are heard once.
        if (message->m_Arg[2] == 1) {
            m_pHud->AddItem(page, icon.c_str(), static_cast<int>(item), 1, text);
        } else {
            m_pHud->AddNewItem(page, icon.c_str(), static_cast<int>(item), 1, text);
            announced = true;
        }
    }
    if (announced) PlayVoice(m_Voices[0]);
    for (CNamedObject* node : taken) {
        const auto* message = static_cast<CSrvEvtMsg*>(node);
        m_pHud->RemoveItem(static_cast<int>(message->m_Arg[1]),
                           static_cast<int>(message->m_Arg[0]));
    }
    for (CNamedObject* node : states) {
        const auto* message = static_cast<CSrvEvtMsg*>(node);
        m_pHud->SetItemState(static_cast<int>(message->m_Arg[1]),
                             static_cast<int>(message->m_Arg[0]),
                             static_cast<int>(message->m_Arg[2]));
    }
    given.DeleteAll();
    taken.DeleteAll();
    states.DeleteAll();
    commands.DeleteAll();

    // Leaving is handled before entering, so a dialogue left and another entered in one frame
    // finish with m_bDialogueMode set. For the same reason the end of a dialog is tested before a
    // beginning, and the beginning's lock prevails.
    if (m_pEngine->m_LeaveDialog) {
        m_pHud->SelectPage(0, false);
        if (!m_pHud->IsInfoPanelOpen()) {
            m_pHud->SetMode(CHeadUpDisplayLink::kExploreLayout, false);
        } else {
            m_pHud->HideWithPanel(1);
            ShowPointer(false);
        }
        m_bDialogueMode = false;
        m_bPanelLocked = false;
    }
    if (m_pEngine->m_ShowEntry) {
        m_bDialogueMode = true;
        m_bPanelLocked = false;
        CString name;
        CString typeName;
        if (m_pWorld && m_pWorld->GetEntityNames(static_cast<int>(m_pEngine->m_ShowEntryCharacter),
                                                 name, typeName))
            m_pHud->SetBackdropNames(name.c_str(), typeName.c_str());
        m_pHud->SelectPage(1, false);
        m_pHud->SlideOut(2);
        ShowPointer(true);
    }
    if (m_pEngine->m_DialogEnds) {
        m_pHud->SetMainButtonNormal();
        m_bPanelLocked = false;
    }
    if (m_pEngine->m_DialogBegins) {
        m_pHud->SetMainButtonAlternate();
        m_bPanelLocked = true;
    }
    // Outside a dialogue the lock is worked out anew each time, overriding what the branches above
    // put there. It holds during a running event, a journey, an offered or selected fight and a
    // combat.
    if (!m_bDialogueMode) {
        unsigned combat = 0;
        m_bPanelLocked = m_pEngine->m_EventRunning || (m_pWorld && m_pWorld->IsTravelPending()) ||
                         m_pEngine->IsTravelling() || m_pEngine->m_CombatTarget != kNone ||
                         m_pEngine->GetSelectedFight() != nullptr ||
                         m_pEngine->GetCurrentCombat(combat);
    }
}

// Opens the unlocked entries in the documentation. Several unlocks in a frame share one sound.
void CGame::DrainDocMessages() {
    if (!m_pBaseDoc || !m_pEngine) return;
    CObjectList unlocks;
    TakeOver(m_pEngine->m_DocUnlocks, unlocks);
    for (CNamedObject* node : unlocks)
        m_pBaseDoc->SetFicheActive(static_cast<int>(static_cast<CSrvEvtMsg*>(node)->m_Arg[0]),
                                   true);
    if (unlocks.GetCount() > 0) PlayVoice(m_Voices[1]);
    unlocks.DeleteAll();
}

// Completes each situation the engine recorded with the place and names of the moment, then offers
// it to the game base. Messages that carry no situation are skipped.
void CGame::DrainJeuMessages() {
    if (!m_pBaseJeu || !m_pEngine) return;
    CObjectList entries;
    TakeOver(m_pEngine->m_GameBaseEntries, entries);
    CWorldServices* services = m_pWorld ? &m_pWorld->GetServices() : nullptr;
    for (CNamedObject* node : entries) {
        auto* message = static_cast<CSrvEvtMsg*>(node);
        std::unique_ptr<BJInfo> info = std::move(message->m_pInfo);
        if (!info) continue;
        // kNone in the second field marks a scenario that was not filled in. It is taken from the
        // engine as a whole: 1 or 0 for the paladin, then quest and chapter.
        if (info->m_Scenario[1] == kNone) {
            info->m_Scenario[0] = m_pEngine->IsPaladin() ? 1u : 0u;
            info->m_Scenario[1] = m_pEngine->GetQuest();
            info->m_Scenario[2] = m_pEngine->GetChapter();
        }
        if (m_pWorld) {
            CString name;
            CString typeName;
            if (m_pWorld->GetEntityNames(static_cast<int>(info->m_Player), name, typeName))
                info->m_PlayerName = name;
        }
        if (services) {
            // Each value is written when the services can supply it; otherwise the one recorded
            // with the situation stands.
            int target = 0;
            if (services->GetTargetID(target)) info->m_Target = static_cast<unsigned>(target);
            unsigned area = 0;
            if (services->GetAreaID(area)) info->m_Area = area;
            unsigned module = 0;
            if (services->GetEntityModule(-1, module)) info->m_Module = module;
        }
        // The base takes a raw pointer, so the record leaves its smart pointer first. From here
        // the answer of the call below decides who frees it.
        BJInfo* record = info.release();
        // A situation the base does not take stays ours.
        if (!m_pBaseJeu->SetBlocTexteActive(message->m_Arg[0], m_pEngine->GetQuest(), true, record))
            delete record;
        if (m_pHud) m_pHud->FlashBaseJeuButton();
    }
    if (entries.GetCount() > 0) PlayVoice(m_Voices[2]);
    entries.DeleteAll();
}

// Packs the colour into a 16-bit pixel for the transition. White becomes 0x7FFF with five bits per
// channel and 0xFFFF when green has six; the latter packing is also used when there is no screen.
// The fade itself advances in Draw().
void CGame::StartColourFade(int red, int green, int blue) {
    CImage* screen = GetShellSystem().GetScreenImage();
    const bool is555 = screen && screen->m_Format.GetCode() == 136;
    const auto r = static_cast<uint32_t>(red) & 0xFF;
    const auto g = static_cast<uint32_t>(green) & 0xFF;
    const auto b = static_cast<uint32_t>(blue) & 0xFF;
    const uint32_t pixel = is555 ? ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)
                                 : ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    m_Transition.StartFadeOut(kColourFadeMs, false, pixel);
    m_bFadeRunning = true;
}

// Subtitles go with localised movies whose preset has m_bHalf set; in other cases the player gets
// null pointers for text, timing and font. The call needs its leading :: because this member hides
// the free function of the same name.
void CGame::PlayMovie(const char* name, bool localised) {
    CString folder;
    CString subtitles;
    CString timing;
    CString font;
    int size = 25;
    bool withText = false;
    if (localised) {
        folder = GetLocaleMoviesDir();
        if (GetLocalePreset(GetCurrentPreset()).m_bHalf) {
            timing = GetLocaleDir();
            subtitles = timing;
            subtitles += "Catalogs\\";
            GetPresetFontForWidth(kFontMovie, GetShellSystem().GetDisplayWidth(), font, size);
            withText = true;
        }
    } else {
        MakeDirPath(GetShellSettings().m_MoviesDir.c_str(), folder);
    }
    ::PlayMovie(folder.c_str(), name, withText ? subtitles.c_str() : nullptr,
                withText ? timing.c_str() : nullptr, withText ? font.c_str() : nullptr, size);
}

void CGame::RunMenu() {
    PauseAll();
    if (m_pHud) m_pHud->Suspend();
    m_bHidden = true;
    const CGameLinks& links = GetGameLinks();
    std::unique_ptr<CGameMenuLink> menu;
    if (links.CreateGameMenu)
        menu = links.CreateGameMenu(GetShellSettings().m_CurrentProfile, m_Side == 1);
    // In the intro the menu gets 0x12 instead of 0x1e, that is, without the bits 0x04 and 0x08.
    // With no menu available the result is 0.
    const int result = menu ? menu->Run(1, m_State == kIntro ? 0x12 : 0x1e) : 0;
    const bool quit = result == CGameMenuLink::kQuit;
    if (quit) {
        // Quitting the intro asks for no save. Otherwise the request with slot 0 is served by
        // Run() after this returns, while the fade to black is starting.
        if (m_State != kIntro) m_bSaveRequest = true;
        m_RequestedSlot = 0;
        m_State = kEnding;
        m_SubState = kEndingFade;
        StartColourFade(0, 0, 0);
    } else if (result == CGameMenuLink::kSaved) {
        m_bSaveRequest = true;
        m_RequestedSlot = menu->GetSavedSlot();
    } else if (result == CGameMenuLink::kDocumentation && m_pBaseDoc) {
        if (m_pEngine) m_pEngine->CloseStream();
        m_pBaseDoc->RunScreenModal();
    }
    m_bHidden = false;
    if (m_pHud) {
        // When quitting, the display stays suspended so that it does not come back during the
        // fade.
        if (quit)
            m_pHud->Suspend();
        else
            m_pHud->Resume();
    }
    ResumeAll();
}

// Lays out the current subtitle and the dark rectangle behind it, but leaves the text to Draw().
// The rectangle has to be known to the world before the world is painted, while the text must go
// on top afterwards.
void CGame::DrawSubtitle(CImage& screen) {
    CWString text;
    unsigned colour = 0;
    CTextRect box;
    std::unique_ptr<CTextDrawBox> drawer;
    HDC dc = nullptr;
    if (m_pEngine && m_pEngine->GetSubtitle(text, colour) && !text.IsEmpty()) {
        const bool wide = GetShellSystem().GetDisplayWidth() != 640;
        const bool panelDown =
            !m_pHud || !m_pHud->IsInfoPanelOpen() || m_pHud->IsInfoPanelSliding();
        // The text column runs from 214 to 619 on a 640 wide display and from 226 to 767 on
        // others. The bottom edge is lower when the info panel is open and at rest; while it
        // slides, the higher position is kept.
        const int left = wide ? 226 : 214;
        const int width = wide ? 542 : 406;
        const int bottom = panelDown ? (wide ? 456 : 362) : (wide ? 574 : 460);
        dc = TakeScreenDC();
        drawer = std::make_unique<CTextDrawBox>(
            0, text.GetText(), CPoint{left, bottom}, m_SubtitleFont.c_str(),
            static_cast<uint32_t>(m_SubtitleFontSize), false, false, false, false, false, true,
            true, CTextRect{left, 0, left + width - 1, bottom});
        drawer->m_TextColor = colour | 0xFF000000u;
        drawer->m_Format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
        if (IsRightToLeft()) drawer->m_Format |= DT_RTLREADING;
        drawer->Place(left, width, dc, -1, bottom);
        box = drawer->m_Box;
    }
    if (m_pWorld) {
        CRect current;
        const bool hasRect = m_pWorld->GetDarkRect(kDarkRectId, current);
        if (drawer) {
            // The margin widens the text box on all sides: 300, 400, 500, 456 becomes 292, 392,
            // 508, 464. An identical rectangle is left in place, and a different one is removed
            // before the new one is added under the same id.
            const CRect wanted(box.left - kDarkRectMargin, box.top - kDarkRectMargin,
                               box.right + kDarkRectMargin, box.bottom + kDarkRectMargin);
            if (hasRect && !(current == wanted)) m_pWorld->RemoveDarkRect(kDarkRectId);
            if (!hasRect || !(current == wanted))
                m_pWorld->AddDarkRect(kDarkRectId, wanted, kDarkRectLevel);
        } else if (hasRect) {
            m_pWorld->RemoveDarkRect(kDarkRectId);
        }
    }
    // With no subtitle the drawer is null, so this also drops the one of the frame before.
    m_pSubtitle = std::move(drawer);
    if (dc) GiveScreenDC(dc);
    (void)screen;
}

bool CGame::Draw() {
    CImage* screen = GetShellSystem().GetScreenImage();
    if (!screen) return true;
    switch (m_DrawMode) {
    case kDrawWorld: {
        if (!m_pWorld) break;
        DrawSubtitle(*screen);
        // A jump to another module has no movement to show, so the picture captured on leaving is
        // blended into the new one.
        if (m_pWorld->HasModuleChanged() || m_pWorld->WasPlayerTeleported()) {
            m_Transition.StartCrossFade(kCrossFadeMs, true);
            m_bPanoramaFade = true;
        }
        // The request is turned into a running fade with everything paused. The matching
        // ResumeAll() is in the capture fade's end below, so the flag must not be cleared
        // elsewhere without it.
        if (m_bCaptureFadeRequest) {
            m_bCaptureFadeRequest = false;
            m_Transition.StartCrossFade(kCrossFadeMs, true);
            m_bCaptureFade = true;
            PauseAll();
        }
        m_pWorld->Draw(*screen);
        if (m_bPanoramaFade) {
            CImage* from = m_pWorld->GetModuleExitCapture();
            // The transition writes to the screen it also blends towards, so the target has to be
            // a copy. A missing capture or copy ends the fade and the new view simply stands.
            CMemoryImage copy;
            if (!from || !CopyOfScreen(*screen, copy) ||
                !m_Transition.Step(*screen, *from, &copy, nullptr))
                m_bPanoramaFade = false;
        }
        // The text goes on after the panorama blend and so stays sharp. It is released even
        // without a device context, as DrawSubtitle() builds it again for the next frame.
        if (m_pSubtitle) {
            if (HDC dc = TakeScreenDC()) {
                m_pSubtitle->Draw(dc);
                GiveScreenDC(dc);
            }
            m_pSubtitle.reset();
        }
        if (m_bPause && !m_PauseText.IsEmpty()) {
            if (HDC dc = TakeScreenDC()) {
                CTextDrawBox pause(0, m_PauseText.GetText(), CPoint{0, 0}, m_SubtitleFont.c_str(),
                                   kPauseTextSize, false, false, false, false, false, true, true,
                                   CTextRect{0, 0, static_cast<int32_t>(screen->m_Width) - 1,
                                             static_cast<int32_t>(screen->m_Height) - 1});
                pause.m_TextColor = kPauseTextColour;
                pause.m_Format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
                if (IsRightToLeft()) pause.m_Format |= DT_RTLREADING;
                pause.Draw(dc);
                GiveScreenDC(dc);
            }
        }
        break;
    }
    case kDrawReplay:
        if (m_pReplayWorld) m_pReplayWorld->Draw(*screen);
        break;
    case kDrawWhite:
        ClearImage(*screen, 0xFFFFFFFF);
        break;
    case kDrawBlack:
        ClearImage(*screen, 0xFF000000);
        break;
    default:
        break;
    }

    if (m_bCaptureFade) {
        // This fade runs between two captured pictures, so it does not depend on what was painted
        // above. Losing either one counts as the end, which keeps the game from staying paused.
        CImage* from = m_pWorld ? m_pWorld->GetAreaExitCapture() : nullptr;
        CImage* to = m_pWorld ? m_pWorld->GetFrameCapture() : nullptr;
        if (!from || !to || !m_Transition.Step(*screen, *from, to, nullptr)) {
            m_bCaptureFade = false;
            ResumeAll();
            m_bEngineHold = false;
        }
    }
    if (m_bIris && m_pWorld && m_pWorld->GetServices().HasCamera()) {
        CImage* source = m_pWorld->GetFrameCapture();
        bool running = false;
        // Both images must be locked for the iris, and they are unlocked in reverse order. If a
        // lock or the source fails, running stays false and the engine's hold is lifted as at a
        // normal end.
        if (source && screen->Lock(0)) {
            if (source->Lock(0)) {
                running = m_Iris.Step(*screen, *source);
                source->Unlock();
            }
            screen->Unlock();
        }
        if (!running) {
            m_bIris = false;
            m_bEngineHold = false;
        }
    }
    // The colour fade comes last so that it covers the subtitle, the pause text and the other
    // transitions. Clearing the flag is the signal Run() waits for.
    if (m_bFadeRunning) {
        CMemoryImage copy;
        if (!CopyOfScreen(*screen, copy) || !m_Transition.Step(*screen, copy, nullptr, nullptr))
            m_bFadeRunning = false;
    }
    return true;
}
