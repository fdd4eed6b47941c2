// The intro's keeper talked to from his side and from behind, and again after the hero has left
// him, on both installations, by queued input in this process: past the opening walk the hero
// leaves the keeper, comes to his side; the keeper greets him and then turns to him; the hero
// faces him and the action key starts his greeting; the hero walks away out of the
// conversation's reach, which closes it; he comes back behind the keeper, who turns to him again,
// and the action key starts the welcome back.
#include "chapter_steps.h"
#include "game_player.h"
#include "installations.h"

#include "adventure/dial_event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

namespace talk_play_test {

using namespace game_play;

// The keeper's conversation: it opens within 2.00 of him; he is talked to within 1.30.
constexpr float kStartDistance = 2.0f;
// The keeper turns until the hero is within this of his front.
constexpr float kTurnTolerance = 30.0f;
// A second and a half of the play's frames.
constexpr int kTurnFrames = 1500 / kFrameMs + 1;
// The topics' lists: the first greeting, the welcome back.
constexpr unsigned kStandList = 0, kReturnList = 1;

// The angle, in degrees, between the way a character looks and the way to a point.
float AngleTo(const CPlace& from, float x, float z) {
    const float dx = x - from.x, dz = z - from.z;
    const float length = std::hypot(dx, dz);
    if (length < 1e-4f) return 0.0f;
    const float cosine = std::clamp((from.fx * dx + from.fz * dz) / length, -1.0f, 1.0f);
    return std::acos(cosine) * 180.0f / 3.14159265f;
}

// How far the keeper looks away from the hero.
float KeeperAwayFromHero() {
    const CPlace hero = PlaceOf(CGame::kHero);
    return AngleTo(PlaceOf(CGame::kFriend), hero.x, hero.z);
}

unsigned KeeperStatus() {
    return KeeperDialog() ? KeeperDialog()->m_Status : ~0u;
}
unsigned KeeperMode() {
    const auto* dialog = dynamic_cast<const EvtDial*>(KeeperDialog());
    return dialog ? dialog->m_Mode : ~0u;
}

// One approach to the keeper from a side of his: what the play saw.
struct CApproach {
    // How far the keeper looked away from the hero when the conversation opened; whether he
    // greeted him and how far he turned while he did; the frames from the greeting's end until
    // he looks at the hero within the tolerance (-1 when he never did).
    float awayAtOpening = 0.0f;
    bool greeted = false;
    float turnedWhileGreeting = 0.0f;
    int framesToTurn = -1;
    // The topic list the action key started, and how often the hero pressed it.
    unsigned topic = ~0u;
    int presses = 0;
};

class TalkPlayTest : public InstallationPlayTest {
protected:
    // The hero walks out of the conversation's reach, to a point beyond it on the line through
    // the keeper along (dx, dz) in the keeper's own frame (-Z ahead, +X right), and then in along
    // that line to a step from him; the keeper greets him and turns to him, which `seen` keeps;
    // the hero faces him and presses the action key; the topic's lines go on at the confirm key.
    void Approach(CPlayer& player, CSteering& steering, const std::string& side, float dx, float dz,
                  CApproach& seen) {
        auto aim = std::make_shared<CPlace>();
        player.Add(
            "the keeper alone before " + side,
            [] {
                return KeeperStatus() == kDialogClosed && World()->IsStandby(CGame::kFriend) &&
                       !World()->IsTurning(CGame::kFriend);
            },
            [aim] { *aim = PlaceOf(CGame::kFriend); });
        const auto along = [aim, dx, dz](float distance, float& x, float& z) {
            // The keeper's right is his forward turned a quarter clockwise seen from above.
            const float rx = -aim->fz, rz = aim->fx;
            x = aim->x + distance * (dx * rx - dz * aim->fx);
            z = aim->z + distance * (dx * rz - dz * aim->fz);
        };
        player.Add(
            "out of reach, " + side,
            [&steering, along] {
                float x = 0.0f, z = 0.0f;
                along(kStartDistance + 1.2f, x, z);
                return steering.Toward(x, z, 0.3f, false) && KeeperStatus() == kDialogClosed;
            },
            [&player, &steering, &seen] {
                steering.Release();
                player.Watch([&seen, status = kDialogClosed, opened = CPlace{},
                              frames = -1]() mutable {
                    const unsigned now = KeeperStatus();
                    if (now != kDialogClosed && status == kDialogClosed) {
                        opened = PlaceOf(CGame::kFriend);
                        seen.awayAtOpening = KeeperAwayFromHero();
                    }
                    status = now;
                    if (seen.framesToTurn >= 0) return;
                    const CPlace keeper = PlaceOf(CGame::kFriend);
                    if (StateOf(CGame::kFriend) == "accueil") {
                        seen.greeted = true;
                        seen.turnedWhileGreeting =
                            std::max(seen.turnedWhileGreeting,
                                     AngleTo(opened, opened.x + keeper.fx, opened.z + keeper.fz));
                        return;
                    }
                    if (!seen.greeted) return;
                    ++frames;
                    if (KeeperAwayFromHero() <= kTurnTolerance) seen.framesToTurn = frames;
                });
            });
        player.Add(
            "in at " + side,
            [&steering, along] {
                float x = 0.0f, z = 0.0f;
                along(1.0f, x, z);
                return steering.Toward(x, z, 0.3f, false);
            },
            [&steering] { steering.Release(); });
        player.Add(
            "turned to at " + side,
            [&player, &seen, waited = std::make_shared<int>(0)] {
                if (++*waited > 200) player.Fail("the keeper does not turn to the hero");
                return seen.framesToTurn >= 0;
            },
            [] {});
        player.Add(
            "facing him at " + side,
            [&steering] { return steering.TowardEntity(CGame::kFriend, 1.25f); },
            [&player, &seen] {
                player.Watch(nullptr);
                ++seen.presses;
                player.Key(kSpaceKey);
            });
        player.Add(
            "a topic at " + side,
            [&player, &seen, waited = std::make_shared<int>(0)] {
                if (KeeperStatus() == kTopicRunning) {
                    seen.topic = KeeperMode();
                    return true;
                }
                // A press within a turn of the world that did not see it, pressed again.
                if (++*waited % 20 == 0) {
                    if (seen.presses >= 5) player.Fail("the keeper does not answer");
                    ++seen.presses;
                    player.Key(kSpaceKey);
                }
                return false;
            },
            [] {});
        // The topic's lines go on at the confirm key until the keeper waits again.
        player.Add(
            "the lines at " + side,
            [&player] {
                if (KeeperStatus() == kDialogOpen) return true;
                player.Key(kEnterKey);
                player.Wait(8);
                return false;
            },
            [] {});
    }

