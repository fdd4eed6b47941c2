// Where a person's approach to a character or a gift is answered, measured in a window of a
// virtual X server: from five sides of each (front, left, right, behind and at an angle), the hero
// walked straight at it a step at a time (Up held some half a second, let go, looked at every few
// hundred milliseconds), with every key sent through the X server at a person's pace. The steering
// reads the game's state (this measures where things happen; it proves nothing of the README):
// where the hero stands when the conversation opens (the pointer comes up), after the keys are
// let go at once, and after one and two steps more; at each stop, once the hero is turned by taps
// to face within 20 degrees and the README's wait has passed, whether a press would be answered
// by the game's own tests, and one press an approach to check it. Then a hero who walked on past
// a character to stand beside him, turned along his way, and turned to face him. A gift is walked
// to until a press would take it, with what the picture shows of the hero and of it at each stop.
// Also the walk away from the keeper until his conversation closes, how far holds of Up and Down
// move the hero, and the degrees a tap of a turn key turns him. Then the README's own approach
// (the "ReadmeStep" tests): quarter-second steps, each judged by the picture (the hero's move on
// the screen against the way to the target, re-aimed by taps of 100 to 250 ms), from five sides
// with the aim straight and a tap off, the stops from the pointer's showing on, at the program's
// own pace and on one busy core (fewer pictures a second). Run by hand (label "readme", by the
// tests' names), never in CI: each test prints its table.
// The play's steering first: the X headers that the window tests use define names it has.
#include "chapter_talks.h"

#include "adventure/dial_event.h"
#include "testing/demo_entities.h"
#include "testing/demo_quest.h"

// clang-format off
#include "demo_screens.h"
// clang-format on

#include "window_route.h"

#include <X11/XKBlib.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace x_approach_measure_test {

using namespace program_test;
using namespace game_play;
using CClock = std::chrono::steady_clock;

constexpr float kDegree = 0.017453293f;
// A press's reach, in the truncated hundredths the events read.
constexpr unsigned kReach = 130;
// A person's pace: a look every 300 ms (while a step is held, two looks in it), Up held 520 to
// 580 ms a step, Space held 150 ms, and taps of the turn keys of 100 to 250 ms.
constexpr int kLookMs = 300;
constexpr int kStepMs[] = {520, 550, 580};
constexpr int kPressMs = 150;
constexpr int kShortestTap = 100, kLongestTap = 250;
// The hero's turn, 120 degrees a second, by which a person sizes a tap.
constexpr float kTurnPerMs = 0.12f;
// He turns the hero to face what he presses for within this.
constexpr float kFaceWithin = 20.0f;
// The README's own step: Up held a quarter of a second. A person turns the hero again where his
// move on the screen parts from the way to the target by more than this.
constexpr int kReadmeStepMs = 250;
constexpr float kSeenWithin = 20.0f;
// The walls of the village and of the ford that the walks keep inside.
constexpr float kWallX = 9.3f, kWallZ = 4.3f;

// The hero's lighter chest, told from his blue clothes.
bool IsChest(const CRgb& c) {
    return c.b > 170 && c.g > 120 && c.r > 80 && c.b > c.r + 40 && c.g > c.r + 15;
}

bool IsMistletoe(const CRgb& c) {
    return c.r > 190 && c.g > 215 && c.b > 160 && c.b < 225 && c.g > c.r && c.g > c.b + 20;
}

enum class EKind { kTalk, kPick, kChallenge };

// A character or a gift: its entity and event, the item a pick gives, the README's wait, the
// colour it shows in, and the front its sides are counted from (none: the entity's own, read as
// the measure begins).
struct CTarget {
    const char* name;
    int entity;
    unsigned event;
    EKind kind;
    int item = -1;
    int waitMs = 1000;
    CKind colour = nullptr;
    float frontX = 0.0f, frontZ = 0.0f;
    bool Talk() const { return kind == EKind::kTalk; }
};

// The sides, in degrees round from the target's front (positive to his right, as the Right key
// turns), in the order walked round him, and the stop of each approach whose press is made
// (0 where the keys are let go, 1 and 2 after one and two steps more).
struct CSide {
    const char* name;
    float round;
    int pressAt;
};
constexpr CSide kSides[] = {
    {"front", 0.0f, 0},    {"angle", 45.0f, 1}, {"right", 90.0f, 2},
    {"behind", 180.0f, 0}, {"left", -90.0f, 1},
};

// What the game shows at one frame, as the watch reads it for the target measured.
struct CSeen {
    CClock::time_point at{};
    bool world = false;
    CPlace hero, target;
    unsigned distance = ~0u, status = ~0u, count = 0;
    bool active = false, startTest = false, talkTest = false, would = false;
    bool standby = false, locked = false, turning = false;
    // Degrees: round from the target's front, the hero's facing off the way to the target (and
    // the target's off the way to the hero), both positive where the Right key's turn makes them
    // smaller; the hero's heading.
    float round = 0.0f, heroOff = 0.0f, otherOff = 0.0f, heading = 0.0f;
};

float SignedOff(const CPlace& from, const CPlace& to) {
    const float dx = to.x - from.x, dz = to.z - from.z;
    return std::atan2(from.fz * dx - from.fx * dz, from.fx * dx + from.fz * dz) / kDegree;
}

// Why a press would go unanswered, in short: the hero moving, the event off, the conversation
// not open (its status), and which test fails: out of the start's reach ("far2", 2.00) or the
// talk's ("far", 1.30), the hero not facing the target, or the character not facing the hero
// ("him"); "" when it would be answered.
std::string Why(const CTarget& t, const CSeen& s) {
    if (s.would) return "";
    std::string why;
    const auto add = [&why](const std::string& what) { why += (why.empty() ? "" : ",") + what; };
    if (!s.standby || s.locked) add("moving");
    if (!s.active) add("off");
    if (t.Talk() && s.status != kDialogOpen) add("st" + std::to_string(s.status));
    const bool turned = std::fabs(s.heroOff) > 40.0f;
    if (!s.startTest) add(s.distance >= (t.kind == EKind::kPick ? kReach : 200u) ? "far2" : "hero");
    if (t.Talk() && s.startTest && !s.talkTest)
        add(s.distance >= kReach ? "far" : turned ? "hero" : "him");
    return why.empty() ? "?" : why;
}

// The game's state read on the program's thread once a look of the play (some 120 ms), for the
// measuring hands on theirs: the target's, where the conversation opened and closed, and a gift
// laid back in the grass between two approaches.
class CWatch {
public:
    void SetTarget(const CTarget& target) {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Target = target;
        m_bFront = target.frontX != 0.0f || target.frontZ != 0.0f;
    }
    CSeen Seen() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Seen;
    }
    // From now on, the first frame whose cue holds is kept: the conversation open (the
    // challenge's start test for the guard without the cross), or the conversation no longer open.
    void ArmOpen() {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Open.reset();
        m_bOpenArmed = true;
    }
    void ArmClose() {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Close.reset();
        m_bCloseArmed = true;
    }
    std::optional<CSeen> Opened() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Open;
    }
    std::optional<CSeen> Closed() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Close;
    }
    void LayTheGiftBack() { m_bLayBack = true; }

    // Once a look, on the program's thread.
    void Frame() {
        CWorldServices* world = World();
        ObjMan* objects = Objects();
        CSeen seen;
        seen.at = CClock::now();
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!world || !objects || !Game() || !Game()->GetEngine()) {
            m_Seen = seen;
            return;
        }
        if (m_bLayBack.exchange(false)) LayBack();
        seen.world = true;
        seen.hero = PlaceOf(CGame::kHero);
        seen.target = PlaceOf(m_Target.entity);
        if (!m_bFront && (seen.target.fx != 0.0f || seen.target.fz != 0.0f)) {
            m_Target.frontX = seen.target.fx;
            m_Target.frontZ = seen.target.fz;
            m_bFront = true;
        }
        const int player = world->GetPlayerID();
        float distance = 0.0f;
        if (world->GetDistance(player, m_Target.entity, distance))
            seen.distance = unsigned(std::trunc(double(distance) * 100.0));
        seen.standby = world->IsStandby(-1);
        seen.locked = world->IsLocked(-1);
        seen.turning = world->IsTurning(m_Target.entity);
        seen.heroOff = SignedOff(seen.hero, seen.target);
        seen.otherOff = SignedOff(seen.target, seen.hero);
        seen.heading = std::atan2(seen.hero.fx, seen.hero.fz) / kDegree;
        const float fx = m_Target.frontX, fz = m_Target.frontZ;
        const float dx = seen.hero.x - seen.target.x, dz = seen.hero.z - seen.target.z;
        seen.round = -std::atan2(fx * dz - fz * dx, fx * dx + fz * dz) / kDegree;
        if (const Event* event = FindGameEvent(m_Target.event)) {
            seen.status = event->m_Status;
            seen.count = event->m_Count;
            seen.active = event->IsActive();
            seen.startTest = event->GetTrigger() && event->GetTrigger()->Test(*world, player);
            const auto* dialog = dynamic_cast<const EvtDial*>(event);
            const EventTrigger* talk = dialog ? dialog->GetTalkTrigger() : nullptr;
            seen.talkTest = !talk || talk->Test(*world, player);
            // What the game asks of a press: the hero standing, the start test, and for a talk
            // the conversation open and its talk test; for a pick or the challenge, not yet taken.
            seen.would =
                seen.active && seen.standby && !seen.locked && seen.startTest &&
                (m_Target.Talk() ? seen.status == kDialogOpen && seen.talkTest : seen.status == 0);
        }
        m_Seen = seen;
        const bool cue =
            m_Target.kind == EKind::kChallenge ? seen.startTest : seen.status == kDialogOpen;
        if (m_bOpenArmed && cue) {
            m_Open = seen;
            m_bOpenArmed = false;
        }
        if (m_bCloseArmed && seen.status != kDialogOpen) {
            m_Close = seen;
            m_bCloseArmed = false;
        }
    }

