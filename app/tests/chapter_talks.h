#pragma once

// The chapter's sage and guard talked to by sight, as a person does with the README and the
// picture only, from the ford at the chapter's start. The cross picked up first (it opens the
// guard's conversation), the hero walks east to the sage and talks to him from behind; west to the
// guard, from behind him too, who offers the fight; the offer withdrawn, away from the guard toward
// the camera and back to his side, where he welcomes the hero back and offers it again; then east
// again to the sage's side, where he welcomes the hero back. The steering reads nothing of the game
// but the frames it draws; what the route finds is read from the game only to be checked.
#include "chapter_steps.h"
#include "sight.h"

#include "adventure/dial_event.h"
#include "testing/demo_quest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace game_play {

// The sage's red robe, told from the red timber of the porch that shows beside him from the
// ford's camera: the porch's red holds more green than blue, the robe's no more.
inline bool IsSage(const CRgb& c) {
    return IsKeeper(c) && c.g <= c.b + 6;
}

// The guard's conversation, closed until the cross is picked up (the demo's quest 5 script).
inline constexpr unsigned kGuardTalkEvent = 105;

// A character of the ford: where he stands, the way he faces while no one talks to him, and his
// conversation.
struct CCharacter {
    float x, z, frontX, frontZ;
    unsigned dialog;
};
// The sage on box 2 faces south, toward the camera; the guard on box 7 faces west.
inline constexpr CCharacter kTheSage{kDemoFordSpots[1].x, kDemoFordSpots[1].z, 0.0f, -1.0f,
                                     kTalkEvent};
inline constexpr CCharacter kTheGuard{kDemoFordGuardSpot.x, kDemoFordGuardSpot.z, -1.0f, 0.0f,
                                      kGuardTalkEvent};

// What the route found for one talk: how far round from the character's front the hero stood
// when he answered (degrees), the topic list the answer came from, and how often the hero
// pressed Space for it.
struct CAnswer {
    float side = -1.0f;
    unsigned topic = ~0u;
    int presses = 0;
};
struct CChapterTalksSeen {
    std::vector<CAnswer> sage, guard;
    // The conversations' statuses once the hero had gone away from each.
    unsigned sageAway = ~0u, guardAway = ~0u;
    // How often the guard offered the fight.
    int offers = 0;
};

inline const EvtDial* Dialog(const CCharacter& who) {
    return dynamic_cast<const EvtDial*>(FindGameEvent(who.dialog));
}

inline float HeroRound(const CCharacter& who) {
    float x = 0.0f, z = 0.0f;
    if (!GroundOf(CGame::kHero, x, z)) return -1.0f;
    return DegreesRound(who.x, who.z, who.frontX, who.frontZ, x, z);
}

// The answer kept once the character's line shows. Read once, in the frame the step comes to:
// the topic is chosen before its first line shows and stays until its lines are gone through,
// and the hero, held still while a topic runs, stands where he was when the character answered.
inline void KeepTheAnswer(CPlayer& player, std::vector<CAnswer>& answers, const CCharacter& who,
                          const std::shared_ptr<int>& presses, const std::string& snapshot) {
    player.Add(
        snapshot, [] { return true; },
        [&player, &answers, &who, presses, snapshot] {
            player.Watch(nullptr);
            const EvtDial* dialog = Dialog(who);
            answers.push_back({HeroRound(who), dialog ? dialog->m_Mode : ~0u, *presses});
            player.Snapshot(snapshot);
        });
}

// The lines of the guard's greeting or welcome gone through, up to his offer, which the display's
// two choices show; the offer left standing.
inline void HearTheOffer(CPlayer& player, const CSight& sight, const std::string& name,
                         int& offers) {
    HearUpToTheOffer(player, sight, name, [&player, name, &offers] {
        ++offers;
        player.Snapshot(name);
    });
}

