// The signpost's places played by queued input in this process: in the chapter, the places' page
// looked at as a person does (the panel raised, its places' tab chosen), a place taken from it,
// and the page looked at again on arriving; then the way into the hall and back out onto the
// ford. A place taken leads out of the landscape and into it again, which greys every place; on
// arriving each place must show usable again, or the page is dead after one use. A hero who walks
// on as soon as he has arrived finds them usable too, and one who stands where a place arrives,
// the panel down, leaves the panel's widgets as they were.
#include "chapter_steps.h"
#include "game_player.h"

#include "frontend/info_page.h"
#include "frontend/info_panel.h"
#include "testing/demo_quest.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace {

namespace places_page_test {

using namespace game_play;

constexpr unsigned kFord = 10;
constexpr int kPlacesPage = 2;
constexpr std::array<int, 2> kPlaces = {kDemoToTheHallsWay, kDemoToTheFord};

CInfoPanel* Panel() {
    return dynamic_cast<CInfoPanel*>(ShownScreenWith("IDBOUTONMENU"));
}

// A place's button on the places' page, or null.
const CWidgetObjet* PlaceButton(int place) {
    const CInfoPanel* panel = Panel();
    const CInfoPage* page = panel ? panel->GetPage(kPlacesPage) : nullptr;
    const auto* node =
        page ? static_cast<const CInfoPage::CButtonNode*>(page->GetButtons().FindById(place))
             : nullptr;
    return node ? node->m_pWidget : nullptr;
}

// What a place's button shows: the green tile of a usable place or the grey of a greyed one, each
// on hundreds of its 40 x 40 icon's pixels.
struct CPlaceSeen {
    bool button = false, green = false, grey = false;
};
// The page's buttons from its left and the hero's places in his inventory's order, beside what
// each place shows.
struct CPlacesSeen {
    std::array<CPlaceSeen, kPlaces.size()> places;
    std::vector<int> buttons, owned;
};

CPlacesSeen SeePlaces(const CHeadlessHost& frames) {
    CPlacesSeen seen;
    for (size_t n = 0; n < kPlaces.size(); ++n) {
        const CWidgetObjet* button = PlaceButton(kPlaces[n]);
        if (!button || !button->IsVisible()) continue;
        seen.places[n] = {true, PixelsOf(frames, *button, 20, 60, 20) > 500,
                          PixelsOf(frames, *button, 70, 70, 70) > 500};
    }
    if (const CInfoPanel* panel = Panel())
        for (CNamedObject* node : panel->GetPage(kPlacesPage)->GetButtons())
            seen.buttons.push_back(node->GetId());
    seen.owned = Inventory(kPlacesPage);
    return seen;
}

bool InArea(unsigned area) {
    return InTheChapter() && Game()->GetEngine()->GetArea() == area && World()->IsStandby(-1);
}

// The hero stands at a spot of the ford, the panel down and nothing announced.
bool StandsAt(const CDemoSpot& spot) {
    float x = 0, z = 0;
    return InArea(kFord) && GroundOf(CGame::kHero, x, z) &&
           std::hypot(x - spot.x, z - spot.z) < 0.5f && !Game()->GetHud()->IsInfoPanelOpen() &&
           ItemBarRows().empty();
}

// The frame shows the ford's title picture, its parchment over most of the screen, as a place
// taken leads out of the landscape and into it again.
bool ShowsTheFordsTitle(const CHeadlessHost& frames) {
    const uint32_t parchment = 140 >> 3 << 16 | 120 >> 3 << 8 | 80 >> 3;
    size_t count = 0;
    for (uint16_t pixel : frames.GetFrame())
        count += ColoursNear(FrameColour(pixel, frames.IsFrameRgb565()), parchment, 1);
    return count > frames.GetFrame().size() / 2;
}

// Once `when` holds, a right click where nothing is slides the panel up, again when it does not
// come up (a click in the frames of an area's change goes nowhere); its places' tab is chosen and
// the page seen with the pointer off the panel, then the place `take` (none for 0) clicked.
void LookAtThePlaces(CPlayer& player, CPlayHost* const& host, const std::string& when,
                     CPlacesSeen& seen, int take = 0) {
    player.Add(
        "the panel " + when,
        [&player, waited = 0]() mutable {
            if (PanelUp()) return true;
            if (waited++ % 40 == 0) player.ClickAt(400, 300, 1);
            return false;
        },
        [&player, &host, &seen, when, take] {
            player.ClickNamedWidget("IDCOMMUTATEURDEST");
            player.PointAt(600, 100);
            player.Wait(3);
            player.Later([&host, &seen] { seen = SeePlaces(host->GetFrames()); });
            player.Snapshot(PictureName("the places " + when));
            if (!take) return;
            player.Later([&player, take] {
                const CWidgetObjet* button = PlaceButton(take);
                if (!button) player.Fail("no place " + std::to_string(take) + " on the page");
                const CRect& rect = button->GetRect();
                player.ClickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
            });
        });
}

// The place taken leads through the ford's title to the hero standing at `spot`.
void ArriveAt(CPlayer& player, CPlayHost* const& host, const std::string& when, CDemoSpot spot) {
    player.Add(
        when,
        [&host, spot, titled = false]() mutable {
            titled = titled || ShowsTheFordsTitle(host->GetFrames());
            return titled && StandsAt(spot);
        },
        [] {});
}

// The hero walks into the way out of where he is until he stands in the area `to`.
void WalkInto(CPlayer& player, CSteering& steering, const std::string& name, CDemoSpot way,
              unsigned to) {
    player.Add(
        name,
        [&steering, way, to] {
            if (Game()->GetEngine()->GetArea() != to) {
                steering.Toward(way.x, way.z, 0.2f, false);
                return false;
            }
            steering.Release();
            return InArea(to) && ItemBarRows().empty();
        },
        [] {});
}

// Each place shows usable or greyed, and the page and the hero's places are as the chapter gave
// them: the ford given last, leftmost, and no place twice.
void ExpectPlaces(const CPlacesSeen& seen, bool usable, const std::string& when) {
    SCOPED_TRACE(when);
    for (size_t n = 0; n < kPlaces.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "place " << kPlaces[n]);
        EXPECT_TRUE(seen.places[n].button);
        EXPECT_EQ(seen.places[n].green, usable);
        EXPECT_EQ(seen.places[n].grey, !usable);
    }
    EXPECT_EQ(seen.buttons, (std::vector<int>{kDemoToTheFord, kDemoToTheHallsWay}));
    EXPECT_EQ(seen.owned, (std::vector<int>{kDemoToTheHallsWay, kDemoToTheFord}));
}

