#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adventure/engine.h"
#include "adventure/link.h"
#include "adventure/srv_evt.h"
#include "entities/entity.h"
#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "platform/display.h"
#include "testing/demo_decor.h"
#include "testing/demo_entities.h"
#include "testing/demo_quest.h"
#include "world/decor_manager.h"
#include "world/object_manager.h"
#include "world/tracker.h"
#include "world/world.h"
#include "world/world_services.h"

namespace {

namespace demo_quest_test {

std::vector<std::string>& Warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

class CEveryPanorama : public CPanoramaSelector {
public:
    bool SelectPanorama(const char*, CCamera&) override { return true; }
};

// The demo installation's world files (the world's own decor, the entity base and the two
// quests' decors with the intro's entity entries) on a fresh data root, read by a
// real world.
class DemoQuestTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/oathvale-quest-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        // The panoramas are left out: every one asked for is taken as loaded.
        WriteDemoDecor(m_Root);
        ASSERT_TRUE(WriteDemoEntities(m_Root));
        WriteDemoQuestDecor(m_Root);
        AddDemoIntroEntities(m_Root);
        WriteDemoQuestAreaIcons(m_Root);
        GetDataRoots().Add((m_Root + "\\").c_str());
        Warnings().clear();
        SetWarningBoxHook([](const char* text) { Warnings().push_back(text); });
        SetDebugSink(+[](const char*) {});
        m_Format = ScreenPixelFormat;
        ScreenPixelFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
        m_pWorld = std::make_unique<CWorld>("Decor\\", "Modules\\", "Entities\\", "Warps\\", "",
                                            "Events.txt", 1, false, false, false);
        ASSERT_TRUE(m_pWorld->Open());
        m_pWorld->SetPanoramaSelector(&m_Panoramas);
    }
    void TearDown() override {
        m_pWorld.reset();
        ScreenPixelFormat = m_Format;
        SetWarningBoxHook(nullptr);
        SetDebugSink(nullptr);
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
    }

    int Area() {
        int id = -1;
        EXPECT_TRUE(Decor().GetAreaID(id));
        return id;
    }
    CDecMan& Decor() { return m_pWorld->GetDecorManager(); }
    ObjMan& Objects() { return m_pWorld->GetObjectManager(); }

    // The area's exploration icon, normal and greyed, at both screen widths.
    void ExpectAreaIcon(int area) {
        CString region;
        CString icon;
        ASSERT_TRUE(Decor().GetRegionInfo(area, region, icon)) << area;
        for (const char* resolution : {"800X600", "640X480"})
            for (const char* form : {"n", "g"})
                EXPECT_TRUE(std::filesystem::exists(m_Root + "/Modules/Icons/" + resolution + "/" +
                                                    icon.c_str() + form + ".spr"))
                    << icon.c_str() << form << " " << resolution;
    }

    std::string m_Root;
    CPixelFormat m_Format;
    CEveryPanorama m_Panoramas;
    std::unique_ptr<CWorld> m_pWorld;
};

std::string FirstOf(const std::vector<std::string>& texts) {
    return texts.empty() ? "" : texts.front();
}

// What the intro's scene asks of quest 20's decor: area 0 entered from the start section, every
// character of the scene placed on its box, the walk's boxes, the two marker triggers and the
// door's, door 1 and cameras 4 and 8.
TEST_F(DemoQuestTest, TheIntroDecorHoldsTheScene) {
    ASSERT_TRUE(m_pWorld->LoadDecor(20, true));
    EXPECT_EQ(Area(), 0);
    EXPECT_EQ(Decor().GetAreaKind(), 3);
    ExpectAreaIcon(0);
    int module = -1;
    ASSERT_TRUE(Decor().FindModuleOfEntryBox(1, module));
    Decor().SetCurrentModule(module);
    for (const CDemoPlacement& placement : kDemoIntroBoxes) {
        SCOPED_TRACE(placement.id);
        EXPECT_NE(Decor().FindPositionBox(placement.box, -1), nullptr);
        EXPECT_TRUE(Objects().LoadPerso(placement.id, placement.box, 0, -1));
        ASSERT_NE(Objects().FindEntity(placement.id), nullptr);
        EXPECT_EQ(Objects().FindEntity(placement.id)->m_Valid, 1);
    }
    for (int box : kDemoIntroWalkBoxes) EXPECT_NE(Decor().FindPositionBox(box, -1), nullptr) << box;
    for (int object : {1194, 98}) EXPECT_TRUE(Objects().LoadObjet(object, -1, 0)) << object;
    for (int trigger : {1, 2, 3}) EXPECT_NE(Decor().FindGameTrigger(trigger, -1), nullptr);
    ASSERT_NE(Decor().GetDoors(), nullptr);
    EXPECT_NE(Decor().GetDoors()->FindById(1), nullptr);
    EXPECT_EQ(m_pWorld->GetPlayerID(), 425); // the first character loaded
    ASSERT_TRUE(m_pWorld->TrackEntity(425));
    m_pWorld->Step();
    Tracker* tracker = m_pWorld->GetTracker();
    ASSERT_NE(tracker, nullptr);
    CCameraSet* cameras = tracker->GetSet(-1);
    ASSERT_NE(cameras, nullptr);
    for (int camera : {4, 8}) EXPECT_NE(cameras->FindCamera(camera), nullptr) << camera;
    EXPECT_EQ(Objects().GetList(5).GetCount(), 1); // door 1's entity
    EXPECT_TRUE(Warnings().empty()) << FirstOf(Warnings());
}

