/*
 * Tests the options screen and the sound card, graphics card, volume and language dialogs it
 * opens, using a made-up list of devices and a fake audio layer. The options screen opens a dialog
 * as a nested modal run, and the RunWith callback keeps counting frames through it, so one switch
 * on the frame number can click a button, act inside the dialog and then check the screen again.
 * Confirming hands the dialog's choice back to the screen, whereas Escape hands back what the
 * dialog began with. The registered devices and the locale presets are shared state that the
 * fixture puts back after a test.
 */
#include "frontend/device_dialogs.h"
#include "frontend/language_dialog.h"
#include "frontend/options_screen.h"
#include "frontend/volume_dialog.h"
#include "shell/locale_presets.h"
#include "shell/music_task.h"
#include "startup_fakes.h"
#include "startup_templates.h"
#include "widgets/widget_commutateur.h"
#include "widgets/widget_list_box.h"
#include "widgets/widget_slider.h"
#include "widgets/widget_statique.h"

namespace {

class OptionsTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        // Registers the address of a fixture member, so TearDown has to unregister it before the
        // fixture is destroyed.
        SetStartupDevices(&m_Devices);
        PutTemplate("Opt28", OptionsTemplate(false));
        PutTemplate("Opl28", OptionsTemplate(true));
        PutTemplate("GCr28", CardTemplate());
        PutTemplate("SCr28", CardTemplate());
        PutTemplate("SndV8", VolumeTemplate());
        PutTemplate("Lang8", LanguageTemplate());
        // Device 0 has Direct3D and device 1 does not; the acceleration test relies on index 1
        // being the plain one.
        m_Devices.m_Displays = {{"primary", "Carte 3D", true}, {"second", "Carte plate", false}};
        // The first flag gives a driver its 3D mark and the second its Certified mark. Son A
        // therefore shows both, Son B none and Son C only the second.
        m_Devices.m_Drivers = {Driver("Son A", true, true), Driver("Son B", false, false),
                               Driver("Son C", false, true)};
        m_pMouse = new CMouse;
        ASSERT_TRUE(AddProcess(m_pMouse, true, false, true));
    }
    void TearDown() override {
        SetStartupDevices(nullptr);
        // Tests change m_bHalf and m_bRtlTrackBar directly in the shared presets, and those
        // changes would leak into later tests without this.
        ResetLocalePresets();
        FrontEndTest::TearDown();
    }
    // Builds a screen with fixed values for what the tests seldom vary: sound invert off, shadows
    // on, volume 80, voice language 0 and text language 1. The languages flag also picks the
    // template, because only Opl28 has the language widgets.
    std::unique_ptr<CIntOptions> Options(int driver, int device, bool accel, bool large,
                                         CMusicTask* music = nullptr, bool languages = false) {
        return std::make_unique<CIntOptions>(languages ? "Opl28" : "Opt28", driver, device, accel,
                                             false, true, false, large, 80, 0, 1, languages, music,
                                             100);
    }
    // The widget must exist, since the result of FindWidget is used unchecked and is null for an
    // unknown id. The text is copied, so it stays valid after the widget changes.
    static std::u16string Text(CWidgetInterface& screen, int id) {
        return std::u16string(screen.FindWidget(id)->GetText().View());
    }
    // Gives null when the widget is not a switch. In these tests state 1 means on or chosen, and
    // state 2 means off.
    static CWidgetCommutateur* SwitchOf(CWidgetInterface& screen, int id) {
        return dynamic_cast<CWidgetCommutateur*>(screen.FindWidget(id));
    }
    // The rows of a list, each as its cells' texts joined by '|'.
    static std::vector<std::u16string> Rows(CWidgetListBox* list) {
        std::vector<std::u16string> rows;
        for (int r = 0; r < list->GetRowCount(); ++r) {
            std::u16string row;
            for (CNamedObject* node : list->GetRow(r)->GetChildren()) {
                // The bar is added only once the row has some text, so a row with a single cell
                // has no bar and three cells give "Son A|3D|Certified".
                if (!row.empty()) row += u"|";
                row += static_cast<CWidgetObjet*>(node)->GetText().View();
            }
            rows.push_back(row);
        }
        return rows;
    }

    CListedDevices m_Devices;
    CMouse* m_pMouse = nullptr;
};

