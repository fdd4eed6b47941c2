// The README followed to the letter by a person at a window of a virtual X server, by sight, with
// no tries of the route's own. The keeper where the skipped walk leaves the hero, again from
// another side, and from a third; the two gifts; then, from the autosave past the intro, the
// ford's sage, its guard without the cross, the cross in the grass and the guard with it. Each
// approach is what the README tells (see CCase): taps that turn the hero to the character or
// the gift, then a step at a time at him, each looked at and a tap toward him where it went
// aside, and Space where the README says: as soon as the pointer shows (the sage, the guard),
// after a step once the hero is turned squarely to him and after each step more (the keeper),
// after each step that leaves it before him (a gift, the guard without the cross). A gift is
// counted taken once its picture shows on the panel, slid up by a right click. The person looks
// about every quarter second and holds his keys by the clock: a step is Up held a quarter of a
// second, a tap a tenth to a quarter. At each press the window's picture is kept and, beside it,
// what the game's own tests read then (read for the record only: the steering reads the picture
// alone). An approach that ends unanswered is told; the route then comes in again the same way,
// as a person would, once, and then goes on to the next case. The route passes when it comes to
// its end and the guard, without the cross, says nothing to the presses after the duel: how often
// a first approach is answered is measured over repeated runs, from the records it prints. The
// play's steering first: the X headers that the window tests use define names it has.
#include "chapter_talks.h"
#include "installations.h"
#include "keeper_talks.h"
#include "platform/key_tables.h"

// clang-format off
#include "demo_screens.h"
// clang-format on

#include "window_route.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace x_readme_route_test {

using namespace program_test;
using namespace game_play;
using CClock = std::chrono::steady_clock;

// The person looks about every quarter second; his hands keep the clock, not his looks.
constexpr int kLookMs = 250;
constexpr CHandsPace kAQuarterSecondALook{0, std::chrono::milliseconds(0),
                                          std::chrono::milliseconds(0),
                                          std::chrono::milliseconds(kLookMs)};
// The README's keys: a step is Up held a quarter of a second; Down as long steps back; a tap of
// Left or Right lasts a tenth to a quarter of a second, at 120 degrees a second; Space and Enter
// are pressed as a person presses them.
constexpr int kStepMs = 250, kShortTapMs = 100, kLongTapMs = 250, kPressMs = 150;
constexpr float kTurnPerMs = 0.12f;
// After a step let go the hero ends it (a step takes half a second) and stands; after a tap he
// stands at once. Before the sage or the guard, the pointer comes back half a second after the
// tap that turns the hero to him.
constexpr int kStepDoneMs = 600, kTapDoneMs = 300, kPointerBackMs = 500;
constexpr float kDegree = 0.017453293f;

// Milliseconds from `since` to now.
int MsSince(CClock::time_point since) {
    return int(
        std::chrono::duration_cast<std::chrono::milliseconds>(CClock::now() - since).count());
}

// The mistletoe's pale green in the grass.
bool IsMistletoe(const CRgb& c) {
    return c.r > 190 && c.g > 215 && c.b > 160 && c.b < 225 && c.g > c.r && c.g > c.b + 20;
}

// The game's pointer, white, shows while a conversation is open: nothing else in the places is
// so white, and the lines show below it.
bool IsPointer(const CRgb& c) {
    return std::min({c.r, c.g, c.b}) >= 250;
}
bool PointerShown(const CSight& sight) {
    return sight.Find(IsPointer, 0, 320).count > 20;
}

// What the game's own tests read at one press, beside its picture.
struct CPressRecord {
    std::string name;
    bool answered = false, awaited = true;
    unsigned distance = 0;
    float heroOff = 0.0f, otherOff = 0.0f;
    bool heroStandby = false, turning = false;
    int standbyAfter = -1;
    unsigned status = ~0u;
    std::string state;
    // What the route saw: the distance on the floor and how far from him the hero faced, by his
    // last move and the taps since (no facing when he has not moved since he came in).
    float seenDistance = -1.0f, seenOff = 0.0f;
    bool seenFacing = false;
    // The pictures a second the window showed over the approach.
    float framesPerSecond = 0.0f;
};

// The signed angle in degrees from where `a` looks to the way to `b`, on the ground.
float Off(int a, int b) {
    const CPlace from = PlaceOf(a), to = PlaceOf(b);
    const float dx = to.x - from.x, dz = to.z - from.z;
    return std::atan2(from.fz * dx - from.fx * dz, from.fx * dx + from.fz * dz) / kDegree;
}

