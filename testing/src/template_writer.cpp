/*
 * Renders blocks as CR LF lines of a keyword followed by its words, with an optional END line, and
 * can save the text to disk.
 */
#include "testing/template_writer.h"

#include <fstream>

std::string BuildScreenTemplate(const std::vector<CTemplateBlock>& blocks, bool end) {
    std::string text;
    for (const CTemplateBlock& block : blocks) {
        text += block.m_Keyword;
        for (std::string word : block.m_Words) {
            for (char& c : word) {
                // Spaces separate words on the line, so one inside a word becomes an underscore:
                // "old gate" is written as "old_gate".
                if (c == ' ') c = '_';
            }
            text += ' ' + word;
        }
        text += "\r\n";
    }
    if (end) text += "END\r\n";
    return text;
}

bool WriteScreenTemplate(const std::string& hostPath, const std::vector<CTemplateBlock>& blocks,
                         bool end) {
    std::ofstream file(hostPath, std::ios::binary);
    file << BuildScreenTemplate(blocks, end);
    return static_cast<bool>(file);
}