TEST_F(OptionsTest, TheScreenShowsItsValues) {
    // Driver index 1 is the second of three, hence Son B below; device 0 is the first display.
    auto options = Options(1, 0, true, true);
    ASSERT_TRUE(options->Begin());
    EXPECT_EQ(Text(*options, 100120), u"Son B");
    EXPECT_EQ(Text(*options, 100119), u"Carte 3D");
    EXPECT_EQ(Text(*options, 100128), u"80 %");
    EXPECT_EQ(SwitchOf(*options, 100106)->GetState(), 1);
    EXPECT_EQ(SwitchOf(*options, 100108)->GetState(), 2);
    EXPECT_EQ(SwitchOf(*options, 100110)->GetState(), 1);
    EXPECT_EQ(SwitchOf(*options, 100113)->GetState(), 2);
    EXPECT_TRUE(SwitchOf(*options, 100106)->IsEnabled());
    EXPECT_TRUE(options->FindWidget(100111)->HasFocus());
    EXPECT_EQ(options->FindWidgetByName("IDCARTEG2")->GetPointerShape(), 104);
    EXPECT_EQ(SwitchOf(*options, 100118)->GetPointerShape(), 104);
    // No driver and no device: their texts from the catalog.
    auto none = Options(-1, -1, true, true);
    ASSERT_TRUE(none->Begin());
    EXPECT_EQ(Text(*none, 100120), u"Pas de son");
    EXPECT_EQ(Text(*none, 100119), u"Aucune carte");
    // Indexes past the lists read nothing beyond them.
    auto past = Options(7, 9, true, true);
    ASSERT_TRUE(past->Begin());
    EXPECT_EQ(Text(*past, 100120), u"Pas de son");
    EXPECT_EQ(Text(*past, 100119), u"Aucune carte");
}

TEST_F(OptionsTest, TheTwoSizesWorkAsRadioButtons) {
    auto options = Options(0, 0, true, true);
    int step = 0;
    EXPECT_TRUE(RunWith(*options, [&](int) {
        CWidgetCommutateur* small = SwitchOf(*options, 100116);
        CWidgetCommutateur* large = SwitchOf(*options, 100118);
        // The checks look at the effect of the clicks made one step earlier, because a click is
        // handled only after the callback has returned.
        switch (step++) {
        case 0:
            EXPECT_EQ(large->GetState(), 1);
            EXPECT_FALSE(large->IsEnabled());
            EXPECT_EQ(small->GetState(), 2);
            EXPECT_TRUE(small->IsEnabled());
            // Both clicks go out in the same step. The one on the disabled switch must have no
            // effect, so the next step has to find the small size chosen.
            Click(large); // the chosen size cannot be clicked again
            Click(small);
            break;
        case 1:
            EXPECT_FALSE(options->m_bLargeScreen);
            EXPECT_EQ(small->GetState(), 1);
            EXPECT_FALSE(small->IsEnabled());
            EXPECT_EQ(large->GetState(), 2);
            EXPECT_TRUE(large->IsEnabled());
            Click(large);
            break;
        case 2:
            EXPECT_TRUE(options->m_bLargeScreen);
            EXPECT_EQ(large->GetState(), 1);
            Click(SwitchOf(*options, 100108)); // sound invert on
            Click(SwitchOf(*options, 100110)); // shadows off
            break;
        // Closes the screen once the three scripted steps are done.
        default:
            Click(options->FindWidget(100111));
        }
    }));
    EXPECT_TRUE(options->m_bLargeScreen);
    EXPECT_TRUE(options->m_bSoundInvert);
    EXPECT_FALSE(options->m_bShadows);
}

