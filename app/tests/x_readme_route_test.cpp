// The README followed to the letter by a person at a window of a virtual X server, by sight: one
// press of Space an approach, and no tries of the route's own. The keeper where the skipped walk
// leaves the hero, again from another side, and from beside him; the two gifts; then, from the
// autosave past the intro, the ford's sage, its guard without the cross, the cross in the grass
// and the guard with it. Each approach is what the README tells: straight at the character until
// his pointer shows (the conversation opens, 2 units away), Up let go, then on at him a step at a
// time until the hero stops against him (a step back where the two then hide each other), taps
// toward him where a step left him facing away, the README's wait and Space; a gift is walked to
// a step at a time until it lies less than a step and a half before the hero's feet. At each press
// the window's picture is kept and, beside it, what the game's own tests read then (read for the
// record only: the steering reads the picture alone). A press left unanswered is told and counted;
// the route then comes in again the same way, as a person would, once, and then goes on to the next
// case. The route passes when it comes to its end and the guard, without the cross, says nothing to
// a second press: how often a first approach is answered is measured over repeated runs, from the
// records it prints. The play's steering first: the X headers that the window tests use define
// names it has.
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

// The person looks as often as the queued play's frames come (kPaceOfThePlay): a hold of n looks
// lasts n x 120 ms.
constexpr int kLooksPerSecond = 1000 / kFrameMs + 1;
constexpr float kDegree = 0.017453293f;
// The degrees a tap of Left or Right held one look (about 120 ms) turns the hero: the README's
// 120 degrees a second.
constexpr float kTapDegrees = 14.0f;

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
};

// The signed angle in degrees from where `a` looks to the way to `b`, on the ground.
float Off(int a, int b) {
    const CPlace from = PlaceOf(a), to = PlaceOf(b);
    const float dx = to.x - from.x, dz = to.z - from.z;
    return std::atan2(from.fz * dx - from.fx * dz, from.fx * dx + from.fz * dz) / kDegree;
}

// Keeps, every frame, when an arrow key was last down and when the hero last stood; at a press,
// what the probe records.
class CRecorder {
public:
    void Frame() {
        const auto now = std::chrono::steady_clock::now();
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
    std::chrono::steady_clock::time_point m_LastKey{}, m_StoodAt{};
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
                 "distance %.2f, hero %s deg off\n",
                 r.name.c_str(),
                 r.answered ? (r.awaited ? "answered  " : "ANSWERED  ")
                            : (r.awaited ? "UNANSWERED" : "unanswered"),
                 r.distance, r.heroOff, r.otherOff, r.turning ? " and turning" : "", r.heroStandby,
                 r.standbyAfter, r.status, r.state.c_str(), double(r.seenDistance),
                 r.seenFacing ? std::to_string(std::lround(r.seenOff)).c_str() : "?");
}

// The lines, if any come, gone through: Enter while a subtitle shows, until none has shown for a
// while (or none came at all).
void HearAnyLines(CPlayer& player, const CSight& sight, const std::string& name) {
    player.Add(
        name,
        [&player, &sight, quiet = std::make_shared<int>(0), heard = std::make_shared<int>(0)] {
            if (sight.Subtitled()) {
                *quiet = 0;
                if (++*heard % 4 == 0) player.Key(kEnterKey);
                return false;
            }
            return ++*quiet > 30;
        },
        [] {});
}

