// A person's press of the action key, measured: the hero walked in by the arrow keys on each of
// six approaches to a character or a gift, straight in from four sides until he is under 1.30
// units from it, at an angle, or to a stop beside it; the keys let go, the hero turned by taps of
// Left and Right held as a person holds them until he faces it within 20 degrees, the README's
// wait (two seconds before the intro's keeper, one before the rest) and one press of Space. Ten
// runs an approach, each from a start a little apart; a character is talked to a second time
// after the hero walked away as the README says (four steps of Up) and round to another side,
// where the same approach turned a quarter round brings him in again. Each press left unanswered
// is told with what the game's own tests read at that press, and which of them failed. The keeper
// and the intro's gifts, the ford's cross, its sage and its guard, one play each in this process,
// at the play's frames of 120 ms and at a steady 30 ms.
#include "chapter_steps.h"
#include "game_player.h"
#include "hero_place.h"

#include "adventure/dial_event.h"
#include "testing/demo_entities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace press_probe_test {

using namespace game_play;

constexpr float kDegree = 0.017453293f;
constexpr int kRuns = 10;
// The reach of every press: truncate(distance x 100) below 130.
constexpr unsigned kReach = 130;
// The conversations open within 2.00 units of the character.
constexpr unsigned kStartReach = 200;
// The hero faces what he presses for within this, by taps of the turn keys.
constexpr float kFacing = 20.0f;
// A person's tap of a turn key, and his press of Space or Enter, held this long.
constexpr int kTapMs = 150;
constexpr int kPressMs = 120;
// A person tells the hero's facing and taps again after a look this long.
constexpr int kLookMs = 360;
// The README's walk away: Up let go after four steps of half a second.
constexpr int kAwayMs = 4 * 500;
// The ford's guard's conversation.
constexpr unsigned kGuardTalk = 105;

// How the hero comes in, in degrees round from the character's front (the way he looked when the
// run began; positive is to his right as the Right key turns) and units out: from a start to an
// end, or, with no end, straight in at the character until within the reach.
struct CApproach {
    const char* name;
    float startRound, endRound = 0.0f, endOut = 0.0f;
    // Once the conversation opens (for a gift, 1.6 units out), the rest straight at it, as the
    // README says: the hero ends his step after the keys are let go, and on a slant that step
    // may take him out of the reach again.
    bool straightOnceOpen = false;
    bool Straight() const { return endOut <= 0.0f; }
};
constexpr CApproach kApproaches[] = {
    {"front", 0.0f},
    {"left", -90.0f},
    {"right", 90.0f},
    {"behind", 180.0f},
    // In past his front to a stop at his right side: he waves while the hero is before him.
    {"beside", 35.0f, 90.0f, 0.9f},
    // In at an angle, across his front from his left.
    {"angle", -70.0f, 15.0f, 1.0f, true},
};
constexpr int kSides = sizeof kApproaches / sizeof kApproaches[0];
// The second talk comes in on the same approach turned this far round.
constexpr float kSecondRound = 90.0f;

// One character or gift: its entity, its event, the item a pick gives (none for a talk), and
// the README's wait before the press.
struct CTarget {
    const char* name;
    int entity;
    unsigned event;
    int item = -1;
    int waitMs = 1000;
    // The character must face the hero too (the talk test is face to face).
    bool faceToFace = false;
    bool IsTalk() const { return item < 0; }
};

// The signed angle in degrees from where `a` looks to the way to `b`, on the ground: positive
// when the Right key's turn makes it smaller.
float SignedOff(int a, int b) {
    const CPlace from = PlaceOf(a), to = PlaceOf(b);
    const float dx = to.x - from.x, dz = to.z - from.z;
    return std::atan2(from.fz * dx - from.fx * dz, from.fx * dx + from.fz * dz) / kDegree;
}

// The distance as the events read it: the engine's, in truncated hundredths.
unsigned Hundredths(int a, int b) {
    float distance = 0.0f;
    if (!World()->GetDistance(a, b, distance)) return ~0u;
    return static_cast<unsigned>(std::trunc(static_cast<double>(distance) * 100.0));
}

std::string StateName(int id) {
    CString state;
    return World()->GetStateName(id, state) ? std::string(state.c_str()) : "";
}