TEST_F(OptionsTest, ADeviceWithoutDirect3DGreysAccelerationAndKeepsItsValue) {
    auto options = Options(0, 1, true, true);
    EXPECT_TRUE(RunWith(*options, [&](int frame) {
        if (frame == 1) {
            EXPECT_FALSE(SwitchOf(*options, 100106)->IsEnabled());
            // The switch is disabled on device 1, so this click must not change it: the value
            // stays true and the state 1, ready for a device that has Direct3D.
            Click(SwitchOf(*options, 100106));
        } else {
            Key(1); // Escape on the focused close button closes like a click
        }
    }));
    EXPECT_TRUE(options->m_bAcceleration);
    EXPECT_EQ(SwitchOf(*options, 100106)->GetState(), 1);
}

TEST_F(OptionsTest, TheDialogsHandBackTheirChoices) {
    auto options = Options(-1, 0, true, true);
    EXPECT_TRUE(RunWith(*options, [&](int frame) {
        switch (frame) {
        case 1:
            Click(options->FindWidget(100104)); // sound card
            break;
        case 2: {
            // Inside the sound dialog: choose the third driver and confirm.
            auto* dialog = dynamic_cast<CIntCarteSon*>(GetModalList().GetTail());
            // An ASSERT inside the lambda returns from the lambda only. It keeps the lines below
            // from using a null dialog, but the run itself goes on.
            ASSERT_NE(dialog, nullptr);
            // Row 0 is the entry for no sound, so row 3 is driver 2, which is Son C.
            dialog->m_pList->Select(3, true);
            Key(28);
            break;
        }
        case 3:
            EXPECT_EQ(options->m_SoundDriver, 2);
            EXPECT_EQ(Text(*options, 100120), u"Son C");
            // The focus has to be back on the close button after the dialog has gone, as it was
            // when the screen opened.
            EXPECT_TRUE(options->FindWidget(100111)->HasFocus());
            Click(options->FindWidget(100102)); // graphics card
            break;
        case 4:
            Key(1); // Escape: the device it was given
            break;
        default:
            Click(options->FindWidget(100111));
        }
    }));
    EXPECT_EQ(options->m_SoundDriver, 2);
    EXPECT_EQ(options->m_DisplayDevice, 0);
}

TEST_F(OptionsTest, WithoutADeviceTheGraphicsCardButtonDoesNothing) {
    auto options = Options(0, -1, true, true);
    EXPECT_TRUE(RunWith(*options, [&](int frame) {
        if (frame == 1) {
            Click(options->FindWidget(100102));
        } else {
            // Still the options screen's own frame: no dialog opened.
            EXPECT_EQ(GetModalList().GetCount(), 1);
            Click(options->FindWidget(100111));
        }
    }));
    EXPECT_EQ(options->m_DisplayDevice, -1);
}

TEST_F(OptionsTest, TheMusicPlaysAtAFifthDuringTheVolumeDialog) {
    m_Audio.m_bSoundOn = true;
    m_Audio.m_bStreaming = true;
    auto* music = new CMusicTask("", "ACCUEIL2", 100);
    ASSERT_TRUE(AddProcess(music, true, false, true));
    auto options = Options(0, 0, true, true, music);
    std::vector<int> volumes;
    EXPECT_TRUE(RunWith(*options, [&](int frame) {
        // Recorded before the frame's own action. The first entry is therefore the volume before
        // the dialog, the second the volume inside it, and the last the one after it closed.
        volumes.push_back(m_Audio.m_Slots[0].volume);
        if (frame == 1)
            Click(options->FindWidget(100127));
        else if (frame == 2)
            Key(28); // confirms the volume dialog
        else
            Click(options->FindWidget(100111));
    }));
    ASSERT_GE(volumes.size(), 3u);
    EXPECT_EQ(volumes[0], 100);
    // A fifth of 100 is 20. The call list checked below shows that this change is made as a fade.
    EXPECT_EQ(volumes[1], 20);
    EXPECT_EQ(volumes.back(), 100);
    EXPECT_NE(std::find(m_Audio.m_Calls.begin(), m_Audio.m_Calls.end(), "volume 0 20 fade"),
              m_Audio.m_Calls.end());
    // The test created the task, so it takes it out of the process list before deleting it;
    // otherwise the list would keep a pointer to a deleted object.
    RemoveProcess(music);
    delete music;
}

