// A conversation heard again, played again from the journal and broken off, by queued input in
// this process: a new game, its intro played to its end, the sage of quest 5's ford greeted and
// asked about the stones (whose answer the journal keeps), his farewell heard a second time, the
// conversation left by walking away, the stones' answer played again from the journal's hand
// beside its entry, played once more and broken off by a click, the journal closed, and the
// sage's welcome when the hero comes back.
#include "chapter_steps.h"
#include "database_pages.h"
#include "frame_pictures.h"
#include "game_player.h"

#include "adventure/bj_info.h"
#include "adventure/dial_event.h"
#include "adventure/dial_topic.h"
#include "frontend/base_jeu.h"
#include "frontend/db_fiche.h"
#include "media/snd_stream.h"
#include "script/interp.h"
#include "testing/demo_quest.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_statique_multi_hyper.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace dialog_play_test {

using namespace game_play;

// The journal's block of the stones' entry (entry 2 of quest 5 on the Christian side).
constexpr int kStonesBlock = 502;
// The sage's topics: the greeting, the farewell, the welcome back.
constexpr unsigned kGreeting = 1, kFarewell = 3, kWelcomeBack = 4;
// The lines: the question about the stones and its answer, the welcome back and its answer.
constexpr unsigned kStonesQuestion = 3, kStonesAnswer = 4, kBack = 41, kBackAnswer = 42;
constexpr unsigned kPlayerColour = 0x0088ff88, kAnswerColour = 0x0088ffff;

const EvtDial* GameDialog() {
    return dynamic_cast<const EvtDial*>(FindGameEvent(kTalkEvent));
}

// A topic of the running game's sage: how often it was heard (0 when it is missing).
unsigned TopicCount(unsigned type, unsigned id) {
    const EvtDial* dialog = GameDialog();
    const SubDial* topic = dialog ? dialog->FindTopic(type, id) : nullptr;
    return topic ? topic->m_Count : 0;
}

CIntBaseJeu* Journal() {
    CGame* game = Game();
    return game ? dynamic_cast<CIntBaseJeu*>(game->GetGameBase()) : nullptr;
}

// The replayed situation's dialog, in the replay's own engine.
const EvtDial* ReplayDialog() {
    CGame* game = Game();
    CAEngine* engine = game ? game->GetReplayEngine() : nullptr;
    auto* server = engine ? dynamic_cast<SrvEvt*>(&engine->GetServer()) : nullptr;
    return server ? dynamic_cast<const EvtDial*>(server->FindEvent(kTalkEvent)) : nullptr;
}

// The spoken-line stream: whether a voice is being said.
bool VoicePlaying() {
    CSndStream* stream = GetSoundStream(0);
    return stream && stream->GetState() == kStreamPlaying;
}

// The subtitle the engine gives now, in ASCII (the demo's English lines), and its
// colour; "" without one.
std::pair<std::string, unsigned> Subtitle(const CAEngine& engine) {
    CWString text;
    unsigned colour = 0;
    if (!engine.GetSubtitle(text, colour)) return {"", 0};
    std::string ascii;
    for (char16_t c : text.View()) ascii += c < 128 ? static_cast<char>(c) : '?';
    return {ascii, colour};
}

// Where the game darkens the world behind its subtitle (rectangle 0): left, right and bottom; all
// 0 without one.
std::vector<int> SubtitleBand() {
    CRect band;
    if (!Game()->GetWorld()->GetDarkRect(0, band)) return {0, 0, 0};
    return {band.left, band.right, band.bottom};
}

// A snapshot of the play read back as 0x00RRGGBB colours of 5 bits a channel, row after row
// from the top; empty when it does not read.
std::vector<uint32_t> SnapshotColours(const fs::path& path, int& width) {
    std::ifstream in(path, std::ios::binary);
    CMemoryImage image;
    std::vector<uint32_t> colours;
    width = 0;
    if (!in || !TgaLoad(in, path.string().c_str(), image) || !image.Lock(0)) return colours;
    width = int(image.m_Width);
    const uint32_t* masks = image.m_Format.m_Masks;
    const uint32_t bytes = image.m_Format.m_Bpp / 8;
    const auto channel = [](uint32_t pixel, uint32_t mask) {
        const uint32_t value = (pixel & mask) >> MaskShift(mask), bits = CountMaskBits(mask);
        return bits >= 5 ? value >> (bits - 5) : value;
    };
    for (uint32_t y = 0; y < image.m_Height; ++y) {
        const auto* row = static_cast<const uint8_t*>(image.Row(int(y)));
        for (uint32_t x = 0; x < image.m_Width; ++x) {
            uint32_t pixel = 0;
            for (uint32_t k = 0; k < bytes; ++k) pixel |= uint32_t(row[x * bytes + k]) << (8 * k);
            colours.push_back(channel(pixel, masks[0]) << 16 | channel(pixel, masks[1]) << 8 |
                              channel(pixel, masks[2]));
        }
    }
    image.Unlock();
    return colours;
}