// What the game's tests read at one press, and whether it was answered.
struct CPress {
    bool tried = false, answered = false;
    unsigned distance = 0;
    float heroOff = 0.0f, otherOff = 0.0f;
    bool heroStandby = false, locked = false;
    // Milliseconds from the last key let go until the hero stood in a standby state (-1: not
    // yet).
    int standbyAfter = -1;
    bool startTest = false, talkTest = false;
    unsigned status = 0;
    std::string otherState;
    bool greeted = false, otherTurning = false;
    // How far the character looked off the hero as the hero let go of the keys at the reach.
    float otherOffAtReach = 0.0f;
    // The second talk's: the farthest the hero went, in hundredths, whether the conversation
    // left its open status while he was away, and its status as he came back.
    unsigned reached = 0, statusAtTurn = 0;
    bool leftOpen = false;
    int taps = 0;
    // Milliseconds from the last key let go until a press would be answered from then on (-1:
    // not at the press), and from the keys let go at the reach until the press.
    int readyAfter = -1, pressAfter = 0;
};

struct CRunResult {
    int side = 0, run = 0;
    CPress first, second;
    bool hasSecond = false;
};

class CProbe {
public:
    CProbe(CPlayer& player, const CTarget& target, std::vector<CRunResult>& results,
           bool backAtOnce)
        : m_Player(player), m_Target(target), m_Results(results), m_BackAtOnce(backAtOnce) {}

    // Called once a frame; true when every run is over. The probe's times are the play's, in
    // milliseconds, whatever the frames' lengths.
    bool Frame() {
        const int ms = m_Player.GetFrameMs();
        m_Frame += ms;
        m_PhaseMs += ms;
        if (m_Run == kSides * kRuns) {
            Hold(0);
            return true;
        }
        if (m_PhaseMs > 72000) {
            m_Player.Fail(std::string(m_Target.name) + ": phase " + std::to_string(m_Phase) +
                          " does not end; status " + std::to_string(Status()) + ", state \"" +
                          StateName(m_Target.entity) + "\", standby " +
                          std::to_string(World()->IsStandby(m_Target.entity)) + ", turning " +
                          std::to_string(World()->IsTurning(m_Target.entity)) + ", hero standby " +
                          std::to_string(World()->IsStandby(-1)) + ", locked " +
                          std::to_string(World()->IsLocked(-1)));
        }
        if (m_Up && m_Frame >= m_UpAt) {
            m_Player.Press(m_Up, false);
            if (m_Up != kSpaceKey && m_Up != kEnterKey) {
                m_Released = m_Frame;
                m_StandbyAfter = -1;
            }
            m_Up = 0;
        }
        Watch();
        static constexpr void (CProbe::*kPhases[])() = {
            &CProbe::SetUp, &CProbe::WalkIn,   &CProbe::Turn, &CProbe::Wait, &CProbe::Answer,
            &CProbe::Lines, &CProbe::TurnAway, &CProbe::Away, &CProbe::Stop, &CProbe::Round};
        (this->*kPhases[m_Phase])();
        return false;
    }

    // The most milliseconds a run waited for the conversations to close and the people to rest.
    int GetLongestSetUp() const { return m_LongestSetUp; }
    // The degrees each tap turned the hero.
    const std::vector<float>& GetTapTurns() const { return m_TapTurns; }

private:
    enum { kSetUp, kWalkIn, kTurn, kWait, kAnswer, kLines, kTurnAway, kAway, kStop, kRound };

    void To(int phase) {
        m_Phase = phase;
        m_PhaseMs = 0;
    }
    CPress& Current() { return m_Second ? m_Result.second : m_Result.first; }
    const Event* TheEvent() const { return FindGameEvent(m_Target.event); }
    unsigned Status() const { return TheEvent() ? TheEvent()->m_Status : ~0u; }
    const CApproach& Approach() const { return kApproaches[m_Result.side]; }

    // Every frame: when the hero came to stand after the keys were let go, the greeting, and
    // the conversation leaving its open status while the hero is away.
    void Watch() {
        if (m_Released >= 0 && m_StandbyAfter < 0 && !m_Held && !m_Up && World()->IsStandby(-1))
            m_StandbyAfter = m_Frame - m_Released;
        // From the keys let go at the reach to the press: since when a press would be answered.
        if (m_Phase == kTurn || m_Phase == kWait) {
            if (!WouldAnswer())
                m_ReadySince = -1;
            else if (m_ReadySince < 0)
                m_ReadySince = m_Frame;
        }
        if (m_Target.IsTalk() && StateName(m_Target.entity) == "accueil") m_Greeted = true;
        if (m_Second && !Current().tried && m_Phase >= kTurnAway && Status() != kDialogOpen)
            Current().leftOpen = true;
    }