TEST_F(OptionsTest, LanguagesShowAsFolderNames) {
    auto same = std::make_unique<CIntOptions>("Opl28", 0, 0, true, false, false, false, true, 50, 2,
                                              2, true, nullptr, 100);
    ASSERT_TRUE(same->Begin());
    // Voice and text language are both 2 here, so the name appears once. Two different languages
    // are joined by a slash, as in the next case.
    EXPECT_EQ(Text(*same, 100131), u"german");
    auto both = Options(0, 0, true, true, nullptr, true);
    ASSERT_TRUE(both->Begin());
    EXPECT_EQ(Text(*both, 100131), u"english / french");
    // Without the option the template needs no language widgets.
    auto plain = Options(0, 0, true, true);
    EXPECT_TRUE(plain->Begin());
    EXPECT_EQ(GetLanguageName(14), "US");
    // Index 14 is the last language. An index past the end, or -1 for the display name, gives an
    // empty text.
    EXPECT_EQ(GetLanguageName(15), "");
    EXPECT_EQ(GetLanguageDisplayName(0).View(), u"English");
    EXPECT_EQ(GetLanguageDisplayName(-1).View(), u"");
}

// The language button opens the language dialog; what it hands back is shown by folder names
// and kept for the controller; Escape hands back what the screen had.
TEST_F(OptionsTest, TheLanguageDialogHandsBackBothLanguages) {
    struct Case {
        int closeKey; // 28 Enter, 1 Escape
        int voices;
        int texts;
    };
    // Enter takes the rows selected in the dialog, 5 and 7. Escape must give back 0 and 1, the
    // languages that Options() passes to the screen.
    for (const Case& c : {Case{28, 5, 7}, Case{1, 0, 1}}) {
        SCOPED_TRACE(c.closeKey);
        auto options = Options(0, 0, true, true, nullptr, true);
        EXPECT_TRUE(RunWith(*options, [&](int frame) {
            switch (frame) {
            case 1:
                Click(options->FindWidget(100130));
                break;
            case 2: {
                auto* dialog = dynamic_cast<CIntChoixLangue*>(GetModalList().GetTail());
                ASSERT_NE(dialog, nullptr);
                dialog->m_pVoiceList->Select(5, true);
                dialog->m_pTextList->Select(7, true);
                Key(c.closeKey);
                break;
            }
            case 3:
                EXPECT_EQ(GetModalList().GetTail(), options.get()) << "the dialog is gone";
                EXPECT_TRUE(options->FindWidget(100111)->HasFocus());
                // The same frame that checks the screen also closes it, and later frames would
                // only repeat the click.
                [[fallthrough]];
            default:
                Click(options->FindWidget(100111));
            }
        }));
        EXPECT_EQ(options->m_VoiceLanguage, c.voices);
        EXPECT_EQ(options->m_TextLanguage, c.texts);
        const std::string shown = std::string(GetLanguageName(c.voices).c_str()) + " / " +
                                  GetLanguageName(c.texts).c_str();
        // The folder names are plain ASCII, so copying them character by character gives the right
        // UTF-16 text.
        EXPECT_EQ(Text(*options, 100131), std::u16string(shown.begin(), shown.end()));
    }
    // Without the language option the screen has no language button to open it.
    auto plain = Options(0, 0, true, true);
    ASSERT_TRUE(plain->Begin());
    EXPECT_EQ(plain->FindWidget(100130), nullptr);
}

class DeviceDialogTest : public OptionsTest {};