// One approach as the README tells it, played again (not counted) while its press is left
// unanswered, once. A talk: from a place out of the character's reach on the side
// chosen (in hero's heights on the screen from the foot of what he shows), in toward his foot, or
// `beside` him, until the game's pointer shows; then a step at a time straight at him until the
// hero stops against him, and taps toward him where he does not face him; the README's wait;
// Space once; answered when he speaks. A pick:
// toward the gift, then the same steps and taps until the hero stands at it; the wait; Space once;
// answered when it leaves the grass.
struct CCase {
    std::string name;
    CKind who;
    int entity;
    unsigned event;
    CTalkSide side{};
    // Beside the character's foot, in hero's heights on the screen (a talk's end beside him).
    float beside = 0.0f;
    int waitLooks = kLooksPerSecond;
    // The hero stands within reach already, facing him: the wait and Space.
    bool here = false;
    // How the answer shows: he speaks (a gift: it leaves the grass), or, for the guard's
    // challenge, the duel's camera takes over or the narrator speaks; or no answer is awaited
    // (the press is kept with what the game read, and the route goes on).
    enum EAnswer { kSpoken, kDuel, kNone } answer = kSpoken;
    bool Pick() const { return who != IsKeeper && who != IsSage && who != IsGuard; }
};

class CReadmeRoute {
public:
    // The pictures of the presses go to `album`, beside the route's own.
    CReadmeRoute(CPlayer& player, CSightSteering& steering, const CSight& sight, CReadmeSeen& seen,
                 fs::path album)
        : m_Player(player), m_Steering(steering), m_Sight(sight), m_Seen(seen),
          m_Album(std::move(album)) {
        m_Player.Watch([this] { m_Recorder.Frame(); });
    }

    // Taps of Right and Left, held one look (about 120 ms) and two, the hero's turn by each kept
    // for the record: the README gives the degrees a tap turns.
    void MeasureTaps(int count) {
        m_Player.Add(
            "taps measured", [] { return true; },
            [this, count] {
                for (int i = 0; i < count; ++i) {
                    const uint32_t key = i % 2 ? kLeftKey : kRightKey;
                    const int looks = 1 + i / 2 % 2;
                    m_Player.Later([this, key] {
                        m_Heading = Heading();
                        m_Player.Press(key, true);
                    });
                    m_Player.Wait(looks - 1);
                    m_Player.Later([this, key] { m_Player.Press(key, false); });
                    m_Player.Wait(6);
                    m_Player.Later([this, looks] {
                        m_Seen.taps.push_back(
                            std::fabs(std::remainder(Heading() - m_Heading, 360.0f)));
                        std::fprintf(stderr,
                                     "[ ROUTE    ] a tap held %d look%s turned the hero %.0f "
                                     "degrees\n",
                                     looks, looks > 1 ? "s" : "", m_Seen.taps.back());
                    });
                }
            });
    }

    // The README: turning away from the sage or the guard closes his conversation, and the
    // pointer goes. The hero, his pointer up, turned by a hold of Left; the pointer looked for.
    void TurnAwayCloses(const std::string& name) {
        auto up = std::make_shared<bool>(false);
        m_Player.Add(
            name + ": the pointer up",
            [this, looks = std::make_shared<int>(0)] {
                return PointerShown(m_Sight) || ++*looks > 5 * kLooksPerSecond;
            },
            [this, name, up] {
                *up = PointerShown(m_Sight);
                if (*up)
                    Hold(kLeftKey, kLooksPerSecond);
                else
                    std::fprintf(stderr, "[ ROUTE    ] %s: no pointer after the lines\n",
                                 name.c_str());
            });
        m_Player.Add(
            name + ": turned away",
            [looks = std::make_shared<int>(0)] { return ++*looks > kLooksPerSecond; },
            [this, name, up] {
                if (!*up) return;
                const bool closed = !PointerShown(m_Sight);
                std::fprintf(stderr, "[ ROUTE    ] %s: turned away, the pointer %s\n", name.c_str(),
                             closed ? "gone" : "STILL UP");
                if (!closed) m_Player.Fail("the pointer stays up with the hero turned away");
            });
    }