    // What the game asks of a press now: the hero standing, the event's tests, and for a talk
    // the conversation open.
    bool WouldAnswer() const {
        const Event* event = TheEvent();
        if (!event || !event->IsActive() || !World()->IsStandby(-1) || World()->IsLocked(-1))
            return false;
        CWorldServices& world = *World();
        const int player = world.GetPlayerID();
        const EventTrigger* start = event->GetTrigger();
        if (!start || !start->Test(world, player)) return false;
        if (!m_Target.IsTalk()) return event->m_Status == 0;
        const auto* dialog = dynamic_cast<const EvtDial*>(event);
        const EventTrigger* talk = dialog ? dialog->GetTalkTrigger() : nullptr;
        return event->m_Status == kDialogOpen && (!talk || talk->Test(world, player));
    }

    void Hold(uint32_t key) {
        if (key == m_Held) return;
        if (m_Held) m_Player.Press(m_Held, false);
        if (key) m_Player.Press(key, true);
        m_Held = key;
    }
    // A key pressed now and let go after `ms` of play.
    void Tap(uint32_t key, int ms) {
        m_Player.Press(key, true);
        m_Up = key;
        m_UpAt = m_Frame + ms;
    }
    void LetGo() {
        Hold(0);
        m_Released = m_Frame;
        m_StandbyAfter = -1;
    }
    // The hero's heading's signed angle to (x, z), in degrees.
    static float OffTo(float x, float z) {
        const CPlace hero = PlaceOf(CGame::kHero);
        const float dx = x - hero.x, dz = z - hero.z;
        return std::atan2(hero.fz * dx - hero.fx * dz, hero.fx * dx + hero.fz * dz) / kDegree;
    }
    // Steers toward (x, z): turns in place while it lies more than 15 degrees off, else walks.
    void Steer(float x, float z) {
        const float off = OffTo(x, z);
        Hold(std::fabs(off) <= 15.0f ? kUpKey : off > 0 ? kRightKey : kLeftKey);
    }
    static float HeroTo(float x, float z) {
        const CPlace hero = PlaceOf(CGame::kHero);
        return std::hypot(x - hero.x, z - hero.z);
    }

    // A point `out` units from the character `round` degrees round from his front as the run
    // began, inside the ground's walls.
    void Point(float round, float out, float& x, float& z) const {
        // Positive round is to his right: the front (fx, fz) turned the way the Right key turns
        // (which makes SignedOff smaller).
        const float a = -round * kDegree;
        const float rx = m_FrontX * std::cos(a) - m_FrontZ * std::sin(a);
        const float rz = m_FrontX * std::sin(a) + m_FrontZ * std::cos(a);
        x = std::clamp(m_AtX + rx * out, -9.3f, 9.3f);
        z = std::clamp(m_AtZ + rz * out, -4.3f, 4.3f);
    }
    // How far round from the character's front as the run began the hero stands, in degrees.
    float HeroRound() const {
        const CPlace hero = PlaceOf(CGame::kHero);
        const float dx = hero.x - m_AtX, dz = hero.z - m_AtZ;
        return -std::atan2(m_FrontX * dz - m_FrontZ * dx, m_FrontX * dx + m_FrontZ * dz) / kDegree;
    }
    // This run's round offset and start distance: each run a little apart.
    float RunRound() const { return float(m_Result.run % 5 - 2) * 6.0f; }
    float StartOut() const {
        const float base = Approach().Straight() ? (m_Target.IsTalk() ? 2.3f : 1.8f)
                                                 : (m_Target.IsTalk() ? 2.6f : 2.1f);
        return base + 0.05f * float(m_Result.run);
    }
    float Turned() const { return RunRound() + (m_Second && !m_BackAtOnce ? kSecondRound : 0.0f); }

    void SetUp() {
        const bool idle = World()->IsStandby(-1) && !World()->IsLocked(-1);
        // The conversations near by closed (an open one holds every other event back), the
        // character at rest, the hero free.
        bool ready = idle && (!KeeperDialog() || KeeperDialog()->m_Status == kDialogClosed);
        if (m_Target.IsTalk())
            ready = ready && Status() == kDialogClosed && World()->IsStandby(m_Target.entity) &&
                    !World()->IsTurning(m_Target.entity);
        if (!ready) {
            // Out of the way, where the run starts, while they close.
            if (idle && !m_PutOut) PutAtStart();
            m_PutOut = m_PutOut || idle;
            return;
        }
        if (m_Run == 0 || m_PhaseMs > m_LongestSetUp) m_LongestSetUp = m_PhaseMs;
        PutAtStart();
        m_Greeted = false;
        m_PutOut = false;
        To(kWalkIn);
    }