TEST_F(DeviceDialogTest, SoundRowsCarryTheirMarks) {
    CIntCarteSon dialog("SCr28", 1);
    ASSERT_TRUE(dialog.Begin());
    EXPECT_EQ(Rows(dialog.m_pList),
              (std::vector<std::u16string>{u"Pas de son", u"Son A|3D|Certified", u"Son B",
                                           u"Son C|Certified"}));
    // The given driver 1 sits in row 2, one below its index, because the entry for no sound comes
    // first. The graphics list has no such entry, so there device 1 is row 1.
    EXPECT_EQ(dialog.m_pList->GetSelected(), 2);
    // Cell 200 is narrower here than the 380 of the graphics list, whose rows have a single cell
    // and no marks beside it.
    EXPECT_EQ(dialog.m_pList->GetRow(1)->FindById(200)->GetWidth(), 285);
    EXPECT_TRUE(dialog.FindWidget(100106)->HasFocus());
    EXPECT_EQ(dialog.m_pList->GetPointerShape(), 104);
    CIntCarteGraphique cards("GCr28", 1);
    ASSERT_TRUE(cards.Begin());
    EXPECT_EQ(Rows(cards.m_pList), (std::vector<std::u16string>{u"Carte 3D", u"Carte plate"}));
    EXPECT_EQ(cards.m_pList->GetSelected(), 1);
    EXPECT_EQ(cards.m_pList->GetRow(0)->FindById(200)->GetWidth(), 380);
}

TEST_F(DeviceDialogTest, IndexesOutsideTheListsAndNoDriverAtAll) {
    struct Case {
        const char* what;
        int drivers;
        int given;
        int choice;
        int row;
    };
    // The row is the choice plus one, so -1 is row 0. Driver 7 of three falls back to driver 0 in
    // row 1, while with an empty list even a given 2 becomes -1.
    const Case cases[] = {
        {"a driver beyond the list selects the first", 3, 7, 0, 1},
        {"no sound stays no sound", 3, -1, -1, 0},
        {"no driver at all hands back -1", 0, 2, -1, 0},
        {"no driver, none given", 0, -1, -1, 0},
    };
    for (const Case& c : cases) {
        // The cases with three drivers come first because growing the list again after a resize to
        // 0 would only add blank entries.
        m_Devices.m_Drivers.resize(static_cast<size_t>(c.drivers));
        CIntCarteSon dialog("SCr28", c.given);
        EXPECT_EQ(RunWith(dialog, [](int) { Key(28); }), 1) << c.what;
        EXPECT_EQ(dialog.m_Choice, c.choice) << c.what;
        EXPECT_EQ(dialog.m_pList->GetSelected(), c.row) << c.what;
    }
    CIntCarteGraphique cards("GCr28", 5);
    EXPECT_EQ(RunWith(cards, [](int) { Key(28); }), 1);
    // Device 5 is past the two displays, so the dialog falls back to the first one.
    EXPECT_EQ(cards.m_Choice, 0);
}

TEST_F(DeviceDialogTest, EscapeHandsBackTheInitialChoice) {
    CIntCarteSon dialog("SCr28", 2);
    EXPECT_EQ(RunWith(dialog,
                      [&](int frame) {
                          if (frame == 1) {
                              dialog.m_pList->Select(0, true);
                          } else {
                              Key(1);
                          }
                      }),
              1);
    EXPECT_EQ(dialog.m_Choice, 2);
    // Escape also moves the selection back, from row 0 chosen in the first frame to row 3, the row
    // of driver 2.
    EXPECT_EQ(dialog.m_pList->GetSelected(), 3);
    CIntCarteGraphique cards("GCr28", 1);
    EXPECT_EQ(RunWith(cards,
                      [&](int frame) {
                          if (frame == 1)
                              cards.m_pList->Select(0, true);
                          else
                              Key(1);
                      }),
              1);
    EXPECT_EQ(cards.m_Choice, 1);
    // A click on confirm takes the selected row.
    CIntCarteGraphique clicked("GCr28", 1);
    RunWith(clicked, [&](int frame) {
        if (frame == 1)
            clicked.m_pList->Select(0, true);
        else
            Click(clicked.FindWidget(100106));
    });
    EXPECT_EQ(clicked.m_Choice, 0);
}

class VolumeDialogTest : public OptionsTest {};