// Keeps, every look, when an arrow key was last down and when the hero last stood; at a press,
// what the probe records.
class CRecorder {
public:
    void Frame() {
        const auto now = CClock::now();
        if (KeyState[kUpKey] || KeyState[kDownKey] || KeyState[kLeftKey] || KeyState[kRightKey]) {
            m_LastKey = now;
            m_Keyed = true;
            m_Standing = false;
        } else if (!m_Standing && World() && World()->IsStandby(-1)) {
            m_Standing = true;
            m_StoodAt = now;
        }
    }
    CPressRecord Read(const std::string& name, int entity, unsigned event) const {
        CPressRecord record;
        record.name = name;
        CWorldServices* world = World();
        if (!world) return record;
        float distance = 0.0f;
        if (world->GetDistance(world->GetPlayerID(), entity, distance))
            record.distance = unsigned(std::trunc(double(distance) * 100.0));
        record.heroOff = Off(CGame::kHero, entity);
        record.otherOff = Off(entity, CGame::kHero);
        record.heroStandby = world->IsStandby(-1);
        record.standbyAfter =
            m_Standing && m_Keyed
                ? int(std::chrono::duration_cast<std::chrono::milliseconds>(m_StoodAt - m_LastKey)
                          .count())
                : -1;
        record.turning = world->IsTurning(entity);
        const Event* found = FindGameEvent(event);
        record.status = found ? found->m_Status : ~0u;
        CString state;
        if (world->GetStateName(entity, state)) record.state = state.c_str();
        return record;
    }

private:
    CClock::time_point m_LastKey{}, m_StoodAt{};
    bool m_Standing = false, m_Keyed = false;
};

// Everything the route found, printed by the child as it ends.
struct CReadmeSeen {
    std::vector<CPressRecord> presses;
    std::vector<std::string> retried;
    // The degrees each tap turned the hero.
    std::vector<float> taps;
};

// One press's record, told as the route goes (a route that fails later keeps it).
void Tell(const CPressRecord& r) {
    std::fprintf(stderr,
                 "[ ROUTE    ] %-26s %s: distance %u, hero %.0f deg off, other %.0f deg off%s, "
                 "hero standby %d (%d ms after the last key), status %u, state \"%s\"; seen: "
                 "distance %.2f, hero %s deg off; %.0f pictures a second\n",
                 r.name.c_str(),
                 r.answered ? (r.awaited ? "answered  " : "ANSWERED  ")
                            : (r.awaited ? "UNANSWERED" : "unanswered"),
                 r.distance, r.heroOff, r.otherOff, r.turning ? " and turning" : "", r.heroStandby,
                 r.standbyAfter, r.status, r.state.c_str(), double(r.seenDistance),
                 r.seenFacing ? std::to_string(std::lround(r.seenOff)).c_str() : "?",
                 double(r.framesPerSecond));
}

// The person's hands by the clock, and the pictures the window shows, counted.
struct CHands {
    CTimedKeys keys;
    long frames = 0;
};

// The lines, if any come, gone through: Enter about every second while a subtitle shows, until
// none has shown for a while (or none came at all).
void HearAnyLines(CPlayer& player, CHands& hands, const CSight& sight, const std::string& name) {
    struct CHeard {
        CClock::time_point quiet{}, enter{};
        bool begun = false;
    };
    player.Add(
        name,
        [&hands, &sight, heard = std::make_shared<CHeard>()] {
            const auto now = CClock::now();
            if (!heard->begun) {
                heard->begun = true;
                heard->quiet = heard->enter = now;
            }
            if (sight.Subtitled()) {
                heard->quiet = now;
                if (MsSince(heard->enter) >= 1000 && hands.keys.Still(0)) {
                    hands.keys.Hold(kEnterKey, kPressMs);
                    heard->enter = now;
                }
                return false;
            }
            return MsSince(heard->quiet) > 3500;
        },
        [] {});
}

// One approach as the README tells it, played again (not counted) while it ends unanswered, once.
// From a place out of the character's reach on the side chosen (in hero's heights on the screen
// from the foot of what he shows), or, at a gift, from a few steps before it: taps that turn the
// hero to face him, then a step at a time at him, looked at after each, a tap toward him where a
// step took the hero to one side. The sage and the guard with the cross: Space as soon as the
// pointer shows. The keeper: once his pointer shows, taps until the hero faces him squarely, a
// step, the wait and Space; unanswered, a step more, taps and Space again until the hero stands
// against him. A gift and the guard without the cross: the wait and Space after each step that
// leaves it before the hero. A step that slides the hero round him (or takes him over a gift): a
// step back, taps toward him (before the sage or the guard, until his pointer comes back) and
// Space. A talk is answered when he speaks, a gift once its picture shows on the panel, slid up
// by a right click.
struct CCase {
    std::string name;
    CKind who;
    int entity;
    unsigned event;
    CTalkSide side{};
    int waitMs = 1000;
    // The hero stands within reach already: no walk out of reach first.
    bool here = false;
    // How the answer shows: he speaks, or, for the guard's challenge, the duel's camera takes
    // over or the narrator speaks; or no answer is awaited (the press is kept with what the game
    // read, and the route goes on).
    enum EAnswer { kSpoken, kDuel, kNone } answer = kSpoken;
    // The gift's picture on the panel (a talk has none).
    CPicture picture = nullptr;
    // His conversation opens only while the hero faces him (the sage, the guard with the cross):
    // his pointer shows the hero turned to him.
    bool facing = false;
    bool Pick() const { return picture != nullptr; }
};

