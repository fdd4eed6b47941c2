/*
 * Checks that every registered script external has a handler and reaches the engine, the world or
 * the audio system as it should. The general externals are listed in Rows, each run as a line of a
 * small chapter by RunCall and compared with its expected answer, world calls and state. The
 * dialog commands follow a regular naming scheme, so DialogTable generates them and a separate
 * test runs them against a dialog with a topic in each list. The last test joins both sets of
 * registration numbers and compares them with the whole registration table, so a newly registered
 * external without a row makes it fail.
 */
#include "adventure/dial_topic.h"
#include "adventure/door.h"
#include "adventure/effect_link.h"
#include "adventure/fight.h"
#include "adventure/message.h"
#include "adventure/perso.h"
#include "adventure/sound.h"
#include "game_test_util.h"

#include <functional>
#include <set>

namespace {

// One call of the table: the call as written (a '@' call is read into $r), what the world must
// have been asked in that order, the value read and a check of the engine's state.
struct Row {
    // Used twice: as script text for the interpreter, and by RowOf to find the registration that
    // the row covers.
    const char* call;
    // An ordered list that may leave calls out. An empty list therefore demands nothing; a row
    // that must leave the world untouched says so in its check.
    std::vector<std::string> world = {};
    // For a command this stays 0, because $r is declared as 0 and nothing in the line assigns it.
    uint32_t result = 0;
    // Runs on the loaded game just before the tick, and its own world calls are cleared, so it may
    // use the same engine functions as the call under test.
    std::function<void(CScriptGame&)> setup = nullptr;
    std::function<bool(CScriptGame&)> check = nullptr;
};

// Runs the call once from the chapter's LOOP, after the setup; the value of $r.
uint32_t RunCall(CScriptGame& g, const std::string& call,
                 const std::function<void(CScriptGame&)>& setup = nullptr) {
    // An expression cannot stand alone as a line, so "@CAM.ACTIVE(2)" becomes "SET $r,
    // @CAM.ACTIVE(2)"; a command is used as it is.
    bool expression = call[0] == '@';
    std::string line = expression ? "SET $r, " + call : call;
    // The chapter also declares _P as the largest 32-bit value. The row "#OBJ.UNLOCK(_P)" uses it
    // to show that a named constant works as an argument and arrives in the world as -1.
    EXPECT_EQ(g.Load("SECTION DECLARE\n$r 0\n_P 4294967295\nSECTION END\nSECTION LOOP\n" + line +
                     "\nSECTION END\n"),
              0)
        << call;
    // Comes after Load because it works on the loaded game, and before ClearCalls so that its
    // traces are wiped. Swapping these steps would let a setup's own call satisfy the row's
    // expected world calls.
    if (setup) setup(g);
    g.world.ClearCalls();
    // A single tick runs the LOOP section once, so a command takes effect once and the recorded
    // calls belong to that one run.
    g.interp->Step(true);
    return g.Var("r");
}

// Tests for a subsequence: the expected calls must appear in order, but others may stand between
// them. Calls A, X, B satisfy the expectation A, B, because next reaches 2; calls B, A do not,
// because next stops at 1. Nothing expected is true for any log.
bool InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& expected) {
    size_t next = 0;
    for (const std::string& call : calls)
        if (next < expected.size() && call == expected[next]) ++next;
    return next == expected.size();
}

// The registration row a call text names.
int RowOf(const std::string& call) {
    // Works by position, as the domain is three characters long. In "@INV.OWN(5, 40, 1)" the
    // bracket is at 8, so the name is the 3 characters from position 5, "OWN". The call must
    // contain a bracket, even with no arguments.
    std::string domain = call.substr(1, 3);
    std::string name = call.substr(5, call.find('(') - 5);
    // The row "#cam.fix()" is written in small letters and must still give a valid number, so the
    // lookup has to ignore case.
    return FindRegistration(domain.c_str(), name.c_str(), call[0] == '@' ? kExpression : kCommand);
}