// How many pixels of a picture within the rectangle [left, right) x [top, bottom) answer the test.
int CountPixels(const std::vector<uint32_t>& colours, int width, int left, int right, int top,
                int bottom, const std::function<bool(uint32_t)>& test) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            if (at < colours.size() && test(colours[at])) ++count;
        }
    return count;
}

bool Paused(CGame& game) {
    auto* world = dynamic_cast<CGameWorld*>(game.GetWorld());
    return world && world->GetWorld().m_Paused && game.GetEngine()->IsPaused() &&
           game.GetInterp()->IsPaused();
}
bool Running(CGame& game) {
    auto* world = dynamic_cast<CGameWorld*>(game.GetWorld());
    return world && !world->GetWorld().m_Paused && !game.GetEngine()->IsPaused() &&
           !game.GetInterp()->IsPaused();
}

// The button of a link to that page among a widget's texts and theirs.
CWidgetObjet* LinkTo(CWidgetObjet* widget, int fiche) {
    if (!widget) return nullptr;
    if (auto* text = dynamic_cast<CWidgetStatiqueMultiHyper*>(widget))
        for (int i = 0; i < text->GetLinkCount(); ++i)
            if (text->GetLinkTarget(i).first == fiche && text->GetLinkButton(i))
                return text->GetLinkButton(i);
    for (CNamedObject* child : widget->GetChildren())
        if (CWidgetObjet* found = LinkTo(static_cast<CWidgetObjet*>(child), fiche)) return found;
    return nullptr;
}

// Clicks a widget of the journal, found by id when the click begins.
void ClickInJournal(CPlayer& player, int id) {
    player.Later([&player, id] {
        CIntBaseJeu* journal = Journal();
        int x = 0, y = 0;
        if (!journal || !WidgetCentre(*journal, id, x, y))
            player.Fail("no widget " + std::to_string(id) + " in the journal");
        player.ClickAt(x, y);
    });
}

