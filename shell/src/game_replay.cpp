/*
 * Plays a recorded situation again in a second world while the live game stays paused behind the
 * game database. StartReplay builds the world, engine, host and interpreter, puts the people in
 * place and triggers the event; StepReplay then advances it until it ends or the player clicks.
 * EndReplay drops the second set and returns to the database, and the live game resumes only when
 * CloseGameDatabase is called.
 */
#include "adventure/engine.h"
#include "adventure/srv_evt.h"
#include "script/interp.h"
#include "script/script_host.h"
#include "shell/game.h"
#include "shell/settings.h"

namespace {

// Copies field by field, with event and sub going through their setters. A field added to BJInfo
// has to be added here too, or the replay would not see it.
void CopySituation(const BJInfo& from, BJInfo& to) {
    to.SetEvent(from.GetEvent());
    to.SetSub(from.GetSub());
    to.m_Player = from.m_Player;
    to.m_NPC = from.m_NPC;
    to.m_PlayerFrame = from.m_PlayerFrame;
    to.m_NPCFrame = from.m_NPCFrame;
    to.m_Fight = from.m_Fight;
    to.m_CTR = from.m_CTR;
    for (int i = 0; i < 3; ++i) to.m_Scenario[i] = from.m_Scenario[i];
    to.m_PlayerName = from.m_PlayerName;
    to.m_NPCState = from.m_NPCState;
    to.m_Target = from.m_Target;
    to.m_Area = from.m_Area;
    to.m_Module = from.m_Module;
    to.m_NPCDead = from.m_NPCDead;
}

} // namespace

void CGame::OpenGameDatabase() {
    if (!m_pBaseJeu) return;
    PauseAll();
    if (m_pHud) m_pHud->Suspend();
    m_bHidden = true;
    m_pBaseJeu->Show();
    m_State = kGameBase;
}

// Undoes OpenGameDatabase and goes to kPlay, whatever the state was before the database opened.
void CGame::CloseGameDatabase() {
    if (!m_pBaseJeu) return;
    m_pBaseJeu->Hide();
    if (m_pHud) m_pHud->Resume();
    m_bHidden = false;
    ResumeAll();
    m_State = kPlay;
}