TEST_F(VolumeDialogTest, EscapeRestoresSliderTextAndTestVoice) {
    // Both switches are set before the dialog is begun, so that it starts its test voice. The
    // confirm test below leaves them alone and gets no voice.
    m_Audio.m_bSoundOn = true;
    m_Audio.m_bStreaming = true;
    CIntVolumeSon dialog("SndV8", 60);
    std::vector<std::string> seen;
    EXPECT_EQ(
        RunWith(dialog,
                [&](int frame) {
                    if (frame == 1) {
                        ASSERT_NE(dialog.m_pTestSound, nullptr);
                        EXPECT_NE(
                            std::string(dialog.m_pTestSound->m_Path.c_str()).find("foul7183.QMS"),
                            std::string::npos);
                        EXPECT_EQ(m_Audio.m_Slots[0].volume, 60);
                        // One slider change has to reach three places by the next frame: the
                        // level, the percentage text and the volume of the playing voice.
                        dialog.m_pSlider->SetValue(25);
                    } else if (frame == 2) {
                        EXPECT_EQ(dialog.m_Level, 25);
                        EXPECT_EQ(Text(dialog, 100126), u"25 %");
                        EXPECT_EQ(m_Audio.m_Slots[0].volume, 25);
                        Key(1);
                    }
                }),
        1);
    EXPECT_EQ(dialog.m_Level, 60);
    EXPECT_EQ(dialog.m_pSlider->GetValue(), 60);
    EXPECT_EQ(Text(dialog, 100126), u"60 %");
    // The pointer is cleared together with the voice, so the closed dialog holds no reference to a
    // deleted task.
    EXPECT_EQ(dialog.m_pTestSound, nullptr);
    // The voice's volume went back before it stopped.
    const auto back = std::find(m_Audio.m_Calls.begin(), m_Audio.m_Calls.end(), "volume 0 60");
    EXPECT_NE(back, m_Audio.m_Calls.end());
    EXPECT_FALSE(m_Audio.m_Slots[0].open);
    EXPECT_EQ(FindProcess("MusicTask"), nullptr);
}

TEST_F(VolumeDialogTest, ADialogDeletedWhileOpenStopsItsVoice) {
    m_Audio.m_bSoundOn = true;
    m_Audio.m_bStreaming = true;
    auto dialog = std::make_unique<CIntVolumeSon>("SndV8", 50);
    ASSERT_TRUE(dialog->Begin());
    EXPECT_NE(FindProcess("MusicTask"), nullptr);
    // No key or click closes the dialog here, so stopping the voice and removing its process is
    // left to the destructor.
    dialog.reset();
    EXPECT_EQ(FindProcess("MusicTask"), nullptr);
    EXPECT_FALSE(m_Audio.m_Slots[0].open);
}

// The program's end clears the process list, which deletes the voice, before the dialog goes.
TEST_F(VolumeDialogTest, ADialogLeftOpenAtTheProgramsEndDeletesItsVoiceOnce) {
    m_Audio.m_bSoundOn = true;
    m_Audio.m_bStreaming = true;
    auto dialog = std::make_unique<CIntVolumeSon>("SndV8", 50);
    ASSERT_TRUE(dialog->Begin());
    ASSERT_NE(FindProcess("MusicTask"), nullptr);
    ClearProcessLayer();
    // The destructor now runs after the voice has been deleted with the list. It must notice that
    // and not delete it a second time.
    dialog.reset();
    EXPECT_EQ(GetProcessList().GetCount(), 0);
}

TEST_F(VolumeDialogTest, ConfirmKeepsTheLevelAndNoSoundMeansNoVoice) {
    CIntVolumeSon dialog("SndV8", 60);
    EXPECT_EQ(RunWith(dialog,
                      [&](int frame) {
                          if (frame == 1) {
                              EXPECT_EQ(dialog.m_pTestSound, nullptr);
                              dialog.m_pSlider->SetValue(35);
                          } else {
                              Click(dialog.FindWidget(100106));
                          }
                      }),
              1);
    EXPECT_EQ(dialog.m_Level, 35);
    // Without sound, neither opening the dialog nor moving the slider may reach the audio layer,
    // although the level itself still changes to 35.
    EXPECT_TRUE(m_Audio.m_Calls.empty());
}