class CReadmeRoute {
public:
    // The pictures of the presses go to `album`, beside the route's own.
    CReadmeRoute(CPlayer& player, CHands& hands, CSightSteering& steering, const CSight& sight,
                 CReadmeSeen& seen, fs::path album)
        : m_Player(player), m_Hands(hands), m_Keys(hands.keys), m_Steering(steering),
          m_Sight(sight), m_Seen(seen), m_Album(std::move(album)) {
        m_Player.Watch([this] { m_Recorder.Frame(); });
    }

    // Taps of Right and Left by turns, from a tenth to a quarter of a second, the hero's turn by
    // each kept for the record: the README gives the degrees a tap turns.
    void MeasureTaps(int count) {
        struct CTaps {
            int done = 0;
            bool held = false;
            float heading = 0.0f;
        };
        m_Player.Add(
            "taps measured",
            [this, count, taps = std::make_shared<CTaps>()] {
                static constexpr int kLengths[] = {kShortTapMs, kLongTapMs, 150, 200};
                if (!m_Keys.Still(500)) return false;
                if (taps->held) {
                    taps->held = false;
                    m_Seen.taps.push_back(
                        std::fabs(std::remainder(Heading() - taps->heading, 360.0f)));
                    const int ms = m_Keys.GetHeld().empty() ? 0 : m_Keys.GetHeld().back().second;
                    std::fprintf(stderr,
                                 "[ ROUTE    ] a tap held %d ms (%d asked) turned the hero %.0f "
                                 "degrees\n",
                                 ms, kLengths[(taps->done - 1) % 4], double(m_Seen.taps.back()));
                }
                if (taps->done == count) return true;
                taps->heading = Heading();
                m_Keys.Hold(taps->done % 2 ? kLeftKey : kRightKey, kLengths[taps->done % 4]);
                ++taps->done;
                taps->held = true;
                return false;
            },
            [] {});
    }

    // The README: turning away from the sage or the guard closes his conversation, and the
    // pointer goes. The hero, his pointer up, turned by a second's hold of Left; the pointer
    // looked for a second after.
    void TurnAwayCloses(const std::string& name) {
        struct CTurn {
            CClock::time_point begun{};
            int phase = 0;
        };
        m_Player.Add(
            name + ": turned away",
            [this, name, turn = std::make_shared<CTurn>()] {
                if (turn->phase == 0) {
                    turn->begun = CClock::now();
                    turn->phase = 1;
                }
                if (turn->phase == 1) {
                    if (PointerShown(m_Sight)) {
                        m_Keys.Hold(kLeftKey, 1000);
                        turn->phase = 2;
                        return false;
                    }
                    if (MsSince(turn->begun) < 5000) return false;
                    std::fprintf(stderr, "[ ROUTE    ] %s: no pointer after the lines\n",
                                 name.c_str());
                    return true;
                }
                // The conversation's test runs about once a second: the pointer looked for up to
                // three seconds after the turn.
                if (!m_Keys.Still(0)) return false;
                if (turn->phase == 2) {
                    turn->begun = CClock::now();
                    turn->phase = 3;
                }
                if (PointerShown(m_Sight) && MsSince(turn->begun) < 3000) return false;
                const bool closed = !PointerShown(m_Sight);
                std::fprintf(stderr, "[ ROUTE    ] %s: turned away, the pointer %s\n", name.c_str(),
                             closed ? "gone" : "STILL UP");
                if (!closed) m_Player.Fail("the pointer stays up with the hero turned away");
                return true;
            },
            [] {});
    }