private:
    // The gift back on the ground, its event armed again, as before the hero took it.
    void LayBack() {
        CAEngine& engine = *Game()->GetEngine();
        if (engine.OwnsItem(CGame::kHero, 0, unsigned(m_Target.item)))
            engine.TakeFromPlayer(0, unsigned(m_Target.item));
        engine.EnablePerso(unsigned(m_Target.entity));
        if (const Event* event = FindGameEvent(m_Target.event))
            const_cast<Event*>(event)->m_Status = 0;
    }

    std::mutex m_Lock;
    CTarget m_Target{"", 0, 0, EKind::kTalk};
    bool m_bFront = false, m_bOpenArmed = false, m_bCloseArmed = false;
    std::atomic<bool> m_bLayBack{false};
    CSeen m_Seen;
    std::optional<CSeen> m_Open, m_Close;
};

// A colour of a picture read back from the window.
CRgb RgbOf(uint16_t p) {
    return {(p >> 11 & 31) * 255 / 31, (p >> 5 & 63) * 255 / 63, (p & 31) * 255 / 31};
}

// The game's pointer in the window's picture, by its colour: the arrow "white" (at rest),
// "blue", "green", "gold" or "red", or the "hourglass"; "" where none shows.
std::string Pointer(const CCapture& c) {
    int x = 0, y = 0;
    if (!CScreen::FindPointerIn(c, x, y)) return "";
    const CRgb rgb = RgbOf(c.At(x + 1, y + 2));
    if (std::max({rgb.r, rgb.g, rgb.b}) == 0) return "hourglass";
    if (std::min({rgb.r, rgb.g, rgb.b}) >= 230) return "white";
    if (rgb.b >= 230 && rgb.r < 150 && rgb.g < 150) return "blue";
    if (rgb.g >= 230 && rgb.r < 130 && rgb.b < 130) return "green";
    if (rgb.r >= 230 && rgb.g >= 150 && rgb.b < 60) return "gold";
    return "red";
}

// What of one colour the picture shows in the world's band (below the top row of the panel).
CBlob BlobOf(const CCapture& c, CKind kind) {
    CBlob blob;
    for (int at = 120 * c.width; at < c.width * c.height; ++at) {
        if (!kind(RgbOf(c.pixels[size_t(at)]))) continue;
        const int x = at % c.width, y = at / c.width;
        blob = {blob.count + 1, std::min(blob.left, x), std::min(blob.top, y),
                std::max(blob.right, x), std::max(blob.bottom, y)};
    }
    return blob;
}

// One stop of an approach: what the game read once the hero stood faced to the target and the
// wait had passed, the pointer in the picture, the taps it took; at a gift, what the picture
// showed of the hero and of it.
struct CStop {
    bool made = false;
    CSeen seen;
    std::string pointer;
    int taps = 0;
    CBlob hero, gift;
    // Where the chest shows right of the hero's middle, in pixels (-999: not seen).
    int chest = -999;
};

struct CApproach {
    std::string target, side;
    // Where the conversation opened (the pointer came up), and the pointer the person saw at the
    // look that found it open: its colour and the distance then.
    std::optional<CSeen> opened;
    std::string openPointer;
    unsigned openSeenAt = ~0u;
    std::vector<CStop> stops;
    // The README's approach: the quarter-second steps to the pointer, the re-aims the picture
    // asked for.
    int stepsIn = 0, reaims = 0;
    bool readme = false;
    int pressedAt = -1;
    bool answered = false;
    // Beside him: the ms from the hero faced to him until the conversation was open again, and
    // the second press, made then.
    bool beside = false, second = false, secondAnswered = false;
    int reopenMs = -1;
    // The walk away from the keeper: the ms from Up pressed to the close, to Up let go, the
    // distance at the close and where the hero ended.
    bool away = false;
    int closeMs = -1, heldMs = 0;
    unsigned closeDistance = 0, endDistance = 0;
};

// The degrees a tap of a turn key turned the hero, its time held as sent and as the X server
// stamped it.
struct CTap {
    int ms = 0;
    double sentMs = 0.0;
    long serverMs = -1;
    float degrees = 0.0f;
};

// How far a hold of Up (or Down) moved the hero once he stood again, and the ms from the key let
// go until he stood.
struct CHoldMeasure {
    bool up = true;
    int ms = 0;
    float moved = 0.0f;
    int standMs = 0;
};

struct CMeasured {
    std::vector<CApproach> approaches;
    std::vector<CTap> taps;
    std::vector<CHoldMeasure> holds;
    std::string failure;
};

// A person's hands and eyes at the window, on a thread of their own: keys through the X server at
// his pace, a look at the game's state and at the window's picture every few hundred ms.
class CHands {
public:
    CHands(const std::string& server, CWatch& watch, CRouteAlbum& album)
        : m_pDisplay(XOpenDisplay(server.c_str())), m_Watch(watch), m_Album(album) {
        if (!m_pDisplay) throw std::runtime_error("no connection to the X server");
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XkbSetDetectableAutoRepeat(m_pDisplay, True, nullptr);
        // The window's key events come here too, with the server's own times.
        for (const Window window : BigWindows(m_pDisplay))
            XSelectInput(m_pDisplay, window, KeyPressMask | KeyReleaseMask);
    }
    ~CHands() { XCloseDisplay(m_pDisplay); }
    CHands(const CHands&) = delete;
    CHands& operator=(const CHands&) = delete;

    // The degrees taps of 100, 150, 200 and 250 ms turn the hero, five of each, Right and Left
    // in turn.
    void MeasureTaps(CMeasured& measured) {
        for (int i = 0; i < 20; ++i) {
            CTap tap;
            tap.ms = kShortestTap + 50 * (i / 5);
            const CSeen before = Standing("the hero standing before a tap");
            Drain();
            const KeySym key = i % 2 ? XK_Left : XK_Right;
            const auto down = CClock::now();
            Down(key);
            Sleep(tap.ms);
            Release(key);
            tap.sentMs = std::chrono::duration<double, std::milli>(CClock::now() - down).count();
            tap.serverMs = ServerHeld(XKeysymToKeycode(m_pDisplay, key));
            Sleep(400);
            const CSeen after = Standing("the hero standing after a tap");
            tap.degrees = std::fabs(std::remainder(after.heading - before.heading, 360.0f));
            measured.taps.push_back(tap);
            std::fprintf(stderr,
                         "[ MEASURE  ] tap %d ms (%.0f sent, %ld by the server) turned %.1f deg\n",
                         tap.ms, tap.sentMs, tap.serverMs, double(tap.degrees));
            Sleep(kLookMs);
        }
    }

