/*
 * Formats dialogue records as text lines ending in CRLF under a fixed header, adding the trailing
 * m_NoVoice number just for records with m_WithMarker set.
 */
#include "testing/din_writer.h"

std::string BuildDinFile(const std::vector<CDinRecord>& records) {
    std::string out = "DRAL_DIAL_INFOS\r\n";
    for (const CDinRecord& record : records) {
        out += std::to_string(record.m_Line) + " " + std::to_string(record.m_Flag) + " \"" +
               record.m_Voice + "\"";
        if (record.m_WithMarker) out += " " + std::to_string(record.m_NoVoice);
        out += "\r\n";
    }
    return out;
}
