#pragma once

#include <string>
#include <vector>

// One record of a dialog-lines file. A record written without its fourth field ends after the
// quoted voice name.
struct CDinRecord {
    int m_Line;
    int m_Flag;
    std::string m_Voice;
    int m_NoVoice = 0;
    bool m_WithMarker = true;
};

// A ".din" file: the "DRAL_DIAL_INFOS" tag line, then one record a line.
std::string BuildDinFile(const std::vector<CDinRecord>& records);
