/*
 * Joins program lines, one per row, between a fixed heading and an optional END.
 */
#include "testing/program_writer.h"

std::string WriteAutoProgram(const std::vector<std::string>& lines, bool withEnd) {
    std::string text = "SCRIPT_PROG_AUTO\n";
    for (const std::string& line : lines) text += line + "\n";
    if (withEnd) text += "END\n";
    return text;
}