    // How far holds of Up of 250 to 650 ms walk the hero, each followed by a hold of Down as
    // long; away from `t` first, where the way is free.
    void MeasureHolds(const CTarget& t, CMeasured& measured) {
        m_Watch.SetTarget(t);
        for (int taps = 0; taps < 24; ++taps) {
            const float away =
                std::remainder(Standing("the hero standing to turn away").heroOff + 180.0f, 360.0f);
            if (std::fabs(away) <= kFaceWithin) break;
            TurnBy(away);
        }
        for (const int ms : {250, 350, 450, 500, 550, 600, 650}) {
            for (const bool up : {true, false}) {
                const CSeen before = Standing("the hero standing before a hold");
                Hold(up ? XK_Up : XK_Down, ms);
                const auto released = m_LastKey;
                CSeen after = m_Watch.Seen();
                while (!(after.standby && after.at > released + std::chrono::milliseconds(100))) {
                    if (CClock::now() - released > std::chrono::seconds(5))
                        throw std::runtime_error("the hero standing after a hold");
                    Sleep(20);
                    after = m_Watch.Seen();
                }
                CHoldMeasure hold{
                    up, ms, std::hypot(after.hero.x - before.hero.x, after.hero.z - before.hero.z),
                    int(std::chrono::duration_cast<std::chrono::milliseconds>(after.at - released)
                            .count())};
                measured.holds.push_back(hold);
                Sleep(kLookMs);
            }
        }
    }

    // A talk to someone where the hero stands (the keeper where the skipped walk leaves him):
    // faced, the wait, Space, and a step nearer while it goes unanswered.
    void TalkWhereHeStands(const CTarget& t) {
        m_Watch.SetTarget(t);
        for (int tries = 0; tries < 4; ++tries) {
            Look("the game before the first talk");
            WaitOpen(t, 15000);
            FaceWithin(kFaceWithin);
            Sleep(t.waitMs);
            if (Press(t)) {
                HearTheLines(t);
                return;
            }
            Step();
        }
        throw std::runtime_error("the first talk is never answered");
    }

    // An approach begun: round the target to the side, `out` units from it, faced to it.
    CApproach ToTheSide(const CTarget& t, const CSide& side, float out) {
        m_Watch.SetTarget(t);
        CApproach a;
        a.target = t.name;
        a.side = side.name;
        GoRound(t, side.round, out);
        FaceWithin(8.0f);
        return a;
    }

    // One approach to a character from a side: out of his reach round to it, faced to him, in a
    // step at a time until his conversation opens, let go; two steps more; a press at one stop.
    CApproach Approach(const CTarget& t, const CSide& side, float out, bool press,
                       bool walkAway = false) {
        CApproach a = ToTheSide(t, side, out);
        if (t.Talk()) WaitClosed(t);
        m_Watch.ArmOpen();
        bool cue = false;
        for (int steps = 0; steps < 12 && !cue; ++steps) cue = StepToTheCue(a);
        if (!cue) {
            std::fprintf(stderr, "[ MEASURE  ] %s %s: no pointer after 12 steps\n", t.name,
                         side.name);
        }
        a.opened = m_Watch.Opened();
        Standing("the hero standing at the pointer");
        for (int k = 0; k < 3; ++k) {
            if (k > 0) Step();
            CStop stop = StopHere(t);
            if (k == 0) m_Album.Keep(m_pDisplay, std::string(t.name) + "-" + side.name + "-let-go");
            a.stops.push_back(stop);
            if (press && k == side.pressAt) {
                a.pressedAt = k;
                a.answered = Press(t);
                if (a.answered) AfterTheAnswer(t);
            }
        }
        if (walkAway) WalkAway(a);
        Tell(t, a);
        return a;
    }

    // Too close: the hero walked on past the character's front to stand at his right side,
    // turned along his way. What the game reads there; then, turned by taps to face him, the
    // README's wait and a press; unanswered, the wait until the conversation opens again (he
    // waves) and a second press.
    CApproach Beside(const CTarget& t) {
        CApproach a = ToTheSide(t, {"beside", 15.0f, 1}, 2.6f);
        a.beside = true;
        WaitClosed(t);
        Walk(t, 90.0f, 0.7f);
        a.stops.push_back(ReadStop(t, 0));
        m_Album.Keep(m_pDisplay, std::string(t.name) + "-beside");
        const int taps = FaceWithin(kFaceWithin);
        const auto faced = m_LastKey;
        m_Watch.ArmOpen();
        const auto reopened = [&] {
            if (const std::optional<CSeen> opened = m_Watch.Opened())
                a.reopenMs =
                    int(std::chrono::duration_cast<std::chrono::milliseconds>(opened->at - faced)
                            .count());
            return a.reopenMs >= 0;
        };
        a.stops.push_back(ReadStop(t, taps));
        reopened();
        a.pressedAt = 1;
        a.answered = Press(t);
        if (a.answered) {
            AfterTheAnswer(t);
        } else {
            while (!reopened() && CClock::now() - faced < std::chrono::seconds(10)) Sleep(kLookMs);
            a.stops.push_back(ReadStop(t, 0));
            a.second = true;
            a.secondAnswered = Press(t);
            if (a.secondAnswered) AfterTheAnswer(t);
        }
        Tell(t, a);
        return a;
    }

    // One approach to a gift from a side: round to it, faced to it, and a step at a time straight
    // at it until a press would take it; the press, and the gift laid back unless it is kept.
    CApproach ApproachGift(const CTarget& t, const CSide& side, float out, bool layBack) {
        CApproach a = ToTheSide(t, side, out);
        for (int n = 0; n < 9; ++n) {
            Step();
            CStop stop = StopHere(t);
            char name[96];
            std::snprintf(name, sizeof name, "%s-%s-stop-%d-at-%03u", t.name, side.name, n + 1,
                          stop.seen.distance);
            m_Album.Keep(m_pDisplay, name);
            a.stops.push_back(stop);
            // Two steps that moved him nothing: something stands between him and the gift.
            const size_t made = a.stops.size();
            if (made >= 3 &&
                a.stops[made - 1].seen.distance + 5 >= a.stops[made - 3].seen.distance &&
                a.stops[made - 3].seen.distance + 5 >= a.stops[made - 1].seen.distance) {
                std::fprintf(stderr, "[ MEASURE  ] %s %s: held up at %.2f\n", t.name, side.name,
                             stop.seen.distance / 100.0);
                break;
            }
            if (!stop.seen.would) continue;
            a.pressedAt = n;
            a.answered = Press(t);
            if (a.answered) {
                Standing("the hero standing after the pick", 20000);
                if (layBack) LayBack(t);
            }
            break;
        }
        Tell(t, a);
        return a;
    }

    // The README's own approach to a character: round to the side, faced to him, and for an aim
    // off a tap of a tenth of a second aside; then quarter-second steps straight at him, each
    // judged by the picture (the hero's move on the screen against the way to him, turned by a
    // tap where they part by more than a person sees), until the pointer shows in the picture;
    // the stops there and one and two steps on, each after the README's wait; a press at the
    // second step on.
    CApproach ReadmeTalk(const CTarget& t, const CSide& side, float out, int off) {
        CApproach a = ToTheSide(t, side, out);
        a.readme = true;
        a.side += off == 0 ? "/straight" : off > 0 ? "/off-right" : "/off-left";
        WaitClosed(t);
        AimOff(off);
        m_Watch.ArmOpen();
        for (int steps = 0; steps < 14; ++steps) {
            SeenStep(t, a);
            ++a.stepsIn;
            a.openPointer = Pointer(Picture());
            if (!a.openPointer.empty()) break;
        }
        a.opened = m_Watch.Opened();
        a.openSeenAt = Look("the game at the pointer").distance;
        for (int k = 0; k < 3; ++k) {
            if (k > 0) SeenStep(t, a);
            CStop stop = ReadStop(t, 0);
            stop.chest = ChestOff(Picture());
            a.stops.push_back(stop);
        }
        m_Album.Keep(m_pDisplay, std::string(t.name) + "-" + a.side + "-press");
        a.pressedAt = 2;
        a.answered = Press(t);
        if (a.answered) AfterTheAnswer(t);
        Tell(t, a);
        return a;
    }