    // The hero walks away from the keeper, beyond the conversation's reach, which closes it.
    void Leave(CPlayer& player, CSteering& steering, const std::string& when) {
        player.Add(
            "away " + when,
            [&steering] {
                const CPlace keeper = PlaceOf(CGame::kFriend), hero = PlaceOf(CGame::kHero);
                const float dx = hero.x - keeper.x, dz = hero.z - keeper.z;
                const float d = std::max(std::hypot(dx, dz), 1e-3f);
                return steering.Toward(keeper.x + dx / d * 3.5f, keeper.z + dz / d * 3.5f, 0.3f,
                                       false);
            },
            [&steering] { steering.Release(); });
        player.Add(
            "the conversation closed " + when,
            [&player, waited = std::make_shared<int>(0)] {
                if (KeeperStatus() == kDialogClosed) return true;
                if (++*waited > 200) player.Fail("the keeper's conversation does not close");
                return false;
            },
            [] {});
    }
};

TEST_P(TalkPlayTest, TheKeeperTurnsToAHeroAtHisSideOrBehindAndTalksAgainAfterHeLeft) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    player.Add(
        "past the walk",
        [] {
            return Game() && Game()->GetState() == CGame::kIntro && !Game()->m_Scene[0] &&
                   KeeperDialog() && KeeperDialog()->IsActive();
        },
        [] {});
    // The conversation opens where the walk left the hero; he leaves it first.
    CApproach side, behind;
    Leave(player, steering, "from where the walk ended");
    Approach(player, steering, "his side", 1.0f, 0.0f, side);
    Leave(player, steering, "after the greeting");
    Approach(player, steering, "his back", 0.0f, 1.0f, behind);

    EXPECT_EQ(Play(player), 0);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    for (const CApproach* seen : {&side, &behind}) {
        SCOPED_TRACE(seen == &side ? "at his side" : "behind him");
        std::printf("[ NOTE     ] %s: %.0f degrees off his front at the opening, %.1f turned "
                    "while greeting, within %.0f degrees %d frames after the greeting\n",
                    seen == &side ? "at his side" : "behind him", seen->awayAtOpening,
                    seen->turnedWhileGreeting, kTurnTolerance, seen->framesToTurn);
        // The greeting is a gesture that lets no turn through; he turns once it is over.
        EXPECT_GT(seen->awayAtOpening, 60.0f);
        EXPECT_TRUE(seen->greeted);
        EXPECT_LT(seen->turnedWhileGreeting, 2.0f);
        EXPECT_GE(seen->framesToTurn, 1);
        EXPECT_LE(seen->framesToTurn, kTurnFrames);
        EXPECT_EQ(seen->presses, 1);
    }
    EXPECT_EQ(side.topic, kStandList);
    EXPECT_EQ(behind.topic, kReturnList);
}

INSTANTIATE_TEST_SUITE_P(Installations, TalkPlayTest,
                         ::testing::Values(CInstallation::kLooseFiles, CInstallation::kArchives),
                         InstallationParamName);

} // namespace talk_play_test
} // namespace