    void Add(const CCase& one) {
        auto state = std::make_shared<CState>();
        // Two approaches, each with its walk out of reach, may take some four minutes.
        m_Player.Add(
            one.name, [this, one, state] { return Step(one, *state); }, [] {},
            CStepLimits{360.0, 420.0});
    }

private:
    enum { kOut, kIn, kWalk, kPress, kAnswer, kPanelUp, kLook, kPanelDown };
    // Where one approach is: its phase, the looks in it, the tries; near him, the way to him on
    // the floor before the last step, the steps and presses of the approach, how many steps moved
    // nothing, and where the hero faces, as his last step and the taps since show it.
    struct CState {
        int phase = kOut, looks = 0, tries = 0, sub = 0, told = -1;
        CClock::time_point since{}, begun{};
        long framesAtBegin = 0;
        // The picture at the press.
        std::vector<uint16_t> picture;
        CFloorSight::CSpot way;
        int steps = 0, blocked = 0, taps = 0, shown = 0, presses = 0;
        // The last key was a step (on, or back); where the hero faces is known; he stands
        // against him (a step on moved him not); the last step's move.
        bool stepped = false, backed = false, known = false, against = false, moved = false;
        // Turned to face him by the first taps; after a step back from a slide (or over a gift),
        // the taps toward him before the press; the last key a tap.
        bool aimed = false, turning = false, tapped = false;
        bool taken = false, pointerAtStep = false;
        float facing = 0.0f, faceSide = 1.0f;
    };
    // The README's keeper asks for the hero squarely turned to him; the others for 40 degrees,
    // which the taps aim well within.
    static constexpr float kSquarely = 10.0f, kFaceWithin = 15.0f;
    // A gift before the hero, as the README's "leaves it before him": within this of his facing.
    static constexpr float kBefore = 45.0f;
    // A step on whose way parts from the hero's facing by more than this slid him aside.
    static constexpr float kSlid = 35.0f;
    // Two figures against each other stand a little over half a unit apart: on the floor as the
    // picture shows it, within this.
    static constexpr float kAgainstWithin = 1.0f;
    // An approach gives up after this many steps or presses (the README's go on until he stands
    // against him, or until the gift is taken).
    static constexpr int kMostSteps = 24, kMostPresses = 8;
    // The share of two pictures' pixels that differ.
    static float Changed(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
        if (a.size() != b.size() || a.empty()) return 1.0f;
        size_t changed = 0;
        for (size_t i = 0; i < a.size(); ++i) changed += a[i] != b[i];
        return float(changed) / float(a.size());
    }
    // The hero's heading on the ground, in degrees (for the record).
    static float Heading() {
        const CPlace hero = PlaceOf(CGame::kHero);
        return std::atan2(hero.fx, hero.fz) / kDegree;
    }
    // The README's ways of answering: the sage and the guard with the cross at the press their
    // pointer calls for; the keeper after each press once the hero is turned squarely to him;
    // a gift and the guard without the cross after each step.
    static bool PressEachStep(const CCase& one) {
        return one.Pick() || one.answer != CCase::kSpoken;
    }
    static bool Keeper(const CCase& one) { return !one.facing && !PressEachStep(one); }

    // The way on the floor from the hero's feet to the character (under his shoulders) or the gift
    // (its foot); false while either does not show. The camera stands where it is and turns to
    // follow the hero, on after he stops: the floor is read turned so that the one walked to lies
    // straight ahead of the camera, which holds every bearing still from one look to the next.
    bool Way(const CCase& one, CFloorSight::CSpot& way) {
        const CBlob him = m_Sight.Find(one.who);
        if (him.count < 4 || !m_Floor.Read(m_Sight)) return false;
        const CFloorSight::CSpot at = one.Pick() ? m_Floor.Thing(him) : m_Floor.Figure(him);
        way = (at - m_Floor.Hero()).Turned(-at.Bearing());
        return true;
    }
    // A step, on or back: the key held a quarter of a second, and the look once the hero stands.
    void StepOn(CState& st, const CFloorSight::CSpot& way, uint32_t key = kUpKey) {
        ++st.steps;
        st.stepped = true;
        st.backed = key == kDownKey;
        st.tapped = false;
        st.way = way;
        st.pointerAtStep = PointerShown(m_Sight);
        m_Keys.Hold(key, kStepMs);
        m_Settle = kStepDoneMs;
    }
    // A tap toward `degrees` to the right (left when negative), as long as turns that far within
    // the README's taps, a tenth to a quarter of a second, at its 120 degrees a second.
    void Tap(CState& st, float degrees, int settle = kTapDoneMs) {
        const int ms = std::clamp(int(std::fabs(degrees) / kTurnPerMs), kShortTapMs, kLongTapMs);
        m_Keys.Hold(degrees > 0.0f ? kRightKey : kLeftKey, ms);
        m_Settle = settle;
        st.facing += std::copysign(float(ms) * kTurnPerMs, degrees);
        st.faceSide = degrees > 0.0f ? 1.0f : -1.0f;
        st.tapped = true;
        ++st.taps;
    }
    void ToPress(CState& st) {
        st.phase = kPress;
        st.tapped = false;
    }