    // The README's own approach to a gift: as to a character, quarter-second steps straight at
    // it, each judged by the picture, each stop read after the README's second, until a press
    // would take it (pressed there), or the hero has passed it or stands held up.
    CApproach ReadmeGift(const CTarget& t, const CSide& side, float out, int off, bool layBack) {
        CApproach a = ToTheSide(t, side, out);
        a.readme = true;
        a.side += off == 0 ? "/straight" : off > 0 ? "/off-right" : "/off-left";
        AimOff(off);
        for (int n = 0; n < 9; ++n) {
            SeenStep(t, a);
            CStop stop = ReadStop(t, 0);
            stop.chest = ChestOff(Picture());
            a.stops.push_back(stop);
            const size_t made = a.stops.size();
            if (stop.seen.would) {
                a.pressedAt = int(n);
                a.answered = Press(t);
                if (a.answered) {
                    Standing("the hero standing after the pick", 20000);
                    if (layBack) LayBack(t);
                }
                break;
            }
            // Past it, or two steps that moved him nothing.
            if (made >= 2 && stop.seen.distance > a.stops[made - 2].seen.distance + 5) break;
            if (made >= 3 &&
                a.stops[made - 1].seen.distance + 5 >= a.stops[made - 3].seen.distance &&
                a.stops[made - 3].seen.distance + 5 >= a.stops[made - 1].seen.distance)
                break;
        }
        m_Album.Keep(m_pDisplay, std::string(t.name) + "-" + a.side + "-end");
        Tell(t, a);
        return a;
    }

private:
    static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    void Down(KeySym key) {
        XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, key), True, CurrentTime);
        XSync(m_pDisplay, False);
        m_LastKey = CClock::now();
    }
    void Release(KeySym key) {
        XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, key), False, CurrentTime);
        XSync(m_pDisplay, False);
        m_LastKey = CClock::now();
    }
    void Hold(KeySym key, int ms) {
        Down(key);
        Sleep(ms);
        Release(key);
    }

    // The window's key events waiting on this connection, dropped.
    void Drain() {
        XSync(m_pDisplay, False);
        while (XPending(m_pDisplay)) {
            XEvent event;
            XNextEvent(m_pDisplay, &event);
        }
    }
    // The ms between the X server's stamps of the key's press and release; -1 when they did not
    // come within a second.
    long ServerHeld(KeyCode key) {
        long down = -1, up = -1;
        const auto until = CClock::now() + std::chrono::seconds(1);
        while (up < 0 && CClock::now() < until) {
            if (!XPending(m_pDisplay)) {
                Sleep(5);
                continue;
            }
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            if ((event.type != KeyPress && event.type != KeyRelease) || event.xkey.keycode != key)
                continue;
            if (event.type == KeyPress && down < 0) down = long(event.xkey.time);
            if (event.type == KeyRelease && down >= 0) up = long(event.xkey.time);
        }
        return up < 0 ? -1 : up - down;
    }

    // An aim off by a tap of a tenth of a second (some 12 degrees) to the right (`off` > 0) or
    // the left, as a person who sees his hero faced to the target sends him.
    void AimOff(int off) {
        if (off == 0) return;
        Hold(off > 0 ? XK_Right : XK_Left, kShortestTap);
        Sleep(kLookMs);
        Standing("the hero standing after the aim off");
    }

    // A quarter-second step of Up, and what the picture shows of it: the hero's move on the
    // screen against the way from him to the target (the camera's own turn moves both alike).
    // Where they part by more than kSeenWithin degrees a person turns the hero by a tap sized to
    // the angle (100 to 250 ms, two where one is not enough); where the target has left the
    // picture, a long tap toward where it was.
    void SeenStep(const CTarget& t, CApproach& a) {
        const CCapture before = Picture();
        const CBlob heroBefore = BlobOf(before, IsHero), aimBefore = BlobOf(before, t.colour);
        Hold(XK_Up, kReadmeStepMs);
        Sleep(kLookMs);
        Standing("the hero standing after a quarter-second step");
        const CCapture after = Picture();
        const CBlob hero = BlobOf(after, IsHero), aim = BlobOf(after, t.colour);
        if (hero.count < 20 || heroBefore.count < 20 || aimBefore.count < 4) return;
        if (aim.count < 4) {
            ++a.reaims;
            Hold(aimBefore.X() > heroBefore.X() ? XK_Right : XK_Left, kLongestTap);
            Sleep(kLookMs);
            return;
        }
        const float dx = aim.X() - hero.X(), dy = float(aim.bottom - hero.bottom);
        const float bx = aimBefore.X() - heroBefore.X(),
                    by = float(aimBefore.bottom - heroBefore.bottom);
        const float mx = bx - dx, my = by - dy;
        if (std::hypot(mx, my) < 3.0f || std::hypot(dx, dy) < 0.5f * float(hero.bottom - hero.top))
            return;
        const float angle = std::atan2(mx * dy - my * dx, mx * dx + my * dy) / kDegree;
        if (std::fabs(angle) <= kSeenWithin) return;
        ++a.reaims;
        float left = std::fabs(angle);
        for (int taps = 0; taps < 2 && left > kSeenWithin / 2; ++taps) {
            const int ms = std::clamp(int(left / kTurnPerMs), kShortestTap, kLongestTap);
            Hold(angle > 0.0f ? XK_Right : XK_Left, ms);
            left -= float(ms) * kTurnPerMs;
            Sleep(kLookMs);
        }
        Standing("the hero standing after a re-aim");
    }

    // Where the hero's lighter chest shows against his blue (pixels right of his middle, from
    // his own width): what a person reads for his facing, kept for the table.
    static int ChestOff(const CCapture& c) {
        const CBlob hero = BlobOf(c, IsHero);
        if (hero.count < 20) return -999;
        CBlob chest;
        for (int y = hero.top; y <= hero.bottom; ++y)
            for (int x = hero.left; x <= hero.right; ++x) {
                if (!IsChest(RgbOf(c.At(x, y)))) continue;
                chest = {chest.count + 1, std::min(chest.left, x), std::min(chest.top, y),
                         std::max(chest.right, x), std::max(chest.bottom, y)};
            }
        if (chest.count < 3) return -999;
        return int(chest.X() - hero.X());
    }

    // The game's state as the watch last read it after the last key: a look waits for a reading
    // taken after the keys' last change reached the game.
    CSeen Look(const std::string& what) {
        const auto until = CClock::now() + std::chrono::seconds(20);
        for (;;) {
            const CSeen seen = m_Watch.Seen();
            if (seen.world && seen.at > m_LastKey + std::chrono::milliseconds(150)) return seen;
            if (CClock::now() > until) throw std::runtime_error("a reading of " + what);
            Sleep(50);
        }
    }
    // A look each kLookMs until the hero stands free.
    CSeen Standing(const std::string& what, int limitMs = 10000) {
        const auto until = CClock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            const CSeen seen = Look(what);
            if (seen.standby && !seen.locked) return seen;
            if (CClock::now() > until) throw std::runtime_error(what);
            Sleep(kLookMs);
        }
    }
    CCapture Picture() {
        for (const Window window : BigWindows(m_pDisplay)) {
            CCapture capture = Capture(m_pDisplay, window);
            if (capture.width > 0) return capture;
        }
        return {};
    }

    // Turns the hero to face the target within `within` degrees, by taps sized to the turn
    // left (a hold where it is more than a long tap turns); the taps made.
    int FaceWithin(float within) {
        int taps = 0;
        for (; taps < 24; ++taps) {
            const CSeen seen = Standing("the hero standing to turn");
            if (std::fabs(seen.heroOff) <= within) return taps;
            TurnBy(seen.heroOff);
        }
        throw std::runtime_error("the hero facing the target");
    }
    void TurnBy(float off) {
        const int ms = std::clamp(int(std::fabs(off) / kTurnPerMs), kShortestTap, 1500);
        Hold(off > 0.0f ? XK_Right : XK_Left, ms);
        Sleep(kLookMs);
    }

    // A step of Up, looked at through it, the hero standing after it.
    void Step() {
        Hold(XK_Up, kStepMs[m_Steps++ % 3]);
        Sleep(kLookMs);
        Standing("the hero standing after a step");
    }
    // A step of Up toward the cue (the conversation open; before the guard without the cross, his
    // challenge's test), looked at twice while it is held and then every kLookMs until the hero
    // stands: let go as soon as a look finds the cue, and the pointer in the picture at that look
    // kept. True once the cue was found.
    bool StepToTheCue(CApproach& a) {
        const int ms = kStepMs[m_Steps++ % 3];
        const auto down = CClock::now();
        Down(XK_Up);
        bool held = true;
        for (;;) {
            Sleep(held ? ms / 2 : kLookMs);
            if (m_Watch.Opened()) {
                if (held) Release(XK_Up);
                a.openSeenAt = m_Watch.Seen().distance;
                a.openPointer = Pointer(Picture());
                return true;
            }
            if (held) {
                if (CClock::now() - down >= std::chrono::milliseconds(ms - 20)) {
                    Release(XK_Up);
                    held = false;
                }
                continue;
            }
            const CSeen seen = m_Watch.Seen();
            if (seen.at > m_LastKey + std::chrono::milliseconds(150) && seen.standby) return false;
            if (CClock::now() - down > std::chrono::seconds(10))
                throw std::runtime_error("the hero standing after a step toward the pointer");
        }
    }

    // At a stop: the hero faced to the target by taps, the README's wait from the last key let
    // go, and a look at what the game reads and what the picture shows.
    CStop StopHere(const CTarget& t) {
        const int taps = FaceWithin(kFaceWithin);
        return ReadStop(t, taps);
    }
    CStop ReadStop(const CTarget& t, int taps) {
        CStop stop;
        stop.made = true;
        stop.taps = taps;
        const auto ready = m_LastKey + std::chrono::milliseconds(t.waitMs);
        if (CClock::now() < ready) std::this_thread::sleep_until(ready);
        stop.seen = Look("the game at a stop");
        const CCapture picture = Picture();
        stop.pointer = Pointer(picture);
        stop.hero = BlobOf(picture, IsHero);
        if (t.colour) stop.gift = BlobOf(picture, t.colour);
        return stop;
    }

    // Space, held as a person holds it; true once the game answers within two seconds: the
    // character's topic runs, or the gift or the challenge is taken.
    bool Press(const CTarget& t) {
        const CSeen before = Look("the game before the press");
        Hold(XK_space, kPressMs);
        const auto until = CClock::now() + std::chrono::seconds(2);
        while (CClock::now() < until) {
            Sleep(kLookMs / 2);
            const CSeen seen = m_Watch.Seen();
            if (t.Talk() ? seen.status == kTopicRunning
                         : seen.status != 0 || seen.count != before.count || !seen.active)
                return true;
        }
        return false;
    }

    void AfterTheAnswer(const CTarget& t) {
        if (t.Talk()) {
            HearTheLines(t);
            return;
        }
        // The challenge's duel plays on its own, then the narrator's word: over once the hero
        // has stood free for three seconds.
        const auto until = CClock::now() + std::chrono::seconds(180);
        auto free = CClock::now();
        bool wasFree = false;
        while (CClock::now() < until) {
            Sleep(kLookMs);
            const CSeen seen = m_Watch.Seen();
            const bool isFree = seen.standby && !seen.locked;
            if (isFree && !wasFree) free = CClock::now();
            wasFree = isFree;
            if (isFree && CClock::now() - free > std::chrono::seconds(3)) return;
        }
        throw std::runtime_error("the hero free after the duel");
    }

    // Enter while the topic runs, at a person's pace, until the conversation has waited (or
    // closed) for two seconds.
    void HearTheLines(const CTarget& t) {
        const auto until = CClock::now() + std::chrono::seconds(120);
        auto quiet = CClock::now();
        int looks = 0;
        while (CClock::now() < until) {
            Sleep(kLookMs);
            const CSeen seen = m_Watch.Seen();
            if (seen.status == kTopicRunning || !seen.standby) {
                quiet = CClock::now();
                if (++looks % 3 == 0) Hold(XK_Return, kPressMs);
                continue;
            }
            if (CClock::now() - quiet > std::chrono::seconds(2)) return;
        }
        throw std::runtime_error(std::string("the end of the lines of the ") + t.name);
    }

    // Before an approach: his conversation closed (or, where the first talk begins, open).
    void WaitClosed(const CTarget& t) {
        const auto until = CClock::now() + std::chrono::seconds(20);
        while (Look("the conversation closing").status != kDialogClosed) {
            if (CClock::now() > until) {
                std::fprintf(stderr, "[ MEASURE  ] %s: the conversation still not closed\n",
                             t.name);
                return;
            }
            Sleep(kLookMs);
        }
    }
    void WaitOpen(const CTarget& t, int limitMs) {
        const auto until = CClock::now() + std::chrono::milliseconds(limitMs);
        while (Look("the conversation opening").status != kDialogOpen) {
            if (CClock::now() > until)
                throw std::runtime_error(std::string("the conversation of the ") + t.name +
                                         " open where the walk leaves the hero");
            Sleep(kLookMs);
        }
    }

    // The gift back in the grass once the pick is over.
    void LayBack(const CTarget& t) {
        m_Watch.LayTheGiftBack();
        const auto until = CClock::now() + std::chrono::seconds(10);
        for (;;) {
            Sleep(kLookMs);
            const CSeen seen = m_Watch.Seen();
            if (seen.active && seen.status == 0 && seen.at > m_LastKey) return;
            if (CClock::now() > until)
                throw std::runtime_error(std::string("the ") + t.name + " back in the grass");
        }
    }

    // From the keeper: the hero turned away from him, Up held until the conversation closes,
    // then let go at once.
    void WalkAway(CApproach& a) {
        CSeen seen = Standing("the hero standing before the walk away");
        if (seen.status != kDialogOpen) {
            std::fprintf(stderr, "[ MEASURE  ] walk away: the conversation not open (%u)\n",
                         seen.status);
            return;
        }
        for (int taps = 0; taps < 24; ++taps) {
            const float away = std::remainder(seen.heroOff + 180.0f, 360.0f);
            if (std::fabs(away) <= kFaceWithin) break;
            TurnBy(away);
            seen = Standing("the hero standing turned away");
        }
        Sleep(kLookMs);
        m_Watch.ArmClose();
        const auto down = CClock::now();
        Down(XK_Up);
        std::optional<CSeen> closed;
        while (!(closed = m_Watch.Closed()) && CClock::now() - down < std::chrono::seconds(8))
            Sleep(kLookMs - 50);
        Release(XK_Up);
        a.away = true;
        a.heldMs =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(m_LastKey - down).count());
        if (closed) {
            a.closeMs = int(
                std::chrono::duration_cast<std::chrono::milliseconds>(closed->at - down).count());
            a.closeDistance = closed->distance;
        }
        a.endDistance = Standing("the hero standing after the walk away").distance;
    }

    // Round the target to the side, `out` units from it: out to that circle where he stands,
    // on round it by waypoints 45 degrees apart, and to the side's point. Each walk ends within
    // half a unit of its point, where the hero ends his step.
    void GoRound(const CTarget& t, float round, float out) {
        const CSeen seen = Standing(std::string("the hero standing to go round the ") + t.name);
        float from = seen.round;
        if (seen.distance < unsigned(out * 90.0f)) Walk(t, from, out);
        for (int i = 0; i < 4; ++i) {
            const float left = std::remainder(round - from, 360.0f);
            if (std::fabs(left) <= 30.0f) break;
            from += left > 0.0f ? std::min(left, 45.0f) : std::max(left, -45.0f);
            Walk(t, from, out);
        }
        Walk(t, round, out);
    }
    // A point `out` units from the target `round` degrees round from its front, inside the walls.
    static void Point(const CSeen& seen, float frontX, float frontZ, float round, float out,
                      float& x, float& z) {
        const float a = -round * kDegree, length = std::max(std::hypot(frontX, frontZ), 1e-4f);
        const float fx = frontX / length, fz = frontZ / length;
        x = std::clamp(seen.target.x + (fx * std::cos(a) - fz * std::sin(a)) * out, -kWallX,
                       kWallX);
        z = std::clamp(seen.target.z + (fx * std::sin(a) + fz * std::cos(a)) * out, -kWallZ,
                       kWallZ);
    }
    // Walks to the point: turned toward it while it lies more than 20 degrees off, else Up held
    // (taps on the way to keep it ahead), let go within the reach; around what stops him.
    void Walk(const CTarget& t, float round, float out) {
        constexpr float kReachOnTheWay = 0.5f;
        const auto until = CClock::now() + std::chrono::seconds(60);
        bool walking = false;
        int detours = 0;
        CPlace last{};
        auto moved = CClock::now();
        for (;;) {
            const CSeen seen = walking ? m_Watch.Seen() : Look("the walk");
            float x = 0.0f, z = 0.0f;
            Point(seen, m_Front.first, m_Front.second, round, out, x, z);
            const float dx = x - seen.hero.x, dz = z - seen.hero.z;
            if (CClock::now() > until) {
                char where[160];
                std::snprintf(where, sizeof where,
                              " to (%.2f, %.2f), %.0f deg round at %.2f, the hero at (%.2f, %.2f)",
                              double(x), double(z), double(round), double(out), double(seen.hero.x),
                              double(seen.hero.z));
                throw std::runtime_error(std::string("the walk round the ") + t.name + where);
            }
            if (std::hypot(dx, dz) < kReachOnTheWay || (!walking && detours >= 3)) {
                if (walking) Release(XK_Up);
                Standing("the hero standing on the walk");
                return;
            }
            const float off = std::atan2(seen.hero.fz * dx - seen.hero.fx * dz,
                                         seen.hero.fx * dx + seen.hero.fz * dz) /
                              kDegree;
            if (std::fabs(off) > 20.0f) {
                if (walking) {
                    Release(XK_Up);
                    walking = false;
                    Standing("the hero standing to turn on the walk");
                    continue;
                }
                TurnBy(off);
                continue;
            }
            if (!walking) {
                Down(XK_Up);
                walking = true;
                last = seen.hero;
                moved = CClock::now();
            } else if (std::hypot(seen.hero.x - last.x, seen.hero.z - last.z) > 0.1f) {
                last = seen.hero;
                moved = CClock::now();
            } else if (CClock::now() - moved > std::chrono::milliseconds(1500)) {
                // Held up by something: a quarter turn and a few steps past it.
                Release(XK_Up);
                walking = false;
                ++detours;
                Standing("the hero standing where he was held up");
                TurnBy(off > 0.0f ? -80.0f : 80.0f);
                Hold(XK_Up, 1000);
                continue;
            }
            Sleep(kLookMs - 50);
        }
    }

    void Tell(const CTarget& t, const CApproach& a) {
        std::fprintf(stderr, "[ MEASURE  ] %s %s: pressed at %d, %s\n", t.name, a.side.c_str(),
                     a.pressedAt, a.answered ? "answered" : "unanswered");
    }