// The character starts active, visible and with decor collision on, so rows that switch one of
// these off see a real change, while rows that switch them on must first undo them. It is in area
// 10, the area the fake world reports as current.
void Perso5(CScriptGame& g) {
    g.engine->AddPerso(2, 5, 1, 10, kNone, kNone, true, true, true);
}
// Character 5 is made the player as well, so the same setup serves the externals that name an
// owner and those ending in PL that use the player. The character comes first because the
// inventory hangs on its record; item 40 is put into inventory 1 last.
void PersoWithInventory(CScriptGame& g) {
    Perso5(g);
    g.world.m_Player = 5;
    g.engine->AddInventory(5, 1);
    g.engine->PutInInventory(5, 1, 40);
}
// Sets the fake's camera directly instead of forcing one, which would also lock it and disturb the
// rows that test locking.
void CurrentCamera(CScriptGame& g) {
    g.world.m_CurrentCamera = 2;
}
void Timer1(CScriptGame& g) {
    g.world.AddTimer(1);
}
// Creates effect 30 on a box, which is enough for the rows that only look at the flags of its
// engine record.
void FxLink(CScriptGame& g) {
    g.engine->LoadFXBox(2, 30, 1, 20, true);
}
void Sound15(CScriptGame& g) {
    g.engine->LoadSound(2, "bell", 15);
}
// Sets stream 1 playing with volume 70. The volume rows depend on the exact number: STRVOL must
// answer 70 and RSTSTRVOL must send 70 back to the stream.
void StreamPlaying(CScriptGame& g) {
    g.audio.m_State[1] = CAudioServices::kStreamPlaying;
    g.audio.m_Volume[1] = 70;
}
// Registered inactive so that EVT.ENABLE has something to change; the EVT.DISABLE row switches the
// event on first.
void Event50(CScriptGame& g) {
    EventDef def;
    def.m_ID = 50;
    def.m_Area = 10;
    def.m_Active = false;
    g.server->RegisterExplore(def, TriggerDef{}, kNone, {}, 2);
}
// Registers event 51 and then reuses the same definition with only the id changed, so child 52
// inherits area 10. The parent has to be registered first, since the child is added to it by its
// number.
void Multi51(CScriptGame& g) {
    EventDef def;
    def.m_ID = 51;
    def.m_Area = 10;
    g.server->RegisterUseM(def, TriggerDef{});
    def.m_ID = 52;
    g.server->AddUseToMulti(2, 51, def, UseDef{});
}
// The cast gives null when event 51 is missing or is not a multiple event, and the function passes
// that on.
Event* Child52(CScriptGame& g) {
    auto* multi = dynamic_cast<EvtMulti*>(g.server->FindEvent(51));
    return multi ? multi->FindChild(52) : nullptr;
}
// Gives null once the character is unloaded, which is exactly what the OBJ.UNLOAD row tests for.
Perso* P5(CScriptGame& g) {
    return g.engine->FindPerso(5);
}
// Looks through all banks, so a row need not know which one the engine loaded the sound into. The
// result is still owned by its bank and is null when no voice has the id.
CFakeAudio::Voice* Voice(CScriptGame& g, unsigned id) {
    for (CFakeAudio::Bank* bank : g.audio.m_Banks)
        for (auto& voice : bank->m_Voices)
            if (voice->m_Id == id) return voice.get();
    return nullptr;
}
// Walks to the end and returns null for an empty list, so callers test the pointer first. The cast
// is unchecked: only lists that hold server messages may be passed.
const CSrvEvtMsg* Last(CObjectList& list) {
    const CSrvEvtMsg* last = nullptr;
    for (CNamedObject* node : list) last = static_cast<const CSrvEvtMsg*>(node);
    return last;
}
// The snapshot of the last game-database message: entry, event, sub, fight, CTR.
bool GameBase(CScriptGame& g, unsigned entry, unsigned event, unsigned sub, bool fight, bool ctr) {
    // The null tests stand before the fields they protect. One message shape serves all BJE
    // commands, so unused places hold kNone: "#BJE.EVENT(9, 50)" is entry 9, event 50, no sub.
    // "#BJE.CTR(9, 4)" puts its 4 in the event's place and is told apart by the CTR flag alone.
    const CSrvEvtMsg* message = Last(g.engine->m_GameBaseEntries);
    return message && message->GetKind() == 6 && message->m_Arg[0] == entry && message->m_pInfo &&
           message->m_pInfo->GetEvent() == event && message->m_pInfo->GetSub() == sub &&
           message->m_pInfo->m_Fight == fight && message->m_pInfo->m_CTR == ctr;
}
bool LinkOn(AdvLink* link) {
    return link && link->IsActive();
}
// Not the opposite of LinkOn: a missing link fails both. A DISABLE command must therefore leave an
// inactive link behind, and one that did nothing cannot pass.
bool LinkOff(AdvLink* link) {
    return link && !link->IsActive();
}