    // The README's walk at him, a step at a time (Up held a quarter of a second), looking after
    // each: where the step took the hero shows where he faces, and where it took him to one side
    // of him, a tap toward him. Before the sage or the guard, the press as soon as the pointer
    // shows. Before the keeper, once his pointer shows, taps until the hero faces him squarely, a
    // step, and the press; unanswered, a step more, taps and the press again. At a gift and at the
    // guard without the cross, the press after each step that leaves it before him. A step that
    // ends against his side slides the hero round him: a step back, taps toward him (before the
    // sage or the guard, until the pointer comes back) and the press; a step over or past a gift,
    // likewise. Where one of the two hides the other, a step back shows both again.
    bool Walk(const CCase& one, CState& st) {
        const bool pointer = PointerShown(m_Sight);
        if (one.facing && pointer) {
            ToPress(st);
            return false;
        }
        CFloorSight::CSpot way;
        if (!Way(one, way)) {
            if (++st.looks <= 4) return false;
            st.looks = 0;
            if (st.steps >= kMostSteps || m_Sight.Find(IsHero).count < 4) {
                ToPress(st);
                return false;
            }
            // Against him after a step on, the two hiding each other (or the hero over the
            // gift): the step back, then the taps and the press.
            if (st.stepped && !st.backed) st.against = !one.Pick();
            st.turning = true;
            StepOn(st, way, kDownKey);
            st.stepped = false;
            return false;
        }
        st.looks = 0;
        const bool afterStep = st.stepped;
        if (st.stepped) {
            st.stepped = false;
            CFloorSight::CSpot move = st.way - way;
            if (st.backed) move = CFloorSight::CSpot{} - move;
            std::fprintf(stderr,
                         "[ ROUTE    ]   a step %s moved %.2f, %.0f deg off the facing; %.2f to "
                         "go, %.0f deg off\n",
                         st.backed ? "back" : "on", double(move.Length()),
                         double(std::remainder(move.Bearing() - st.facing, 360.0f)),
                         double(way.Length()),
                         double(std::remainder(way.Bearing() - move.Bearing(), 360.0f)));
            st.moved = move.Length() >= 0.12f;
            if (!st.moved) {
                if (!st.backed && way.Length() <= kAgainstWithin) st.against = true;
                ++st.blocked;
            } else {
                st.blocked = 0;
                st.against = false;
                // A step on that ends against his side slides the hero round him: the way he went
                // parts from the way he faced. The step back, which shows the facing by itself.
                if (!one.Pick() && !st.backed && st.known &&
                    way.Length() <= kAgainstWithin + 0.2f &&
                    std::fabs(std::remainder(move.Bearing() - st.facing, 360.0f)) > kSlid) {
                    st.against = st.turning = true;
                    st.known = false;
                    StepOn(st, way, kDownKey);
                    return false;
                }
                st.facing = move.Bearing();
                st.known = true;
            }
        }
        const float off = std::remainder(way.Bearing() - st.facing, 360.0f);
        if (!st.known) {
            // Where the hero faces shows by a step on at him.
            if (st.steps >= kMostSteps) {
                ToPress(st);
                return false;
            }
            StepOn(st, way);
            return false;
        }
        // The taps toward him after a step back, and the press.
        if (st.turning) {
            const bool facing = std::fabs(off) <= (Keeper(one) ? kSquarely : kFaceWithin);
            if (one.facing && st.taps * 150.0f * kTurnPerMs < 360.0f) {
                // Until his pointer comes back: toward him, and on the same way past where the
                // hero seems to face him.
                Tap(st, facing ? st.faceSide * 150.0f * kTurnPerMs : off, kPointerBackMs);
                return false;
            }
            if (!facing && st.taps < 12) {
                Tap(st, off);
                return false;
            }
            st.turning = false;
            ToPress(st);
            return false;
        }
        // The first taps turn the hero to face him.
        if (!st.aimed) {
            if (std::fabs(off) > kFaceWithin && st.taps < 12) {
                Tap(st, off);
                return false;
            }
            st.aimed = true;
        }
        if (Keeper(one) && (pointer || st.sub > 0)) {
            // Once his pointer shows: taps until the hero faces him squarely, a step, the press;
            // unanswered (sub 3), a step more, taps toward him and the press again.
            if (st.sub == 0 || st.sub == 4) {
                if (std::fabs(off) > (st.sub == 0 ? kSquarely : kFaceWithin) && st.taps < 24) {
                    Tap(st, off);
                    return false;
                }
                if (st.sub == 4) {
                    ToPress(st);
                    return false;
                }
                // A step on taken with the pointer up that showed him faced squarely was that
                // step.
                if (afterStep && !st.backed && st.moved && st.pointerAtStep) {
                    ToPress(st);
                    return false;
                }
                st.sub = 1;
                StepOn(st, way);
                return false;
            }
            if (st.sub == 1) {
                ToPress(st);
                return false;
            }
            // sub 3: a step more.
            st.sub = 4;
            StepOn(st, way);
            return false;
        }
        if (PressEachStep(one) && afterStep) {
            // A step over or past the gift: back, taps toward it, the press.
            if (one.Pick() && !st.backed && std::fabs(off) > 90.0f) {
                st.turning = true;
                StepOn(st, way, kDownKey);
                return false;
            }
            if (std::fabs(off) <= kBefore || (!st.moved && !st.backed)) {
                ToPress(st);
                return false;
            }
        }
        if (st.steps >= kMostSteps) {
            ToPress(st);
            return false;
        }
        // Where the last step took the hero to one side of him, a tap toward him, then the step.
        if (!st.tapped && std::fabs(off) > kFaceWithin) {
            Tap(st, off);
            return false;
        }
        // Against him with no pointer before the sage or the guard: the step back and the taps.
        if (one.facing && st.against) {
            st.turning = true;
            StepOn(st, way, kDownKey);
            return false;
        }
        StepOn(st, way);
        return false;
    }