public:
    // The target's front, from which the sides are counted: read once at its first approach.
    void UseFront(const CTarget& t) {
        m_Watch.SetTarget(t);
        if (t.frontX != 0.0f || t.frontZ != 0.0f) {
            m_Front = {t.frontX, t.frontZ};
            return;
        }
        const CSeen seen = Look(std::string("the ") + t.name + "'s front");
        m_Front = {seen.target.fx, seen.target.fz};
    }

private:
    Display* m_pDisplay;
    CWatch& m_Watch;
    CRouteAlbum& m_Album;
    CClock::time_point m_LastKey{};
    int m_Steps = 0;
    std::pair<float, float> m_Front{0.0f, -1.0f};
};

// One stop in the table: the distance, the round from the front, the hero's (and for a talk the
// character's) facing off, the pointer in the picture, and whether a press would be answered (and
// why not).
std::string Cell(const CTarget& t, const CStop& s) {
    if (!s.made) return "-";
    char text[96];
    const std::string pointer = s.pointer.empty() ? "-" : s.pointer.substr(0, 1);
    if (t.Talk())
        std::snprintf(text, sizeof text, "%4.2f r%+4.0f h%+3.0f o%+3.0f %s %s%s",
                      s.seen.distance / 100.0, double(s.seen.round), double(s.seen.heroOff),
                      double(s.seen.otherOff), pointer.c_str(), s.seen.would ? "Y" : "N ",
                      Why(t, s.seen).c_str());
    else
        std::snprintf(text, sizeof text, "%4.2f r%+4.0f h%+3.0f %s %s%s", s.seen.distance / 100.0,
                      double(s.seen.round), double(s.seen.heroOff), pointer.c_str(),
                      s.seen.would ? "Y" : "N ", Why(t, s.seen).c_str());
    return text;
}

