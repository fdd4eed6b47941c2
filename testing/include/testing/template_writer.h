#pragma once

#include <string>
#include <vector>

// One block of a screen template: its keyword (MAIN, BOUTON, STATIQUE, ...) and its words.
struct CTemplateBlock {
    std::string m_Keyword;
    std::vector<std::string> m_Words;
};

// A screen template as the parser reads it: one block a line, words between blanks (a blank
// inside a word is written '_'), then "END" on a line of its own when asked for.
std::string BuildScreenTemplate(const std::vector<CTemplateBlock>& blocks, bool end = true);
bool WriteScreenTemplate(const std::string& hostPath, const std::vector<CTemplateBlock>& blocks,
                         bool end = true);