    void PutAtStart() {
        m_Result = CRunResult{};
        m_Result.side = m_Run / kRuns;
        m_Result.run = m_Run % kRuns;
        m_Second = false;
        const int n = m_Result.run;
        const CPlace at = PlaceOf(m_Target.entity);
        const float length = std::max(std::hypot(at.fx, at.fz), 1e-4f);
        m_AtX = at.x;
        m_AtZ = at.z;
        m_FrontX = at.fx / length;
        m_FrontZ = at.fz / length;
        float x = 0.0f, z = 0.0f;
        Point(Approach().startRound + Turned(), StartOut(), x, z);
        // The hero's first heading toward where he walks, up to 10 degrees off.
        float tx = at.x, tz = at.z;
        if (!Approach().Straight())
            Point(Approach().endRound + Turned(), Approach().endOut, tx, tz);
        PlaceHero(x, z, tx, tz, float(n % 3 - 1) * 10.0f * (n % 2 ? 1.0f : -1.0f));
    }

    void WalkIn() {
        const int player = World()->GetPlayerID();
        if (m_PhaseMs < 240) return;
        const unsigned distance = Hundredths(player, m_Target.entity);
        float x = m_AtX, z = m_AtZ;
        bool there = distance < kReach;
        if (Approach().straightOnceOpen &&
            distance < (m_Target.IsTalk() ? kStartReach : kReach + 30))
            m_StraightOn = true;
        if (!Approach().Straight() && !m_StraightOn) {
            Point(Approach().endRound + Turned(), Approach().endOut, x, z);
            // At the end, or already nearer the character than it lies.
            there = there && (HeroTo(x, z) < 0.3f || distance < unsigned(Approach().endOut * 80));
        }
        if (there) {
            LetGo();
            Current().otherOffAtReach = std::fabs(SignedOff(m_Target.entity, CGame::kHero));
            m_StraightOn = false;
            m_AtReach = m_Frame;
            m_ReadySince = -1;
            m_NextLook = 0;
            To(kTurn);
            return;
        }
        Steer(x, z);
    }

    // Once the hero stands (he ends his step after the keys are let go, and near the character
    // a step's end turns the way to him much), taps toward the character.
    void Turn() {
        if (m_Up || m_PhaseMs < m_NextLook || !World()->IsStandby(-1)) return;
        m_NextLook = m_PhaseMs + kLookMs;
        const float off = SignedOff(CGame::kHero, m_Target.entity);
        // The last tap's turn, once the hero stands again.
        if (m_Tapped) m_TapTurns.push_back(std::fabs(std::remainder(m_TapFrom - off, 360.0f)));
        m_Tapped = false;
        if (std::fabs(off) <= kFacing) {
            To(kWait);
            return;
        }
        ++Current().taps;
        m_Tapped = true;
        m_TapFrom = off;
        Tap(off > 0 ? kRightKey : kLeftKey, kTapMs);
    }

    // The README's wait from the last key let go, then the press.
    void Wait() {
        if (m_Frame - m_Released >= m_Target.waitMs) PressSpace();
    }

    void PressSpace() {
        const int player = World()->GetPlayerID();
        CPress& press = Current();
        press.tried = true;
        press.distance = Hundredths(player, m_Target.entity);
        press.heroOff = std::fabs(SignedOff(CGame::kHero, m_Target.entity));
        press.otherOff = std::fabs(SignedOff(m_Target.entity, CGame::kHero));
        press.heroStandby = World()->IsStandby(-1);
        press.locked = World()->IsLocked(-1);
        press.standbyAfter = m_StandbyAfter;
        press.status = Status();
        press.otherState = StateName(m_Target.entity);
        press.otherTurning = World()->IsTurning(m_Target.entity);
        press.greeted = m_Greeted;
        press.readyAfter = m_ReadySince < 0 ? -1 : std::max(0, m_ReadySince - m_Released);
        press.pressAfter = m_Frame - m_AtReach;
        if (const Event* event = TheEvent()) {
            CWorldServices& world = *World();
            press.startTest = event->GetTrigger() && event->GetTrigger()->Test(world, player);
            const auto* dialog = dynamic_cast<const EvtDial*>(event);
            const EventTrigger* talk = dialog ? dialog->GetTalkTrigger() : nullptr;
            press.talkTest = dialog && (!talk || talk->Test(world, player));
        }
        m_Count = TheEvent() ? TheEvent()->m_Count : 0;
        Tap(kSpaceKey, kPressMs);
        To(kAnswer);
    }