// The state and draw mode are changed before anything can fail. On false they stay changed, and
// the pieces already built remain until DropReplay.
bool CGame::StartReplay(const BJInfo& situation) {
    PauseAll();
    m_DrawMode = kDrawReplay;
    m_State = kReplay;

    const CGameLinks& links = GetGameLinks();
    // Works on a copy, so the live game's shadow, cache and filter choices are not touched.
    CGameWorldSetup setup = m_WorldSetup;
    setup.m_ShadowMode = 0;
    setup.m_bWarpCache = false;
    setup.m_bSoftBilinear = false;
    setup.m_Last = 0;
    if (!links.CreateWorld || !links.CreateScriptHost) return false;
    m_pReplayWorld = links.CreateWorld(setup);
    if (!m_pReplayWorld) return false;
    m_pReplayEngine = MakeEngine(*m_pReplayWorld);
    SeedRolls(*m_pReplayWorld, *m_pReplayEngine);
    m_pReplayHost = links.CreateScriptHost(*m_pReplayEngine, *m_pReplayWorld);
    if (!m_pReplayHost) return false;
    CString folder;
    MakeDirPath(GetShellSettings().m_ScenarioDir.c_str(), folder);
    m_pReplayInterp =
        std::make_unique<CInterp>(*m_pReplayHost, folder.c_str(), situation.m_Scenario[0],
                                  situation.m_Scenario[1], situation.m_Scenario[2]);
    if (!m_pReplayWorld->Open()) return false;

    const CRect rect = m_pBaseJeu ? m_pBaseJeu->GetReplayRect() : CRect();
    // The rectangle's edges are inclusive: left 10 and right 329 give a width of 320.
    const CWorldViewport viewport{rect.left, rect.top, rect.right - rect.left + 1,
                                  rect.bottom - rect.top + 1};
    m_pReplayWorld->SetViewport(viewport);
    m_pReplayWorld->SetViewRect(viewport);

    if (!m_pReplayEngine->SetInventoryKinds(0, 1, 2)) return false;
    // Stricter than Begin: only a result of 0 lets the replay go on.
    if (m_pReplayInterp->LoadScripts(situation.m_Area, false) != 0) return false;

    CAEngine& engine = *m_pReplayEngine;
    CWorldServices& services = m_pReplayWorld->GetServices();
    const int player = static_cast<int>(situation.m_Player);
    // The player may be absent, or present under another name. If absent, it is loaded at the
    // first entry box of the current module; if the recorded name is still not found, the alter
    // ego is swapped in.
    if (!m_pReplayWorld->FindEntityByName(situation.m_PlayerName.c_str())) {
        if (!services.FindEntity(player)) {
            engine.MovePersoToArea(situation.m_Player, situation.m_Area);
            unsigned module = 0;
            m_pReplayWorld->GetModuleID(module);
            unsigned box = 0;
            services.GetFirstEntryBox(module, box);
            unsigned area = 0;
            services.GetAreaID(area);
            services.LoadPerso(situation.m_Player, box, area, -1);
        }
        if (!m_pReplayWorld->FindEntityByName(situation.m_PlayerName.c_str()))
            m_pReplayWorld->SwapAlterEgo(situation.m_Player, true);
    }
    m_pReplayWorld->SetEntityModule(player, situation.m_Module);
    m_pReplayWorld->SetEntityFrame(player, situation.m_PlayerFrame);
    // Done after module and frame are both set, so that the position is worked out from the
    // recorded values.
    m_pReplayWorld->RefreshEntityPosition(player);
    services.SetActive(player, true);
    services.SetVisible(player, true);
    services.SetState(player, "pause");

    if (situation.m_NPC != kNone) {
        const int npc = static_cast<int>(situation.m_NPC);
        services.SetActive(npc, true);
        services.SetVisible(npc, true);
        if (!situation.m_NPCState.IsEmpty()) {
            services.ClearEvents(npc);
            services.SetState(npc, situation.m_NPCState.c_str());
        }
        m_pReplayWorld->SetEntityModule(npc, situation.m_Module);
        m_pReplayWorld->SetEntityFrame(npc, situation.m_NPCFrame);
        m_pReplayWorld->RefreshEntityPosition(npc);
        if (situation.m_NPCDead) services.SetDead(npc);
    }

    engine.TakeControl(situation.m_Player);
    engine.SetTrackedEntity(static_cast<int>(situation.m_Target));
    unsigned module = 0;
    m_pReplayWorld->GetModuleID(module);
    m_pReplayWorld->RetargetCamera(false);
    // The replay is only watched, so the player entity takes no control.
    services.Lock(player, true);

    auto& server = static_cast<SrvEvt&>(engine.GetServer());
    if (situation.m_CTR) {
        server.DeactivateOthers(kNone, -1);
        m_pReplayInterp->RequestCtr(situation.GetEvent(), true);
    } else if (situation.m_Fight) {
        server.DeactivateOthers(kNone, -1);
        engine.StartFight(situation.GetEvent(), situation.GetSub(), false);
    } else {
        // Cleared before the event is forced, because StepReplay reads m_ClosingDone as the sign
        // that the event is over.
        engine.m_ClosingDone = false;
        engine.m_ClosingWait = false;
        server.ForceEvent(situation.GetEvent(), situation.GetSub());
    }

    m_bHidden = false;
    // StepReplay needs the kind, event and sub on later calls, so the replay keeps its own copy.
    CopySituation(situation, m_ReplaySituation);
    // A click left over from choosing the replay would end it on the first step.
    m_bClick = false;
    return true;
}

// Returns true when the replay is over. An ending noticed in one call is reported by the next, so
// the caller gets one more round after the last step; a missing engine or interpreter goes the
// same way.
bool CGame::StepReplay() {
    if (m_bReplayEnded || m_bClick) {
        m_bReplayEnded = false;
        m_bClick = false;
        return true;
    }
    if (!m_pReplayEngine || !m_pReplayInterp) {
        m_bReplayEnded = true;
        return false;
    }
    m_pReplayEngine->Run();
    m_pReplayInterp->Step(false);
    bool ended = false;
    if (m_ReplaySituation.m_CTR)
        ended = m_pReplayInterp->TakeCtrEnded();
    else if (m_ReplaySituation.m_Fight)
        ended =
            m_pReplayEngine->IsFightDone(m_ReplaySituation.GetEvent(), m_ReplaySituation.GetSub());
    else
        ended = m_pReplayEngine->m_ClosingDone;
    if (ended) m_bReplayEnded = true;
    return false;
}

// The interpreter refers to the host, and the host to the engine and world, so they are dropped in
// that order.
void CGame::DropReplay() {
    m_pReplayInterp.reset();
    m_pReplayHost.reset();
    m_pReplayEngine.reset();
    m_pReplayWorld.reset();
}

void CGame::EndReplay() {
    DropReplay();
    if (m_pBaseJeu) m_pBaseJeu->ClearSelectedLink();
    // The database is in front again, so the world stays hidden as it was after OpenGameDatabase.
    m_bHidden = true;
    m_DrawMode = kDrawWorld;
    m_State = kGameBase;
}