    // The answer to a pick, as a person finds it: a right click slides the panel up (again
    // while it does not come up: not while the hero bends), the objects' tab, the gift's picture
    // looked for, and a right click slides it down. True once the panel is down again.
    bool LookOnThePanel(const CCase& one, CState& st) {
        const bool shown = m_Sight.PanelShown();
        switch (st.phase) {
        case kPanelUp:
            st.shown = shown ? st.shown + 1 : 0;
            if (st.shown >= 2) {
                const CBlob tabs =
                    m_Sight.Find(IsFrameGold, kTabsTop, kTabsBottom, kTabsLeft, kTabsRight);
                // The pointer then leaves the tab, whose name would hide the items' row.
                if (tabs.count > 0) m_Player.ClickAt(int(tabs.X()), tabs.top + 14);
                m_Player.PointAt(320, 200);
                st.phase = kLook;
                st.since = CClock::now();
                return false;
            }
            if (MsSince(st.since) >= 2500) {
                if (++st.looks > 12) m_Player.Fail("the panel does not come up");
                m_Player.ClickAt(320, 120, 1);
                st.since = CClock::now();
            }
            return false;
        case kLook:
            for (const CBlob& item : m_Sight.PanelItems())
                st.taken = st.taken || one.picture(m_Sight, item);
            if (st.taken || MsSince(st.since) >= 2000) {
                m_Player.Snapshot(
                    (m_Album / ("panel-" + std::to_string(m_Pressed) + "-" + PictureName(one.name)))
                        .string());
                m_Player.ClickAt(320, 120, 1);
                st.phase = kPanelDown;
                st.since = CClock::now();
                st.shown = st.looks = 0;
            }
            return false;
        default:
            st.shown = shown ? 0 : st.shown + 1;
            if (st.shown >= 2) return true;
            if (MsSince(st.since) >= 2500) {
                if (++st.looks > 12) m_Player.Fail("the panel does not go down");
                m_Player.ClickAt(320, 120, 1);
                st.since = CClock::now();
            }
            return false;
        }
    }

    // A press's end: told; unanswered, the approach goes on where the README says (a step more),
    // else it ends. An approach that ends unanswered is played again from out of reach (a gift:
    // a step or two back first), once; after a second the route goes on to the next case: the
    // records tell it.
    bool Answered(const CCase& one, CState& st, bool answered) {
        m_Seen.presses.back().answered = answered;
        Tell(m_Seen.presses.back());
        // Where no answer is awaited, three presses tell it.
        const int most = one.answer == CCase::kNone ? 3 : kMostPresses;
        const bool goesOn = !answered && !one.facing && st.presses < most &&
                            st.steps < kMostSteps && !(st.against && !st.moved);
        if (goesOn) {
            st.phase = kWalk;
            st.looks = 0;
            if (Keeper(one)) st.sub = 3;
            return false;
        }
        std::fprintf(stderr, "[ ROUTE    ] %s: the approach %s at press %d of %d, %.0f s\n",
                     one.name.c_str(),
                     answered ? (one.answer == CCase::kNone ? "ANSWERED" : "answered")
                              : (one.answer == CCase::kNone ? "unanswered" : "UNANSWERED"),
                     answered ? st.presses : 0, st.presses, double(MsSince(st.begun)) / 1000.0);
        if (answered || one.answer == CCase::kNone) return true;
        if (++st.tries >= 2) return true;
        m_Seen.retried.push_back(one.name);
        if (one.Pick()) {
            m_Keys.Hold(kDownKey, 500);
            m_Settle = kStepDoneMs;
        }
        const int tries = st.tries;
        st = CState{};
        st.tries = tries;
        return false;
    }

