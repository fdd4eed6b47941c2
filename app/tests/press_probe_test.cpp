// A person's press of the action key, measured: the hero walked in by the arrow keys from each of
// four sides of a character or a gift until he is under 1.30 units from it, the keys let go,
// turned by taps of Left and Right until he faces it within 20 degrees, a second's wait and one
// press of Space. Ten runs a side, each from a start a little apart; a character is talked to a
// second time after the hero walked away past the conversation's reach and back. Each press left
// unanswered is told with what the game's own tests read at that press. The keeper and the
// intro's gifts, the ford's cross, its sage and its guard, one play each in this process.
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
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace press_probe_test {

using namespace game_play;

constexpr float kDegree = 0.017453293f;
constexpr int kRuns = 10;
// The wait before the press.
constexpr int kSecondMs = 1000;
// The reach of every press: truncate(distance x 100) below 130.
constexpr unsigned kReach = 130;
// The conversations open within 2.00 units of the character.
constexpr unsigned kStartReach = 200;
// The hero faces what he presses for within this, by taps of the turn keys.
constexpr float kFacing = 20.0f;
// A person tells the hero's facing and taps again after a look this long.
constexpr int kTapLookMs = 3 * kFrameMs;
// The ford's guard's conversation.
constexpr unsigned kGuardTalk = 105;

const char* const kSides[4] = {"front", "left", "right", "behind"};

// One character or gift: its entity, its event, the item a pick gives (none for a talk).
struct CTarget {
    const char* name;
    int entity;
    unsigned event;
    int item = -1;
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
    bool answered = false;
    unsigned distance = 0;
    float heroOff = 0.0f, otherOff = 0.0f;
    bool heroStandby = false;
    // Milliseconds from the last key let go until the hero stood in a standby state (-1: not
    // yet).
    int standbyAfter = -1;
    bool startTest = false, talkTest = false;
    unsigned status = 0;
    std::string otherState;
    bool greeted = false;
    // The second talk's: the farthest the hero went, in hundredths, and the status as he turned
    // back.
    unsigned reached = 0, statusAtTurn = 0;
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
        if (m_Run == 4 * kRuns) {
            Hold(0);
            return true;
        }
        if (m_PhaseMs > 600 * kFrameMs) {
            m_Player.Fail(std::string(m_Target.name) + ": phase " + std::to_string(m_Phase) +
                          " does not end; status " + std::to_string(Status()) + ", state \"" +
                          StateName(m_Target.entity) + "\", standby " +
                          std::to_string(World()->IsStandby(m_Target.entity)) + ", turning " +
                          std::to_string(World()->IsTurning(m_Target.entity)) + ", hero standby " +
                          std::to_string(World()->IsStandby(-1)) + ", locked " +
                          std::to_string(World()->IsLocked(-1)));
        }
        if (m_Up) {
            m_Player.Press(m_Up, false);
            m_Up = 0;
        }
        Watch();
        static constexpr void (CProbe::*kPhases[])() = {
            &CProbe::SetUp,  &CProbe::WalkIn, &CProbe::Turn, &CProbe::Wait,
            &CProbe::Answer, &CProbe::Lines,  &CProbe::Away, &CProbe::Stop};
        (this->*kPhases[m_Phase])();
        return false;
    }

    // The most milliseconds a run waited for the conversations to close and the people to rest.
    int GetLongestSetUp() const { return m_LongestSetUp; }

private:
    enum { kSetUp, kWalkIn, kTurn, kWait, kAnswer, kLines, kAway, kStop };

    void To(int phase) {
        m_Phase = phase;
        m_PhaseMs = 0;
    }
    CPress& Current() { return m_Second ? m_Result.second : m_Result.first; }
    const Event* TheEvent() const { return FindGameEvent(m_Target.event); }
    unsigned Status() const { return TheEvent() ? TheEvent()->m_Status : ~0u; }

    // Every frame: when the hero came to stand after the keys were let go, the greeting.
    void Watch() {
        if (m_Released >= 0 && m_StandbyAfter < 0 && World()->IsStandby(-1))
            m_StandbyAfter = m_Frame - m_Released;
        // From the keys let go at the reach to the press: since when a press would be answered.
        if (m_Phase == kTurn || m_Phase == kWait) {
            if (!WouldAnswer())
                m_ReadySince = -1;
            else if (m_ReadySince < 0)
                m_ReadySince = m_Frame;
        }
        if (m_Target.IsTalk() && StateName(m_Target.entity) == "accueil") m_Greeted = true;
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
        return event->m_Status == kDialogOpen && dialog && dialog->GetTalkTrigger() &&
               dialog->GetTalkTrigger()->Test(world, player);
    }

    void Hold(uint32_t key) {
        if (key == m_Held) return;
        if (m_Held) m_Player.Press(m_Held, false);
        if (key) m_Player.Press(key, true);
        m_Held = key;
    }
    void Tap(uint32_t key) {
        m_Player.Press(key, true);
        m_Up = key;
        m_Released = m_Frame + m_Player.GetFrameMs();
        m_StandbyAfter = -1;
    }
    void LetGo() {
        Hold(0);
        m_Released = m_Frame;
        m_StandbyAfter = -1;
    }
    // Steers toward (x, z): turns in place while it lies more than 15 degrees off, else walks.
    void Steer(float x, float z) {
        const CPlace hero = PlaceOf(CGame::kHero);
        const float dx = x - hero.x, dz = z - hero.z;
        const float off =
            std::atan2(hero.fz * dx - hero.fx * dz, hero.fx * dx + hero.fz * dz) / kDegree;
        Hold(std::fabs(off) <= 15.0f ? kUpKey : off > 0 ? kRightKey : kLeftKey);
    }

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
        const float fx = at.fx / length, fz = at.fz / length;
        // The side's way out from the target: its front, left, right or back.
        float ux = fx, uz = fz;
        if (m_Result.side == 1) ux = fz, uz = -fx;
        if (m_Result.side == 2) ux = -fz, uz = fx;
        if (m_Result.side == 3) ux = -fx, uz = -fz;
        // Each run a little apart: up to 12 degrees round, a start from 2.3 to 2.75 units out
        // (a gift's from 1.8 to 2.25), the hero's first heading up to 10 degrees off.
        const float round = float(n % 5 - 2) * 6.0f * kDegree;
        const float rx = ux * std::cos(round) - uz * std::sin(round);
        const float rz = ux * std::sin(round) + uz * std::cos(round);
        const float out = (m_Target.IsTalk() ? 2.3f : 1.8f) + 0.05f * float(n);
        float x = at.x + rx * out, z = at.z + rz * out;
        // Inside the ground's walls.
        x = std::clamp(x, -9.3f, 9.3f);
        z = std::clamp(z, -4.3f, 4.3f);
        PlaceHero(x, z, at.x, at.z, float(n % 3 - 1) * 10.0f * (n % 2 ? 1.0f : -1.0f));
    }

    void WalkIn() {
        const int player = World()->GetPlayerID();
        if (m_PhaseMs < 2 * kFrameMs) return;
        if (Hundredths(player, m_Target.entity) < kReach) {
            LetGo();
            m_AtReach = m_Frame;
            m_ReadySince = -1;
            To(kTurn);
            return;
        }
        const CPlace at = PlaceOf(m_Target.entity);
        Steer(at.x, at.z);
    }

    void Turn() {
        if (m_PhaseMs < m_NextLook) return;
        m_NextLook = m_PhaseMs + kTapLookMs;
        const float off = SignedOff(CGame::kHero, m_Target.entity);
        if (std::fabs(off) <= kFacing) {
            To(kWait);
            m_NextLook = 0;
            return;
        }
        ++Current().taps;
        Tap(off > 0 ? kRightKey : kLeftKey);
    }

    // A second's wait, then the press.
    void Wait() {
        if (m_PhaseMs >= kSecondMs) PressSpace();
    }

    void PressSpace() {
        const int player = World()->GetPlayerID();
        CPress& press = Current();
        press.distance = Hundredths(player, m_Target.entity);
        press.heroOff = std::fabs(SignedOff(CGame::kHero, m_Target.entity));
        press.otherOff = std::fabs(SignedOff(m_Target.entity, CGame::kHero));
        press.heroStandby = World()->IsStandby(-1);
        press.standbyAfter = m_StandbyAfter;
        press.status = Status();
        press.otherState = StateName(m_Target.entity);
        press.greeted = m_Greeted;
        press.readyAfter = m_ReadySince < 0 ? -1 : std::max(0, m_ReadySince - m_Released);
        press.pressAfter = m_Frame - m_AtReach;
        if (const Event* event = TheEvent()) {
            CWorldServices& world = *World();
            press.startTest = event->GetTrigger() && event->GetTrigger()->Test(world, player);
            const auto* dialog = dynamic_cast<const EvtDial*>(event);
            press.talkTest =
                dialog && dialog->GetTalkTrigger() && dialog->GetTalkTrigger()->Test(world, player);
        }
        m_Count = TheEvent() ? TheEvent()->m_Count : 0;
        m_Player.Press(kSpaceKey, true);
        m_Up = kSpaceKey;
        To(kAnswer);
    }

    void Answer() {
        const Event* event = TheEvent();
        const bool answered = m_Target.IsTalk()
                                  ? Status() == kTopicRunning
                                  : event && (event->m_Status != 0 || event->m_Count != m_Count);
        if (answered) {
            Current().answered = true;
            To(kLines);
            return;
        }
        // Half a second for the game to take the press.
        if (m_PhaseMs < 5 * kFrameMs) return;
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
            if (m_PhaseMs >= m_NextLook) {
                m_NextLook = m_PhaseMs + 3 * kFrameMs;
                m_Player.Press(kEnterKey, true);
                m_Up = kEnterKey;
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
        if (m_Target.IsTalk() && !m_Second) {
            m_Second = true;
            m_Result.hasSecond = true;
            To(kAway);
            return;
        }
        if (!m_Target.IsTalk()) {
            CAEngine& engine = *Game()->GetEngine();
            // The gift back on the ground, its event armed again, but after the last run.
            if (m_Run + 1 < 4 * kRuns) {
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

    // Away from the character, straight out past his conversation's reach by 0, 0.25 or 0.5.
    void Away() {
        const int player = World()->GetPlayerID();
        const unsigned far = kStartReach + 25u * unsigned(m_Result.run % 3);
        if (m_Leaving == 0) {
            const CPlace at = PlaceOf(m_Target.entity), hero = PlaceOf(CGame::kHero);
            const float dx = hero.x - at.x, dz = hero.z - at.z;
            const float d = std::max(std::hypot(dx, dz), 1e-3f);
            m_AwayX = std::clamp(at.x + dx / d * 4.0f, -9.3f, 9.3f);
            m_AwayZ = std::clamp(at.z + dz / d * 4.0f, -4.3f, 4.3f);
            m_Leaving = 1;
        }
        if (Hundredths(player, m_Target.entity) >= far) {
            LetGo();
            m_Leaving = 0;
            Current().reached = 0;
            To(kStop);
            // At once back, while the conversation still closes.
            if (m_BackAtOnce) Stop();
            return;
        }
        Steer(m_AwayX, m_AwayZ);
    }

    // The hero comes to a stop; the farthest he went is kept; then back in.
    void Stop() {
        const int player = World()->GetPlayerID();
        Current().reached = std::max(Current().reached, Hundredths(player, m_Target.entity));
        if (!m_BackAtOnce && !World()->IsStandby(-1)) return;
        Current().statusAtTurn = Status();
        m_Greeted = false;
        To(kWalkIn);
        m_PhaseMs = 2 * kFrameMs;
    }

    CPlayer& m_Player;
    const CTarget& m_Target;
    std::vector<CRunResult>& m_Results;
    CRunResult m_Result;
    int m_Run = 0, m_Phase = kSetUp, m_Frame = 0;
    const bool m_BackAtOnce;
    int m_PhaseMs = 0, m_NextLook = 0;
    bool m_Second = false, m_Greeted = false, m_PutOut = false;
    uint32_t m_Held = 0, m_Up = 0;
    int m_Released = -1, m_StandbyAfter = -1, m_AtReach = 0, m_ReadySince = -1;
    unsigned m_Count = 0;
    int m_Leaving = 0, m_LongestSetUp = 0;
    float m_AwayX = 0.0f, m_AwayZ = 0.0f;
};

std::string Told(const CTarget& target, const CPress& p) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "distance %u, hero %.0f deg off, %s %.0f deg off, start test %d, talk test %d, "
                  "hero standby %d (%d ms after the keys), status %u, %s state \"%s\"%s, "
                  "%d taps",
                  p.distance, p.heroOff, target.name, p.otherOff, p.startTest, p.talkTest,
                  p.heroStandby, p.standbyAfter, p.status, target.name, p.otherState.c_str(),
                  p.greeted ? ", greeted" : "", p.taps);
    return text;
}

// The table of one target's presses answered, and every unanswered press told.
void Report(const CTarget& target, const std::vector<CRunResult>& results) {
    for (int talk = 0; talk < (target.IsTalk() ? 2 : 1); ++talk) {
        std::printf("[ PROBE    ] %-10s %-6s", target.name,
                    target.IsTalk() ? (talk ? "second" : "first") : "pick");
        for (int side = 0; side < 4; ++side) {
            int answered = 0, runs = 0;
            for (const CRunResult& r : results)
                if (r.side == side) {
                    ++runs;
                    answered += (talk ? r.second : r.first).answered;
                }
            std::printf("  %s %d/%d", kSides[side], answered, runs);
        }
        // How long a person had to wait: the longest time from the last key let go until a
        // press would be answered, and until the hero stood.
        int ready = 0, standby = 0, greeted = 0;
        for (const CRunResult& r : results) {
            const CPress& p = talk ? r.second : r.first;
            ready = std::max(ready, p.readyAfter);
            standby = std::max(standby, p.standbyAfter);
            greeted += p.greeted;
        }
        std::printf("  (answerable at most %d ms and standing at most %d ms after the last key, "
                    "greeted %d times)\n",
                    ready, standby, greeted);
    }
    for (const CRunResult& r : results) {
        for (int talk = 0; talk < (r.hasSecond ? 2 : 1); ++talk) {
            const CPress& p = talk ? r.second : r.first;
            if (talk) {
                std::printf(
                    "[ PROBE    ]   %s %s run %d: away to %u, status %u as he turned back\n",
                    target.name, kSides[r.side], r.run, p.reached, p.statusAtTurn);
            }
            if (p.answered) continue;
            std::printf("[ PROBE    ]   %s %s run %d %s press unanswered: %s\n", target.name,
                        kSides[r.side], r.run, talk ? "second" : "first", Told(target, p).c_str());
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
    // The frames' lengths in turn while the probe runs (none: the play's own).
    std::vector<int> frameMs = {};
    // The hero turns back toward the character as soon as he is past its reach, without
    // stopping.
    bool backAtOnce = false;
};

// The case as test listings show it.
void PrintTo(const CProbeCase& probe, std::ostream* out) {
    *out << probe.name;
}

class PressProbeTest : public GamePlayTest, public ::testing::WithParamInterface<CProbeCase> {};

TEST_P(PressProbeTest, APlainApproachIsAnsweredFromEverySide) {
    const auto began = std::chrono::steady_clock::now();
    const CProbeCase& probe = GetParam();
    CPlayer player(m_Snapshots);
    // As many frames as the play's own pace needs, at the probe's shortest frame.
    const int shortest = probe.frameMs.empty()
                             ? kFrameMs
                             : *std::min_element(probe.frameMs.begin(), probe.frameMs.end());
    player.SetFrameBudget(60000L * kFrameMs / shortest);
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
    if (!probe.frameMs.empty())
        player.Add(
            "the probe's pace", [] { return true; },
            [&player, &probe] { player.SetFrameLengths(probe.frameMs); });
    std::vector<std::vector<CRunResult>> results(probe.targets.size());
    std::vector<std::unique_ptr<CProbe>> probes;
    for (size_t i = 0; i < probe.targets.size(); ++i) {
        probes.push_back(
            std::make_unique<CProbe>(player, probe.targets[i], results[i], probe.backAtOnce));
        CProbe& one = *probes.back();
        player.Add(
            std::string("every press at the ") + probe.targets[i].name,
            [&one] { return one.Frame(); }, [] {});
    }
    EXPECT_EQ(Play(player), 0);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    for (size_t i = 0; i < probe.targets.size(); ++i) {
        Report(probe.targets[i], results[i]);
        std::printf("[ PROBE    ] %s: a run waited at most %d ms to start\n", probe.targets[i].name,
                    probes[i]->GetLongestSetUp());
    }
    std::printf("[ PROBE    ] %ld frames in %.1f s\n", player.GetFrames(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    for (size_t i = 0; i < probe.targets.size(); ++i) {
        const CTarget& target = probe.targets[i];
        ASSERT_EQ(results[i].size(), size_t(4 * kRuns)) << target.name;
        for (int side = 0; side < 4; ++side)
            for (bool second : {false, true}) {
                if (second && !target.IsTalk()) continue;
                EXPECT_GE(Answered(results[i], side, second), kRuns - 1)
                    << target.name << " from the " << kSides[side]
                    << (second ? ", second talk" : "");
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Characters, PressProbeTest,
    ::testing::Values(
        CProbeCase{"keeper", true, {{"keeper", CGame::kFriend, 14}}},
        CProbeCase{"gifts",
                   true,
                   {{"cross", DemoEntities::kCrossOnGround, 1, 145},
                    {"mistletoe", DemoEntities::kMistletoeOnGround, 2, 144}}},
        CProbeCase{"sage", false, {{"sage", kSage, kTalkEvent}}},
        CProbeCase{"guard",
                   false,
                   {{"fordcross", kCrossInTheGrass, kPickEvent, kCross},
                    {"guard", DemoEntities::kGuard, kGuardTalk}}},
        // Turned back at once past the reach, while the conversation closes, at frames of 30
        // and 250 ms in turn.
        CProbeCase{"keeperBackIrregular", true, {{"keeper", CGame::kFriend, 14}}, {30, 250}, true}),
    [](const ::testing::TestParamInfo<CProbeCase>& info) { return std::string(info.param.name); });

} // namespace press_probe_test
} // namespace