    void Answer() {
        const Event* event = TheEvent();
        const bool answered = m_Target.IsTalk()
                                  ? Status() == kTopicRunning
                                  : event && (event->m_Status != 0 || event->m_Count != m_Count);
        if (answered) {
            Current().answered = true;
            m_NextLook = 0;
            To(kLines);
            return;
        }
        // Half a second for the game to take the press.
        if (m_PhaseMs < 600) return;
        Next();
    }

    // A talk's lines go on at the confirm key until the conversation waits again; a pick ends
    // with the hero free and the gift laid down again.
    void Lines() {
        if (m_Target.IsTalk()) {
            const unsigned status = Status();
            if (status == kDialogOpen || status == kDialogClosed) {
                Next();
                return;
            }
            if (!m_Up && m_PhaseMs >= m_NextLook) {
                m_NextLook = m_PhaseMs + kLookMs;
                Tap(kEnterKey, kPressMs);
            }
            return;
        }
        const Event* event = TheEvent();
        if (!event || event->m_Count == m_Count || !World()->IsStandby(-1) || World()->IsLocked(-1))
            return;
        Next();
    }

    // After a press: a talk's first press is followed by the walk away and back; otherwise the
    // run is kept.
    void Next() {
        m_NextLook = 0;
        if (m_Up) {
            m_Player.Press(m_Up, false);
            m_Up = 0;
        }
        if (m_Target.IsTalk() && !m_Second) {
            m_Second = true;
            m_Result.hasSecond = true;
            To(kTurnAway);
            return;
        }
        if (!m_Target.IsTalk()) {
            CAEngine& engine = *Game()->GetEngine();
            // The gift back on the ground, its event armed again, but after the last run.
            if (m_Run + 1 < kSides * kRuns) {
                if (engine.OwnsItem(CGame::kHero, 0, m_Target.item))
                    engine.TakeFromPlayer(0, m_Target.item);
                engine.EnablePerso(m_Target.entity);
                const_cast<Event*>(TheEvent())->m_Status = 0;
            }
        }
        m_Results.push_back(m_Result);
        ++m_Run;
        To(kSetUp);
    }

    // The hero turned where he stands until he faces away from the character, then, as the
    // README says, four steps of Up (or, backing at once, out past the reach by 0, 0.25 or 0.5
    // and straight back in).
    void TurnAway() {
        const CPlace hero = PlaceOf(CGame::kHero);
        const float dx = hero.x - m_AtX, dz = hero.z - m_AtZ;
        const float d = std::max(std::hypot(dx, dz), 1e-3f);
        m_AwayX = std::clamp(m_AtX + dx / d * 4.0f, -9.3f, 9.3f);
        m_AwayZ = std::clamp(m_AtZ + dz / d * 4.0f, -4.3f, 4.3f);
        if (m_BackAtOnce) {
            To(kAway);
            return;
        }
        const float off = OffTo(m_AwayX, m_AwayZ);
        if (std::fabs(off) > 15.0f) {
            Hold(off > 0 ? kRightKey : kLeftKey);
            return;
        }
        Hold(kUpKey);
        To(kAway);
    }

    void Away() {
        const int player = World()->GetPlayerID();
        if (m_BackAtOnce) {
            const unsigned far = kStartReach + 25u * unsigned(m_Result.run % 3);
            if (Hundredths(player, m_Target.entity) >= far) {
                LetGo();
                Current().reached = 0;
                To(kStop);
                // At once back, while the conversation still closes.
                Stop();
                return;
            }
            Steer(m_AwayX, m_AwayZ);
            return;
        }
        if (m_PhaseMs < kAwayMs) return;
        LetGo();
        To(kStop);
    }

    // The hero comes to a stop; the farthest he went is kept; then round to the other side, or
    // back in at once.
    void Stop() {
        const int player = World()->GetPlayerID();
        Current().reached = std::max(Current().reached, Hundredths(player, m_Target.entity));
        if (!m_BackAtOnce && !World()->IsStandby(-1)) return;
        Current().statusAtTurn = Status();
        m_Greeted = false;
        if (m_BackAtOnce) {
            // The same way back in (the approach not turned round).
            To(kWalkIn);
            m_PhaseMs = 240;
            return;
        }
        To(kRound);
    }

    // Round the character out of his reach, a waypoint each 45 degrees, to the start of the
    // approach turned a quarter round; then in on it.
    void Round() {
        const float goal = Approach().startRound + Turned();
        const float from = HeroRound();
        // The short way round, in steps of 45 degrees on a circle 3 units out.
        const float left = std::remainder(goal - from, 360.0f);
        float x = 0.0f, z = 0.0f;
        if (std::fabs(left) > 45.0f) {
            Point(from + (left > 0 ? 45.0f : -45.0f), 3.0f, x, z);
        } else {
            Point(goal, StartOut(), x, z);
            if (HeroTo(x, z) < 0.3f) {
                Hold(0);
                To(kWalkIn);
                return;
            }
        }
        Steer(x, z);
    }

