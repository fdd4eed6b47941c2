#pragma once

// The intro's keeper talked to by sight, as a person does with the README and the picture only:
// from behind him, then, the cross picked up far from him, from his side, where he gets the
// cross. The steering reads nothing of the game but the frames it draws; what the route finds is
// read from the game only to be checked.
#include "sight.h"

#include "adventure/dial_event.h"
#include "testing/demo_quest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace game_play {

// What the route found: for each talk, how far round from the keeper's front the hero stood
// when the keeper answered (degrees; his front is the way to his aim, box 17), the topic list
// the answer came from, and how often the hero pressed Space for it; the conversation's status
// once the hero had picked up the cross, far from the keeper, closed if it closed before the
// keeper's next answer; and how the intro ended.
struct CTalkRouteSeen {
    std::vector<float> sides;
    std::vector<unsigned> topics;
    std::vector<int> presses;
    unsigned statusAway = ~0u;
    CIntroEnd end;
};

// The angle at the keeper between his front and the hero, from where the village's boxes lie.
inline float HeroRoundTheKeeper() {
    float x = 0.0f, z = 0.0f;
    if (!GroundOf(CGame::kHero, x, z)) return -1.0f;
    CDemoSpot keeper{}, aim{};
    for (const CDemoSpot& spot : kDemoIntroSpots) {
        if (spot.box == 16) keeper = spot;
        if (spot.box == 17) aim = spot;
    }
    return DegreesRound(keeper.x, keeper.z, aim.x - keeper.x, aim.z - keeper.z, x, z);
}

// The talk's answer kept: where the hero stood and which topic the keeper began, read once as
// the chapter's answers are (KeepTheAnswer). The answer ends the watch on the conversation's
// status.
inline void KeepTheKeepersAnswer(CPlayer& player, CTalkRouteSeen& seen,
                                 const std::shared_ptr<int>& presses) {
    player.Watch(nullptr);
    seen.sides.push_back(HeroRoundTheKeeper());
    const auto* dialog = dynamic_cast<const EvtDial*>(KeeperDialog());
    seen.topics.push_back(dialog ? dialog->m_Mode : ~0u);
    seen.presses.push_back(*presses);
}

// The route's steps from the login screen to the first chapter: the keeper's greeting from
// behind him, the cross, his welcome back from his side, and the give.
inline void AddTalkRoute(CPlayer& player, CSightSteering& steering, const CSight& sight,
                         CTalkRouteSeen& seen) {
    NewGameToTheKeeper(player, sight, "talk-01-the-keeper");
    // In the village's picture the keeper looks left and a little toward the camera: his back
    // is on his right, a little farther, and the side the camera sees lies below him on his
    // right. The foot of his red robe is half a hero's height above his feet. Where the walk ends
    // the hero stands before him, within his conversation's reach: he walks round to the
    // keeper's right in the picture, round him on the camera's side, out of reach, and in to his
    // back.
    player.Add(
        "round the keeper",
        [&steering] { return steering.Approach(IsKeeper, 1.2f, 0.2f, 1.0f, 0); }, [] {});
    auto first = std::make_shared<int>(0);
    TalkTo(player, steering, sight, IsKeeper, "the keeper from behind", first,
           {0.45f, 1.5f, 0.45f, 0.3f});
    player.Add(
        "the keeper's greeting", [] { return true; },
        [&player, &seen, first] {
            KeepTheKeepersAnswer(player, seen, first);
            player.Snapshot("talk-02-the-keeper-answers-from-behind");
        });
    HearTheLines(player, sight, "the keeper's lines");
    // The cross, far beyond the keeper's reach.
    player.Add(
        "to the cross", [&steering] { return steering.Approach(IsCross, 0.0f, 0.25f); },
        [&player] { player.Snapshot("talk-03-before-the-cross"); });
    PickUp(player, steering, sight, IsCross, IsTheCrossPicture, "the cross picked",
           "talk-04-the-cross-picked");
    KeepTheStatus(player, seen.statusAway, kKeeperDialog);
    // Back to the keeper, to the side the camera sees: wide of him, well below him in the
    // picture, out of his conversation's reach, then from below him on his right, in to him.
    player.Add(
        "wide of the keeper",
        [&steering] { return steering.Approach(IsKeeper, 1.3f, 0.2f, 0.0f, 0); }, [] {});
    auto second = std::make_shared<int>(0);
    TalkTo(player, steering, sight, IsKeeper, "the keeper at his side", second,
           {0.8f, 0.6f, 0.45f, 0.45f});
    player.Add(
        "the keeper's welcome", [] { return true; },
        [&player, &seen, second] {
            KeepTheKeepersAnswer(player, seen, second);
            player.Snapshot("talk-06-the-keeper-answers-at-his-side");
        });
    HearTheLines(player, sight, "the keeper's welcome lines");
    // The give.
    ClickTheItemOnThePanel(player, sight, "talk-07-the-panel");
    HearTheLines(player, sight, "the keeper's thanks", true);
    KeepTheFirstChapter(player, seen.end);
}

// What the route must have found: the keeper answered from the `sides` asked (by default from
// behind, then at his side), first with his greeting and then, the conversation closed while the
// hero was away, with his welcome back; the cross he was given chose the Christian side of the
// first chapter.
inline void ExpectTheKeepersTalks(const CTalkRouteSeen& seen,
                                  const CAnswerSides& sides = {120.0f, 50.0f, 130.0f}) {
    EXPECT_EQ(seen.statusAway, kDialogClosed);
    ASSERT_EQ(seen.sides.size(), 2u);
    std::printf("the keeper answered %.0f and %.0f degrees round from his front, after %d and %d "
                "presses of Space\n",
                seen.sides[0], seen.sides[1], seen.presses[0], seen.presses[1]);
    ExpectTheSides("keeper", seen.sides[0], seen.sides[1], sides);
    EXPECT_EQ(seen.topics, (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(seen.end.quest, 5u);
    EXPECT_EQ(seen.end.chapter, 1u);
    EXPECT_EQ(seen.end.side, 1);
}

} // namespace game_play