    bool Step(const CCase& one, CState& st) {
        if (st.begun == CClock::time_point{}) {
            st.begun = CClock::now();
            st.framesAtBegin = m_Hands.frames;
        }
        if (!m_Keys.Still(m_Settle)) return false;
        // Each phase told as it begins, for a route that stops in one.
        if (st.phase != st.told) {
            static constexpr const char* kPhases[] = {"out",    "in",    "walk", "press",
                                                      "answer", "panel", "look", "panel down"};
            std::fprintf(stderr, "[ ROUTE    ] %s: %s, %.0f s\n", one.name.c_str(),
                         kPhases[st.phase], double(MsSince(st.begun)) / 1000.0);
            st.told = st.phase;
        }
        switch (st.phase) {
        case kOut:
            // A pick begins at the gift's approach; a talk out of reach, the pointer gone. At the
            // place, the pointer still up, the hero walks on the way he goes, a step or two at a
            // time.
            if (one.Pick() || one.here) {
                st.phase = one.here ? kWalk : kIn;
                return false;
            }
            if (st.sub == 0) {
                if (!m_Steering.Approach(one.who, one.side.farBelow, 0.15f, one.side.farBeside, 0))
                    return false;
                st.sub = 1;
            }
            if (PointerShown(m_Sight) && ++st.looks < 12) {
                m_Keys.Hold(kUpKey, 750);
                m_Settle = kStepDoneMs;
                return false;
            }
            st.phase = kWalk;
            st.looks = st.sub = 0;
            return false;
        case kIn: {
            // Toward the gift until it lies a few steps ahead on the floor.
            CFloorSight::CSpot way;
            if ((Way(one, way) && way.Length() < 2.5f) || m_Steering.Approach(one.who, 0.0f, 0.25f))
                st.phase = kWalk;
            return false;
        }
        case kWalk:
            return Walk(one, st);
        case kPress: {
            // The README's wait, from the last key let go (or, where the hero stood already,
            // from the approach's beginning).
            if (!m_Keys.Still(one.waitMs) || MsSince(st.begun) < one.waitMs) return false;
            ++st.presses;
            const std::string name = one.name + (st.tries ? " (try 2)" : "") +
                                     (st.presses > 1 ? " " + std::to_string(st.presses) : "");
            m_Seen.presses.push_back(m_Recorder.Read(name, one.entity, one.event));
            CPressRecord& record = m_Seen.presses.back();
            record.awaited = one.answer != CCase::kNone;
            const int ms = MsSince(st.begun);
            record.framesPerSecond =
                ms > 0 ? float(m_Hands.frames - st.framesAtBegin) * 1000.0f / float(ms) : 0.0f;
            CFloorSight::CSpot way;
            if (Way(one, way)) {
                record.seenDistance = way.Length();
                record.seenFacing = st.known;
                record.seenOff = std::remainder(way.Bearing() - st.facing, 360.0f);
            }
            m_Keys.Hold(kSpaceKey, kPressMs);
            m_Settle = 0;
            m_Player.Snapshot(
                (m_Album / ("press-" + std::to_string(++m_Pressed) + "-" + PictureName(name)))
                    .string());
            st.phase = kAnswer;
            st.looks = 0;
            st.since = CClock::now();
            st.picture = m_Sight.Pixels();
            return false;
        }
        case kAnswer: {
            if (one.Pick()) {
                // The hero bends a second or two, and the gift leaves the grass: still there after
                // three seconds, it was not taken; gone (or hidden by the hero), the panel tells.
                if (MsSince(st.since) < 3000) return false;
                if (m_Sight.Find(one.who).count >= 4) return Answered(one, st, false);
                m_Player.ClickAt(320, 120, 1);
                st.phase = kPanelUp;
                st.since = CClock::now();
                st.shown = st.looks = 0;
                return false;
            }
            const CBlob hero = m_Sight.Find(IsHero);
            bool answered = m_Sight.Spoken();
            // The duel's camera cuts to another view, which follows the hero as the play's does:
            // most of the picture changes.
            if (one.answer == CCase::kDuel)
                answered = m_Sight.Subtitled() || hero.count < 20 ||
                           Changed(st.picture, m_Sight.Pixels()) > 0.4f;
            if (answered && one.answer != CCase::kNone) return Answered(one, st, true);
            // The challenge's test runs about once a second, and the duel's camera takes over a
            // moment after: looked for longer than a line.
            if (MsSince(st.since) <= (one.answer == CCase::kDuel ? 6000 : 4000)) return false;
            return Answered(one, st, answered);
        }
        default:
            if (!LookOnThePanel(one, st)) return false;
            return Answered(one, st, st.taken);
        }
    }

    CPlayer& m_Player;
    CHands& m_Hands;
    CTimedKeys& m_Keys;
    CSightSteering& m_Steering;
    const CSight& m_Sight;
    CReadmeSeen& m_Seen;
    fs::path m_Album;
    CRecorder m_Recorder;
    CFloorSight m_Floor;
    int m_Pressed = 0;
    // How long after the last key let go the next look acts.
    int m_Settle = 0;
};

// The route in a child process of its own, steered by the window's picture: its exit code, 0
// once every step is reached. What it recorded at each press is printed, whether it passes or not.
int PlayTheReadme(const CProgramFolder& folder, const std::string& server,
                  const std::function<void(CPlayer&, CReadmeRoute&, CSightSteering&, CHands&,
                                           const CSight&)>& addSteps,
                  const fs::path& install = {}) {
    CRouteAlbum album;
    // The album's folder, named before the child's TMPDIR moves the temporary folder.
    const fs::path kept = fs::temp_directory_path() / "oathvale-route-snapshots" /
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const int code = RunInChild([&] {
        std::unique_ptr<CSight> sight;
        std::unique_ptr<CSightSteering> steering;
        std::unique_ptr<CReadmeRoute> route;
        CReadmeSeen seen;
        CHands hands;
        const auto started = CClock::now();
        PlayTheRouteInTheWindow(
            folder, server, album, kAQuarterSecondALook,
            [&](CPlayer& player, CSteering&, CPlayHost*& frames) {
                sight = std::make_unique<CSight>(frames);
                steering = std::make_unique<CSightSteering>(player, *sight);
                steering->UseKeys(&hands.keys);
                route =
                    std::make_unique<CReadmeRoute>(player, hands, *steering, *sight, seen, kept);
                addSteps(player, *route, *steering, hands, *sight);
            },
            [&] {
                const double seconds =
                    std::chrono::duration<double>(CClock::now() - started).count();
                std::fprintf(stderr, "[ ROUTE    ] %.0f s, %.1f pictures a second\n", seconds,
                             double(hands.frames) / seconds);
                // A press that the README says goes unanswered must be. How often the first
                // approach is answered is measured over repeated runs, from the records.
                for (const CPressRecord& press : seen.presses)
                    if (press.answered && !press.awaited) return 6;
                return 0;
            },
            true, install,
            [&hands](CWindowHands& window) {
                ++hands.frames;
                hands.keys.Frame([&window](uint32_t key, bool down) {
                    CHostEvent event = CPlayHost::Event(CHostEventKind::Key);
                    event.scanCode = key;
                    event.down = down;
                    window.Send(event);
                });
            });
    });
    std::printf("%s", ReadText(folder.Errors()).c_str());
    return code;
}