    CPlayer& m_Player;
    const CTarget& m_Target;
    std::vector<CRunResult>& m_Results;
    CRunResult m_Result;
    int m_Run = 0, m_Phase = kSetUp, m_Frame = 0;
    const bool m_BackAtOnce;
    int m_PhaseMs = 0, m_NextLook = 0;
    bool m_Second = false, m_Greeted = false, m_PutOut = false, m_StraightOn = false;
    uint32_t m_Held = 0, m_Up = 0;
    int m_UpAt = 0;
    int m_Released = -1, m_StandbyAfter = -1, m_AtReach = 0, m_ReadySince = -1;
    unsigned m_Count = 0;
    int m_LongestSetUp = 0;
    float m_AwayX = 0.0f, m_AwayZ = 0.0f;
    float m_AtX = 0.0f, m_AtZ = 0.0f, m_FrontX = 0.0f, m_FrontZ = -1.0f;
    bool m_Tapped = false;
    float m_TapFrom = 0.0f;
    std::vector<float> m_TapTurns;
};

// Which of the game's conditions for an answer failed at an unanswered press.
std::string Failed(const CTarget& target, const CPress& p) {
    std::string failed;
    const auto add = [&failed](const std::string& what) {
        failed += (failed.empty() ? "" : ", ") + what;
    };
    if (!p.heroStandby) add("hero not standing");
    if (p.locked) add("hero locked");
    if (!p.startTest) {
        if (p.distance >= (target.IsTalk() ? kStartReach : kReach))
            add("start test: distance " + std::to_string(p.distance));
        else
            add("start test: hero " + std::to_string(int(p.heroOff)) + " deg off");
    }
    if (target.IsTalk()) {
        if (p.status != kDialogOpen) add("status " + std::to_string(p.status));
        if (!p.talkTest) {
            if (p.distance >= kReach) add("talk test: distance " + std::to_string(p.distance));
            if (p.heroOff > 40.0f)
                add("talk test: hero " + std::to_string(int(p.heroOff)) + " deg off");
            if (target.faceToFace && p.otherOff > 40.0f)
                add("talk test: " + std::string(target.name) + " " +
                    std::to_string(int(p.otherOff)) + " deg off" +
                    (p.otherTurning ? " and turning" : ", not turning"));
        }
    }
    return failed.empty() ? "none read at the press" : failed;
}

std::string Told(const CTarget& target, const CPress& p) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "distance %u, hero %.0f deg off, %s %.0f deg off%s, start test %d, talk test "
                  "%d, hero standby %d (%d ms after the keys), status %u, %s state \"%s\"%s, "
                  "%d taps",
                  p.distance, p.heroOff, target.name, p.otherOff,
                  p.otherTurning ? " and turning" : "", p.startTest, p.talkTest, p.heroStandby,
                  p.standbyAfter, p.status, target.name, p.otherState.c_str(),
                  p.greeted ? ", greeted" : "", p.taps);
    return text;
}

