/*
 * Runs whole worlds over the demo data and checks what a frame step, an area change, a save and
 * the two outer interfaces do to them. Step is the centre: it turns key state into player events
 * or camera turns, takes exits the player stands in, and reports 0 for nothing, 1 for a new area
 * and 2 for a new module. Saves go through a real file and are read into a second world. The
 * service link and the game process link are checked against the state of the world beneath them.
 * Key state, sound and the archive are shared by the process, so the order of set-up and release
 * matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "adventure/decor_links.h"
#include "entities/entity.h"
#include "foundation/archive.h"
#include "media/snd_bank.h"
#include "media/sound_setup.h"
#include "platform/direct_sound.h"
#include "platform/display.h"
#include "platform/key_tables.h"
#include "shell/audio_services_media.h"
#include "testing/adventure_fakes.h"
#include "testing/decor_script_writer.h"
#include "testing/demo_decor.h"
#include "testing/wave_writer.h"
#include "world/camera_fixed.h"
#include "world/decor_manager.h"
#include "world/object_manager.h"
#include "world/tracker.h"
#include "world/world.h"
#include "world/world_game_link.h"
#include "world/world_services.h"
#include "world_fixture.h"

namespace {

// Returns the ids of the waiting events in order and empties the list, so that the next case
// starts with none.
std::vector<int> EventsOf(CEntite& entity) {
    std::vector<int> events;
    for (CNamedObject* node : entity.m_Events) events.push_back(node->GetId());
    entity.m_Events.DeleteAll();
    return events;
}

// The world is opened, but no decor is loaded: there is no tracker, no player and no area to
// enter, and the calls must cope with that.
TEST_F(WorldTest, StepBeforeAnyAreaDoesNothing) {
    CWorld& world = MakeWorld();
    Press({CWorld::kKeyUp});
    EXPECT_EQ(world.Step(), 0);
    EXPECT_EQ(world.GetTracker(), nullptr);
    EXPECT_FALSE(world.HasCamera());
    world.DrawDirect3D(nullptr, nullptr, 0); // draws nothing
    EXPECT_EQ(world.GetPlayerID(), -1);
    int id = 0;
    EXPECT_FALSE(world.GetTargetID(id));
    EXPECT_FALSE(world.EnterArea(99, false, false));
}

TEST_F(WorldTest, TurnKeys) {
    CWorld& world = StartWorld();
    // An inactive player keeps the events it is sent: the step posts them, no update takes them.
    Player().SetActive(false);
    // A lock of 1 sets the player's lock count and 2 its user lock count; either one alone holds
    // back the events. The event ids are 1 for up, 2 for down, 3 for left, 4 for right and 5 for
    // up with the run modifier.
    struct Case {
        const char* what;
        std::vector<uint32_t> keys;
        bool run;
        int lock;
        std::vector<int> events;
    } cases[] = {
        {"up", {CWorld::kKeyUp}, false, 0, {1}},
        {"up with the run modifier", {CWorld::kKeyUp}, true, 0, {5}},
        {"up and down act as up", {CWorld::kKeyUp, CWorld::kKeyDown}, false, 0, {1}},
        {"down", {CWorld::kKeyDown}, false, 0, {2}},
        {"right and left act as right", {CWorld::kKeyRight, CWorld::kKeyLeft}, false, 0, {4}},
        {"left", {CWorld::kKeyLeft}, false, 0, {3}},
        {"a pitch key and a yaw key together",
         {CWorld::kKeyDown, CWorld::kKeyLeft},
         false,
         0,
         {2, 3}},
        {"a locked player posts nothing", {CWorld::kKeyUp}, false, 1, {}},
        {"a user-locked player posts nothing", {CWorld::kKeyUp}, false, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keys, run modifier and both lock counts are written anew for each case, so nothing
        // carries over from the one before.
        Press(c.keys);
        world.m_RunModifier = c.run ? 1 : 0;
        Player().m_LockCount = c.lock == 1 ? 1 : 0;
        Player().m_UserLockCount = c.lock == 2 ? 1 : 0;
        ASSERT_EQ(world.Step(), 0);
        EXPECT_EQ(EventsOf(Player()), c.events);
    }
    // Without the follow flag the keys turn the free camera: Up pitches, Right yaws.
    Player().m_LockCount = 0;
    // The last case left this count at 1. It is cleared so that the missing events below come from
    // the follow flag and not from a lock.
    Player().m_UserLockCount = 0;
    Tracker& tracker = *world.GetTracker();
    ASSERT_NE(tracker.m_pCurrentCamera, nullptr);
    tracker.m_Follow = 0;
    const CQuat before = tracker.m_pCurrentCamera->m_Camera.m_Frame.GetOrientation(RootFrame());
    Press({CWorld::kKeyUp, CWorld::kKeyRight});
    ASSERT_EQ(world.Step(), 0);
    EXPECT_TRUE(EventsOf(Player()).empty());
    const CQuat after = tracker.m_pCurrentCamera->m_Camera.m_Frame.GetOrientation(RootFrame());
    // For unit quaternions the absolute dot product is the cosine of half the angle between them,
    // and the sign is dropped because q and -q are the same rotation. A value under 1 - 1e-6 means
    // a turn of more than about 0.16 degrees.
    EXPECT_LT(std::fabs(before.Dot(after)), 1.0f - 1e-6f);
    // The key state is global and would otherwise reach later tests as held keys.
    Press({});
}

TEST_F(WorldTest, AreaAndModuleChanges) {
    CWorld& world = StartWorld();
    // The first step stays in the module, yet it brings in the camera and loads the panorama of
    // the starting place.
    ASSERT_EQ(world.Step(), 0);
    ASSERT_TRUE(world.HasCamera());
    EXPECT_EQ(m_Panoramas.loads, std::vector<std::string>{"plaine01"});
    ObjMan& objects = world.GetObjectManager();

    // The module exit keeps the object lists, switches the camera set and drops the panoramas.
    PlacePlayer({-6, 2, 0.5f}, 1);
    // The player stands in the exit to module 2, and 2 is also the code for a module change. The
    // area-changed flag stays down, because the area is the same.
    ASSERT_EQ(world.Step(), 2);
    EXPECT_EQ(world.m_AreaChanged, 0);
    int module = 0;
    ASSERT_TRUE(world.GetDecorManager().GetModuleID(module));
    EXPECT_EQ(module, 2);
    EXPECT_EQ(world.GetTracker()->m_CurrentSetId, 2);
    EXPECT_EQ(m_Panoramas.loads.back(), "colline01");

    // The ZI exit changes the area: new lists, the player tracked, area-changed for one frame.
    PlacePlayer({6, 2, 0.5f}, 1);
    // The last step made module 2 current, so the decor is set back to module 1, where the player
    // has just been put.
    world.GetDecorManager().SetCurrentModule(1);
    // With the target cleared, a target found after the step can only have been set by the area
    // change.
    world.GetTracker()->m_pTarget = nullptr;
    ASSERT_EQ(world.Step(), 1);
    EXPECT_EQ(world.m_AreaChanged, 1);
    int area = 0;
    ASSERT_TRUE(world.GetDecorManager().GetAreaID(area));
    EXPECT_EQ(area, 20);
    int target = 0;
    ASSERT_TRUE(world.GetTargetID(target));
    EXPECT_EQ(target, world.GetPlayerID());
    EXPECT_EQ(world.GetTracker()->GetCameraSets().GetHead()->GetName(), std::string("salle"));
    EXPECT_EQ(m_Panoramas.loads.back(), "salle01");
    EXPECT_TRUE(objects.GetList(ObjMan::kDecor).IsEmpty());
    // The next step finds no exit and takes the flag down again, so whoever needs it has to read
    // it between two steps.
    ASSERT_EQ(world.Step(), 0);
    EXPECT_EQ(world.m_AreaChanged, 0);
}

TEST_F(WorldTest, CapturesAndPause) {
    CWorld& world = StartWorld();
    // The capture image takes the viewport's size at the moment it is enabled, so the viewport has
    // to be set first.
    world.SetViewport(0, 0, 64, 48);
    EXPECT_TRUE(world.EnableLeaveCapture(false));
    CMemoryImage* first = world.GetCaptureImage(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Width, 64u);
    // The viewport shrinks between the calls: the leave image keeps its width of 64 and its
    // address, while the arrival image, made afterwards, is 32 wide.
    world.SetViewport(0, 0, 32, 24);
    EXPECT_TRUE(world.EnableLeaveCapture(true)); // twice: the first mode and image stay
    EXPECT_EQ(world.GetCaptureImage(0), first);
    EXPECT_TRUE(world.EnableArrivalCapture(true));
    EXPECT_EQ(world.GetCaptureImage(1)->m_Width, 32u);
    // Index 0 is the leave image and 1 the arrival image; there is nothing beyond them.
    EXPECT_EQ(world.GetCaptureImage(2), nullptr);
    // The leave listener records the kind of each leave.
    int arrival = 0;
    ASSERT_TRUE(world.GetDecorManager().ExitToZI(0, 20, -1, arrival));
    // A leave towards a ZI is recorded as 0 and one towards the landscape as 1.
    EXPECT_EQ(world.m_LastLeaveKind, 0);
    ASSERT_TRUE(world.GetDecorManager().ExitToLand(10, 1, arrival));
    EXPECT_EQ(world.m_LastLeaveKind, 1);

    // The pause stops the world timers as the world's pause.
    ASSERT_TRUE(world.GetTimers().AddTimer(1));
    ASSERT_TRUE(world.GetTimers().StartTimer(1));
    world.Pause();
    // Pauses are not counted: after two of them, one Resume sets the timer running again.
    world.Pause();
    EXPECT_FALSE(world.GetTimers().FindTimer(1)->IsRunning());
    // The timer stands still but does not count as paused by itself, so a pause of the world stays
    // distinct from the pause of a single timer.
    EXPECT_FALSE(world.GetTimers().IsTimerPaused(1));
    world.Resume();
    EXPECT_TRUE(world.GetTimers().FindTimer(1)->IsRunning());

    const int rect[4] = {1, 2, 3, 4};
    EXPECT_TRUE(world.AddDarkRect(7, rect, 128));
    int back[4] = {};
    ASSERT_TRUE(world.GetDarkRect(7, back));
    EXPECT_EQ(back[3], 4);
    EXPECT_TRUE(world.RemoveDarkRect(7));
    // The first removal took the entry away, so a second one finds nothing and says so.
    EXPECT_FALSE(world.RemoveDarkRect(7));
}

TEST_F(WorldTest, SaveAndRestoreIntoAFreshWorld) {
    CWorld& world = StartWorld();
    ASSERT_EQ(world.Step(), 0);
    int arrival = 0;
    // Going from landscape 10 into ZI 20 gives the saved block its Area, its Parent and the "ZI"
    // kind.
    ASSERT_TRUE(world.GetDecorManager().ExitToZI(0, 20, -1, arrival));
    world.GetDecorManager().SetKeepArea(true);
    ASSERT_TRUE(world.GetDecorManager().EnableZITrigger(41, false));
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
    ASSERT_TRUE(world.Save());
    // The file has to be closed before it is read back, or its end could be missing.
    ASSERT_TRUE(CArchiveWriter::Close());
    std::ifstream file(m_Root + "/data/Profiles/USER01/G03C.SAV", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    const size_t eng = text.find("[Eng]");
    ASSERT_NE(eng, std::string::npos);
    // Whatever stands in the file before the section is left out of the comparison.
    const std::string section = text.substr(eng);
    // The section's keys, the decor manager's block and its area block, byte for byte.
    const std::string head = "[Eng]\r\n"
                             "\r\n"
                             "    Player\t\t100\r\n"
                             "    Target\t\t100\r\n"
                             "\r\n"
                             "    {\r\n"
                             "        Class    \t\t\"DecMan\"\r\n"
                             "        LastInBox\t\t1\r\n"
                             "        AreaID   \t\t\"ZI\"\r\n"
                             "        Area     \t\t20\r\n"
                             "        Parent   \t\t10\r\n"
                             "\r\n"
                             "        {\r\n"
                             "            Class\t\t\"DecArea\"\r\n"
                             "            ID   \t\t20\r\n"
                             "            New  \t\tfalse\r\n"
                             "            Mod  \t\t1\r\n"
                             "        }\r\n"
                             "    }\r\n";
    // Only this opening part is compared byte for byte. The blocks after it are just looked up by
    // their class names.
    EXPECT_EQ(section.substr(0, head.size()), head);
    EXPECT_NE(section.find("Class\t\t\"ObjMan\""), std::string::npos);
    const size_t tracker = section.find("Class\t\t\"Tracker\"");
    ASSERT_NE(tracker, std::string::npos);
    // The search starts at the tracker's block, so an equal ID line in an earlier block cannot
    // satisfy it.
    EXPECT_NE(section.find("            ID  \t\t1\r\n", tracker), std::string::npos);

    // A fresh world with the saved area entered reads the same decor state back.
    m_pWorld.reset();
    CWorld& fresh = MakeWorld();
    ASSERT_TRUE(fresh.LoadDecor(1, false));
    // The saved area is entered by hand and the player loaded into it before Restore runs; the
    // archive is read into a world that already has both.
    ASSERT_TRUE(fresh.EnterArea(20, false, false));
    ASSERT_TRUE(fresh.GetObjectManager().LoadPerso(100, 1, 20, -1));
    fresh.GetDecorManager().SetCurrentModule(1);
    ASSERT_TRUE(OpenArchive("Profiles\\USER01\\G03C.SAV"));
    ASSERT_TRUE(fresh.Restore(*GetCurrentArchive()));
    // The reader is a shared object reached through GetCurrentArchive. It is released as soon as
    // Restore is done, and after that the archive must not be used.
    ReleaseSaveReader();
    CDecMan& decor = fresh.GetDecorManager();
    EXPECT_EQ(decor.GetCurrentAreaId(), 20);
    EXPECT_EQ(decor.GetAreaKind(), 3);
    EXPECT_EQ(decor.m_ParentLand, 10);
    // The block was written with LastInBox 1, and 10 above was its Parent; both come back from the
    // file.
    EXPECT_EQ(decor.m_LastInBox, 1);
    // The player's module became current again when the player was set.
    int module = 0;
    ASSERT_TRUE(decor.GetModuleID(module));
    EXPECT_EQ(module, 1);
    EXPECT_TRUE(decor.GetArea()->GetCurrentModule()->IsActive());
    int target = 0;
    ASSERT_TRUE(fresh.GetTargetID(target));
    EXPECT_EQ(target, 100);
}

TEST_F(WorldTest, RestoreWithAMissingTargetTargetsThePlayer) {
    CWorld& world = StartWorld();
    ASSERT_EQ(world.Step(), 0);
    ASSERT_TRUE(world.GetObjectManager().LoadObjet(200, 5, 10));
    // Tracking object 200 makes it the target at the time of saving, while the player remains 100.
    ASSERT_TRUE(world.TrackEntity(200));
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
    ASSERT_TRUE(world.Save());
    ASSERT_TRUE(CArchiveWriter::Close());

    m_pWorld.reset();
    CWorld& fresh = MakeWorld();
    ASSERT_TRUE(fresh.LoadDecor(1, true));
    // Only the player is loaded here, so the saved target 200 has nothing to refer to. Restore
    // must still succeed and fall back to the player.
    ASSERT_TRUE(fresh.GetObjectManager().LoadPerso(100, 1, 10, -1));
    fresh.GetDecorManager().SetCurrentModule(1);
    ASSERT_TRUE(OpenArchive("Profiles\\USER01\\G03C.SAV"));
    ASSERT_TRUE(fresh.Restore(*GetCurrentArchive()));
    ReleaseSaveReader();
    int target = 0;
    ASSERT_TRUE(fresh.GetTargetID(target));
    EXPECT_EQ(target, 100);
}

// Gives every link class a creator with the same signature, so that plain function pointers to
// them fit into one table.
template <class Link>
std::unique_ptr<LinkExit> MakeExit(unsigned id, unsigned area, CWorldServices& world) {
    return std::make_unique<Link>(0, id, area, world);
}

// Each kind of exit link reads its own kind of trigger in the current area, whichever module holds
// it; the world's state is answered, not the link's wanted one.
TEST_F(WorldTest, ExitLinksReadTheirKindOfTriggerInTheCurrentArea) {
    using Make = std::unique_ptr<LinkExit> (*)(unsigned id, unsigned area, CWorldServices&);
    // The area is the one that holds the trigger: the exits to a ZI, a module and a Tel are in
    // landscape 10, the exit back to the landscape in ZI 20.
    struct Row {
        const char* kind;
        Make make;
        int area;
        unsigned trigger;
    };
    const Row rows[] = {
        {"ZI", &MakeExit<LinkExitZI>, 10, 30},     {"Mod", &MakeExit<LinkExitMod>, 10, 31},
        {"Mod", &MakeExit<LinkExitMod>, 10, 32},   {"Tel", &MakeExit<LinkExitTel>, 10, 33},
        {"Land", &MakeExit<LinkExitLand>, 20, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + std::to_string(row.trigger));
        // Each row gets its own world, because the checks switch triggers on and off.
        CWorld& world = MakeWorld();
        ASSERT_TRUE(world.LoadDecor(1, false));
        ASSERT_TRUE(world.EnterArea(row.area, false, false));
        CWorldServiceLink services(world);
        const unsigned area = static_cast<unsigned>(row.area);
        std::unique_ptr<LinkExit> link = row.make(row.trigger, area, services);
        // IsActive tells what the link itself wants, and it starts as false. IsEnabled asks the
        // world, where the trigger is already on, so the two differ here.
        EXPECT_FALSE(link->IsActive());
        EXPECT_TRUE(link->IsEnabled()) << "the decor enables it";
        // SetActive passes the wish on to the trigger, and the next line reads the result back
        // from the world.
        EXPECT_TRUE(link->SetActive(false));
        EXPECT_FALSE(link->IsEnabled());
        EXPECT_TRUE(link->SetActive(true));
        EXPECT_TRUE(link->IsEnabled());
        EXPECT_FALSE(row.make(99, area, services)->IsEnabled()) << "no such trigger";
        // The other kinds have no trigger of that id.
        for (const Row& other : rows) {
            // Two rows share the kind "Mod", so rows are told apart by kind and not by position.
            // The std::string makes this a comparison of text and not of pointers.
            if (std::string(other.kind) != row.kind) {
                // Trigger ids are looked up within one kind: number 30 is a ZI exit and nothing to
                // a link of another kind.
                EXPECT_FALSE(other.make(row.trigger, area, services)->IsEnabled()) << other.kind;
            }
        }
        m_pWorld.reset();
    }
}

TEST_F(WorldTest, ServicesOfTheAdventureEngine) {
    CWorld& world = StartWorld();
    // The link only forwards to the world it is given, so many of the checks below call a service
    // and then look at the world directly.
    CWorldServiceLink link(world);
    CWorldServices& services = link;
    unsigned area = 0, box = 0;
    ASSERT_TRUE(services.GetAreaID(area));
    EXPECT_EQ(area, 10u);
    ASSERT_TRUE(services.GetFirstEntryBox(static_cast<unsigned>(-1), box));
    EXPECT_EQ(box, 1u);
    // The id -1 also finds an entity, though the player's real id is 100.
    EXPECT_TRUE(services.FindEntity(-1));
    EXPECT_EQ(services.GetPlayerID(), 100);
    CEntityFrame frame;
    ASSERT_TRUE(services.GetEntityFrame(100, frame));
    EXPECT_FLOAT_EQ(frame.m_Position[0], 1.0f); // entry box 1 on P001
    EXPECT_TRUE(services.EnableZITrigger(30, false));
    EXPECT_FALSE(services.IsZITriggerEnabled(30));
    EXPECT_TRUE(services.SetColliObjActive(1, false));
    EXPECT_FALSE(services.IsColliObjActive(1));
    EXPECT_TRUE(services.IsVirtTrigActive(50));
    // The request is only noted here. The next step takes it, so it has to be made again for each
    // step that needs it.
    services.SetActionFlag();
    EXPECT_EQ(world.m_DoorRequest, 1);
    ASSERT_EQ(services.Step(), 0);
    EXPECT_EQ(world.m_DoorRequest, 0); // taken by the step
    // This sets the same pending mark that RequestFrameCapture sets through the game process link.
    services.SetAreaEnteredFlag();
    EXPECT_EQ(world.m_ArrivalCapturePending, 1);
    EXPECT_TRUE(services.HasCamera());
    EXPECT_TRUE(services.FixCamera());
    EXPECT_TRUE(world.GetTracker()->IsFixed());
    // The automaton event table names the pulses: "x" is its third event.
    EXPECT_EQ(services.FindPulseId("X"), 2);
    // "X" found the event "x" above, so case does not matter in the lookup. Ids count from 0,
    // which makes the third event 2 and leaves -1 free for an unknown name.
    EXPECT_EQ(services.FindPulseId("y"), -1);
    EXPECT_FALSE(services.PlaceVoiceAt(nullptr, 100, 0));
    EXPECT_FALSE(services.IsExitPending());
    // The request only marks the exit as pending and does not change the area by itself. The move
    // to area 20 comes from the EnterArea call.
    services.RequestExitToZI(20, 1, false);
    EXPECT_TRUE(services.IsExitPending());
    ASSERT_TRUE(services.EnterArea(20, false, false));
    ASSERT_TRUE(services.GetAreaID(area));
    EXPECT_EQ(area, 20u);
}

// The engine's positional voices, made by the sound services' banks, are placed at a box of the
// current area or at an entity; placing plays nothing.
TEST_F(WorldTest, TheEnginesPositionalVoicesArePlacedWithoutPlaying) {
    int window = 0;
    CVirtualSoundDevice device;
    // The device has to be in place before the sound set-up runs, so that the driver chosen below
    // works on it and no sound hardware is needed.
    SetVirtualSoundDevice(&device);
    ASSERT_TRUE(SetupSound(3.0f, 30.0f, 1.0f));
    ASSERT_TRUE(SelectSoundDriver(&window, 0, true));
    const std::vector<int16_t> samples(64, 1000);
    CWaveWriterFile wave;
    wave.data = PcmBytes(samples.data(), samples.size());
    // The file must exist before the bank is asked for "bell": the bank is made for this
    // directory, and the voice name is the file name without its ending.
    Put("Sound\\bell.wav", BuildWave(wave));
    {
        // The inner block ends the life of the bank and the service link before the world is
        // destroyed and the sound shut down below.
        CWorld& world = StartWorld();
        CWorldServiceLink link(world);
        CWorldServices& services = link;
        std::unique_ptr<CSoundBankPort> bank = GetMediaAudioServices().CreateBank("Sound\\");
        ASSERT_NE(bank, nullptr);
        CSoundVoicePort* voice = bank->AddVoice3D("bell", 1);
        ASSERT_NE(voice, nullptr);
        // The voice port shows no position, so the test goes down to the 3D source and reads the
        // parameters kept there.
        const Source3D* source = static_cast<CSndVoice3D*>(GetMediaVoice(voice))->GetSource();
        ASSERT_NE(source, nullptr);
        // DirectSound's Y axis points the other way.
        auto expectAt = [&](const CEntityFrame& frame) {
            EXPECT_FLOAT_EQ(source->params.vPosition.x, frame.m_Position[0]);
            EXPECT_FLOAT_EQ(source->params.vPosition.y, -frame.m_Position[1]);
            EXPECT_FLOAT_EQ(source->params.vPosition.z, frame.m_Position[2]);
        };
        CEntityFrame frame;
        ASSERT_TRUE(services.GetEntityFrame(100, frame));
        // The entity's frame is read just before the call, so voice and expected position belong
        // to the same moment.
        ASSERT_TRUE(services.PlaceVoiceAt(voice, 100, 0));
        expectAt(frame);
        // The player moves to box 5 and its frame is read again. The box and the player now share
        // a position, so the player's frame is the expected value for the sound placed at the box.
        ASSERT_TRUE(services.MoveToBox(100, 5, 0));
        ASSERT_TRUE(services.GetEntityFrame(100, frame));
        // Were the x still 1, the voice would already be near the right place and the next call
        // could do nothing without being noticed.
        ASSERT_NE(frame.m_Position[0], 1.0f); // moved off entry box 1
        ASSERT_TRUE(services.PlaceSound3D(voice, 5, true));
        expectAt(frame);
        EXPECT_FALSE(voice->IsPlaying());

        EXPECT_FALSE(services.PlaceSound3D(voice, 99, true)); // no such box
        EXPECT_FALSE(services.PlaceVoiceAt(voice, 999, 0));   // no such entity
        // This voice implements the port but was not made by the media sound services. It must be
        // turned down and not treated as one of theirs.
        CFakeAudio::Voice foreign;
        EXPECT_FALSE(services.PlaceVoiceAt(&foreign, 100, 0));
        EXPECT_FALSE(services.PlaceSound3D(nullptr, 5, true));
    }
    // Released in order: the world, then the sound system, then the pointer to the device, which
    // is a local variable and must not be left registered.
    m_pWorld.reset();
    ShutdownSound();
    SetVirtualSoundDevice(nullptr);
}

// Records the decor manager's calls it is filed for.
class CRecordingAreaListener : public CGameAreaListener {
public:
    // Writes each call as a short text, so a test can compare both the arguments and the order of
    // the calls at once.
    void OnAreaExit(unsigned destination, bool toLandscape) override {
        calls.push_back("exit " + std::to_string(destination) + (toLandscape ? " land" : " zi"));
    }
    void OnAreaEntered(unsigned area, unsigned entryBox) override {
        calls.push_back("entered " + std::to_string(area) + " " + std::to_string(entryBox));
    }
    void OnLandscapeEntered(unsigned entryBox) override {
        calls.push_back("landscape " + std::to_string(entryBox));
    }
    std::vector<std::string> calls;
};

TEST_F(WorldTest, TheGameProcessLink) {
    std::unique_ptr<CGameWorldLink> link = MakeGameWorld();
    // The interface does not expose the world inside, so the concrete type is kept beside it for
    // the checks that need the world.
    auto& game = static_cast<CGameWorld&>(*link);
    CRecordingAreaListener listener;
    link->SetAreaListener(&listener);
    CWorldServices& services = link->GetServices();
    ASSERT_TRUE(services.LoadDecor(1, true));
    ASSERT_TRUE(services.LoadPerso(100, 1, 10, -1));
    ASSERT_TRUE(services.TrackEntity(100));
    services.NotifyAreaEntered();
    // The list holds nothing from loading the decor; the calls come from NotifyAreaEntered. A
    // landscape is reported twice, first as an area and then as a landscape.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"entered 10 1", "landscape 1"}));
    EXPECT_EQ(link->GetAreaKind(), 2);
    unsigned id = 0;
    // Area 10 is itself the landscape, so it has no parent to give.
    EXPECT_FALSE(link->GetParentLandscapeID(id));
    CString region, icon;
    EXPECT_TRUE(link->GetRegionInfo(10, region, icon));
    EXPECT_TRUE(link->FindEntityByName("EntiteGarde"));
    EXPECT_FALSE(link->FindEntityByName("personne"));
    EXPECT_TRUE(link->SetSceneFlag(-1, true));

    // A module change is seen for one step.
    ASSERT_EQ(services.Step(), 0);
    EXPECT_FALSE(link->HasModuleChanged());
    // The fixture's m_pWorld is empty in this test, as the link owns its own world. Player and
    // PlacePlayer cannot be used, and the same steps are written out here.
    CEntite& player = *game.GetWorld().GetObjectManager().GetPlayer();
    player.SetModule(1);
    player.m_pPositionFrame->SetPosition(RootFrame(), {-6, 2, 0.5f});
    player.GetFrame().SetPosition(RootFrame(), {-6, 2, 0.5f});
    ASSERT_EQ(services.Step(), 2);
    EXPECT_TRUE(link->HasModuleChanged());
    ASSERT_TRUE(link->GetModuleID(id));
    EXPECT_EQ(id, 2u);
    ASSERT_EQ(services.Step(), 0);
    // The flag belongs to the last step alone; one step without a change clears it.
    EXPECT_FALSE(link->HasModuleChanged());

    link->SetViewport({0, 0, 64, 48});
    EXPECT_EQ(link->GetViewport(), (CWorldViewport{0, 0, 64, 48}));
    // The values are left, top, right and bottom, so a bottom of 40 below shows that the order is
    // kept on the way in and out.
    EXPECT_TRUE(link->AddDarkRect(3, CRect(1, 2, 30, 40), 128));
    CRect rect;
    ASSERT_TRUE(link->GetDarkRect(3, rect));
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.bottom, 40);
    EXPECT_TRUE(link->AddTimer(4));
    EXPECT_TRUE(link->StartTimer(4));
    EXPECT_TRUE(link->IsTimerActive(4));
    EXPECT_TRUE(link->CreateFrameCapture(false));
    link->RequestFrameCapture();
    EXPECT_EQ(game.GetWorld().m_ArrivalCapturePending, 1);
    EXPECT_NE(link->GetFrameCapture(), nullptr);
    // Only the frame capture was created, so the exit capture has no image.
    EXPECT_EQ(link->GetAreaExitCapture(), nullptr);

    int arrival = 0;
    // The calls of the first arrival are dropped, so that the list below holds the exit and the
    // new arrival only.
    listener.calls.clear();
    ASSERT_TRUE(game.GetWorld().GetDecorManager().ExitToZI(0, 20, -1, arrival));
    services.NotifyAreaEntered();
    // The exit is reported by ExitToZI itself and the arrival by NotifyAreaEntered, in that order.
    // A ZI gets no landscape call, unlike area 10 above.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"exit 20 zi", "entered 20 1"}));
    ASSERT_TRUE(link->GetParentLandscapeID(id));
    EXPECT_EQ(id, 10u);
    EXPECT_EQ(link->GetAreaKind(), CGameWorldLink::kAreaKindZI);
}

// A room whose one module holds a guard present half the time.
std::string HalfGuardedRoom() {
    // The writer gathers the sections one after the other, and Text gives the finished script,
    // which the test stores as a decor file. The 50 in the ACT entry makes the guard's presence a
    // roll.
    CDecorScriptWriter w;
    w.Section("IN").Def(1).Item("AREA", {0, 20}).End();
    w.Section("ZINTER")
        .Def(1)
        .Item("ID", {20})
        .Mod(1)
        .Item("FILE", {"salle"})
        .Item("IN", {1, 1, 0})
        .Item("ACT", {4, "Garde", 2, "ronde", 50})
        .End();
    return w.Text();
}

// The world's seed decides the rolls of every module it loads: the guard stays at one second of
// the clock and not at another, the same at the same second, and each new load of the room
// rolls again.
TEST_F(WorldTest, ModulesRollFromTheWorldsSeed) {
    // The number in the file name is the one passed to LoadScript: Q002 is decor 2.
    Put("Decor\\Q002.sdc", HalfGuardedRoom());
    CGameWorldSetup setup;
    setup.m_DecorScripts = "Decor\\";
    setup.m_DecorModules = "Modules\\";
    setup.m_Objects = "Data\\";
    setup.m_AutomatonFile = "Events.txt";
    // Builds a new world for each call, so that no earlier roll has an influence, and returns how
    // many objects the active layer holds: 1 with the guard, 0 without.
    const auto guardsAt = [&](uint32_t second) {
        std::unique_ptr<CGameWorldLink> link = CreateGameWorld(setup);
        // The seed has to be set before the script is loaded, because the roll is made during
        // loading.
        link->SeedRandom(second);
        CDecMan& decor = static_cast<CGameWorld&>(*link).GetWorld().GetDecorManager();
        EXPECT_TRUE(decor.LoadScript(2, true));
        return decor.GetActiveLayer()->GetCount();
    };
    EXPECT_EQ(guardsAt(3), 1);
    EXPECT_EQ(guardsAt(1), 0);
    // Second 3 is asked again after another seed was used, which shows that the result depends on
    // the seed alone.
    EXPECT_EQ(guardsAt(3), 1);

    std::unique_ptr<CGameWorldLink> link = CreateGameWorld(setup);
    link->SeedRandom(1);
    CDecMan& decor = static_cast<CGameWorld&>(*link).GetWorld().GetDecorManager();
    int kept = 0;
    for (int load = 0; load < 40; ++load) {
        // The world and its seed stay the same over all loads, so each load takes the next roll of
        // the running sequence. Seeding again in this loop would repeat a single result 40 times.
        decor.Unload();
        ASSERT_TRUE(decor.LoadScript(2, true));
        kept += decor.GetActiveLayer()->GetCount();
    }
    // About 20 of 40 loads should keep the guard. The spread is near 3.2, so the limits lie some
    // three spreads away on either side, and a roll stuck on one result gives 0 or 40.
    EXPECT_GT(kept, 10);
    EXPECT_LT(kept, 30);
}

} // namespace
