#pragma once

#include <string>
#include <utility>
#include <vector>

// Writers of the automaton texts: ".aut" automata and the automaton event table.

struct CAutStateText {
    std::string m_Name;
    std::string m_Animation; // the scene file token
    std::vector<std::string> m_Flags;
    std::vector<std::pair<std::string, std::string>> m_Transitions; // event name, target
};

// One state line, "{", its transitions and "}" per state, then "end" when asked; names with
// blanks are quoted.
std::string WriteAutomaton(const std::vector<CAutStateText>& states, bool withEnd = true);

// "\"#EVENT\"", then every name quoted on its line.
std::string WriteEventTable(const std::vector<std::string>& names);