// A stop of the README's approach: the cell, the chest's place (c: pixels right of the hero's
// middle, - not seen), and where the gift shows from the hero's feet on the screen, in his
// heights (across, up).
std::string ReadmeCell(const CTarget& t, const CStop& s) {
    std::string cell = Cell(t, s);
    char more[96];
    if (s.chest == -999)
        std::snprintf(more, sizeof more, " c-");
    else
        std::snprintf(more, sizeof more, " c%+d", s.chest);
    cell += more;
    const int height = s.hero.bottom - s.hero.top;
    if (!t.Talk() && height > 0 && s.gift.count > 0) {
        std::snprintf(more, sizeof more, " g%+.1f,%+.1f", double(s.gift.X() - s.hero.X()) / height,
                      double(s.hero.bottom - s.gift.bottom) / height);
        cell += more;
    }
    return cell;
}

std::string ReadmeRow(const CTarget& t, const CApproach& a) {
    char line[256];
    std::snprintf(line, sizeof line, "[ MEASURE  ] %-10s %-16s", a.target.c_str(), a.side.c_str());
    std::string row = line;
    if (t.Talk()) {
        std::snprintf(line, sizeof line, " opened at %4.2f, pointer %s after %d steps at %4.2f |",
                      a.opened ? a.opened->distance / 100.0 : 0.0,
                      a.openPointer.empty() ? "never" : a.openPointer.c_str(), a.stepsIn,
                      a.openSeenAt / 100.0);
        row += line;
    }
    for (const CStop& s : a.stops) row += " " + ReadmeCell(t, s) + " |";
    std::snprintf(line, sizeof line, " re-aims %d; press at stop %d: %s\n", a.reaims,
                  a.pressedAt + 1,
                  a.pressedAt < 0 ? "never answerable"
                  : a.answered    ? "answered"
                                  : "UNANSWERED");
    return row + line;
}

const char* kStopNames[] = {"let go", "+1 step", "+2 steps"};
const char* kBesideNames[] = {"beside", "faced", "open again"};

std::string Table(const std::vector<CTarget>& targets, const CMeasured& m) {
    std::string table;
    char line[512];
    const auto target = [&targets](const std::string& name) -> const CTarget& {
        for (const CTarget& t : targets)
            if (name == t.name) return t;
        return targets.front();
    };
    table += "[ MEASURE  ] a stop: distance, round from the front, hero's facing off him (o: his "
             "off the hero), pointer in the picture (W/B/G, - none), a press would be answered "
             "Y/N and why not (far2/far: out of the start's or the talk's reach; hero/him: facing "
             "off; stN: status N)\n";
    for (const CApproach& a : m.approaches) {
        const CTarget& t = target(a.target);
        if (a.readme) {
            table += ReadmeRow(t, a);
            continue;
        }
        if (t.Talk() || t.kind == EKind::kChallenge) {
            char opened[96] = "never";
            if (a.beside)
                std::snprintf(opened, sizeof opened, "beside, turned along; then faced");
            else if (a.opened)
                std::snprintf(
                    opened, sizeof opened, "%4.2f r%+4.0f h%+3.0f %s@%.2f",
                    a.opened->distance / 100.0, double(a.opened->round), double(a.opened->heroOff),
                    a.openPointer.empty() ? "none" : a.openPointer.c_str(), a.openSeenAt / 100.0);
            std::snprintf(line, sizeof line,
                          "[ MEASURE  ] %-7s %-10s open %-28s | %-34s | %-34s | %-34s | %s%s\n",
                          a.side.c_str(), a.target.c_str(), opened,
                          a.stops.size() > 0 ? Cell(t, a.stops[0]).c_str() : "-",
                          a.stops.size() > 1 ? Cell(t, a.stops[1]).c_str() : "-",
                          a.stops.size() > 2 ? Cell(t, a.stops[2]).c_str() : "-",
                          a.pressedAt < 0 ? "no press"
                          : a.beside      ? kBesideNames[a.pressedAt]
                                          : kStopNames[a.pressedAt],
                          a.pressedAt < 0 ? ""
                          : a.answered    ? ": answered"
                                          : ": UNANSWERED");
            table += line;
            if (a.beside) {
                std::snprintf(line, sizeof line,
                              "[ MEASURE  ]         beside: open again %d ms after the last tap "
                              "(-1: not within 10 s)%s%s\n",
                              a.reopenMs, a.second ? ", second press " : "",
                              !a.second          ? ""
                              : a.secondAnswered ? "answered"
                                                 : "UNANSWERED");
                table += line;
            }
            if (a.away) {
                std::snprintf(line, sizeof line,
                              "[ MEASURE  ]         walk away: closed %d ms after Up (%.1f "
                              "steps) at %.2f, Up let go after %d ms, the hero stood at %.2f\n",
                              a.closeMs, a.closeMs / 500.0, a.closeDistance / 100.0, a.heldMs,
                              a.endDistance / 100.0);
                table += line;
            }
            continue;
        }
        // A gift: each stop walked straight at it, until the one where the press took it.
        std::snprintf(line, sizeof line, "[ MEASURE  ] %-7s %-10s", a.side.c_str(),
                      a.target.c_str());
        table += line;
        for (size_t i = 0; i < a.stops.size(); ++i) {
            const CStop& s = a.stops[i];
            const int height = s.hero.bottom - s.hero.top;
            std::snprintf(line, sizeof line,
                          " | %s; px: hero feet %d, %d high, x %.0f; gift %d px at x %.0f y %d",
                          Cell(t, s).c_str(), s.hero.bottom, height, double(s.hero.X()),
                          s.gift.count, double(s.gift.X()), s.gift.bottom);
            table += line;
        }
        std::snprintf(line, sizeof line, " | %s\n",
                      a.pressedAt < 0 ? "never answerable"
                      : a.answered    ? "taken at the first answerable stop"
                                      : "press UNANSWERED");
        table += line;
    }
    if (!m.taps.empty()) {
        for (int ms = kShortestTap; ms <= kLongestTap; ms += 50) {
            std::snprintf(line, sizeof line, "[ MEASURE  ] taps of %d ms turned:", ms);
            table += line;
            for (const CTap& tap : m.taps)
                if (tap.ms == ms) {
                    std::snprintf(line, sizeof line, " %.1f (server %ld ms)", double(tap.degrees),
                                  tap.serverMs);
                    table += line;
                }
            table += " degrees\n";
        }
    }
    for (const CHoldMeasure& hold : m.holds) {
        std::snprintf(line, sizeof line,
                      "[ MEASURE  ] %s held %d ms moved the hero %.2f units; he stood %d ms after "
                      "the key was let go\n",
                      hold.up ? "Up" : "Down", hold.ms, double(hold.moved), hold.standMs);
        table += line;
    }
    if (!m.failure.empty()) table += "[ MEASURE  ] FAILED: " + m.failure + "\n";
    return table;
}