// Built once and shared by later calls, which works because the functions in it capture nothing
// and get their game as an argument. Several yes/no arguments are 2 or 3 on purpose:
// "#DOO.CLOSE(3, 10, 2)" must record a final 0, while "#SND.STOPSTR(2)" must record a final 1.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        // SYS
        {"@SYS.CDNUM()", {}, 1},
        {"#SYS.CDNUM(3)", {}, 0, nullptr, [](CScriptGame& g) { return g.world.m_Calls.empty(); }},
        // NAR
        {"@NAR.COMMENT()", {}, 0},
        {"#NAR.COMMENT(12)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             // The comment goes into the server's message list and not to the world, so the row
             // expects no world call and reads the newest message instead.
             const CSrvEvtMsg* m = Last(g.server->GetMessages());
             return m && m->GetKind() == 5 && m->m_Arg[0] == 12 && m->m_Arg[1] == 0x00FFFFFF &&
                    m->m_Arg[2] == 1;
         }},
        // INT
        {"#INT.CONTROL(5)", {"SetPlayer 5"}, 0, Perso5},
        {"#INT.GOZI(20, 3)", {"RequestExitToZI 20 3 0"}},
        {"#INT.GOLAND(30, 4)", {"RequestExitToLand 30 4"}},
        // CAM
        {"@CAM.LOCKED()",
         {},
         1,
         [](CScriptGame& g) {
             // A camera is made current first, as the row asks about the lock of the camera in
             // use.
             CurrentCamera(g);
             g.world.m_CameraLocked = true;
         }},
        {"@CAM.FIXED()",
         {},
         1,
         [](CScriptGame& g) {
             CurrentCamera(g);
             g.world.m_CameraFixed = true;
         }},
        {"@CAM.ACTIVE(2)", {}, 1, CurrentCamera},
        {"@CAM.TRIGACTIVE(4)", {}, 1, [](CScriptGame& g) { g.world.m_CurrentCameraTrig = 4; }},
        {"#CAM.TRACK(5)", {"TrackEntity 5"}},
        {"#CAM.LOCK()",
         {"LockCamera"},
         0,
         CurrentCamera,
         [](CScriptGame& g) { return g.world.m_CameraLocked; }},
        {"#CAM.UNLOCK()", {"UnlockCamera"}},
        {"#cam.fix()",
         {"FixCamera"},
         0,
         CurrentCamera,
         [](CScriptGame& g) { return g.world.m_CameraFixed; }},
        {"#CAM.UNFIX()", {"UnfixCamera"}},
        {"#CAM.FORCE(3, 1)",
         {"ForceCamera 3 -1 1"},
         0,
         nullptr,
         [](CScriptGame& g) { return g.world.m_CurrentCamera == 3 && g.world.m_CameraLocked; }},
        {"#CAM.ENABLE(3)", {"EnableCamera 3 -1"}},
        {"#CAM.DISABLE(3)", {"DisableCamera 3 -1"}},
        {"#CAM.ENABLETRIG(4)", {"EnableCameraTrig 4 -1"}},
        {"#CAM.DISABLETRIG(4)", {"DisableCameraTrig 4 -1"}},
        {"#CAM.RETARGET(1)", {"RetargetCamera 1"}, 0, CurrentCamera},
        // TIM
        {"@TIM.ACTIVE(1)",
         {},
         1,
         [](CScriptGame& g) {
             Timer1(g);
             g.world.StartTimer(1);
         }},
        {"@TIM.PAUSE(1)",
         {},
         1,
         [](CScriptGame& g) {
             // The timer is added but not started, so the row also shows that PAUSE can be set on
             // a timer that is not running.
             Timer1(g);
             g.world.PauseTimer(1, 0);
         }},
        {"@TIM.VALUE(1)",
         {},
         2500,
         [](CScriptGame& g) {
             // The clock is moved here because RunCall makes only one tick. Starting and then
             // adding 2.5 s gives the expected 2500 ms.
             Timer1(g);
             g.world.StartTimer(1);
             g.world.m_Now += 2.5;
         }},
        {"#TIM.ADD(1)", {"AddTimer 1"}},
        {"#TIM.DEL(1)",
         {"DeleteTimer 1"},
         0,
         Timer1,
         [](CScriptGame& g) { return g.world.m_Timers.empty(); }},
        {"#TIM.START(1)",
         {"StartTimer 1"},
         0,
         Timer1,
         [](CScriptGame& g) { return g.world.IsTimerActive(1); }},
        {"#TIM.STOP(1)", {"StopTimer 1"}},
        {"#TIM.PAUSE(1)", {"PauseTimer 1 0"}},
        {"#TIM.CONT(1)", {"ContinueTimer 1 0"}},
        // DEC
        {"@DEC.AREA()", {}, 10},
        {"@DEC.AREAZI()", {}, 1, [](CScriptGame& g) { g.world.m_AreaKind = 3; }},
        {"#DEC.PUSHPARENT(30)",
         {"SetParentLand 30"},
         0,
         [](CScriptGame& g) { g.world.m_AreaKind = 3; },
         [](CScriptGame& g) { return g.world.m_ParentLand == 30; }},
        // OBJ
        {"@OBJ.ACTIVE(5)", {}, 1, Perso5},
        {"@OBJ.LOCKED(5)", {}, 1, [](CScriptGame& g) { g.world.Lock(5, true); }},
        {"@OBJ.USRLOCKED(5)", {}, 1, [](CScriptGame& g) { g.world.UserLock(5, true); }},
        {"@OBJ.ENMAING(5)", {}, 1, [](CScriptGame& g) { g.world.m_Entities[5].m_Attached[0] = 6; }},
        {"@OBJ.ENMAIND(5)", {}, 1, [](CScriptGame& g) { g.world.m_Entities[5].m_Attached[1] = 6; }},
        {"@OBJ.ENMAIN(6)", {}, 1, [](CScriptGame& g) { g.world.m_Entities[7].m_Attached[1] = 6; }},
        {"@OBJ.SURTETE(5)", {}, 1, [](CScriptGame& g) { g.world.m_Entities[5].m_Attached[3] = 6; }},
        {"#OBJ.AATARGET(5, 7)", {}, 0, Perso5, [](CScriptGame& g) { return P5(g)->m_Target == 7; }},
        {"#OBJ.DISABLE(5)",
         {},
         0,
         Perso5,
         [](CScriptGame& g) { return !g.engine->IsPersoActive(5); }},
        {"#OBJ.ENABLE(5)",
         {},
         0,
         [](CScriptGame& g) {
             // Perso5 creates the character active, so it is disabled first; without that the
             // check would hold even if ENABLE did nothing.
             Perso5(g);
             g.engine->DisablePerso(5);
         },
         [](CScriptGame& g) { return g.engine->IsPersoActive(5); }},
        {"#OBJ.SHOW(5)",
         {},
         0,
         [](CScriptGame& g) {
             // Hidden first for the same reason: a new character is already visible.
             Perso5(g);
             g.engine->HidePerso(5);
         },
         [](CScriptGame& g) { return P5(g)->m_Visible; }},
        {"#OBJ.HIDE(5)", {}, 0, Perso5, [](CScriptGame& g) { return !P5(g)->m_Visible; }},
        {"#OBJ.ENMAIND(5, 6)", {}, 0, Perso5, [](CScriptGame& g) { return P5(g)->m_AccessD == 6; }},
        {"#OBJ.SUPMAIND(5)",
         {"DetachObject 5 1"},
         0,
         [](CScriptGame& g) {
             // The hand must hold something before it can be emptied. The second number of
             // DetachObject is the place: 0 for the left hand, 1 for the right and 3 for the head,
             // the same positions that the ENMAING, ENMAIND and SURTETE questions read in
             // m_Attached.
             Perso5(g);
             g.engine->PutInRightHand(5, 6);
         },
         [](CScriptGame& g) { return !P5(g)->m_LinkD; }},
        {"#OBJ.ENMAING(5, 6)", {}, 0, Perso5, [](CScriptGame& g) { return P5(g)->m_AccessG == 6; }},
        {"#OBJ.SUPMAING(5)",
         {"DetachObject 5 0"},
         0,
         [](CScriptGame& g) {
             Perso5(g);
             g.engine->PutInLeftHand(5, 6);
         },
         [](CScriptGame& g) { return !P5(g)->m_LinkG; }},
        {"#OBJ.SURTETE(5, 6)", {}, 0, Perso5, [](CScriptGame& g) { return P5(g)->m_AccessT == 6; }},
        {"#OBJ.SUPTETE(5)",
         {"DetachObject 5 3"},
         0,
         [](CScriptGame& g) {
             Perso5(g);
             g.engine->PutOnHead(5, 6);
         },
         [](CScriptGame& g) { return !P5(g)->m_LinkT; }},
        {"#OBJ.LOAD(8, 2, 20, 1, 0, 1)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             // The last three arguments are active, visible and decor collision in that order.
             // With 1, 0, 1 the character must be active, hidden and colliding, so two flags read
             // in the wrong order would show. No accessory was given, so both hands hold kNone.
             Perso* p = g.engine->FindPersoInArea(8, 20);
             return p && p->GetScope() == 2 && p->m_Box == 2 && g.engine->IsPersoActive(8) &&
                    !p->m_Visible && p->m_ColliD && p->m_AccessG == kNone && p->m_AccessD == kNone;
         }},
        {"#OBJ.LOADMAING(8, 2, 20, 6, 1, 1, 0)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             // The accessory number 6 stands before the flags here, which are 1, 1, 0. The right
             // hand is tested too, because only the left may receive the accessory.
             Perso* p = g.engine->FindPersoInArea(8, 20);
             return p && p->m_AccessG == 6 && p->m_AccessD == kNone && p->m_Visible && !p->m_ColliD;
         }},
        {"#OBJ.LOADMAIND(8, 2, 20, 6, 1, 1, 1)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             // The counterpart of the row above: the same accessory has to land in the right hand
             // and leave the left one at kNone.
             Perso* p = g.engine->FindPersoInArea(8, 20);
             return p && p->m_AccessG == kNone && p->m_AccessD == 6;
         }},
        {"#OBJ.LOADMAINGD(8, 2, 20, 6, 9, 2, 1, 1)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             // The left hand's accessory comes first, then the right's. The active flag is 2,
             // which is not 1 and therefore counts as no, so the character is loaded inactive.
             Perso* p = g.engine->FindPersoInArea(8, 20);
             return p && p->m_AccessG == 6 && p->m_AccessD == 9 && !g.engine->IsPersoActive(8);
         }},
        {"#OBJ.LOADACCESS(6, 1)",
         {"LoadObjet 6 -1 -1"},
         0,
         nullptr,
         [](CScriptGame& g) { return g.engine->GetAccessList(2).FindById(6) != nullptr; }},
        {"#OBJ.UNLOAD(5)", {}, 0, Perso5, [](CScriptGame& g) { return P5(g) == nullptr; }},
        {"#OBJ.UNLOADACCESS(6)",
         {},
         0,
         [](CScriptGame& g) { g.engine->LoadAccess(2, 6, true); },
         [](CScriptGame& g) { return g.engine->GetAccessList(2).FindById(6) == nullptr; }},
        {"#OBJ.LOCK(5)", {"Lock 5 1"}},
        {"#OBJ.UNLOCK(_P)", {"Lock -1 0"}},
        {"#OBJ.USRLOCK(5)", {"UserLock 5 1"}},
        {"#OBJ.USRUNLOCK(5)", {"UserLock 5 0"}},
        {"#OBJ.SENDEVENT(5, \"hit\")",
         {"SendEvent 9 5"},
         0,
         [](CScriptGame& g) { g.world.m_Pulses["HIT"] = 9; }},
        {"#OBJ.ORIENTE(5, 7)", {"OrientToObj 5 7"}},
        {"#OBJ.MOVETOBOX(5, 3)", {}, 0, Perso5, [](CScriptGame& g) { return P5(g)->m_Box == 3; }},
        {"#OBJ.MOVETOOBJ(5, 7)", {"PlaceAtEntity 5 7 1"}},
        {"#OBJ.GOTOBOX(5, 3, 1)", {"GotoBox 5 3 0 1"}},
        {"#OBJ.GOTOBOXNEAR(5, 3, 150, 2)", {"GotoBox 5 3 150 0"}},
        {"#OBJ.GOTOIBOX(5, 3, 0)", {"GotoEntryBox 5 3 0 0"}},
        {"#OBJ.GOTOIBOXNEAR(5, 3, 250, 1)", {"GotoEntryBox 5 3 250 1"}},
        {"#OBJ.GOTOOBJ(5, 7, 1)", {"GotoObj 5 7 0 1"}},
        {"#OBJ.GOTOOBJNEAR(5, 7, 100, 1)", {"GotoObj 5 7 100 1"}},
        {"#OBJ.ENABLECOLLIOBJ(5)",
         {},
         0,
         [](CScriptGame& g) {
             // Object collision is switched off beforehand, so finding it on afterwards is the
             // work of the command.
             Perso5(g);
             g.engine->DisableColliObj(5);
         },
         [](CScriptGame& g) { return P5(g)->m_ColliO; }},
        {"#OBJ.DISABLECOLLIOBJ(5)", {}, 0, Perso5, [](CScriptGame& g) { return !P5(g)->m_ColliO; }},
        {"#OBJ.ENABLECOLLIDEC(5)",
         {},
         0,
         [](CScriptGame& g) {
             Perso5(g);
             g.engine->DisableColliDec(5);
         },
         [](CScriptGame& g) { return P5(g)->m_ColliD; }},
        {"#OBJ.DISABLECOLLIDEC(5)", {}, 0, Perso5, [](CScriptGame& g) { return !P5(g)->m_ColliD; }},
        {"#OBJ.ENABLECOLLIBOX(5)", {}, 0, Perso5, [](CScriptGame& g) { return P5(g)->m_ColliB; }},
        {"#OBJ.DISABLECOLLIBOX(5)",
         {},
         0,
         [](CScriptGame& g) {
             // Here the order is reversed: box collision is switched on first, so that the command
             // has something to clear.
             Perso5(g);
             g.engine->EnableColliBox(5);
         },
         [](CScriptGame& g) { return !P5(g)->m_ColliB; }},
        {"#OBJ.ENABLEDECF(11, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             // No setup makes a link, so the one found here was created by the command itself, for
             // area 20 although the world is in area 10. The scope 2 shows that it belongs to the
             // chapter that ran the line.
             AdvLink* link = g.engine->FindObjDecLink(11, 20);
             return LinkOn(link) && link->GetScope() == 2;
         }},
        {"#OBJ.DISABLEDECF(11, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return LinkOff(g.engine->FindObjDecLink(11, 20)); }},
        // INV
        {"@INV.OWN(5, 40, 1)", {}, 1, PersoWithInventory},
        {"@INV.OWNPL(40, 1)", {}, 1, PersoWithInventory},
        {"@INV.EXIST(5, 1)", {}, 1, PersoWithInventory},
        {"@INV.EXISTPL(1)", {}, 1, PersoWithInventory},
        {"#INV.REM(5, 40, 1)",
         {},
         0,
         PersoWithInventory,
         [](CScriptGame& g) { return !g.engine->OwnsItem(5, 1, 40); }},
        {"#INV.PUTPL(41, 1)",
         {},
         0,
         PersoWithInventory,
         [](CScriptGame& g) {
             // The item has to be in the inventory and also announced by a message whose third
             // value is 0. That value is the only difference from the next row.
             const CSrvEvtMsg* m = Last(g.engine->m_ItemsGiven);
             return g.engine->OwnsItem(5, 1, 41) && m && m->m_Arg[0] == 41 && m->m_Arg[2] == 0;
         }},
        {"#INV.PUTPLQ(41, 1)",
         {},
         0,
         PersoWithInventory,
         [](CScriptGame& g) {
             // PUTPLQ stores the item just as PUTPL does, but its message carries 1 in the third
             // place.
             const CSrvEvtMsg* m = Last(g.engine->m_ItemsGiven);
             return g.engine->OwnsItem(5, 1, 41) && m && m->m_Arg[2] == 1;
         }},
        {"#INV.REMPL(40, 1)",
         {},
         0,
         PersoWithInventory,
         [](CScriptGame& g) {
             // Taking an item uses a separate list from giving one, so a message posted to the
             // wrong list leaves this one empty and fails the null test.
             const CSrvEvtMsg* m = Last(g.engine->m_ItemsTaken);
             return !g.engine->OwnsItem(5, 1, 40) && m && m->GetKind() == 2;
         }},
        {"#INV.ADD(5, 2)",
         {},
         0,
         Perso5,
         [](CScriptGame& g) { return g.engine->HasInventory(5, 2); }},
        {"#INV.DEL(5, 1)",
         {},
         0,
         PersoWithInventory,
         [](CScriptGame& g) {
             // Besides dropping the inventory, DEL posts an interface command naming the owner and
             // the inventory. One call is enough because the setup added the inventory only once.
             const CSrvEvtMsg* m = Last(g.engine->m_InterfaceCommands);
             return !g.engine->HasInventory(5, 1) && m && m->GetKind() == 15 && m->m_Arg[0] == 5 &&
                    m->m_Arg[1] == 1;
         }},
        {"#INV.PUT(5, 42, 1)",
         {},
         0,
         PersoWithInventory,
         [](CScriptGame& g) { return g.engine->OwnsItem(5, 1, 42); }},
        // DOO
        {"@DOO.LOCKED(3, 20)", {}, 1, [](CScriptGame& g) { g.engine->LockDoor(2, 3, 20); }},
        {"#DOO.LOCK(3, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return g.engine->IsDoorLocked(3, 20); }},
        {"#DOO.UNLOCK(3, 20)",
         {},
         0,
         [](CScriptGame& g) { g.engine->LockDoor(2, 3, 20); },
         [](CScriptGame& g) { return !g.engine->IsDoorLocked(3, 20); }},
        {"#DOO.OPEN(3, 10, 1)", {"OpenDoor 3 1 1"}},
        {"#DOO.CLOSE(3, 10, 2)", {"OpenDoor 3 0 0"}},
        // COL
        {"@COL.ACTIVE(1, 10)", {}, 1},
        {"#COL.ENABLE(12, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return LinkOn(g.engine->FindColliLink(12, 20)); }},
        {"#COL.DISABLE(12, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return LinkOff(g.engine->FindColliLink(12, 20)); }},
        // VFX
        {"@VFX.DONE(30)",
         {},
         1,
         [](CScriptGame& g) {
             // The flag is set directly on the record, so the answer does not depend on an effect
             // playing to its end.
             FxLink(g);
             g.engine->FindFX(30)->m_Done = true;
         }},
        {"@VFX.PAUSED(30)",
         {},
         1,
         [](CScriptGame& g) {
             FxLink(g);
             g.engine->PauseFX(30);
         }},
        {"#VFX.START(30)",
         {},
         0,
         FxLink,
         [](CScriptGame& g) { return g.engine->FindFX(30)->m_Started; }},
        {"#VFX.STOP(30)",
         {},
         0,
         FxLink,
         [](CScriptGame& g) { return g.engine->FindFX(30)->m_Stopped; }},
        {"#VFX.PAUSE(30)",
         {},
         0,
         FxLink,
         [](CScriptGame& g) { return g.engine->FindFX(30)->m_Paused; }},
        {"#VFX.RESUME(30)",
         {},
         0,
         FxLink,
         [](CScriptGame& g) { return g.engine->FindFX(30)->m_Resumed; }},
        {"#VFX.LOAD(30, 5, 0)", {}, 0, Perso5, [](CScriptGame& g) { return P5(g)->m_FXP == 30; }},
        {"#VFX.LOADBOX(30, 1, 20, 1)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             // The arguments are effect, box, area and a flag, so the record must report box 1,
             // and it takes the chapter's scope.
             AdvFX* fx = g.engine->FindFX(30);
             return fx && fx->GetBox() == 1 && fx->GetScope() == 2;
         }},
        {"#VFX.LOADLINK(30, 5, \"mainD\", 1)", {"LoadLinkedFX 30 5 mainD 1"}, 0, Perso5},
        {"#VFX.UNLOAD(30)", {}, 0, FxLink, [](CScriptGame& g) { return !g.engine->FindFX(30); }},
        {"#VFX.LOADFLOAT(30)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return g.engine->GetFloatList(2).FindById(30) != nullptr; }},
        {"#VFX.LINK(30, 5, \"tete\")",
         {},
         0,
         [](CScriptGame& g) {
             // An effect can be linked only from the chapter's floating list, so it is loaded
             // there first. Linking takes it off that list, which is what the check looks for.
             Perso5(g);
             g.engine->LoadFloatFX(2, 30);
         },
         [](CScriptGame& g) { return g.engine->GetFloatList(2).FindById(30) == nullptr; }},
        {"#VFX.UNLINK(30, 5)",
         {},
         0,
         [](CScriptGame& g) {
             // The full way in is needed to test the way out: load as floating, link to the
             // character, and then UNLINK must return the effect to the floating list.
             Perso5(g);
             g.engine->LoadFloatFX(2, 30);
             g.engine->LinkFX(30, 5, "tete");
         },
         [](CScriptGame& g) { return g.engine->GetFloatList(2).FindById(30) != nullptr; }},
        // TRG
        {"#TRG.DISABLESL(13, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             // The command's last letter chooses the list: L for m_ExitLandLinks, M for
             // m_ExitModLinks, T for m_ExitTelLinks and Z for m_ExitZILinks. The eight rows use
             // the same numbers 13 and 20, so only the list distinguishes them, and a command that
             // wrote to the wrong one would leave its own without a link.
             return LinkOff(g.engine->FindExitLink(g.engine->m_ExitLandLinks, 13, 20));
         }},
        {"#TRG.ENABLESL(13, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             return LinkOn(g.engine->FindExitLink(g.engine->m_ExitLandLinks, 13, 20));
         }},
        {"#TRG.DISABLESM(13, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             return LinkOff(g.engine->FindExitLink(g.engine->m_ExitModLinks, 13, 20));
         }},
        {"#TRG.ENABLESM(13, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             return LinkOn(g.engine->FindExitLink(g.engine->m_ExitModLinks, 13, 20));
         }},
        {"#TRG.DISABLEST(13, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             return LinkOff(g.engine->FindExitLink(g.engine->m_ExitTelLinks, 13, 20));
         }},
        {"#TRG.ENABLEST(13, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             return LinkOn(g.engine->FindExitLink(g.engine->m_ExitTelLinks, 13, 20));
         }},
        {"#TRG.DISABLESZ(13, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             return LinkOff(g.engine->FindExitLink(g.engine->m_ExitZILinks, 13, 20));
         }},
        {"#TRG.ENABLESZ(13, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             return LinkOn(g.engine->FindExitLink(g.engine->m_ExitZILinks, 13, 20));
         }},
        // SND
        {"@SND.STREAMING()", {}, 1, StreamPlaying},
        {"@SND.STRVOL()", {}, 70, StreamPlaying},
        {"#SND.ENABLEDEC(14, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return LinkOn(g.engine->FindDecSndLink(14, 20)); }},
        {"#SND.DISABLEDEC(14, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return LinkOff(g.engine->FindDecSndLink(14, 20)); }},
        {"#SND.LOAD2D(\"bell\", 15)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             // Both sides are tested: the engine must keep the sound under its id, and the audio
             // system must have a voice with that id and the named sample.
             CFakeAudio::Voice* voice = Voice(g, 15);
             return g.engine->FindScopeSound(15) && voice && voice->m_Sample == "bell";
         }},
        {"#SND.LOAD3D(\"bell\", 15, 5, 20)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return g.engine->Find3DSound(15) != nullptr; }},
        {"#SND.UNLOAD(15)",
         {},
         0,
         Sound15,
         [](CScriptGame& g) { return !g.engine->FindScopeSound(15); }},
        {"#SND.PLAY(15, 60, 1)",
         {},
         0,
         Sound15,
         [](CScriptGame& g) {
             // The arguments are sound, volume and loop, so 60 is the voice's volume and the final
             // 1 makes it repeat.
             CFakeAudio::Voice* voice = Voice(g, 15);
             return voice && voice->m_Playing && voice->m_Loop && voice->m_Volume == 60;
         }},
        {"#SND.STOP(15)",
         {},
         0,
         [](CScriptGame& g) {
             // The sound is loaded and then played, so m_Playing is true before the command and
             // its fall to false can be seen.
             Sound15(g);
             g.engine->PlaySound(15, 50, false);
         },
         [](CScriptGame& g) { return !Voice(g, 15)->m_Playing; }},
        {"#SND.STREAM2D(\"theme\", 80)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             // The script names only "theme", and the engine has to add the file ending. Starting
             // must be the last audio call, after the stream has been opened and set up.
             return g.audio.m_Path[1].find("theme.qms") != std::string::npos &&
                    g.audio.m_Calls.back() == "Play 1";
         }},
        {"#SND.STOPSTR(2)",
         {},
         0,
         StreamPlaying,
         [](CScriptGame& g) { return InOrder(g.audio.m_Calls, {"Stop 1 1"}); }},
        {"#SND.SETSTRVOL(50, 3)",
         {},
         0,
         StreamPlaying,
         [](CScriptGame& g) { return InOrder(g.audio.m_Calls, {"Volume 1 50 1"}); }},
        {"#SND.RSTSTRVOL(0)",
         {},
         0,
         StreamPlaying,
         [](CScriptGame& g) { return InOrder(g.audio.m_Calls, {"Volume 1 70 0"}); }},
        // FIG
        {"@FIG.RUNNING(40)", {}, 0},
        // EVT
        {"@EVT.SUBSEL(51)", {}, 0, Multi51},
        {"#EVT.ENABLE(50)",
         {},
         0,
         Event50,
         [](CScriptGame& g) { return g.server->FindEvent(50)->IsActive(); }},
        {"#EVT.DISABLE(50)",
         {},
         0,
         [](CScriptGame& g) {
             // Event50 registers the event inactive, so it is switched on here to give DISABLE
             // something to do.
             Event50(g);
             g.server->FindEvent(50)->SetActive(true);
         },
         [](CScriptGame& g) { return !g.server->FindEvent(50)->IsActive(); }},
        {"#EVT.ENABLESUB(51, 52)",
         {},
         0,
         [](CScriptGame& g) {
             // The child is switched off by hand first; the DISABLESUB row needs no such step and
             // uses Multi51 as it is.
             Multi51(g);
             Child52(g)->SetActive(false);
         },
         [](CScriptGame& g) { return Child52(g)->IsActive(); }},
        {"#EVT.DISABLESUB(51, 52)",
         {},
         0,
         Multi51,
         [](CScriptGame& g) { return !Child52(g)->IsActive(); }},
        // BDC
        {"#BDC.ENABLE(9)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) {
             // The unlock is a message in the engine's own list, not a world call, so the newest
             // message is tested for its kind and for the document number 9.
             const CSrvEvtMsg* m = Last(g.engine->m_DocUnlocks);
             return m && m->GetKind() == 7 && m->m_Arg[0] == 9;
         }},
        // BJE
        {"#BJE.ENABLE(9)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return g.engine->m_GameBaseEntries.IsEmpty(); }},
        {"#BJE.BASIC(9)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return GameBase(g, 9, kNone, kNone, false, false); }},
        {"#BJE.EVENT(9, 50)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return GameBase(g, 9, 50, kNone, false, false); }},
        {"#BJE.SUBEVENT(9, 50, 2)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return GameBase(g, 9, 50, 2, false, false); }},
        {"#BJE.OPTION(9, 50, 2)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return GameBase(g, 9, 50, 2, true, false); }},
        {"#BJE.FIGHT(9, 77)",
         {},
         0,
         [](CScriptGame& g) {
             // The script gives only the number 77. The engine has to search its fights for an
             // entry with that number and record the fight's own id, 60, as the event.
             g.engine->AddFight(2, 60, 10, {CEventObjNode{5, 77, 6, false}});
         },
         [](CScriptGame& g) { return GameBase(g, 9, 60, 77, true, false); }},
        {"#BJE.CTR(9, 4)",
         {},
         0,
         nullptr,
         [](CScriptGame& g) { return GameBase(g, 9, 4, kNone, false, true); }},
    };
    return rows;
}

// The dialog commands, generated from the topic lists as the command names abbreviate them:
// the list's type and the codes of its enable and disable commands.
struct DialogList {
    // Inserted in the middle of the command names: "SUJ" gives ENABLESUJ, DISABLESUJOPTC and
    // RESETSUJ.
    const char* abbreviation;
    // The list number given to FindTopic; the values run from 0 to 13 without gaps, so the table
    // covers each list once.
    unsigned type;
};
constexpr DialogList kDialogLists[] = {
    {"STD", 0},      {"RET", 1},      {"FIN", 2},         {"SUJ", 3},         {"GIV", 4},
    {"USE", 5},      {"RETTESTP", 6}, {"RETTESTN", 7},    {"ACT", 8},         {"RETACTP", 9},
    {"RETACTN", 10}, {"ACTOBJ", 11},  {"RETACTOBJP", 12}, {"RETACTOBJN", 13},
};
// The seven things a dialog command can do to a topic. The test uses the value twice, to prepare
// the topics and to choose what to compare.
enum class DialogOp { Enable, Disable, OptionOn, OptionOff, AttackOn, AttackOff, Reset };
struct DialogRow {
    std::string name;
    unsigned type;
    DialogOp op;
};

// Makes seven commands for each of the 14 lists, 98 rows in all. A new list needs only an entry in
// kDialogLists, provided that its commands follow the same naming.
std::vector<DialogRow> DialogTable() {
    std::vector<DialogRow> rows;
    for (const DialogList& list : kDialogLists) {
        std::string a = list.abbreviation;
        rows.push_back({"ENABLE" + a, list.type, DialogOp::Enable});
        rows.push_back({"DISABLE" + a, list.type, DialogOp::Disable});
        rows.push_back({"ENABLE" + a + "OPTC", list.type, DialogOp::OptionOn});
        rows.push_back({"DISABLE" + a + "OPTC", list.type, DialogOp::OptionOff});
        rows.push_back({"ENABLE" + a + "ATT", list.type, DialogOp::AttackOn});
        // The one name that breaks the pattern: for STD the command is DISABLESTDOPTCATT, where
        // the rule would give DISABLESTDATT. It must not be confused with DISABLESTDOPTC, which
        // clears the fight option.
        rows.push_back({a == "STD" ? std::string("DISABLESTDOPTCATT") : "DISABLE" + a + "ATT",
                        list.type, DialogOp::AttackOff});
        rows.push_back({"RESET" + a, list.type, DialogOp::Reset});
    }
    return rows;
}

// Turns the generated names into registration numbers for the coverage test. NOTIFYACTION is added
// by hand because it exists for one list only and takes a fourth argument.
std::vector<int> DialogRows() {
    std::vector<int> rows;
    for (const DialogRow& row : DialogTable())
        rows.push_back(FindRegistration("DLG", row.name.c_str(), kCommand));
    rows.push_back(FindRegistration("DLG", "NOTIFYACTION", kCommand));
    return rows;
}

// Dialog 700 of area 10 with one topic, id 3, in each of the fourteen lists.
std::string DialogChapter(const std::string& loop) {
    // Every list gets a topic with the same id 3. That is deliberate: a command which reached the
    // wrong list would find a topic there and change it, and the comparison over all lists would
    // show it.
    static const char* const kTopics[] = {
        "STAND",    "RETOUR", "FIN",       "SUJET",     "GIVE",   "USE",       "RET_TC_P",
        "RET_TC_N", "ACTION", "RET_ACT_P", "RET_ACT_N", "ACTOBJ", "RET_AOB_P", "RET_AOB_N"};
    std::string text = "SECTION EVENTS\nDIALOG\n{\nID 700\nAREA 10\nENTITE 7\n";
    for (const char* topic : kTopics) text += std::string(topic) + "\n{\nID 3\nTALK (1, 2)\n}\n";
    return text + "}\nSECTION END\nSECTION LOOP\n" + loop + "\nSECTION END\n";
}

// Runs each generated command in its own game and then looks at all lists, not just the one named,
// so it proves both that the right topic changed and that the others did not.
TEST_F(GameScriptTest, DialogCommandsReachTheirTopicList) {
    for (const DialogRow& row : DialogTable()) {
        SCOPED_TRACE(row.name);
        CScriptGame g;
        ASSERT_EQ(g.Load(DialogChapter("#DLG." + row.name + "(700, 10, 3)")), 0);
        EvtDial* dialog = g.Dialog(700);
        ASSERT_NE(dialog, nullptr);
        // Every topic starts opposite to what the command sets.
        for (unsigned type = 0; type < SubDial::kTypes; ++type) {
            SubDial* topic = dialog->FindTopic(type, 3);
            ASSERT_NE(topic, nullptr) << type;
            // Topics start inactive for Enable only. The other operations leave this value unused
            // or, as with Disable, need it to be true.
            topic->SetActive(row.op != DialogOp::Enable);
            // The option starts on unless the command is meant to raise it. For the attack
            // commands it is therefore on, and it must still be on afterwards.
            topic->m_FightOption = row.op != DialogOp::OptionOn && row.op != DialogOp::Reset;
            topic->m_AttackFlag = row.op != DialogOp::AttackOn && row.op != DialogOp::Reset;
            // Only a finished topic can be reset. Status 5 allows it, whereas a running topic
            // would be left as it is and the command would seem to do nothing.
            if (row.op == DialogOp::Reset) topic->m_Status = 5;
        }
        g.interp->Step(true);
        for (unsigned type = 0; type < SubDial::kTypes; ++type) {
            SubDial* topic = dialog->FindTopic(type, 3);
            bool target = type == row.type;
            switch (row.op) {
            case DialogOp::Enable:
            case DialogOp::Disable:
                // One comparison covers both commands. For Enable the target must be active and
                // the others inactive; for Disable both sides turn round, so the target is
                // inactive and the others, which started active, remain so.
                EXPECT_EQ(topic->IsActive(), (row.op == DialogOp::Enable) == target) << type;
                break;
            case DialogOp::OptionOn:
            case DialogOp::OptionOff:
                EXPECT_EQ(topic->m_FightOption, (row.op == DialogOp::OptionOn) == target) << type;
                // The neighbouring flag was prepared as true on all topics, so this catches an
                // option command that also touches the attack flag.
                EXPECT_EQ(topic->m_AttackFlag, true) << type;
                break;
            case DialogOp::AttackOn:
            case DialogOp::AttackOff:
                EXPECT_EQ(topic->m_AttackFlag, (row.op == DialogOp::AttackOn) == target) << type;
                EXPECT_EQ(topic->m_FightOption, true) << type;
                break;
            case DialogOp::Reset:
                EXPECT_EQ(topic->m_Status, target ? 0u : 5u) << type;
                // Both flags began as false, so together they are true only on the topic that was
                // reset.
                EXPECT_EQ(topic->m_FightOption && topic->m_AttackFlag, target) << type;
                break;
            }
        }
    }
    // NOTIFYACTION sets the ACTION topic's task as done only with 1.
    for (uint32_t done : {1u, 2u}) {
        CScriptGame g;
        ASSERT_EQ(
            g.Load(DialogChapter("#DLG.NOTIFYACTION(700, 10, 3, " + std::to_string(done) + ")")),
            0);
        auto* action = static_cast<SDAction*>(g.Dialog(700)->FindTopic(SubDial::kAction, 3));
        // Starts opposite to the expected result. With 2 the task begins as done and must end as
        // not done, so a value other than 1 clears the mark instead of being ignored.
        action->m_ActDone = done != 1;
        g.interp->Step(true);
        EXPECT_EQ(action->m_ActDone, done == 1);
    }
    // In another area the dialog is not found: nothing changes.
    CScriptGame g;
    // The dialog belongs to area 10 and the command names 20. The topic id 3 does exist, so the
    // area alone must stop the command.
    ASSERT_EQ(g.Load(DialogChapter("#DLG.DISABLESTD(700, 20, 3)")), 0);
    g.interp->Step(true);
    EXPECT_TRUE(g.Dialog(700)->FindTopic(SubDial::kStand, 3)->IsActive());
}

TEST_F(GameScriptTest, EveryRegistrationActsThroughTheEngineAndTheWorld) {
    // Collects registration numbers, not names; a set, because several rows may use the same
    // external.
    std::set<int> covered;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.call);
        int index = RowOf(row.call);
        // A call text that names no registration ends the test here, since a number below 0 must
        // not be counted as covered.
        ASSERT_GE(index, 0);
        covered.insert(index);
        CScriptGame g;
        // RunCall loads the chapter, does the setup and makes the tick, so the log and the state
        // tested below are those left by this single line.
        EXPECT_EQ(RunCall(g, row.call, row.setup), row.result);
        EXPECT_TRUE(InOrder(g.world.m_Calls, row.world))
            << ::testing::PrintToString(g.world.m_Calls);
        if (row.check) {
            EXPECT_TRUE(row.check(g));
        }
    }
    for (int dialogRow : DialogRows()) covered.insert(dialogRow);
    // The second CAM "FIX" registration is never found by name; it has the same handler.
    std::span<const CExternalRow> registrations = ExternalRegistrations();
    // A fixed count, so that adding or removing a registration has to be confirmed here. It is
    // fatal because the loop below judges each entry by its position in this table.
    ASSERT_EQ(registrations.size(), 248u);
    for (size_t i = 0; i < registrations.size(); ++i) {
        EXPECT_TRUE(CGameScriptHost::HasHandler(static_cast<int>(i))) << i;
        // A number absent from the set is acceptable only for the repeated CAM entry. A lookup by
        // name gives the first of the two, so the second can never be collected, and the first
        // must have been covered by the "#cam.fix()" row.
        if (!covered.count(static_cast<int>(i))) {
            EXPECT_TRUE(i > 0 && std::string(registrations[i].name) == "FIX" &&
                        covered.count(FindRegistration("CAM", "FIX", kCommand)))
                << registrations[i].name;
        }
    }
}

} // namespace
