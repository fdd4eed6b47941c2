#pragma once

#include <map>
#include <string>

// The game header and the header of quest 1, whose start area is `area`, of the celte side under
// the folder "S\"; the chapter's file is the test's.
inline void PutScriptHeaders(std::map<std::string, std::string>& files, int area) {
    files["S\\G2H_C.snr"] = "SCRIPT_GHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 1\nSECTION END\n";
    files["S\\Q01H_C.snr"] = "SCRIPT_QHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 1\n_AREA " +
                             std::to_string(area) + "\nSECTION END\n";
}
