#pragma once

// The database screens as a play reads them: what a page shows, by what the screen draws.
#include "game_player.h"

#include "frontend/base_jeu.h"
#include "frontend/db_screen.h"
#include "widgets/widget_statique_multi_hyper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace game_play {

// The database screens' buttons, in the order of their row: previous and next page, up, back,
// forward; the documentation base's index button; close.
constexpr int kIndexButton = 100104;
inline const std::vector<int> kJournalButtons = {CIntBD::kPrevPage, CIntBD::kNextPage,
                                                 CIntBD::kUp,       CIntBD::kBack,
                                                 CIntBD::kForward,  CIntBD::kClose};
inline const std::vector<int> kDocumentationButtons = {
    CIntBD::kPrevPage, CIntBD::kNextPage, CIntBD::kUp,   CIntBD::kBack,
    CIntBD::kForward,  kIndexButton,      CIntBD::kClose};

// The journal's captions, in the demo's English.
inline const std::vector<std::string> kJournalCaptions = {"Previous", "Next",    "Up",
                                                          "Back",     "Forward", "Close"};

// A text as ASCII: the blanks of link texts (drawn from '#') as blanks, line breaks as '|'.
inline std::string Ascii(const CWString& text) {
    std::string ascii;
    for (char16_t c : text.View())
        ascii += c == u'#' ? ' ' : c == u'\n' ? '|' : c < 128 ? static_cast<char>(c) : '?';
    return ascii;
}

// What a page of a database screen shows: its fiche, the texts of its text blocks in sight, the
// fiches their links lead to, how many pixels of the blocks are drawn over the parchment, and
// each button's caption with how many of its pixels the caption's light colour covers.
struct CPageSeen {
    int fiche = -1;
    std::vector<std::string> blocks;
    std::vector<int> links;
    int inked = 0;
    std::vector<std::pair<std::string, int>> buttons;

    // How many of the blocks' texts hold the words.
    int Count(const std::string& words) const {
        int count = 0;
        for (const std::string& block : blocks)
            for (size_t at = block.find(words); at != std::string::npos;
                 at = block.find(words, at + 1))
                ++count;
        return count;
    }
};

// The pixels of the frame inside a widget's rectangle that the parchment ("bdfond") does not
// show: what is drawn on the page there.
inline int DrawnOnPaper(const CHeadlessHost& frames, const CWidgetObjet& widget) {
    const CRect& rect = widget.GetRect();
    const int width = std::min(rect.right, frames.GetFrameWidth() - 1) - std::max(rect.left, 0) + 1;
    const int height =
        std::min(rect.bottom, frames.GetFrameHeight() - 1) - std::max(rect.top, 0) + 1;
    return std::max(width, 0) * std::max(height, 0) - PixelsOf(frames, widget, 220, 205, 170);
}

inline CPageSeen SeePage(const CIntBD& base, const CHeadlessHost& frames,
                         const std::vector<int>& ids) {
    CPageSeen seen;
    seen.fiche = base.GetCurrentFiche();
    for (CNamedObject* node : base.GetRoot()->GetChildren()) {
        auto* widget = static_cast<CWidgetObjet*>(node);
        if (std::string(widget->GetName()) != "Bloc_Texte" || !widget->IsVisible()) continue;
        seen.blocks.push_back(Ascii(widget->GetText()));
        if (auto* hyper = dynamic_cast<CWidgetStatiqueMultiHyper*>(widget))
            for (int i = 0; i < hyper->GetLinkCount(); ++i)
                if (hyper->GetLinkButton(i)) seen.links.push_back(hyper->GetLinkTarget(i).first);
        seen.inked += DrawnOnPaper(frames, *widget);
    }
    for (int id : ids) {
        const CWidgetObjet* button = base.FindWidget(id);
        seen.buttons.emplace_back(button ? Ascii(button->GetText()) : "(none)",
                                  button ? PixelsOf(frames, *button, 235, 225, 190) : 0);
    }
    return seen;
}

// The running game's journal, or null.
inline CIntBaseJeu* GameJournal() {
    CGame* game = Game();
    return game ? dynamic_cast<CIntBaseJeu*>(game->GetGameBase()) : nullptr;
}

// Every button captioned in the words given, the caption drawn on it.
inline void ExpectCaptions(const CPageSeen& seen, const std::vector<std::string>& captions,
                           const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(seen.buttons.size(), captions.size());
    for (size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(seen.buttons[i].first, captions[i]);
        EXPECT_GT(seen.buttons[i].second, 20) << captions[i] << " is not drawn";
    }
}

} // namespace game_play