    void Add(const CCase& one) {
        auto state = std::make_shared<CState>();
        // Two approaches, each with its walk out of reach, may take some four minutes.
        m_Player.Add(
            one.name, [this, one, state] { return Step(one, *state); }, [] {},
            CStepLimits{360.0, 420.0});
    }

private:
    enum { kOut, kIn, kClose, kPress, kAnswer };
    // Where one approach is: its phase, the looks in it, the tries; near him, the way to him on
    // the floor before the last step, the steps taken, how many moved nothing, and where the hero
    // faces, as his last move and the taps since show it.
    struct CState {
        int phase = kOut, looks = 0, tries = 0;
        CBlob before;
        CFloorSight::CSpot way, lineWay;
        int steps = 0, blocked = 0;
        // The hero stopped against the character (a step on that moved him not, or the two hiding
        // each other after a step on).
        bool stepped = false, backed = false, known = false, lining = false, against = false;
        int on = 0;
        float facing = 0.0f;
    };
    // The README's reach at a gift: less than a step and a half before the hero's feet.
    static constexpr float kGiftReach = 0.75f;
    // Near enough to press, as the README says: at a character once the hero stops against him;
    // at a gift once it lies within kGiftReach.
    static bool Near(const CCase& one, const CState& st, const CFloorSight::CSpot& way) {
        return one.Pick() ? way.Length() <= kGiftReach : st.against;
    }
    // He faces what he turns to within 40 degrees: the taps aim closer.
    static constexpr float kFaceWithin = 15.0f;
    // A step on whose way parts from the hero's facing by more than this slid him aside.
    static constexpr float kSlid = 35.0f;
    // The hero's heading on the ground, in degrees (for the record).
    static float Heading() {
        const CPlace hero = PlaceOf(CGame::kHero);
        return std::atan2(hero.fx, hero.fz) / kDegree;
    }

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
    static void Close(CState& st) {
        st.phase = kClose;
        st.looks = st.steps = st.blocked = st.on = 0;
        st.stepped = st.known = st.lining = st.against = false;
    }
    // Near him, as the README says: a step straight at him (at a gift, a step at a time), the
    // hero's move seen on the floor against the way to him, and taps toward him when the two part
    // by more than kFaceWithin; near enough (or against him), the press. Where one of the two
    // hides the other, a step back shows both again. A hero who has not moved since he came in
    // shows where he faces by a step: on at him, or back when he is near enough already.
    bool CloseIn(const CCase& one, CState& st) {
        CFloorSight::CSpot way;
        if (!Way(one, way)) {
            if (++st.looks <= kLooksPerSecond) return false;
            st.looks = 0;
            // One of the two hides the other: a step back shows both again, and where the hero
            // faces is looked for anew. With no hero in sight (a camera of the scene's has the
            // view), the press.
            if (st.steps >= 10 || m_Sight.Find(IsHero).count < 4) {
                st.phase = kPress;
                return false;
            }
            // Against him after a step on, the two hiding each other: the README's step back,
            // then the press.
            if (!one.Pick() && st.on >= 1) st.against = true;
            st.stepped = st.known = st.lining = false;
            StepNear(st, kDownKey);
            return false;
        }
        st.looks = 0;
        if (st.stepped) {
            st.stepped = false;
            CFloorSight::CSpot move = st.way - way;
            if (st.backed) move = CFloorSight::CSpot{} - move;
            if (move.Length() < 0.12f) {
                if (!one.Pick() && !st.backed) st.against = true;
                if (++st.blocked >= 2) {
                    st.phase = kPress;
                    return false;
                }
            } else {
                st.blocked = 0;
                // A step on that ends against his side slides the hero round him: the way he went
                // parts from the way he faced. The README's step back, which shows the facing by
                // itself, then the taps toward him and the press.
                if (!one.Pick() && !st.backed && st.known &&
                    std::fabs(std::remainder(move.Bearing() - st.facing, 360.0f)) > kSlid) {
                    st.against = st.backed = st.stepped = true;
                    st.known = st.lining = false;
                    st.way = way;
                    StepNear(st, kDownKey);
                    return false;
                }
                // The steps on since the last turn make one line, whose bearing the longer it is
                // the truer it reads; a step back shows the facing by itself.
                st.facing = (st.backed ? move : st.lineWay - way).Bearing();
                st.known = true;
            }
        }
        if (st.known) {
            const float off = std::remainder(way.Bearing() - st.facing, 360.0f);
            if (std::fabs(off) > kFaceWithin) {
                const int taps = std::clamp(int(std::lround(off / kTapDegrees)), -13, 13);
                for (int i = 0; i < std::abs(taps); ++i) {
                    Hold(taps > 0 ? kRightKey : kLeftKey, 0); // a tap of one look
                    m_Player.Wait(3);
                }
                st.facing += float(taps) * kTapDegrees;
                st.lining = false;
                return false;
            }
        }
        // A character is walked at straight: against him, the hero faces him unless a step slid
        // him aside, which the steps on show.
        if ((st.known || !one.Pick()) && (Near(one, st, way) || st.steps >= 10)) {
            st.phase = kPress;
            return false;
        }
        st.backed = one.Pick() && !st.known && way.Length() <= kGiftReach + 0.3f;
        if (st.backed || !st.lining) st.lineWay = way;
        st.lining = !st.backed;
        st.way = way;
        st.stepped = true;
        StepNear(st, st.backed ? kDownKey : kUpKey);
        return false;
    }
    // One step near him, on or back (the key held three looks: half a unit on, 0.35 back), and the
    // wait until the hero stands.
    void StepNear(CState& st, uint32_t key) {
        ++st.steps;
        if (key == kUpKey) ++st.on;
        Hold(key, 2);
        m_Player.Wait(5);
    }