// What a new game's first chapter asks of quest 5's decor: landscape 10 with the hero's entry
// box and the sage's, the cross's and the stones' boxes; ZI 112 of the dialogue tests with its
// position boxes 1 to 3 and entry box 3, where the test's people stand.
TEST_F(DemoQuestTest, TheDemoQuestDecorHoldsTheChapterAndTheTestArea) {
    ASSERT_TRUE(m_pWorld->LoadDecor(5, true));
    EXPECT_EQ(Area(), 10);
    ExpectAreaIcon(10);
    EXPECT_NE(Decor().FindEntryBox(kDemoHeroBox, -1), nullptr);
    for (int box : {kDemoSageBox, kDemoCrossBox, kDemoStonesBox})
        EXPECT_NE(Decor().FindPositionBox(box, -1), nullptr) << box;
    EXPECT_NE(Decor().FindGameTrigger(5, -1), nullptr);
    EXPECT_TRUE(Objects().LoadPerso(kDemoHero, kDemoHeroBox, 10, -1));
    EXPECT_TRUE(Objects().LoadPerso(kDemoSage, kDemoSageBox, 10, -1));
    EXPECT_TRUE(Objects().LoadObjet(kDemoCross, kDemoCrossBox, 10));
    EXPECT_EQ(m_pWorld->GetPlayerID(), kDemoHero);

    ASSERT_TRUE(m_pWorld->EnterArea(112, true, false));
    EXPECT_EQ(Area(), 112);
    EXPECT_NE(Decor().FindEntryBox(3, -1), nullptr);
    for (int box : {1, 2, 3}) EXPECT_NE(Decor().FindPositionBox(box, -1), nullptr) << box;
    for (const CDemoPlacement& placement : {CDemoPlacement{463, 3}, CDemoPlacement{437, 3},
                                            CDemoPlacement{600, 1}, CDemoPlacement{540, 2}})
        EXPECT_TRUE(Objects().LoadPerso(placement.id, placement.box, 112, -1)) << placement.id;
    // The hall and the cellar lead back to the ford.
    ASSERT_TRUE(m_pWorld->EnterArea(20, false, false));
    int module = -1;
    EXPECT_TRUE(Decor().FindModuleOfEntryBox(1, module));
    EXPECT_TRUE(Warnings().empty()) << FirstOf(Warnings());
}

// The adventure engine over the real world, as a new game drives it: the intro's scene opens
// quest 20 without the dialogue tests, enters area 0 and brings in its characters (the sage with
// his staff); then quest 5 opens with them, which enters ZI 112 and places the side's companion
// and the two test characters there, and the chapter's people come in on landscape 10.
TEST_F(DemoQuestTest, TheEngineOpensTheIntroAndTheDemoQuest) {
    CWorldServiceLink link(*m_pWorld);
    CAEngine engine(link, nullptr, std::make_unique<SrvEvt>(link, nullptr, "Sound\\"), "Scenario\\",
                    "Catalogs\\", "", "Sound\\", false, 80);
    ASSERT_TRUE(engine.OpenQuest(20, false, false));
    ASSERT_TRUE(engine.EnterArea(0));
    for (const CDemoPlacement& placement : kDemoIntroBoxes) {
        const bool hand = placement.id == kDemoSage;
        EXPECT_TRUE(engine.AddPerso(2, placement.id, placement.box, 0, kAdvNone,
                                    hand ? DemoEntities::kStaff : kAdvNone, true, true, true))
            << placement.id;
        EXPECT_NE(Objects().FindEntity(placement.id), nullptr) << placement.id;
    }
    EXPECT_NE(Objects().FindEntity(DemoEntities::kStaff), nullptr);
    engine.CloseQuest();

    for (bool paladin : {true, false}) {
        SCOPED_TRACE(paladin);
        ASSERT_TRUE(engine.OpenQuest(5, paladin, true));
        EXPECT_EQ(Area(), 112);
        for (int id : {paladin ? 463 : 437, 600, 540})
            EXPECT_NE(Objects().FindEntity(id), nullptr) << id;
        ASSERT_TRUE(engine.EnterArea(10));
        EXPECT_EQ(Area(), 10);
        for (const CDemoPlacement& placement :
             {CDemoPlacement{kDemoHero, kDemoHeroBox}, CDemoPlacement{kDemoSage, kDemoSageBox},
              CDemoPlacement{kDemoCross, kDemoCrossBox}}) {
            EXPECT_TRUE(engine.AddPerso(2, placement.id, placement.box, 10, kAdvNone, kAdvNone,
                                        true, true, true))
                << placement.id;
            EXPECT_NE(Objects().FindEntity(placement.id), nullptr) << placement.id;
        }
        engine.CloseQuest();
    }
    EXPECT_TRUE(Warnings().empty()) << FirstOf(Warnings());
}

} // namespace demo_quest_test
} // namespace