// The village: the keeper where the skipped walk leaves the hero, again from behind him, and from
// his side toward the camera; the cross and the mistletoe.
TEST_F(ProgramTest, APersonFollowsTheReadmeInTheVillage) {
    EXPECT_EQ(
        PlayTheReadme(
            *m_pFolder, ServerName(),
            [](CPlayer& player, CReadmeRoute& route, CSightSteering& steering, CHands& hands,
               const CSight& sight) {
                NewGameToTheKeeper(player, sight, "readme-01-the-keeper");
                CCase keeper{"keeper first", IsKeeper, CGame::kFriend, kKeeperDialog};
                keeper.waitMs = 2000;
                keeper.here = true;
                route.Add(keeper);
                HearAnyLines(player, hands, sight, "the keeper's lines");
                route.MeasureTaps(8);
                player.Add(
                    "round the keeper",
                    [&steering] { return steering.Approach(IsKeeper, 1.2f, 0.2f, 1.0f, 0); },
                    [] {});
                keeper.name = "keeper from behind";
                keeper.here = false;
                keeper.side = {0.45f, 1.5f, 0.45f, 0.3f};
                route.Add(keeper);
                HearAnyLines(player, hands, sight, "the keeper's lines again");
                keeper.name = "keeper beside";
                keeper.side = {1.3f, 0.0f, 0.0f, 0.3f};
                route.Add(keeper);
                HearAnyLines(player, hands, sight, "the keeper's lines once more");
                CCase cross{"cross", IsCross, DemoEntities::kCrossOnGround, 1};
                cross.picture = IsTheCrossPicture;
                route.Add(cross);
                CCase mistletoe{"mistletoe", IsMistletoe, DemoEntities::kMistletoeOnGround, 2};
                mistletoe.picture = IsTheMistletoePicture;
                route.Add(mistletoe);
            }),
        0);
}

// The ford, from the autosave past the intro: the sage from behind him; the guard without the
// cross, whose challenge starts the duel once, and who then says nothing; the cross in the grass;
// the guard again, who now talks.
TEST_F(ProgramTest, APersonFollowsTheReadmeAtTheFord) {
    CProgramFolder& folder = *m_pFolder;
    ASSERT_EQ(MakeAutosave(folder), 0) << "the demo could not be played past its intro";
    EXPECT_EQ(PlayTheReadme(
                  folder, ServerName(),
                  [](CPlayer& player, CReadmeRoute& route, CSightSteering& steering, CHands& hands,
                     const CSight& sight) {
                      ContinueFromTheLogin(player);
                      player.Add("the ford", InTheChapter, [&player] { player.Wait(4); });
                      WalkUntilSeen(player, steering, sight, "the sage in sight", IsSage, IsGuard,
                                    6.0f);
                      CCase sage{"sage", IsSage, kSage, kTalkEvent, {-0.3f, -1.3f, 0.45f, 0.3f}};
                      sage.facing = true;
                      route.Add(sage);
                      HearAnyLines(player, hands, sight, "the sage's lines");
                      route.TurnAwayCloses("sage");
                      WalkUntilSeen(player, steering, sight, "the guard in sight", IsGuard, IsSage,
                                    -6.0f);
                      CCase guard{"guard without the cross",
                                  IsGuard,
                                  DemoEntities::kGuard,
                                  104,
                                  {0.7f, 1.5f, 0.45f, 0.3f}};
                      guard.answer = CCase::kDuel;
                      route.Add(guard);
                      // The duel plays on its own; the narrator's word after it.
                      player.Add(
                          "the duel over",
                          [&sight, heard = std::make_shared<bool>(false),
                           quiet = std::make_shared<CClock::time_point>()] {
                              if (sight.Subtitled()) {
                                  *heard = true;
                                  *quiet = CClock::now();
                                  return false;
                              }
                              return *heard && MsSince(*quiet) > 3500;
                          },
                          [] {});
                      guard.name = "guard again, no cross";
                      guard.answer = CCase::kNone;
                      guard.side = {0.9f, -0.55f, 0.45f, 0.45f};
                      route.Add(guard);
                      CCase cross{"ford cross", IsGold, kCrossInTheGrass, kPickEvent};
                      cross.picture = IsTheCrossPicture;
                      route.Add(cross);
                      WalkUntilSeen(player, steering, sight, "the guard in sight again", IsGuard,
                                    IsSage, -6.0f);
                      guard.name = "guard with the cross";
                      guard.answer = CCase::kSpoken;
                      guard.event = 105;
                      guard.side = {0.7f, 1.5f, 0.45f, 0.3f};
                      guard.facing = true;
                      route.Add(guard);
                  }),
              0);
}

} // namespace x_readme_route_test
} // namespace