TEST_F(GamePlayTest, TheSageHeardAgainReplayedFromTheJournalAndBrokenOff) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    NewGamePlayedToTheChapter(player, steering);

    // The stones looked at: they become a subject to raise with the sage.
    player.Add(
        "by the stones",
        [&] { return InTheChapter() && steering.Toward(kStones.x, kStones.z, 1.2f); },
        [&] { player.Key(kSpaceKey); });
    player.Add(
        "the stones a subject", [] { return !Inventory(1).empty() && World()->IsStandby(-1); },
        [] {});

    // The greeting: the STAND topic, then at once the first farewell.
    GreetTheSage(player, steering);
    struct CGreeted {
        unsigned greeting = 0, farewell = 0;
    } greeted;
    player.Add("the greeting's end", Talked(player), [&] {
        greeted = {TopicCount(SubDial::kStand, kGreeting), TopicCount(SubDial::kFin, kFarewell)};
    });

    // The stones asked about from the panel's page of subjects: the question is said in the
    // player's colour with its voice, then the answer in the sage's.
    struct CLine {
        unsigned line = 0;
        std::pair<std::string, unsigned> subtitle;
        bool voice = false;
        // The darkened band behind the subtitle: left, right, bottom (none: all 0).
        std::vector<int> band{0, 0, 0};
    };
    CLine question, answer;
    RaisePanel(player, "the panel to ask about the stones",
               [] { return DialogStatus() == kDialogOpen && World()->IsStandby(-1); });
    player.Add("the stones offered", PanelUp, [&player] {
        player.ClickNamedWidget("IDCOMMUTATEURINDIC");
        player.Wait(3);
        player.ClickWidgetOf("IDBOUTONMENU", kStonesSubject);
    });
    player.Add(
        "the question about the stones",
        [] {
            return DialogStatus() == kTopicRunning &&
                   Game()->GetEngine()->GetCurrentLine() == kStonesQuestion;
        },
        [&] {
            question = {kStonesQuestion, Subtitle(*Game()->GetEngine()), VoicePlaying(),
                        SubtitleBand()};
            player.Wait(3);
            player.Snapshot("20-the-question");
            player.Key(kEnterKey);
        });
    player.Add(
        "the answer about the stones",
        [] { return Game()->GetEngine()->GetCurrentLine() == kStonesAnswer; },
        [&] {
            answer = {kStonesAnswer, Subtitle(*Game()->GetEngine()), VoicePlaying(),
                      SubtitleBand()};
            player.Wait(3);
            player.Snapshot("21-the-answer");
        });
    // Once heard, the subject's topic is done and no longer offered: status 5, not active, once.
    struct CTopicState {
        unsigned status = 0, count = 0;
        bool active = true, once = false;
    } stonesTopic;
    std::vector<int> bandAfter;
    player.Add("the stones' answer heard", Talked(player), [&] {
        bandAfter = SubtitleBand();
        if (const SubDial* topic = GameDialog()->FindTopic(SubDial::kSujet, kStonesSubject))
            stonesTopic = {topic->m_Status, topic->m_Count, topic->IsActive(), topic->IsOnce()};
    });

    // The journal's entry of the stones holds the situation of the answer's end.
    struct CEntry {
        bool unlocked = false;
        unsigned event = 0, sub = 0, npc = 0, quest = 0, chapter = 0, area = 0;
        std::string npcState;
    } entry;
    player.Add(
        "the stones' entry in the journal",
        [] { return Journal() && Journal()->GetBlocTexteBJInfo(kStonesBlock); },
        [&] {
            const BJInfo& info = *Journal()->GetBlocTexteBJInfo(kStonesBlock);
            entry = {true,        info.GetEvent(),        info.GetSub(),
                     info.m_NPC,  info.m_Scenario[1],     info.m_Scenario[2],
                     info.m_Area, info.m_NPCState.c_str()};
        });

    // The action key again: the farewell is heard a second time.
    unsigned farewellAgain = 0;
    player.Add(
        "the farewell asked again", [] { return DialogStatus() == kDialogOpen; },
        [&] { player.Key(kSpaceKey); });
    player.Add(
        "the farewell again", [] { return DialogStatus() == kTopicRunning; },
        [&] { player.Snapshot("22-the-farewell-again"); });
    player.Add("the farewell's end", Talked(player),
               [&] { farewellAgain = TopicCount(SubDial::kFin, kFarewell); });

    // Walking away breaks the conversation off: the panel leaves the conversation's layout, and
    // the sage, once the engine has acknowledged the end, goes back to his own doings.
    struct CLeft {
        bool dialogueMode = true, gone = false;
        unsigned status = 0;
    } left;
    player.Add(
        "away from the sage",
        [&] {
            return steering.Toward(kStones.x, kStones.z, 1.2f) && DialogStatus() == kDialogClosed;
        },
        [&] {
            left = {Game()->m_bDialogueMode, GameDialog()->m_Gone, DialogStatus()};
            player.Snapshot("23-away");
        });

    // The journal opened from the panel's button: the game stands still behind it.
    struct CJournal {
        int state = -1;
        bool paused = false;
    } opened;
    RaisePanel(player, "the panel for the journal", [] {
        return World()->IsStandby(-1) && !Game()->m_bPanelLocked && ItemBarRows().empty();
    });
    player.Add("the journal's button", PanelUp,
               [&player] { player.ClickNamedWidget("IDBOUTONJEU"); });
    player.Add(
        "the journal", [] { return Game()->GetState() == CGame::kGameBase; },
        [&] {
            opened = {Game()->GetState(), Paused(*Game())};
            player.Wait(10);
            player.Snapshot("24-the-journal");
        });
    // Its contents, which name the side's quest once, lead to the quest's page, where a hand
    // stands beside the stones' entry.
    CPageSeen contents;
    player.Add(
        "the quest's link", [] { return Journal()->GetCurrentFiche() == 1; },
        [&] {
            contents = SeePage(*Journal(), m_pHost->GetFrames(), kJournalButtons);
            const CWidgetObjet* link = LinkTo(Journal()->GetRoot(), 5);
            if (!link) player.Fail("no link to the quest's page");
            const CRect& r = link->GetRect();
            player.ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        });
    player.Add(
        "the quest's page", [] { return Journal()->GetCurrentFiche() == 5; },
        [&player] {
            player.Wait(10);
            player.Snapshot("25-the-quest-page");
        });

    // The hand plays the situation again in the journal's picture: the sage's answer about the
    // stones, in a world of its own, while the game's own conversation stays as it was.
    struct CReplay {
        bool started = false, gameUntouched = false, farewellKept = false;
        // How far the replay's hero and sage stand from the snapshot's places; whether the
        // game's hero walked on since.
        float offSnapshot = 0.0f;
        bool gameHeroMoved = false;
        unsigned status = 0, mode = 0, sub = 0, firstLine = 0;
        std::vector<unsigned> lines;
        bool answerVoiced = false, ended = false;
        int stateAfter = -1;
        bool worldGone = false, gamePaused = false, journalKept = false;
        long frames = 0;
    } replay;
    const unsigned stonesHeard = 1;
    player.Add(
        "the stones' hand", [] { return Journal()->FindWidget(CBDPageBaseJeu::kHandBase + 502); },
        [&player] { ClickInJournal(player, CBDPageBaseJeu::kHandBase + kStonesBlock); });
    player.Add(
        "the replay",
        [] {
            return Game()->GetState() == CGame::kReplay && ReplayDialog() &&
                   ReplayDialog()->m_Status != kDialogClosed;
        },
        [&] {
            const EvtDial& dialog = *ReplayDialog();
            replay.started = Game()->GetDrawMode() == CGame::kDrawReplay;
            replay.status = dialog.m_Status;
            replay.mode = dialog.m_Mode;
            replay.sub = dialog.m_Sub;
            replay.firstLine = Game()->GetReplayEngine()->GetCurrentLine();
            const SubDial* farewell = dialog.FindTopic(SubDial::kFin, kFarewell);
            replay.farewellKept = farewell && farewell->IsActive();
            replay.gameUntouched = DialogStatus() == kDialogClosed &&
                                   TopicCount(SubDial::kSujet, kStonesSubject) == stonesHeard;
            replay.frames = player.GetFrames();
            // The hero and the sage of the replay stand where the answer's end found them.
            const BJInfo& info = *Journal()->GetBlocTexteBJInfo(kStonesBlock);
            ObjMan& objects =
                dynamic_cast<CGameWorld&>(*Game()->GetReplayWorld()).GetWorld().GetObjectManager();
            for (const auto& [id, frame] :
                 {std::pair{CGame::kHero, info.m_PlayerFrame}, std::pair{kSage, info.m_NPCFrame}}) {
                CEntite* entity = objects.FindEntity(id);
                const CVector3 at = entity ? Where(*entity) : CVector3(1e6f, 0.0f, 1e6f);
                replay.offSnapshot =
                    std::max({replay.offSnapshot, std::fabs(at.x - frame.m_Position[0]),
                              std::fabs(at.z - frame.m_Position[2])});
            }
            float heroX = 0.0f, heroZ = 0.0f;
            GroundOf(CGame::kHero, heroX, heroZ);
            replay.gameHeroMoved = std::hypot(heroX - info.m_PlayerFrame.m_Position[0],
                                              heroZ - info.m_PlayerFrame.m_Position[2]) > 1.0f;
            player.Wait(4);
            player.Snapshot("26-the-replay");
        });
    // Each frame of the replay: the lines said in it, until it is over and the journal is back.
    player.Add(
        "the replay's end",
        [&] {
            CGame& game = *Game();
            if (game.GetState() == CGame::kReplay) {
                if (CAEngine* engine = game.GetReplayEngine()) {
                    const unsigned line = engine->GetCurrentLine();
                    if (line != CGame::kNone &&
                        (replay.lines.empty() || replay.lines.back() != line))
                        replay.lines.push_back(line);
                    if (line == kStonesAnswer && VoicePlaying()) replay.answerVoiced = true;
                }
                return false;
            }
            return game.GetState() == CGame::kGameBase;
        },
        [&] {
            CGame& game = *Game();
            replay.ended = true;
            replay.frames = player.GetFrames() - replay.frames;
            replay.stateAfter = game.GetState();
            replay.worldGone = !game.GetReplayWorld() && !game.GetReplayEngine();
            replay.gamePaused = Paused(game);
            replay.journalKept = Journal()->GetBlocTexteBJInfo(kStonesBlock) != nullptr;
            player.Wait(4);
            player.Snapshot("27-after-the-replay");
        });

    // Played once more and broken off by a click while the answer is being said: the replay
    // ends at the next frame, its voice with it, and the journal is back.
    struct CBroken {
        bool voiceBefore = false, voiceAfter = true, worldGone = false;
        unsigned line = 0;
        int stateAfter = -1;
        long frames = 0;
    } broken;
    player.Add(
        "the hand once more",
        [] { return Game()->GetState() == CGame::kGameBase && !Journal()->GetSelectedLink(); },
        [&player] { ClickInJournal(player, CBDPageBaseJeu::kHandBase + kStonesBlock); });
    player.Add(
        "the answer played again",
        [] {
            CAEngine* engine = Game()->GetReplayEngine();
            return engine && engine->GetCurrentLine() == kStonesAnswer && VoicePlaying();
        },
        [&] {
            broken.voiceBefore = VoicePlaying();
            broken.line = Game()->GetReplayEngine()->GetCurrentLine();
            player.Snapshot("28-the-answer-again");
            player.ClickAt(320, 240);
        });
    player.Add(
        "broken off", [] { return Game()->GetState() != CGame::kReplay; },
        [&] {
            CGame& game = *Game();
            broken.stateAfter = game.GetState();
            broken.voiceAfter = VoicePlaying();
            broken.worldGone = !game.GetReplayWorld() && !game.GetReplayEngine();
            player.Wait(4);
            player.Snapshot("29-broken-off");
        });

    // The journal closed: the game goes on where it stood.
    bool resumed = false;
    player.Add(
        "the journal's close button", [] { return Game()->GetState() == CGame::kGameBase; },
        [&player] { ClickInJournal(player, CIntBD::kClose); });
    player.Add(
        "back in the game", [] { return Game()->GetState() == CGame::kPlay; },
        [&] { resumed = Running(*Game()); });

    // Back to the sage: the action key now plays his welcome back.
    CLine back, backAnswer;
    unsigned welcomeCount = 0, farewellAfter = 0;
    bool goneAtReturn = false;
    player.Add(
        "before the sage again", [&] { return steering.TowardEntity(kSage, 1.6f); }, [] {});
    player.Add(
        "the conversation open again",
        [] { return DialogStatus() == kDialogOpen && Game()->m_bDialogueMode; },
        [&] {
            goneAtReturn = GameDialog()->m_Gone;
            player.Key(kSpaceKey);
        });
    player.Add(
        "the welcome back",
        [] {
            return DialogStatus() == kTopicRunning &&
                   Game()->GetEngine()->GetCurrentLine() == kBack;
        },
        [&] {
            back = {kBack, Subtitle(*Game()->GetEngine()), VoicePlaying()};
            player.Wait(3);
            player.Snapshot("30-the-welcome-back");
            player.Key(kEnterKey);
        });
    player.Add(
        "the welcome's answer", [] { return Game()->GetEngine()->GetCurrentLine() == kBackAnswer; },
        [&] {
            backAnswer = {kBackAnswer, Subtitle(*Game()->GetEngine()), VoicePlaying()};
        });
    player.Add("the welcome's end", Talked(player), [&] {
        welcomeCount = TopicCount(SubDial::kRetour, kWelcomeBack);
        farewellAfter = TopicCount(SubDial::kFin, kFarewell);
        player.Snapshot("31-after-the-welcome");
    });

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    std::printf("[ NOTE     ] %ld frames; the replay %ld\n", player.GetFrames(), replay.frames);

    EXPECT_EQ(greeted.greeting, 1u);
    EXPECT_EQ(greeted.farewell, 1u);

    EXPECT_EQ(question.subtitle,
              (std::pair<std::string, unsigned>{"Who raised the standing stones by the water?",
                                                kPlayerColour}));
    EXPECT_EQ(answer.subtitle.second, kAnswerColour);
    EXPECT_EQ(answer.subtitle.first.rfind("The old people", 0), 0u) << answer.subtitle.first;
    EXPECT_TRUE(question.voice);
    EXPECT_TRUE(answer.voice);
    // At 640 x 480 with the item panel open: the box from 214, 406 wide, its bottom at 460, the
    // band 8 pixels larger; gone with the subtitle.
    EXPECT_EQ(question.band, (std::vector<int>{206, 628, 468}));
    EXPECT_EQ(answer.band, (std::vector<int>{206, 628, 468}));
    EXPECT_EQ(bandAfter, (std::vector<int>{0, 0, 0}));
    // And the lines are seen there with the panel open: the panel and the head-up display, drawn
    // over the game's picture, leave the subtitle's window clear, while the panel is still drawn
    // about it (its frame's gold at its left and under the window).
    for (const char* shot : {"20-the-question", "21-the-answer"}) {
        SCOPED_TRACE(shot);
        int width = 0;
        const std::vector<uint32_t> picture =
            SnapshotColours(m_Snapshots / (std::string(shot) + ".tga"), width);
        ASSERT_EQ(width, 640);
        // The lines' colours are both of full green: on their last line of letters (the 16 rows
        // above the box's bottom), the letters are brighter in green than anything the darkened
        // band lets through of the world or the panel's picture has.
        const auto letter = [](uint32_t c) { return ((c >> 8) & 31) >= 18; };
        EXPECT_GT(CountPixels(picture, width, 214, 620, 444, 460, letter), 150);
        const auto gold = [](uint32_t c) { return ColoursNear(c, 0x0019150B, 1); };
        EXPECT_GT(CountPixels(picture, width, 0, 206, 360, 480, gold), 100);
        EXPECT_GT(CountPixels(picture, width, 206, 628, 468, 480, gold), 100);
    }
    EXPECT_EQ(stonesTopic.status, 5u);
    EXPECT_EQ(stonesTopic.count, 1u);
    EXPECT_FALSE(stonesTopic.active);
    EXPECT_TRUE(stonesTopic.once);

    EXPECT_TRUE(entry.unlocked);
    EXPECT_EQ(entry.event, kTalkEvent);
    EXPECT_EQ(entry.sub, (SubDial::kSujet << 16) | kStonesSubject);
    EXPECT_EQ(entry.npc, static_cast<unsigned>(kSage));
    EXPECT_EQ(entry.npcState, "pause");
    EXPECT_EQ(entry.quest, 5u);
    EXPECT_EQ(entry.chapter, 1u);
    EXPECT_EQ(entry.area, 10u);

    EXPECT_EQ(farewellAgain, 2u);

    EXPECT_FALSE(left.dialogueMode);
    EXPECT_TRUE(left.gone);

    EXPECT_EQ(opened.state, CGame::kGameBase);
    EXPECT_TRUE(opened.paused);
    // The Christian side's contents: the journal's title, and the side's quest once, as the
    // link to its fiche 5.
    EXPECT_EQ(contents.Count("Journal"), 1);
    EXPECT_EQ(contents.Count("The quest of the ford"), 1);
    EXPECT_EQ(contents.links, (std::vector<int>{5}));
    EXPECT_GT(contents.inked, 100);
    ExpectCaptions(contents, kJournalCaptions, "the journal's buttons");

    EXPECT_TRUE(replay.started);
    EXPECT_EQ(replay.status, kTopicRunning);
    EXPECT_EQ(replay.mode, SubDial::kSujet);
    EXPECT_EQ(replay.sub, kStonesSubject);
    EXPECT_EQ(replay.firstLine, kStonesQuestion);
    // Only the replayed topic's list is narrowed: the farewell stays as the chapter built it.
    EXPECT_TRUE(replay.farewellKept);
    EXPECT_TRUE(replay.gameUntouched);
    EXPECT_LT(replay.offSnapshot, 0.01f);
    EXPECT_TRUE(replay.gameHeroMoved);
    EXPECT_EQ(replay.lines, (std::vector<unsigned>{kStonesQuestion, kStonesAnswer}));
    EXPECT_TRUE(replay.answerVoiced);
    EXPECT_TRUE(replay.ended);
    EXPECT_EQ(replay.stateAfter, CGame::kGameBase);
    EXPECT_TRUE(replay.worldGone);
    EXPECT_TRUE(replay.gamePaused);
    EXPECT_TRUE(replay.journalKept);

    EXPECT_TRUE(broken.voiceBefore);
    EXPECT_EQ(broken.line, kStonesAnswer);
    EXPECT_EQ(broken.stateAfter, CGame::kGameBase);
    EXPECT_FALSE(broken.voiceAfter);
    EXPECT_TRUE(broken.worldGone);

    EXPECT_TRUE(resumed);

    EXPECT_TRUE(goneAtReturn);
    EXPECT_EQ(back.subtitle,
              (std::pair<std::string, unsigned>{"I am back, old sage.", kPlayerColour}));
    EXPECT_TRUE(back.voice);
    EXPECT_EQ(backAnswer.subtitle.second, kAnswerColour);
    EXPECT_EQ(welcomeCount, 1u);
    // The welcome is not followed by the farewell.
    EXPECT_EQ(farewellAfter, 2u);
}

} // namespace dialog_play_test
} // namespace
