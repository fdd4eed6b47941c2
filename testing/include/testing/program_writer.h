#pragma once

#include <string>
#include <vector>

// An automaton program: "SCRIPT_PROG_AUTO", the instruction lines as given, then "END" when asked.
std::string WriteAutoProgram(const std::vector<std::string>& lines, bool withEnd = true);