// The measure played in the window: the steps of `setUp` bring the game to where the hero stands
// free (`free`); then `measure` runs on the hands' thread and the table is printed. 0 once it ran
// whole.
using CMeasureSteps = std::function<void(CHands&, CMeasured&)>;

// The pictures a second the program shows: as fast as it draws (on the machine's cores as they
// are shared), or slowed to a busy player's machine: the program on one core, which it shares
// with a thread that keeps that core busy.
enum class EPace { kFree, kOneBusyCore };

// The program's process kept to the last core it may use (OATHVALE_MEASURE_CORE chooses another,
// for two measures side by side), with a thread that spins on it (or
// as many as OATHVALE_MEASURE_SPINNERS asks, 0 for none: the pictures a second a loaded machine
// leaves are told at the end and set by hand).
void SlowDown() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) last = cpu;
    if (const char* core = std::getenv("OATHVALE_MEASURE_CORE")) last = std::atoi(core);
    if (last < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(last, &one);
    sched_setaffinity(0, sizeof one, &one);
    const char* asked = std::getenv("OATHVALE_MEASURE_SPINNERS");
    for (int n = asked ? std::atoi(asked) : 1; n > 0; --n)
        std::thread([] {
            std::atomic<unsigned long> spin{0};
            for (;;) spin.fetch_add(1, std::memory_order_relaxed);
        }).detach();
}

// The pictures a second between the route's two steps named, from the frames and the seconds
// its error output tells at each; 0 where either is missing.
double PicturesASecond(const std::string& errors, const std::string& from, const std::string& to) {
    const auto read = [&errors](const std::string& step, long& frame, double& at) {
        const size_t found = errors.find("reached: " + step + " at frame ");
        if (found == std::string::npos) return false;
        long look = 0;
        return std::sscanf(errors.c_str() + found + 19 + step.size(), "%ld, look %ld, %lf", &frame,
                           &look, &at) == 3;
    };
    long first = 0, last = 0;
    double begun = 0.0, ended = 0.0;
    if (!read(from, first, begun) || !read(to, last, ended) || ended <= begun) return 0.0;
    return double(last - first) / (ended - begun);
}

int Measure(const CProgramFolder& folder, const std::string& server,
            const std::vector<CTarget>& targets, const std::function<void(CPlayer&)>& setUp,
            const std::function<bool()>& free, const CMeasureSteps& measure,
            EPace pace = EPace::kFree) {
    CRouteAlbum album;
    const int code = RunInChild([&] {
        if (pace == EPace::kOneBusyCore) SlowDown();
        CWatch watch;
        CMeasured measured;
        std::atomic<bool> done{false};
        PlayTheRouteInTheWindow(
            folder, server, album, kPaceOfThePlay,
            [&](CPlayer& player, CSteering&, CPlayHost*&) {
                setUp(player);
                player.Add("the hero stands free", free, [&] {
                    player.Watch([&watch] { watch.Frame(); });
                    std::thread([&] {
                        try {
                            CHands hands(server, watch, album);
                            measure(hands, measured);
                        } catch (const std::exception& error) {
                            measured.failure = error.what();
                        }
                        done = true;
                    }).detach();
                });
                // Every approach of a test within the route's 840 s.
                player.Add(
                    "the measure over", [&done] { return done.load(); }, [] {},
                    CStepLimits{900.0, 900.0});
            },
            [&] {
                std::fputs(Table(targets, measured).c_str(), stderr);
                return measured.failure.empty() ? 0 : 1;
            });
    });
    const std::string errors = ReadText(folder.Errors());
    std::printf("%s", errors.c_str());
    std::printf("[ MEASURE  ] the program showed %.1f pictures a second during the measure (%s)\n",
                PicturesASecond(errors, "the hero stands free", "the measure over"),
                pace == EPace::kFree ? "as fast as it draws" : "on one core kept busy");
    return code;
}

// In the intro's village, once the skipped walk has left the hero before the keeper.
void ToTheVillage(CPlayer& player) {
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
}
bool FreeInTheVillage() {
    ObjMan* objects = Objects();
    CEntite* hero = objects ? objects->GetPlayer() : nullptr;
    return Game() && Game()->GetState() == CGame::kIntro && !Game()->m_Scene[0] && hero &&
           hero->m_LockCount == 0 && objects->IsStandby(-1);
}
// At the ford, from the autosave past the intro.
void ToTheFord(CPlayer& player) {
    ContinueFromTheLogin(player);
}
bool FreeAtTheFord() {
    return InTheChapter() && World()->IsStandby(-1) && !World()->IsLocked(-1);
}

// The keeper looks from his box 16 to his aim, box 17; the sage south; the guard west.
CTarget Keeper() {
    CDemoSpot keeper{}, aim{};
    for (const CDemoSpot& spot : kDemoIntroSpots) {
        if (spot.box == 16) keeper = spot;
        if (spot.box == 17) aim = spot;
    }
    return {"keeper", CGame::kFriend, kKeeperDialog,    EKind::kTalk,    -1,
            2000,     IsKeeper,       aim.x - keeper.x, aim.z - keeper.z};
}
const CTarget kIntroCross{"cross", DemoEntities::kCrossOnGround, 1, EKind::kPick, 145, 1000,
                          IsCross};
const CTarget kMistletoe{"mistletoe", DemoEntities::kMistletoeOnGround, 2, EKind::kPick, 144, 1000,
                         IsMistletoe};
const CTarget kSageTarget{"sage", kSage, kTalkEvent, EKind::kTalk, -1, 1000, IsSage, 0.0f, -1.0f};
const CTarget kGuardBare{
    "guard-bare", DemoEntities::kGuard, 104, EKind::kChallenge, -1, 1000, IsGuard, -1.0f, 0.0f};
const CTarget kGuardTalk{"guard", DemoEntities::kGuard, 105, EKind::kTalk, -1, 1000, IsGuard, -1.0f,
                         0.0f};
const CTarget kFordCross{"ford-cross", kCrossInTheGrass, kPickEvent, EKind::kPick, kCross,
                         1000,         IsGold,           0.0f,       -1.0f};

// How far out an approach begins, a little apart from side to side so that the stops fall at
// other distances: a talk's out of the conversation's 2 units, a gift's a few steps off.
float TalkOut(size_t side) {
    return 3.0f + 0.1f * float(side);
}
float GiftOut(size_t side) {
    return 1.6f + 0.2f * float(side);
}