// Enter takes the display's first choice, to go on talking, which withdraws the offer; the
// hero's refusal heard, he may walk away.
inline void WithdrawTheOffer(CPlayer& player, const CSight& sight) {
    player.Add(
        "the offer withdrawn",
        [&player, &sight, waited = std::make_shared<int>(0)] {
            if (!sight.Offered()) return true;
            if (++*waited % 30 == 1) player.Key(kEnterKey);
            if (*waited > 300) player.Fail("the offer stands");
            return false;
        },
        [] {});
    // The hero's refusal, when it comes, gone through: Enter while a line shows, until none has
    // shown for a while.
    player.Add(
        "the hero's refusal",
        [&player, &sight, quiet = std::make_shared<int>(0), heard = std::make_shared<int>(0)] {
            if (sight.Subtitled()) {
                *quiet = 0;
                if (++*heard % 4 == 0) player.Key(kEnterKey);
                return false;
            }
            return ++*quiet > 40;
        },
        [] {});
}

// The hero walks toward a side of the picture until the character of that colour shows there:
// to a place far to the right (`beside` > 0) or left of a landmark in sight.
inline void WalkUntilSeen(CPlayer& player, CSightSteering& steering, const CSight& sight,
                          const std::string& name, CKind who, CKind landmark, float beside) {
    player.Add(
        name,
        [&sight, &steering, who, landmark, beside] {
            if (sight.Find(who).count > 8) return true;
            steering.Approach(landmark, 0.5f, 0.1f, beside, 0);
            return false;
        },
        [] {});
}

// The cross in the grass before the hero at the ford, picked up with the action key: it opens the
// guard's conversation.
inline void PickTheCross(CPlayer& player, CSightSteering& steering, const CSight& sight) {
    player.Add("the ford", InTheChapter, [&player] {
        player.Wait(10);
        player.Snapshot("ctalk-01-the-ford");
    });
    player.Add(
        "to the cross", [&steering] { return steering.Approach(IsGold, 0.0f, 0.25f); },
        [&player] { player.Snapshot("ctalk-02-before-the-cross"); });
    PickUp(player, steering, sight, IsGold, IsTheCrossPicture, "the cross picked",
           "ctalk-03-the-cross-picked");
}

// Where the hero stands to talk to the guard from behind. The guard faces west: in the picture he
// looks left, so his back is on his right. The hero walks out of his reach there and in to his
// back: from the ford's start, from a little below him; from the sage, from higher up.
inline constexpr CTalkSide kGuardsBack{0.7f, 1.5f, 0.45f, 0.3f};
inline constexpr CTalkSide kGuardsBackFromTheSage{0.8f, 1.4f, 0.45f, 0.3f};

// The guard, in sight: talked to from behind, where he offers the fight; the offer withdrawn,
// the hero walks away and comes back to his side, where he welcomes him back and offers it again,
// withdrawn too.
inline void TalkToTheGuard(CPlayer& player, CSightSteering& steering, const CSight& sight,
                           CChapterTalksSeen& seen, const CTalkSide& back = kGuardsBack) {
    auto first = std::make_shared<int>(0);
    TalkTo(player, steering, sight, IsGuard, "the guard from behind", first, back);
    KeepTheAnswer(player, seen.guard, kTheGuard, first, "ctalk-05-the-guard-answers-from-behind");
    HearTheOffer(player, sight, "ctalk-06-the-guards-offer", seen.offers);
    WithdrawTheOffer(player, sight);
    // Away from him toward the camera, far enough once the hero, nearer the camera, shows twice as
    // tall as the guard, whose jerkin shows half his height; then back to the side that the
    // camera sees.
    player.Add(
        "away from the guard",
        [&sight, &steering] {
            const CBlob hero = sight.Find(IsHero), guard = sight.Find(IsGuard);
            if (hero.count > 20 && guard.count > 4 &&
                hero.bottom - hero.top >= 4 * (guard.bottom - guard.top))
                return true;
            steering.Approach(IsGuard, 3.0f, 0.0f, 0.0f, 0);
            return false;
        },
        [] {});
    KeepTheStatus(player, seen.guardAway, kTheGuard.dialog);
    auto second = std::make_shared<int>(0);
    TalkTo(player, steering, sight, IsGuard, "the guard at his side", second,
           {0.9f, -0.55f, 0.45f, 0.45f});
    KeepTheAnswer(player, seen.guard, kTheGuard, second, "ctalk-07-the-guard-answers-at-his-side");
    HearTheOffer(player, sight, "ctalk-08-the-guards-offer-again", seen.offers);
    WithdrawTheOffer(player, sight);
}