// The widgets of the panel's tree, the root's among them, and those of them that wait to be
// deleted at the panel's next drawing.
struct CPanelWidgets {
    int widgets = 0, pending = 0;
};

void CountWidgets(CWidgetObjet& widget, CPanelWidgets& count) {
    ++count.widgets;
    count.pending += widget.IsPendingDeletion();
    for (CNamedObject* node : widget.GetChildren())
        CountWidgets(*static_cast<CWidgetObjet*>(node), count);
}

CPanelWidgets PanelWidgets() {
    CPanelWidgets count;
    if (CInfoPanel* panel = Panel(); panel && panel->GetRoot())
        CountWidgets(*panel->GetRoot(), count);
    return count;
}

// A new game played to the chapter, the hero standing at the ford's first place.
void PlayToTheChapterStart(CPlayer& player) {
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    EndTheIntroByItsCelticChoice(player);
    player.Add(
        "at the chapter's start", [] { return StandsAt(kDemoFordSpots[0]); }, [] {});
}

class PlacesPageTest : public GamePlayTest {};

// The places taken in turn, each arrival looked at: the ford from where the hero stands, the
// hall's way, the ford, the hall's way again; then into the hall, where no place leads, back out
// onto the ford, and the hall's way once more from there.
TEST_F(PlacesPageTest, EachPlaceIsUsableAgainOnArriving) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    PlayToTheChapterStart(player);

    const CDemoSpot ford = kDemoFordSpots[0], hallsWay = kDemoFordHallWayArrival;
    struct CLook {
        std::string when;
        bool usable;
        CPlacesSeen seen;
    };
    // Each look's steps keep a reference to what it sees.
    std::deque<CLook> looks;
    const auto look = [&](const std::string& when, int take, bool usable = true) {
        looks.push_back({when, usable, {}});
        LookAtThePlaces(player, m_pHost, when, looks.back().seen, take);
    };

    look("at the chapter's start", kDemoToTheFord);
    const struct {
        const char* when;
        CDemoSpot at;
        int take;
    } trips[] = {
        {"arrived at the ford", ford, kDemoToTheHallsWay},
        {"arrived at the hall's way", hallsWay, kDemoToTheFord},
        {"arrived at the ford again", ford, kDemoToTheHallsWay},
        {"arrived at the hall's way again", hallsWay, 0},
    };
    for (const auto& trip : trips) {
        ArriveAt(player, m_pHost, trip.when, trip.at);
        look(trip.when, trip.take);
    }

    // Into the hall, whose places are greyed, and back out onto the ford at its first place.
    WalkInto(player, steering, "in the hall", kDemoFordWayIn, kDemoHall);
    look("in the hall", 0, false);
    WalkInto(player, steering, "back at the ford", kDemoHallWayBack, kFord);
    player.Add(
        "back out of the hall", [ford] { return StandsAt(ford); }, [] {});
    look("back out of the hall", kDemoToTheHallsWay);
    ArriveAt(player, m_pHost, "arrived at the hall's way from the hall's side", hallsWay);
    look("arrived at the hall's way from the hall's side", 0);

    EXPECT_EQ(Play(player), 0) << player.GetFailure();
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    for (const CLook& seen : looks) ExpectPlaces(seen.seen, seen.usable, seen.when);
}