// The table of one target's presses answered, and every unanswered press told with the
// conditions that failed.
void Report(const char* pace, const CTarget& target, const std::vector<CRunResult>& results) {
    for (int talk = 0; talk < (target.IsTalk() ? 2 : 1); ++talk) {
        std::printf("[ PROBE    ] %s %-10s %-6s", pace, target.name,
                    target.IsTalk() ? (talk ? "second" : "first") : "pick");
        for (int side = 0; side < kSides; ++side) {
            int answered = 0, tried = 0;
            for (const CRunResult& r : results)
                if (r.side == side) {
                    const CPress& p = talk ? r.second : r.first;
                    tried += p.tried;
                    answered += p.answered;
                }
            std::printf("  %s %d/%d", kApproaches[side].name, answered, tried);
        }
        // How long a person had to wait: the longest time from the last key let go until a
        // press would be answered, and until the hero stood; for the second talk, how often
        // the conversation closed while the hero was away.
        int ready = 0, standby = 0, greeted = 0, closed = 0;
        float facing = 0.0f, atReach = 0.0f;
        for (const CRunResult& r : results) {
            const CPress& p = talk ? r.second : r.first;
            if (p.answered) facing = std::max(facing, p.otherOff);
            atReach = std::max(atReach, p.otherOffAtReach);
            ready = std::max(ready, p.readyAfter);
            standby = std::max(standby, p.standbyAfter);
            greeted += p.greeted;
            closed += p.leftOpen;
        }
        std::printf("  (answerable at most %d ms and standing at most %d ms after the last key, "
                    "greeted %d times",
                    ready, standby, greeted);
        if (talk) std::printf(", closed while away %d times", closed);
        if (target.IsTalk())
            std::printf(", %s at most %.0f deg off the hero as he let go at the reach and %.0f at "
                        "an answered press",
                        target.name, atReach, facing);
        std::printf(")\n");
    }
    for (const CRunResult& r : results) {
        for (int talk = 0; talk < (r.hasSecond ? 2 : 1); ++talk) {
            const CPress& p = talk ? r.second : r.first;
            const char* side = kApproaches[r.side].name;
            if (talk && (!p.leftOpen || !p.answered))
                std::printf("[ PROBE    ]   %s %s run %d: away to %u, status %u as he came "
                            "back, %s while away\n",
                            target.name, side, r.run, p.reached, p.statusAtTurn,
                            p.leftOpen ? "closed" : "never closed");
            if (p.answered || !p.tried) continue;
            std::printf("[ PROBE    ]   %s %s run %d %s press unanswered: %s; %s\n", target.name,
                        side, r.run, talk ? "second" : "first", Failed(target, p).c_str(),
                        Told(target, p).c_str());
        }
    }
}

// The presses answered of one target's side and talk.
int Answered(const std::vector<CRunResult>& results, int side, bool second) {
    int answered = 0;
    for (const CRunResult& r : results)
        if (r.side == side) answered += (second ? r.second : r.first).answered;
    return answered;
}

struct CProbeCase {
    const char* name;
    // In the intro's village, else at the chapter's ford.
    bool intro;
    std::vector<CTarget> targets;
    // The frames' lengths in turn while the probe runs.
    std::vector<int> frameMs = {kFrameMs};
    // The hero turns back toward the character as soon as he is past its reach, without
    // stopping.
    bool backAtOnce = false;
};

// The case as test listings show it.
void PrintTo(const CProbeCase& probe, std::ostream* out) {
    *out << probe.name;
}

