/*
 * Checks what the engine does as quests, chapters and areas open, change and close. Characters,
 * effects, links and sounds are filed as records under a scope (0 game, 1 quest, 2 chapter), many
 * of them for an area; entering that area turns them into world objects or voices. Tests file
 * records while area 10 is current, then move on with EnterArea(), or by setting the world's area
 * and calling ApplyArea(), and compare the recorded calls. Closing a scope drops its records.
 */
#include "adventure/effect_link.h"
#include "adventure/sound.h"
#include "adventure_test_util.h"

namespace {

TEST_F(EngineTest, OpenQuestPreparesTheTestArea) {
    m_World.m_KnownAreas = {112};
    ASSERT_TRUE(m_pEngine->OpenQuest(5, true, true));
    EXPECT_TRUE(m_World.Called("LoadDecor 5 0"));
    EXPECT_TRUE(m_World.Called("EnterArea 112 1 0"));
    for (unsigned id : {463u, 600u, 540u}) {
        Perso* perso = m_pEngine->FindPersoInArea(id, 112);
        ASSERT_NE(perso, nullptr) << id;
        EXPECT_EQ(perso->GetScope(), 1u);
    }
    EXPECT_EQ(m_pEngine->FindPerso(437), nullptr);
    EXPECT_TRUE(m_pEngine->FindPerso(463)->m_ColliD);
    EXPECT_FALSE(m_pEngine->FindPerso(600)->m_ColliD);
    EXPECT_EQ(m_pEngine->FindPerso(540)->m_Box, 2u);
    // The list is compared whole, so order counts. The first call comes from the fixture's
    // MakeEngine(), and DropQuest has to come before the two test actions, or it could sweep them
    // away.
    EXPECT_EQ(m_pServer->m_Calls,
              (std::vector<std::string>{"SetInventoryKinds 0 1 2", "DropQuest",
                                        "RegisterAction 1 5001 112 150 600 2",
                                        "RegisterAction 1 5000 112 150 540 2"}));
    EXPECT_EQ(m_pServer->m_Quest, 5u);
    EXPECT_EQ(m_Audio.m_Banks.size(), 2u);
}

// Both attempts answer false, but what is left behind depends on the step that failed. Missing
// decor 6 leaves the quest number unset; for quest 7 the decor is there and the test area is
// unknown, which shows up after 7 has been stored.
TEST_F(EngineTest, OpenQuestFailures) {
    m_World.m_MissingDecors = {6};
    EXPECT_FALSE(m_pEngine->OpenQuest(6, false, true));
    EXPECT_EQ(m_pEngine->GetQuest(), kAdvNone);
    EXPECT_TRUE(AdvWarnings().empty());
    m_World.m_KnownAreas.clear();
    EXPECT_FALSE(m_pEngine->OpenQuest(7, true, true));
    EXPECT_EQ(m_pEngine->GetQuest(), 7u) << "the quest number is already set";
    EXPECT_TRUE(AdvWarnings().empty()) << "the caller's message is the only one";
}

TEST_F(EngineTest, OpenChapterWarnsOfMissingFilesAndGoesOn) {
    // Built by hand because MakeEngine() offers no way to prepare the server beforehand or to pass
    // true for the flag before the last argument.
    m_pEngine.reset();
    auto server = std::make_unique<CFakeEventServer>();
    server->m_LinesLoad = false;
    m_pServer = server.get();
    m_pEngine = std::make_unique<CAEngine>(m_World, &m_Audio, std::move(server), "D\\", "C\\",
                                           "V\\", "S\\", true, 80);
    ASSERT_TRUE(m_pEngine->OpenQuest(5, true, false));
    m_pEngine->OpenChapter(1);
    // Quest 5 and chapter 1 are padded to two digits in the file names, giving Q05C01. Both
    // failures are reported in loading order, and the chapter still opens: its number reaches the
    // server.
    EXPECT_EQ(AdvWarnings(),
              (std::vector<std::string>{
                  "CAEngine::OpenChapter() :\nimpossible de charger le catalogue 'Q05C01_p.cat'",
                  "CAEngine::OpenChapter() :\nimpossible de charger le script dialogue "
                  "'Q05C01_p.din'"}));
    EXPECT_EQ(m_pServer->m_Calls.back(), "MakeDialLines D\\Q05C01_p.din");
    EXPECT_EQ(m_pServer->m_Chapter, 1u);
    // Without catalog entries the subtitle says so.
    m_pEngine->PostSignal(12);
    m_World.SetArea(10);
    m_pEngine->Run();
    CWString text;
    unsigned colour = 0;
    ASSERT_TRUE(m_pEngine->GetSubtitle(text, colour));
    EXPECT_EQ(colour, 0x00ffffffu);
    EXPECT_TRUE(text == CWString("[ subtitle #12 not found ]"));
}

TEST_F(EngineTest, EnteringTheSameAreaChangesNothing) {
    StartGame();
    m_World.ClearCalls();
    // The world is still asked to enter area 10, but that is the one call made and no notification
    // follows. The unknown area 99 is refused and leaves area 10 current.
    int notified = m_World.m_Notified;
    ASSERT_TRUE(m_pEngine->EnterArea(10));
    EXPECT_EQ(m_World.m_Notified, notified);
    EXPECT_EQ(m_World.m_Calls, std::vector<std::string>{"EnterArea 10 0 0"});
    EXPECT_FALSE(m_pEngine->EnterArea(99));
    EXPECT_EQ(m_pEngine->GetArea(), 10u);
}

TEST_F(EngineTest, AreaEntryAppliesTheLinkKindsInOrder) {
    StartGame();
    m_World.m_ColliObjs[1] = m_World.m_DecorObjects[1] = m_World.m_DecorSounds[1] = true;
    m_World.m_ZITriggers[1] = m_World.m_ModTriggers[1] = true;
    m_World.m_LandTriggers[1] = m_World.m_TelTriggers[1] = true;
    m_World.m_Doors[1] = {false, false};
    // Filed in the reverse of the order they are applied.
    m_pEngine->SetDecSndLink(0, 1, 20, false);
    m_pEngine->SetObjDecLink(0, 1, 20, false);
    m_pEngine->LockDoor(0, 1, 20);
    m_pEngine->SetExitTelLink(0, 1, 20, false);
    m_pEngine->SetExitModLink(0, 1, 20, false);
    m_pEngine->SetExitLandLink(0, 1, 20, false);
    m_pEngine->SetExitZILink(0, 1, 20, false);
    m_pEngine->SetColliObjLink(0, 1, 20, false);
    // The links were filed for area 20 while area 10 was current. Clearing here makes sure that
    // the calls examined below come from the entry itself.
    m_World.ClearCalls();
    ASSERT_TRUE(m_pEngine->EnterArea(20));
    std::vector<int> order;
    for (const char* call :
         {"SetColliObjActive 1 0", "EnableZITrigger 1 0", "EnableLandTrigger 1 0",
          "EnableModuleTrigger 1 0", "EnableTeleportTrigger 1 0", "LockDoor 1 1",
          "SetDecorActive 1 0", "SetDecorSoundActive 1 0"}) {
        // Stores the position of the call in the record. The check below catches a missing call,
        // and rising positions then prove the order.
        order.push_back(m_World.IndexOf(call));
        EXPECT_GE(order.back(), 0) << call;
    }
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(m_pServer->m_Area, 20u);
    EXPECT_TRUE(m_World.m_AreaEntered);
    EXPECT_GT(m_World.m_ClockResets, 0);
}

TEST_F(EngineTest, CharactersLeaveComeAlongAndArrive) {
    StartGame();
    ASSERT_TRUE(m_pEngine->AddPerso(1, 2, 1, 10, kAdvNone, kAdvNone, true, true, true));
    ASSERT_TRUE(m_pEngine->AddPerso(1, 3, 1, 10, kAdvNone, kAdvNone, true, true, true));
    // Character 4 is filed for area 20 as hidden, and its effect is started while that area is not
    // current. Both requests wait on the records until arrival, when the character is loaded and
    // hidden and the effect loaded and started.
    ASSERT_TRUE(m_pEngine->AddPerso(2, 4, 5, 20, kAdvNone, kAdvNone, true, false, true));
    ASSERT_TRUE(m_pEngine->LoadFX(2, 900, 4, false));
    ASSERT_TRUE(m_pEngine->StartFX(900));
    m_World.ClearCalls();
    // The player and character 2 walk into area 20 with the decor.
    m_World.m_Entities[1].m_Area = 20;
    m_World.m_Entities[2].m_Area = 20;
    m_World.SetArea(20);
    m_pEngine->ApplyArea();
    EXPECT_EQ(m_pEngine->FindPersoInArea(2, 20), m_pEngine->FindPerso(2));
    EXPECT_EQ(m_pEngine->FindPerso(2)->GetScope(), 1u);
    EXPECT_FALSE(m_World.Called("UnloadEntity 0 2"));
    EXPECT_TRUE(m_World.Called("UnloadEntity 0 3"));
    EXPECT_EQ(m_pEngine->FindPersoInArea(3, 10), m_pEngine->FindPerso(3));
    EXPECT_TRUE(m_World.Called("LoadPerso 4 5 20 -1"));
    EXPECT_TRUE(m_World.Called("SetVisible 4 0"));
    EXPECT_TRUE(m_World.Called("LoadFXOnEntity 900 4 0"));
    EXPECT_TRUE(m_World.Called("StartFX 900"));
}

// A character may have records in several areas, but an area does not take a second one of the
// same scope. Moving the walker to area 20 is therefore refused with a warning, and the record
// stays in area 10 both in the list and in its own area word. Area 30 is free and takes the same
// record object.
TEST_F(EngineTest, AMoveRefusedByTheNewAreaKeepsTheRecordWhole) {
    StartGame();
    ASSERT_TRUE(m_pEngine->AddPerso(1, 2, 1, 10, kAdvNone, kAdvNone, true, true, true));
    // Area 20 already files a quest-scope record of character 2.
    ASSERT_TRUE(m_pEngine->AddPerso(1, 2, 1, 20, kAdvNone, kAdvNone, true, true, true));
    Perso* walker = m_pEngine->FindPersoInArea(2, 10);
    m_World.m_Entities[2].m_Area = 20;
    m_World.SetArea(20);
    m_pEngine->ApplyArea();
    EXPECT_EQ(m_pEngine->FindPersoInArea(2, 10), walker);
    EXPECT_EQ(walker->GetArea(), 10u);
    ASSERT_EQ(AdvWarnings().size(), 1u);
    EXPECT_NE(AdvWarnings()[0].find("#2"), std::string::npos);
    // The same through the game process's move.
    AdvWarnings().clear();
    EXPECT_FALSE(m_pEngine->MovePersoToArea(2, 20));
    EXPECT_EQ(m_pEngine->FindPersoInArea(2, 10), walker);
    EXPECT_EQ(AdvWarnings().size(), 1u);
    EXPECT_TRUE(m_pEngine->MovePersoToArea(2, 30));
    EXPECT_EQ(m_pEngine->FindPersoInArea(2, 30), walker);
    EXPECT_EQ(walker->GetArea(), 30u);
}

TEST_F(EngineTest, EffectLinksFollowTheArea) {
    StartGame();
    ASSERT_TRUE(m_pEngine->LoadFXBox(0, 800, 3, 10, true)); // stays running into area 20
    ASSERT_TRUE(m_pEngine->LoadFXBox(0, 801, 4, 10, true)); // plays out before the player leaves
    ASSERT_TRUE(m_pEngine->LoadFXBox(0, 802, 5, 20, false));
    m_pEngine->StartFX(800);
    m_pEngine->StartFX(801);
    // Starting a link of another area sets Started only.
    m_World.ClearCalls();
    EXPECT_TRUE(m_pEngine->StartFX(802));
    EXPECT_TRUE(m_World.Calls("StartFX").empty());
    // Changes the effects in the world without telling the engine; ApplyArea() has to notice.
    // Effect 800 stays loaded and its link moves to the list of area 20, 801 is unloaded, and 802
    // is loaded and started because of the mark set earlier.
    m_World.m_Effects[800].m_Area = 20;
    m_World.m_Effects[801].m_Done = true;
    m_World.SetArea(20);
    m_pEngine->ApplyArea();
    EXPECT_FALSE(m_World.Called("UnloadFX 800"));
    EXPECT_TRUE(m_World.Called("UnloadFX 801"));
    EXPECT_TRUE(m_World.Called("LoadFXAtBox 802 5 20 0"));
    EXPECT_TRUE(m_World.Called("StartFX 802"));
    EXPECT_NE(FindLinkArea(m_pEngine->m_FXLinks, 20)->Root().Find(800), nullptr);
    EXPECT_EQ(m_pEngine->FindFX(800)->GetArea(), 10u) << "the link's own area word is kept";
    // Back in area 10: the played-out effect is loaded but not started again.
    m_World.ClearCalls();
    m_World.SetArea(10);
    m_pEngine->ApplyArea();
    EXPECT_TRUE(m_World.Called("LoadFXAtBox 801 4 10 1"));
    EXPECT_FALSE(m_World.Called("StartFX 801"));
    // A link's Done mark comes only from a restore.
    EXPECT_FALSE(m_pEngine->IsFXDone(801));
}

TEST_F(EngineTest, FloatingAndCarriedEffects) {
    StartGame();
    ASSERT_TRUE(m_pEngine->LoadFXBox(0, 800, 3, 10, true));
    EXPECT_FALSE(m_pEngine->LinkFX(800, 1, "hand")) << "a link is no floating effect";
    ASSERT_TRUE(m_pEngine->LoadFloatFX(1, 810));
    // Linking takes the effect out of the quest's floating list and unlinking puts it back, which
    // is why closing the quest unloads it at the end.
    ASSERT_TRUE(m_pEngine->LinkFX(810, 1, "hand"));
    EXPECT_TRUE(m_pEngine->GetFloatList(1).IsEmpty());
    EXPECT_TRUE(m_World.Called("LinkFX 810 1 hand 1"));
    ASSERT_TRUE(m_pEngine->StartFX(810));
    ASSERT_TRUE(m_pEngine->UnlinkFX(810, 1));
    EXPECT_NE(m_pEngine->GetFloatList(1).FindById(810), nullptr);
    // Stopping an effect carried by a character of another area answers false.
    ASSERT_TRUE(m_pEngine->AddPerso(1, 2, 1, 20, kAdvNone, kAdvNone, true, true, true));
    ASSERT_TRUE(m_pEngine->LoadLinkFX(1, 811, 2, "head", true));
    EXPECT_FALSE(m_pEngine->StopFX(811));
    EXPECT_TRUE(m_pEngine->StartFX(811)) << "started on the record, any area";
    // Closing the quest unloads its floating effects.
    m_World.ClearCalls();
    m_pEngine->CloseChapter();
    m_pEngine->CloseQuest();
    EXPECT_TRUE(m_World.Called("UnloadFX 810"));
    EXPECT_TRUE(m_pEngine->GetFloatList(1).IsEmpty());
}

TEST_F(EngineTest, PositionalSoundsHaveVoicesOnlyInTheirArea) {
    StartGame();
    ASSERT_TRUE(m_pEngine->LoadSound3D(2, "wind", 5, 2, 20));
    // The sound is filed for area 20 while area 10 is current, so it has no voice yet and cannot
    // be played.
    EXPECT_FALSE(m_pEngine->PlaySound(5, 80, true));
    ASSERT_TRUE(m_pEngine->EnterArea(20));
    EXPECT_TRUE(m_World.Called("PlaceSound3D 2 1"));
    ASSERT_TRUE(m_pEngine->PlaySound(5, 80, true));
    auto* voice = static_cast<CFakeAudio::Voice*>(m_pEngine->Find3DSound(5)->GetVoice());
    EXPECT_TRUE(voice->m_Playing);
    EXPECT_EQ(voice->m_Volume, 80);
    // Leaving the area destroys the voice, so the pointer fetched above is dead and has to be
    // fetched again after the return. Unlike a started effect, a playing sound is not resumed.
    ASSERT_TRUE(m_pEngine->EnterArea(10));
    EXPECT_EQ(m_pEngine->Find3DSound(5)->GetVoice(), nullptr);
    ASSERT_TRUE(m_pEngine->EnterArea(20));
    voice = static_cast<CFakeAudio::Voice*>(m_pEngine->Find3DSound(5)->GetVoice());
    ASSERT_NE(voice, nullptr);
    EXPECT_FALSE(voice->m_Playing) << "a new, silent voice";
}

TEST_F(EngineTest, TwoSoundsOfOneIdKeepTheirOwnVoices) {
    StartGame();
    ASSERT_TRUE(m_pEngine->LoadSound(2, "bell", 5));
    ASSERT_TRUE(m_pEngine->LoadSound3D(2, "wind", 5, 2, 10));
    ASSERT_TRUE(m_pEngine->LoadSound(2, "bell", 6));
    ASSERT_TRUE(m_pEngine->LoadSound(2, "bell", 6));
    // Four loads made four voices in the last bank; the positional one has its voice at once
    // because area 10 is current. The count then goes from 4 to 3 to 2, one voice for each unload.
    CFakeAudio::Bank* bank = m_Audio.m_Banks.back();
    ASSERT_EQ(bank->m_Voices.size(), 4u);
    // Unloading id 5 deletes the positional sound only, and only its voice.
    ASSERT_TRUE(m_pEngine->UnloadSound(5));
    EXPECT_EQ(m_pEngine->Find3DSound(5), nullptr);
    ASSERT_NE(m_pEngine->FindScopeSound(5), nullptr);
    EXPECT_TRUE(m_pEngine->PlaySound(5, 50, false));
    EXPECT_EQ(bank->m_Voices.size(), 3u);
    EXPECT_EQ(bank->m_Voices[0].get(), m_pEngine->FindScopeSound(5)->GetVoice());
    // Two loads of one id: unloading the first leaves the second its voice.
    ASSERT_TRUE(m_pEngine->UnloadSound(6));
    ASSERT_NE(m_pEngine->FindScopeSound(6), nullptr);
    EXPECT_TRUE(m_pEngine->PlaySound(6, 50, false));
    EXPECT_EQ(bank->m_Voices.size(), 2u);
}

TEST_F(EngineTest, SoundOffKeepsTheObjectsSilent) {
    // This replaces the engine, so it must come before StartGame(); otherwise the opened quest
    // would go with the old engine.
    MakeEngine(nullptr);
    StartGame();
    // False means that there is no voice, yet the records are filed and can be found. The stream
    // is accepted too, but its volume reads 0 instead of the 50 asked for.
    EXPECT_FALSE(m_pEngine->LoadSound(0, "bell", 5));
    EXPECT_FALSE(m_pEngine->LoadSound3D(0, "wind", 6, 1, 10));
    EXPECT_NE(m_pEngine->FindScopeSound(5), nullptr);
    EXPECT_NE(m_pEngine->Find3DSound(6), nullptr);
    EXPECT_FALSE(m_pEngine->PlaySound(5, 10, false));
    EXPECT_TRUE(m_pEngine->PlayStream("music", 50));
    int volume = -1;
    EXPECT_TRUE(m_pEngine->GetStreamVolume(volume));
    EXPECT_EQ(volume, 0);
}

TEST_F(EngineTest, ScriptStreamReplacesAPlayingOneWithoutAFade) {
    StartGame();
    ASSERT_TRUE(m_pEngine->PlayStream("one", 40));
    // Leaves just the exchange in the record: the old stream is stopped and deleted before the new
    // one is opened, under the same number 1.
    m_Audio.m_Calls.clear();
    ASSERT_TRUE(m_pEngine->PlayStream("two", 60));
    EXPECT_EQ(m_Audio.m_Calls, (std::vector<std::string>{"Stop 1 0", "Delete 1",
                                                         "Open 1 S\\two.qms 1 60 0", "Play 1"}));
    int volume = 0;
    ASSERT_TRUE(m_pEngine->GetStreamVolume(volume));
    EXPECT_EQ(volume, 60);
    EXPECT_TRUE(m_pEngine->SetStreamVolume(20, true));
    EXPECT_TRUE(m_pEngine->StopStream(true));
    EXPECT_FALSE(m_pEngine->StopStream(true));
    EXPECT_FALSE(m_pEngine->GetStreamVolume(volume));
}

TEST_F(EngineTest, ClosingScopesDropTheirRecordsAndFlagThePlayer) {
    StartGame();
    ASSERT_TRUE(m_pEngine->LoadAccess(1, 70, false));
    EXPECT_TRUE(m_World.Called("SetActive 70 0"));
    ASSERT_TRUE(m_pEngine->AddPerso(2, 2, 1, 20, kAdvNone, kAdvNone, true, true, true));
    // Scopes close from the inside out. Character 2 has chapter scope and goes first; the player's
    // record has quest scope and lasts until CloseQuest(), which sets the flag and unloads the
    // player and access 70.
    m_pEngine->CloseChapter();
    EXPECT_EQ(m_pEngine->FindPerso(2), nullptr);
    EXPECT_FALSE(m_pEngine->m_PlayerRecordDropped);
    m_pEngine->CloseQuest();
    EXPECT_TRUE(m_pEngine->m_PlayerRecordDropped);
    EXPECT_TRUE(m_World.Called("UnloadEntity 4 70"));
    EXPECT_EQ(m_pEngine->FindPerso(1), nullptr);
    EXPECT_TRUE(m_World.Called("UnloadEntity 0 1"));
}

} // namespace