// The route's steps from the ford at the chapter's start: the cross; the sage from behind; the
// guard from behind, away and at his side; the sage at his side.
inline void AddChapterTalkRoute(CPlayer& player, CSightSteering& steering, const CSight& sight,
                                CChapterTalksSeen& seen) {
    PickTheCross(player, steering, sight);
    // The sage stands to the east, out of the picture: the hero walks right, well right of the
    // guard, who shows on the left, until the sage shows.
    WalkUntilSeen(player, steering, sight, "the sage in sight", IsSage, IsGuard, 6.0f);
    // The ford's camera looks north-east at the sage, who faces south: in the picture he looks
    // right and a little toward the camera, so his back is on his left, a little farther. The
    // hero walks out of his reach there and in to his back.
    auto first = std::make_shared<int>(0);
    TalkTo(player, steering, sight, IsSage, "the sage from behind", first,
           {-0.3f, -1.3f, 0.45f, 0.3f});
    KeepTheAnswer(player, seen.sage, kTheSage, first, "ctalk-04-the-sage-answers-from-behind");
    HearTheLines(player, sight, "the sage's lines");
    // The guard stands to the west, out of the picture: the hero walks left, well left of the
    // sage, until the guard shows.
    WalkUntilSeen(player, steering, sight, "the guard in sight", IsGuard, IsSage, -6.0f);
    KeepTheStatus(player, seen.sageAway, kTheSage.dialog);
    TalkToTheGuard(player, steering, sight, seen, kGuardsBackFromTheSage);
    // Back east until the sage shows, and to his side that faces the guard: in the picture, on
    // his left and nearer the camera.
    WalkUntilSeen(player, steering, sight, "the sage in sight again", IsSage, IsGuard, 6.0f);
    auto second = std::make_shared<int>(0);
    TalkTo(player, steering, sight, IsSage, "the sage at his side", second,
           {0.9f, -1.4f, 0.6f, 0.4f});
    KeepTheAnswer(player, seen.sage, kTheSage, second, "ctalk-09-the-sage-answers-at-his-side");
    HearTheLines(player, sight, "the sage's welcome lines");
}

// One character's two answers, printed: from the `sides` asked, first the greeting, then the
// welcome back.
inline void ExpectTheAnswers(const char* name, const std::vector<CAnswer>& answers,
                             const CAnswerSides& sides) {
    ASSERT_EQ(answers.size(), 2u) << name;
    std::printf("the %s answered %.0f and %.0f degrees round from his front, after %d and %d "
                "presses of Space\n",
                name, answers[0].side, answers[1].side, answers[0].presses, answers[1].presses);
    ExpectTheSides(name, answers[0].side, answers[1].side, sides);
    EXPECT_EQ(answers[0].topic, unsigned(SubDial::kStand)) << name;
    EXPECT_EQ(answers[1].topic, unsigned(SubDial::kRetour)) << name;
}

// The whole route's: the sage and the guard from behind, then from a side, each conversation
// closed once the hero was away, and two offers.
inline void ExpectTheTalks(const CChapterTalksSeen& seen) {
    constexpr CAnswerSides kBehindThenASide{110.0f, 45.0f, 135.0f};
    ExpectTheAnswers("sage", seen.sage, kBehindThenASide);
    ExpectTheAnswers("guard", seen.guard, kBehindThenASide);
    EXPECT_EQ(seen.sageAway, kDialogClosed);
    EXPECT_EQ(seen.guardAway, kDialogClosed);
    EXPECT_EQ(seen.offers, 2);
}

} // namespace game_play