class PressProbeTest : public GamePlayTest, public ::testing::WithParamInterface<CProbeCase> {
protected:
    // The probe reads the game, never its pictures: the software display (a player without 3D
    // acceleration) with the panorama drawn unfiltered, as the installation's settings may ask,
    // draws a frame in a fraction of the time; the filtered panorama took nine tenths of it.
    void SetUp() override {
        GamePlayTest::SetUp();
        const fs::path system = m_Root / "demo" / "System";
        const fs::path shared = fs::read_symlink(system);
        fs::remove(system);
        fs::create_directories(system);
        for (const fs::directory_entry& entry : fs::directory_iterator(shared))
            if (entry.path().filename() != "VALEOATH.INI")
                fs::create_symlink(entry.path(), system / entry.path().filename());
        std::ifstream in(shared / "VALEOATH.INI", std::ios::binary);
        std::string settings((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
        const std::string filtered = "Soft Bilinear=1";
        const size_t at = settings.find(filtered);
        ASSERT_NE(at, std::string::npos) << "the demo's settings have no " << filtered;
        settings.replace(at, filtered.size(), "Soft Bilinear=0");
        std::ofstream(system / "VALEOATH.INI", std::ios::binary) << settings;
        ::setenv("OATHVALE_D3D", "0", 1);
    }
    void TearDown() override {
        ::unsetenv("OATHVALE_D3D");
        GamePlayTest::TearDown();
    }
};

TEST_P(PressProbeTest, APlainApproachIsAnsweredFromEverySide) {
    const auto began = std::chrono::steady_clock::now();
    const CProbeCase& probe = GetParam();
    CPlayer player(m_Snapshots);
    // As many frames as the play's own pace needs, at the probe's shortest frame.
    const int shortest = *std::min_element(probe.frameMs.begin(), probe.frameMs.end());
    player.SetFrameBudget(240000L * kFrameMs / shortest);
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    if (probe.intro) {
        player.Add(
            "past the walk",
            [] {
                return Game() && Game()->GetState() == CGame::kIntro && !Game()->m_Scene[0] &&
                       KeeperDialog() && KeeperDialog()->IsActive();
            },
            [] {});
    } else {
        EndTheIntroByItsCelticChoice(player);
        player.Add("the ford", InTheChapter, [] {});
    }
    // The gifts wait for the keeper's first greeting.
    if (probe.targets.front().entity == DemoEntities::kCrossOnGround) {
        player.Add(
            "the keeper's conversation open",
            [] { return KeeperDialog()->m_Status == 1 && World()->IsStandby(-1); },
            [&player] { player.Key(kSpaceKey); });
        player.Add(
            "the greeting and the farewell",
            [&player, lines = std::make_shared<int>(0)] {
                if (Game()->m_Scene[3] && KeeperDialog()->m_Status == 1) return true;
                if (Game()->GetEngine()->GetCurrentLine() != CGame::kNone && ++*lines % 4 == 0)
                    player.Key(kEnterKey);
                return false;
            },
            [] {});
    }
    player.Add(
        "the probe's pace", [] { return true; },
        [&player, &probe] { player.SetFrameLengths(probe.frameMs); });
    std::vector<std::vector<CRunResult>> results(probe.targets.size());
    std::vector<std::unique_ptr<CProbe>> probes;
    for (size_t i = 0; i < probe.targets.size(); ++i) {
        probes.push_back(
            std::make_unique<CProbe>(player, probe.targets[i], results[i], probe.backAtOnce));
        CProbe& one = *probes.back();
        // Its 60 runs take some 25 minutes of play; each phase of a run is bounded on its own.
        player.Add(
            std::string("every press at the ") + probe.targets[i].name,
            [&one] { return one.Frame(); }, [] {}, CStepLimits{kSides * kRuns * 60.0, 850.0});
    }
    EXPECT_EQ(Play(player), 0);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    std::string pace;
    for (const int ms : probe.frameMs) pace += (pace.empty() ? "" : "/") + std::to_string(ms);
    pace += " ms";
    for (size_t i = 0; i < probe.targets.size(); ++i) {
        Report(pace.c_str(), probe.targets[i], results[i]);
        std::printf("[ PROBE    ] %s: a run waited at most %d ms to start\n", probe.targets[i].name,
                    probes[i]->GetLongestSetUp());
        std::vector<float> turns = probes[i]->GetTapTurns();
        if (!turns.empty()) {
            std::sort(turns.begin(), turns.end());
            float sum = 0.0f;
            for (const float turn : turns) sum += turn;
            std::printf("[ PROBE    ] %s: %zu taps of %d ms turned the hero %.0f to %.0f degrees, "
                        "%.0f on the median, %.1f on average\n",
                        probe.targets[i].name, turns.size(), kTapMs, turns.front(), turns.back(),
                        turns[turns.size() / 2], sum / float(turns.size()));
        }
    }
    std::printf("[ PROBE    ] %ld frames in %.1f s\n", player.GetFrames(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    for (size_t i = 0; i < probe.targets.size(); ++i) {
        const CTarget& target = probe.targets[i];
        ASSERT_EQ(results[i].size(), size_t(kSides * kRuns)) << target.name;
        for (int side = 0; side < kSides; ++side)
            for (bool second : {false, true}) {
                if (second && !target.IsTalk()) continue;
                EXPECT_GE(Answered(results[i], side, second), kRuns - 1)
                    << target.name << " on the " << kApproaches[side].name << " approach"
                    << (second ? ", second talk" : "");
            }
    }
}

// The cases at both paces: the play's frames of 120 ms, and a steady 30 ms.
std::vector<CProbeCase> Cases() {
    const CTarget keeper{"keeper", CGame::kFriend, 14, -1, 2000, true};
    const CTarget cross{"cross", DemoEntities::kCrossOnGround, 1, 145};
    const CTarget mistletoe{"mistletoe", DemoEntities::kMistletoeOnGround, 2, 144};
    const CTarget sage{"sage", kSage, kTalkEvent};
    const CTarget fordCross{"fordcross", kCrossInTheGrass, kPickEvent, kCross};
    const CTarget guard{"guard", DemoEntities::kGuard, kGuardTalk};
    std::vector<CProbeCase> cases;
    for (const int ms : {kFrameMs, 30}) {
        const bool slow = ms == kFrameMs;
        cases.push_back({slow ? "keeper" : "keeper30", true, {keeper}, {ms}});
        cases.push_back({slow ? "gifts" : "gifts30", true, {cross, mistletoe}, {ms}});
        cases.push_back({slow ? "sage" : "sage30", false, {sage}, {ms}});
        cases.push_back({slow ? "guard" : "guard30", false, {fordCross, guard}, {ms}});
    }
    // Turned back at once past the reach, while the conversation closes, at frames of 30 and
    // 250 ms in turn.
    cases.push_back({"keeperBackIrregular", true, {keeper}, {30, 250}, true});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Characters, PressProbeTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CProbeCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace press_probe_test
} // namespace
