/*
 * Renders automaton states and event names as text for tests, one brace-enclosed block of event
 * and target lines for each state.
 */
#include "testing/automaton_writer.h"

namespace {

// Quotes text that is empty or holds a space or tab, so "go home" stays one field and an empty
// name still fills its place.
std::string Token(const std::string& text) {
    if (!text.empty() && text.find_first_of(" \t") == std::string::npos) return text;
    return "\"" + text + "\"";
}

} // namespace

std::string WriteAutomaton(const std::vector<CAutStateText>& states, bool withEnd) {
    std::string text;
    for (const CAutStateText& state : states) {
        text += Token(state.m_Name) + " " + Token(state.m_Animation);
        for (const std::string& flag : state.m_Flags) text += " " + flag;
        text += "\n{\n";
        for (const auto& [event, target] : state.m_Transitions)
            text += "\t" + Token(event) + " " + Token(target) + "\n";
        text += "}\n";
    }
    if (withEnd) text += "end\n";
    return text;
}

std::string WriteEventTable(const std::vector<std::string>& names) {
    std::string text = "\"#EVENT\"\n";
    for (const std::string& name : names) text += "\"" + name + "\"\n";
    return text;
}