    // Presses a key and lets it go `looks` looks later: held looks + 1 looks (0: a tap held one
    // look, which turns the hero kTapDegrees).
    void Hold(uint32_t key, int looks) {
        m_Player.Later([this, key] { m_Player.Press(key, true); });
        m_Player.Wait(looks);
        m_Player.Later([this, key] { m_Player.Press(key, false); });
    }

    bool Step(const CCase& one, CState& st) {
        switch (st.phase) {
        case kOut:
            if (one.here) {
                st.phase = kPress;
                return false;
            }
            // A pick begins at the gift's approach; a talk out of reach, the pointer gone. At the
            // place, the pointer still up, the hero walks on the way he goes, a step at a time.
            if (one.Pick()) {
                st.phase = kIn;
                return false;
            }
            if (st.looks == 0 &&
                !m_Steering.Approach(one.who, one.side.farBelow, 0.15f, one.side.farBeside, 0))
                return false;
            if (PointerShown(m_Sight) && ++st.looks < 12) {
                Hold(kUpKey, kLooksPerSecond * 3 / 4);
                m_Player.Wait(2);
                return false;
            }
            st.phase = kIn;
            st.looks = 0;
            return false;
        case kIn:
            if (one.Pick()) {
                // Toward the gift until it lies a few steps ahead on the floor.
                CFloorSight::CSpot way;
                if ((Way(one, way) && way.Length() < 2.5f) ||
                    m_Steering.Approach(one.who, 0.0f, 0.25f))
                    Close(st);
                return false;
            }
            if (PointerShown(m_Sight)) {
                Close(st);
                return false;
            }
            // At the place aimed at, the pointer still hidden: the hero is farther from him than
            // the picture shows (he walks on at him until he stands against him), or, before the
            // sage or the guard, does not face him (he turns by taps, a round at most, until the
            // pointer shows).
            if (st.looks >= 0) {
                if (m_Steering.Approach(one.who, one.side.footBelow, one.side.reach, one.beside,
                                        CSightSteering::kAgainst | CSightSteering::kHiding, 8.0f,
                                        1))
                    st.looks = -1;
                return false;
            }
            if (st.looks == -1) {
                if (m_Steering.Approach(one.who, one.side.footBelow, 0.0f, 0.0f,
                                        CSightSteering::kAgainst | CSightSteering::kHiding, 8.0f,
                                        1))
                    st.looks = -2;
                return false;
            }
            if (--st.looks >= -2 - int(360.0f / kTapDegrees)) {
                Hold(kRightKey, 0);
                m_Player.Wait(3);
                return false;
            }
            st.phase = kPress;
            st.looks = 0;
            return false;
        case kClose:
            return CloseIn(one, st);
        case kPress: {
            const std::string name =
                one.name + (st.tries ? " (try " + std::to_string(st.tries + 1) + ")" : "");
            m_Player.Wait(one.waitLooks);
            m_Player.Later([this, name, one, &st] {
                m_Seen.presses.push_back(m_Recorder.Read(name, one.entity, one.event));
                CPressRecord& record = m_Seen.presses.back();
                record.awaited = one.answer != CCase::kNone;
                CFloorSight::CSpot way;
                if (Way(one, way)) {
                    record.seenDistance = way.Length();
                    record.seenFacing = st.known;
                    record.seenOff = std::remainder(way.Bearing() - st.facing, 360.0f);
                }
                m_Player.Press(kSpaceKey, true);
            });
            m_Player.Snapshot(
                (m_Album / ("press-" + std::to_string(++m_Pressed) + "-" + PictureName(name)))
                    .string());
            m_Player.Later([this] { m_Player.Press(kSpaceKey, false); });
            st.phase = kAnswer;
            st.looks = 0;
            return false;
        }
        default: {
            const CBlob hero = m_Sight.Find(IsHero);
            if (st.looks == 0) st.before = hero;
            bool answered = one.Pick() ? m_Sight.Find(one.who).count == 0 : m_Sight.Spoken();
            if (one.answer == CCase::kDuel)
                answered = m_Sight.Subtitled() || hero.count < 20 ||
                           std::fabs(hero.X() - st.before.X()) > 30.0f ||
                           std::abs(hero.bottom - st.before.bottom) > 30;
            if (one.answer == CCase::kNone && st.looks >= 4 * kLooksPerSecond) {
                m_Seen.presses.back().answered = answered;
                Tell(m_Seen.presses.back());
                return true;
            }
            if (answered && one.answer != CCase::kNone) {
                m_Seen.presses.back().answered = true;
                Tell(m_Seen.presses.back());
                return true;
            }
            if (++st.looks <= 4 * kLooksPerSecond || one.answer == CCase::kNone) return false;
            Tell(m_Seen.presses.back());
            // Unanswered: the README again, from out of reach (a gift: two steps back first).
            // After a second approach left unanswered the route goes on to the next case: the
            // records tell it.
            if (++st.tries >= 2) return true;
            m_Seen.retried.push_back(one.name);
            if (one.Pick()) {
                Hold(kDownKey, 2);
                Hold(kDownKey, 2);
            }
            st.phase = kOut;
            st.looks = 0;
            return false;
        }
        }
    }

