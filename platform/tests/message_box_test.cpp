#include "platform/message_box.h"

#include "platform/headless_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        auto host = std::make_unique<CHeadlessHost>();
        m_pHost = host.get();
        SetHost(std::move(host));
    }
    CHeadlessHost* m_pHost = nullptr;
};

TEST_F(MessageBoxes, EachKindHasItsCaptionButtonsAndAnswer) {
    // The player cancels where the box lets them; a box with OK alone can only say OK.
    m_pHost->SetMessageBoxAnswer(2);
    EXPECT_EQ(ErrorBox("Disc %d not found", 2), 1);
    EXPECT_EQ(WarningBox("%s", "low memory"), 1);
    EXPECT_EQ(WarningBoxW(u"Quit %s?", u"now"), 2);
    EXPECT_EQ(ErrorBoxW(u"%d", 7), 1);
    EXPECT_EQ(ErrorBoxCaption("Oathvale 2", "No display"), 1);
    const auto& shown = m_pHost->GetMessages();
    ASSERT_EQ(shown.size(), 5u);
    struct Expected {
        const char* caption;
        const char* text;
        bool error;
        bool okCancel;
    };
    const Expected expected[] = {
        {"Error", "Disc 2 not found", true, false}, {"Warning", "low memory", false, false},
        {"Warning", "Quit now?", false, true},      {"Error", "7", true, false},
        {"Oathvale 2", "No display", true, false},
    };
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].caption, expected[i].caption);
        EXPECT_EQ(shown[i].text, expected[i].text);
        EXPECT_EQ(shown[i].error, expected[i].error);
        EXPECT_EQ(shown[i].okCancel, expected[i].okCancel);
    }
}

TEST_F(MessageBoxes, LongTextsAreCutAtTheBuffersLastCharacter) {
    const std::string narrow(3000, 'n');
    const std::u16string wide(3000, u'w');
    ErrorBox("%s", narrow.c_str());
    WarningBoxW(u"%s", wide.c_str());
    // Exactly one character short of the buffer: the cut keeps room for the terminator.
    ErrorBox("%s", narrow.substr(0, kMessageBoxSize - 1).c_str());
    const auto& shown = m_pHost->GetMessages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, std::string(kMessageBoxSize - 1, 'n'));
    EXPECT_EQ(shown[1].text, std::string(kMessageBoxSize - 1, 'w'));
    EXPECT_EQ(shown[2].text, std::string(kMessageBoxSize - 1, 'n'));
}

// Data texts are in the code page; the program's own messages are written in UTF-8 and show
// as they are, accents whole.
TEST_F(MessageBoxes, NarrowTextsAreReadInTheCodePageUnlessTheyAreUtf8) {
    ErrorBox("Fichier introuvable : %s", "donn\xE9"
                                         "es");
    ErrorBox("Script \xC3\xA9v\xC3\xA9nements automate");
    ErrorBoxCaption("Oathvale 2", "entit\xC3\xA9 #98");
    // Not well-formed UTF-8 (a lead byte without its follower): the code page.
    WarningBox("\xC3t\xE9");
    const auto& shown = m_pHost->GetMessages();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, "Fichier introuvable : donn\xC3\xA9"
                             "es");
    EXPECT_EQ(shown[1].text, "Script \xC3\xA9v\xC3\xA9nements automate");
    EXPECT_EQ(shown[2].text, "entit\xC3\xA9 #98");
    EXPECT_EQ(shown[3].text, "\xC3\x83t\xC3\xA9");
}

} // namespace