// A character from every side, a press at each approach (or, `pressLast`, at the last only: the
// guard's challenge comes once).
void Talks(CHands& hands, CMeasured& m, const CTarget& t, bool walkAway, bool pressLast = false) {
    hands.UseFront(t);
    for (size_t i = 0; i < std::size(kSides); ++i)
        m.approaches.push_back(hands.Approach(t, kSides[i], TalkOut(i),
                                              !pressLast || i + 1 == std::size(kSides), walkAway));
    if (t.Talk()) m.approaches.push_back(hands.Beside(t));
}
// A gift from every side, laid back after each pick (but the last, with `keepTheLast`).
void Gifts(CHands& hands, CMeasured& m, const CTarget& t, bool keepTheLast = false) {
    hands.UseFront(t);
    for (size_t i = 0; i < std::size(kSides); ++i)
        m.approaches.push_back(hands.ApproachGift(t, kSides[i], GiftOut(i),
                                                  !(keepTheLast && i + 1 == std::size(kSides))));
}

// The taps; the keeper from every side, each approach followed by the walk away until his
// conversation closes.
TEST_F(ProgramTest, APersonFollowsTheReadmeMeasuredAtTheKeeper) {
    EXPECT_EQ(Measure(*m_pFolder, ServerName(), {Keeper()}, ToTheVillage, FreeInTheVillage,
                      [](CHands& hands, CMeasured& m) {
                          hands.MeasureTaps(m);
                          hands.MeasureHolds(Keeper(), m);
                          Talks(hands, m, Keeper(), true);
                      }),
              0);
}

// The keeper's first talk where the walk leaves the hero; then the cross and the mistletoe.
TEST_F(ProgramTest, APersonFollowsTheReadmeMeasuredAtTheVillagesGifts) {
    EXPECT_EQ(Measure(*m_pFolder, ServerName(), {kIntroCross, kMistletoe}, ToTheVillage,
                      FreeInTheVillage,
                      [](CHands& hands, CMeasured& m) {
                          hands.TalkWhereHeStands(Keeper());
                          Gifts(hands, m, kIntroCross);
                          Gifts(hands, m, kMistletoe);
                      }),
              0);
}

TEST_F(ProgramTest, APersonFollowsTheReadmeMeasuredAtTheSage) {
    ASSERT_EQ(MakeAutosave(*m_pFolder), 0) << "the demo could not be played past its intro";
    EXPECT_EQ(Measure(*m_pFolder, ServerName(), {kSageTarget}, ToTheFord, FreeAtTheFord,
                      [](CHands& hands, CMeasured& m) { Talks(hands, m, kSageTarget, false); }),
              0);
}

// The guard without the cross: his challenge's test read from every side, pressed at the last.
TEST_F(ProgramTest, APersonFollowsTheReadmeMeasuredAtTheGuardWithoutTheCross) {
    ASSERT_EQ(MakeAutosave(*m_pFolder), 0) << "the demo could not be played past its intro";
    EXPECT_EQ(
        Measure(*m_pFolder, ServerName(), {kGuardBare}, ToTheFord, FreeAtTheFord,
                [](CHands& hands, CMeasured& m) { Talks(hands, m, kGuardBare, false, true); }),
        0);
}

// The ford's cross from every side, kept at the last; then the guard, who talks once it is carried.
TEST_F(ProgramTest, APersonFollowsTheReadmeMeasuredAtTheFordsCrossAndGuard) {
    ASSERT_EQ(MakeAutosave(*m_pFolder), 0) << "the demo could not be played past its intro";
    EXPECT_EQ(Measure(*m_pFolder, ServerName(), {kFordCross, kGuardTalk}, ToTheFord, FreeAtTheFord,
                      [](CHands& hands, CMeasured& m) {
                          Gifts(hands, m, kFordCross, true);
                          Talks(hands, m, kGuardTalk, false);
                      }),
              0);
}

// The README's approach to a character or a gift from every side, straight and off by a tap to
// either hand (the gifts laid back after each pick but the last, with `keepTheLast`).
void ReadmeCases(CHands& hands, CMeasured& m, const CTarget& t, bool keepTheLast = false) {
    hands.UseFront(t);
    for (size_t i = 0; i < std::size(kSides); ++i)
        for (const int off : {0, i % 2 ? -1 : 1}) {
            const bool last = i + 1 == std::size(kSides) && off != 0;
            m.approaches.push_back(
                t.Talk() ? hands.ReadmeTalk(t, kSides[i], TalkOut(i), off)
                         : hands.ReadmeGift(t, kSides[i], GiftOut(i), off, !(keepTheLast && last)));
        }
}

// Each place measured at the program's own pace and at a busy player's: the taps' degrees and
// the keeper; the keeper's first talk where the walk leaves the hero, then the village's cross
// and mistletoe; the sage; the ford's cross; the guard once the cross is carried (taken first,
// walked at from its front).
int AtTheKeeper(const CProgramFolder& folder, const std::string& server, EPace pace) {
    return Measure(
        folder, server, {Keeper()}, ToTheVillage, FreeInTheVillage,
        [](CHands& hands, CMeasured& m) {
            hands.MeasureTaps(m);
            ReadmeCases(hands, m, Keeper());
        },
        pace);
}
int AtTheVillagesGifts(const CProgramFolder& folder, const std::string& server, EPace pace) {
    return Measure(
        folder, server, {kIntroCross, kMistletoe}, ToTheVillage, FreeInTheVillage,
        [](CHands& hands, CMeasured& m) {
            hands.TalkWhereHeStands(Keeper());
            ReadmeCases(hands, m, kIntroCross);
            ReadmeCases(hands, m, kMistletoe);
        },
        pace);
}
int AtTheFord(const CProgramFolder& folder, const std::string& server, const CTarget& t,
              EPace pace) {
    if (MakeAutosave(folder) != 0) return 10;
    return Measure(
        folder, server, {kFordCross, t}, ToTheFord, FreeAtTheFord,
        [&t](CHands& hands, CMeasured& m) {
            if (&t == &kGuardTalk) {
                hands.UseFront(kFordCross);
                m.approaches.push_back(
                    hands.ReadmeGift(kFordCross, kSides[0], GiftOut(0), 0, false));
                // Not taken at once: walked at until it is.
                if (!m.approaches.back().answered)
                    m.approaches.push_back(
                        hands.ApproachGift(kFordCross, kSides[0], GiftOut(0), false));
            }
            ReadmeCases(hands, m, t);
        },
        pace);
}

TEST_F(ProgramTest, APersonFollowsTheReadmeStepAtTheKeeper) {
    EXPECT_EQ(AtTheKeeper(*m_pFolder, ServerName(), EPace::kFree), 0);
}
TEST_F(ProgramTest, APersonFollowsTheReadmeStepAtTheKeeperOnABusyCore) {
    EXPECT_EQ(AtTheKeeper(*m_pFolder, ServerName(), EPace::kOneBusyCore), 0);
}
TEST_F(ProgramTest, APersonFollowsTheReadmeStepAtTheVillagesGifts) {
    EXPECT_EQ(AtTheVillagesGifts(*m_pFolder, ServerName(), EPace::kFree), 0);
}
TEST_F(ProgramTest, APersonFollowsTheReadmeStepAtTheVillagesGiftsOnABusyCore) {
    EXPECT_EQ(AtTheVillagesGifts(*m_pFolder, ServerName(), EPace::kOneBusyCore), 0);
}
TEST_F(ProgramTest, APersonFollowsTheReadmeStepAtTheSage) {
    EXPECT_EQ(AtTheFord(*m_pFolder, ServerName(), kSageTarget, EPace::kFree), 0);
}
TEST_F(ProgramTest, APersonFollowsTheReadmeStepAtTheSageOnABusyCore) {
    EXPECT_EQ(AtTheFord(*m_pFolder, ServerName(), kSageTarget, EPace::kOneBusyCore), 0);
}
TEST_F(ProgramTest, APersonFollowsTheReadmeStepAtTheFordsCross) {
    EXPECT_EQ(AtTheFord(*m_pFolder, ServerName(), kFordCross, EPace::kFree), 0);
}
TEST_F(ProgramTest, APersonFollowsTheReadmeStepAtTheFordsCrossOnABusyCore) {
    EXPECT_EQ(AtTheFord(*m_pFolder, ServerName(), kFordCross, EPace::kOneBusyCore), 0);
}
TEST_F(ProgramTest, APersonFollowsTheReadmeStepAtTheGuard) {
    EXPECT_EQ(AtTheFord(*m_pFolder, ServerName(), kGuardTalk, EPace::kFree), 0);
}
TEST_F(ProgramTest, APersonFollowsTheReadmeStepAtTheGuardOnABusyCore) {
    EXPECT_EQ(AtTheFord(*m_pFolder, ServerName(), kGuardTalk, EPace::kOneBusyCore), 0);
}

} // namespace x_approach_measure_test
} // namespace