    CPlayer& m_Player;
    CSightSteering& m_Steering;
    const CSight& m_Sight;
    CReadmeSeen& m_Seen;
    fs::path m_Album;
    CRecorder m_Recorder;
    CFloorSight m_Floor;
    int m_Pressed = 0;
    float m_Heading = 0.0f;
};

// The route in a child process of its own, steered by the window's picture: its exit code, 0
// once every step is reached. What it recorded at each press is printed, whether it passes or not.
int PlayTheReadme(
    const CProgramFolder& folder, const std::string& server,
    const std::function<void(CPlayer&, CReadmeRoute&, CSightSteering&, const CSight&)>& addSteps,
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
        PlayTheRouteInTheWindow(
            folder, server, album, kPaceOfThePlay,
            [&](CPlayer& player, CSteering&, CPlayHost*& frames) {
                sight = std::make_unique<CSight>(frames);
                steering = std::make_unique<CSightSteering>(player, *sight);
                route = std::make_unique<CReadmeRoute>(player, *steering, *sight, seen, kept);
                addSteps(player, *route, *steering, *sight);
            },
            [&] {
                // A press that the README says goes unanswered must be. How often the first
                // approach is answered is measured over repeated runs, from the records.
                for (const CPressRecord& press : seen.presses)
                    if (press.answered && !press.awaited) return 6;
                return 0;
            },
            true, install);
    });
    std::printf("%s", ReadText(folder.Errors()).c_str());
    return code;
}