TEST_F(VolumeDialogTest, ARightToLeftPresetReversesTheSlider) {
    for (bool rtl : {false, true}) {
        GetLocalePreset(GetCurrentPreset()).m_bRtlTrackBar = rtl;
        CIntVolumeSon dialog("SndV8", 30);
        ASSERT_TRUE(dialog.Begin());
        EXPECT_EQ(dialog.m_pSlider->GetValue(), 30);
        // Only the position is mirrored: a value of 30 sits at 100 - 30 = 70 from the left. The
        // value read by the dialog stays 30 in both directions.
        EXPECT_EQ(dialog.m_pSlider->GetPosition(), rtl ? 70 : 30);
    }
}

class LanguageDialogTest : public OptionsTest {};

TEST_F(LanguageDialogTest, HalfPresetsAreListedForTextsOnly) {
    // Changes the shared presets, so it must come before the dialog builds its lists in Begin().
    // Of the 15 presets two are now half, which leaves 13 rows for voices and 15 for texts.
    GetLocalePreset(1).m_bHalf = true;
    GetLocalePreset(14).m_bHalf = true;
    CIntChoixLangue dialog("Lang8", 1, 14);
    ASSERT_TRUE(dialog.Begin());
    EXPECT_EQ(dialog.m_TextCount, 15);
    EXPECT_EQ(dialog.m_VoiceCount, 13);
    EXPECT_EQ(dialog.m_pVoiceList->GetRowCount(), 13);
    // Voice rows and presets part ways once a half preset is skipped: row 1 holds preset 2. Text
    // rows keep the preset number, so row 1 is still preset 1.
    EXPECT_EQ(dialog.m_VoicePresets[1], 2);
    EXPECT_EQ(Rows(dialog.m_pVoiceList)[1], u"Deutsch");
    EXPECT_EQ(Rows(dialog.m_pTextList)[1], u"Fran\u00e7ais");
    // A voice language that is not in the voice list selects preset 0.
    EXPECT_EQ(dialog.m_VoiceLanguage, 0);
    EXPECT_EQ(dialog.m_pVoiceList->GetSelected(), 0);
    EXPECT_EQ(dialog.m_TextLanguage, 14);
    EXPECT_EQ(dialog.m_pTextList->GetSelected(), 14);
}

TEST_F(LanguageDialogTest, WithPresetZeroAmongTheHalfOnesTheFirstVoiceRowIsTaken) {
    GetLocalePreset(0).m_bHalf = true;
    CIntChoixLangue dialog("Lang8", 0, 0);
    ASSERT_TRUE(dialog.Begin());
    // The given voice 0 is not in the voice list and neither is the usual fallback, preset 0. Row
    // 0 now stands for preset 1, so that becomes the language.
    EXPECT_EQ(dialog.m_VoiceLanguage, 1);
    EXPECT_EQ(dialog.m_pVoiceList->GetSelected(), 0);
    EXPECT_EQ(dialog.m_TextLanguage, 0);
    RunWith(dialog, [](int) { Key(1); });
    // Escape gives back the language settled on in Begin(), not the 0 passed to the constructor,
    // which has no voice row.
    EXPECT_EQ(dialog.m_VoiceLanguage, 1);
}

TEST_F(LanguageDialogTest, ConfirmTakesTheRowsAndEscapeTheGivenValues) {
    CIntChoixLangue dialog("Lang8", 2, 3);
    RunWith(dialog, [&](int frame) {
        if (frame == 1) {
            // No preset is half in this test, so the row numbers are the language numbers in both
            // lists.
            dialog.m_pVoiceList->Select(5, true);
            dialog.m_pTextList->Select(7, true);
        } else {
            Key(28);
        }
    });
    EXPECT_EQ(dialog.m_VoiceLanguage, 5);
    EXPECT_EQ(dialog.m_TextLanguage, 7);
    CIntChoixLangue escaped("Lang8", 2, 3);
    RunWith(escaped, [&](int frame) {
        if (frame == 1) {
            escaped.m_pVoiceList->Select(5, true);
        } else {
            Key(1);
        }
    });
    EXPECT_EQ(escaped.m_VoiceLanguage, 2);
    EXPECT_EQ(escaped.m_TextLanguage, 3);
    // Escape restores the selected row as well as the value, so the list does not keep showing row
    // 5.
    EXPECT_EQ(escaped.m_pVoiceList->GetSelected(), 2);
}

} // namespace