// Each place taken from outside the ground round where either arrives: first the hall's way, from
// a few steps east of the ford's first place, then the ford. The first frame the hero stands where
// each arrives he walks on, out of the 2 x 2 units round the arrival, and the places are looked at
// there: from the hall's way north, as straight on lies the way into the hall, and from the ford
// straight on.
TEST_F(PlacesPageTest, AHeroWhoWalksOnAtOnceFindsThePlacesUsable) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    PlayToTheChapterStart(player);

    const CDemoSpot ford = kDemoFordSpots[0], hallsWay = kDemoFordHallWayArrival;
    player.Add(
        "off the ford's first place",
        [&steering, ford] { return steering.Toward(ford.x + 2.5f, ford.z, 0.3f, false); },
        [&steering] { steering.Release(); });
    std::deque<CPlacesSeen> looks;
    looks.emplace_back();
    LookAtThePlaces(player, m_pHost, "off the ford's first place", looks.back(),
                    kDemoToTheHallsWay);
    const struct {
        const char* when;
        CDemoSpot at;
        bool straight;
        int take;
    } trips[] = {
        {"walked on from the hall's way", hallsWay, false, kDemoToTheFord},
        {"walked on from the ford", ford, true, 0},
    };
    for (const auto& trip : trips) {
        player.Add(
            trip.when,
            [&host = m_pHost, &steering, trip, titled = false, arrived = false, aimX = 0.0f,
             aimZ = 0.0f]() mutable {
                if (!arrived) {
                    titled = titled || ShowsTheFordsTitle(host->GetFrames());
                    CEntite* hero = Objects()->FindEntity(CGame::kHero);
                    if (!titled || !StandsAt(trip.at) || !hero) return false;
                    // A unit and a half on: out of the ground round the arrival.
                    const CVector3 ahead = trip.straight
                                               ? hero->m_pPositionFrame->GetOrientation(RootFrame())
                                                     .Rotate(CVector3(0.0f, 0.0f, -1.0f))
                                               : CVector3(0.0f, 0.0f, 1.0f);
                    aimX = trip.at.x + 1.6f * ahead.x;
                    aimZ = trip.at.z + 1.6f * ahead.z;
                    arrived = true;
                }
                return steering.Toward(aimX, aimZ, 0.3f, false);
            },
            [&steering] { steering.Release(); });
        looks.emplace_back();
        LookAtThePlaces(player, m_pHost, trip.when, looks.back(), trip.take);
    }

    EXPECT_EQ(Play(player), 0) << player.GetFailure();
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    ExpectPlaces(looks[0], true, "off the ford's first place");
    for (size_t n = 0; n < std::size(trips); ++n) ExpectPlaces(looks[n + 1], true, trips[n].when);
}

// The hall's way taken, the hero stands where it arrives for a minute of play, the panel down; the
// panel's widgets are counted before and after, and the places then looked at.
TEST_F(PlacesPageTest, StandingWhereAPlaceArrivesLeavesThePanelAsItWas) {
    CPlayer player(m_Snapshots);
    PlayToTheChapterStart(player);

    const CDemoSpot hallsWay = kDemoFordHallWayArrival;
    CPlacesSeen before, after;
    LookAtThePlaces(player, m_pHost, "at the chapter's start", before, kDemoToTheHallsWay);
    ArriveAt(player, m_pHost, "arrived at the hall's way", hallsWay);
    CPanelWidgets arrived, stood;
    bool down = true;
    player.Add(
        "the panel down where he arrived", [] { return Panel() && Panel()->m_bSuspended; },
        [&player, &arrived, &stood, &down, hallsWay] {
            player.WaitFor(1000);
            player.Later([&arrived] { arrived = PanelWidgets(); });
            for (int second = 0; second < 60; ++second) {
                player.WaitFor(1000);
                player.Later([&down, hallsWay] {
                    down = down && StandsAt(hallsWay) && Panel()->m_bSuspended;
                });
            }
            player.Later([&stood] { stood = PanelWidgets(); });
        });
    LookAtThePlaces(player, m_pHost, "after a minute there", after);
    // The panel up and drawn: what waited for its drawing has gone.
    CPanelWidgets shown;
    player.Add(
        "the panel's widgets once it is up", [] { return PanelUp(); },
        [&shown] { shown = PanelWidgets(); });

    EXPECT_EQ(Play(player), 0) << player.GetFailure();
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    EXPECT_TRUE(down) << "the hero left the place or the panel came up";
    EXPECT_GT(arrived.widgets, 0);
    EXPECT_EQ(stood.widgets, arrived.widgets);
    EXPECT_LE(stood.pending, arrived.pending);
    EXPECT_EQ(shown.pending, 0);
    EXPECT_EQ(shown.widgets, arrived.widgets - arrived.pending);
    ExpectPlaces(before, true, "at the chapter's start");
    ExpectPlaces(after, true, "after a minute there");
}

} // namespace places_page_test
} // namespace