// The village: the keeper where the skipped walk leaves the hero, again from behind him, and from
// beside him after coming in from the camera's side; the cross and the mistletoe.
TEST_F(ProgramTest, APersonFollowsTheReadmeInTheVillage) {
    EXPECT_EQ(PlayTheReadme(
                  *m_pFolder, ServerName(),
                  [](CPlayer& player, CReadmeRoute& route, CSightSteering& steering,
                     const CSight& sight) {
                      NewGameToTheKeeper(player, sight, "readme-01-the-keeper");
                      CCase keeper{"keeper first", IsKeeper, CGame::kFriend, kKeeperDialog};
                      keeper.waitLooks = 2 * kLooksPerSecond;
                      keeper.here = true;
                      route.Add(keeper);
                      HearAnyLines(player, sight, "the keeper's lines");
                      route.MeasureTaps(8);
                      player.Add(
                          "round the keeper",
                          [&steering] { return steering.Approach(IsKeeper, 1.2f, 0.2f, 1.0f, 0); },
                          [] {});
                      keeper.name = "keeper from behind";
                      keeper.here = false;
                      keeper.side = {0.45f, 1.5f, 0.45f, 0.3f};
                      route.Add(keeper);
                      HearAnyLines(player, sight, "the keeper's lines again");
                      keeper.name = "keeper beside";
                      keeper.side = {1.3f, 0.0f, 0.0f, 0.3f};
                      keeper.beside = 0.9f;
                      route.Add(keeper);
                      HearAnyLines(player, sight, "the keeper's lines once more");
                      route.Add({"cross", IsCross, DemoEntities::kCrossOnGround, 1});
                      route.Add({"mistletoe", IsMistletoe, DemoEntities::kMistletoeOnGround, 2});
                  }),
              0);
}

// The ford, from the autosave past the intro: the sage from behind him; the guard without the
// cross, whose challenge starts the duel once, and who then says nothing; the cross in the grass;
// the guard again, who now talks.
TEST_F(ProgramTest, APersonFollowsTheReadmeAtTheFord) {
    CProgramFolder& folder = *m_pFolder;
    ASSERT_EQ(MakeAutosave(folder), 0) << "the demo could not be played past its intro";
    EXPECT_EQ(
        PlayTheReadme(
            folder, ServerName(),
            [](CPlayer& player, CReadmeRoute& route, CSightSteering& steering,
               const CSight& sight) {
                ContinueFromTheLogin(player);
                player.Add("the ford", InTheChapter, [&player] { player.Wait(10); });
                WalkUntilSeen(player, steering, sight, "the sage in sight", IsSage, IsGuard, 6.0f);
                CCase sage{"sage", IsSage, kSage, kTalkEvent, {-0.3f, -1.3f, 0.45f, 0.3f}};
                route.Add(sage);
                HearAnyLines(player, sight, "the sage's lines");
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
                    [&sight, heard = std::make_shared<int>(0), quiet = std::make_shared<int>(0)] {
                        if (sight.Subtitled()) {
                            ++*heard;
                            *quiet = 0;
                            return false;
                        }
                        return *heard > 0 && ++*quiet > 30;
                    },
                    [] {});
                guard.name = "guard again, no cross";
                guard.answer = CCase::kNone;
                guard.side = {0.9f, -0.55f, 0.45f, 0.45f};
                route.Add(guard);
                CCase cross{"ford cross", IsGold, kCrossInTheGrass, kPickEvent};
                route.Add(cross);
                WalkUntilSeen(player, steering, sight, "the guard in sight again", IsGuard, IsSage,
                              -6.0f);
                guard.name = "guard with the cross";
                guard.answer = CCase::kSpoken;
                guard.event = 105;
                guard.side = {0.7f, 1.5f, 0.45f, 0.3f};
                route.Add(guard);
            }),
        0);
}

} // namespace x_readme_route_test
} // namespace
