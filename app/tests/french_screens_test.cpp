// The demo's French installation as a French player meets it: its start-up screens and the quit
// question speak French.
#include "game_player.h"

#include "widgets/widget.h"
#include "widgets/widget_interface.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace french_screens_test {

using namespace game_play;

// The words of a widget of the screen running modally now.
std::u16string Words(int id) {
    // With no modal screen, or no widget of that id on it, the placeholder stands in for the
    // words, so the final comparison shows which entry was missing.
    const CWidgetInterface* screen = ModalScreen();
    const CWidgetObjet* widget = screen ? screen->FindWidget(id) : nullptr;
    return widget ? std::u16string(widget->GetText().View()) : u"(no widget)";
}

TEST_F(GamePlayTest, TheFrenchInstallationShowsItsScreensInFrench) {
    // The installation set to its French preset, as its settings file would be.
    const fs::path system = m_Root / "demo" / "System";
    // The removal takes a link itself, not its target, or an empty folder, and throws on a folder
    // that holds files. Were a link left here, the write below would go through it.
    fs::remove(system);
    fs::create_directories(system);
    std::ifstream in(fs::path(OATHVALE_DEMO) / "System" / "VALEOATH.INI", std::ios::binary);
    std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first match counts, and its digit is 7 characters in, so one character is overwritten
    // and the file keeps its length. Settings that could not be read are an empty string and stop
    // the test here.
    const size_t preset = settings.find("Preset=0");
    ASSERT_NE(preset, std::string::npos);
    settings[preset + 7] = '1';
    // The unnamed stream closes at the end of this statement, so the settings are on disk before
    // the play starts.
    std::ofstream(system / "VALEOATH.INI", std::ios::binary) << settings;

    CPlayer player(m_Snapshots);
    struct Seen {
        const char* screen;
        int widget;
        std::u16string words;
    };
    std::vector<Seen> seen;
    // The closure copies the ids because the parameter ends with this call, but refers to `seen`,
    // which must outlive the play.
    const auto note = [&](const char* screen, std::vector<int> widgets) {
        player.Wait(3);
        player.Snapshot(screen);
        player.Later([&seen, screen, widgets] {
            for (int id : widgets) seen.push_back({screen, id, Words(id)});
        });
    };
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); },
        [&] {
            note("01-login", {100100, 100101, 100111});
            player.ClickWidget(100101);
        });
    player.Add(
        "the home screen", [] { return ScreenIs("Acc28"); },
        [&] {
            note("02-home", {100101, 100104, 100105});
            player.ClickWidget(100104);
        });
    player.Add(
        "the options", [] { return ScreenIs("Opt28"); },
        [&] {
            note("03-options", {100102, 100104, 100127});
            player.ClickWidget(100111);
        });
    player.Add(
        "the home screen again", [] { return ScreenIs("Acc28"); },
        [&] { player.ClickWidget(100105); });
    player.Add(
        "the quit question", [] { return ScreenIs("c8msb"); },
        [&] {
            // Widget 4 reads "Non", so clicking it declines to quit and the play goes on to the
            // home screen.
            note("04-quit-question", {2, 3, 4});
            player.ClickWidget(4);
        });
    // The play ends in a new game, outside any modal screen.
    player.Add(
        "the home screen at last", [] { return ScreenIs("Acc28"); },
        [&] { player.ClickWidget(100101); });
    player.Add(
        "a new game", [] { return Game() != nullptr; }, [] {});
    EXPECT_EQ(Play(player), 0);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());

    // The order is that of the notes and of the ids within each: four screens of three widgets
    // give twelve entries, and a screen not reached leaves the list short.
    std::vector<std::u16string> words;
    for (const Seen& s : seen) words.push_back(s.words);
    EXPECT_EQ(words, (std::vector<std::u16string>{
                         u"Qui joue ?", u"Joueur 1", u"Quitter",         // login
                         u"Nouvelle partie", u"Options", u"Quitter",     // home
                         u"Affichage", u"Carte son", u"Volume des voix", // options
                         u"Quitter Oathvale ?", u"Oui", u"Non"}));       // the question
}

} // namespace french_screens_test
} // namespace
