/*
 * Builds an entity script as plain text, one line per call. The section, value and sound methods
 * each format their arguments and hand the line to Raw, which appends it to m_Lines and returns
 * the writer so calls can be chained. Build puts the header in front and can add the closing
 * marker; it changes nothing, so more lines may follow and Build may be called again.
 */
#include "testing/entity_script_writer.h"

namespace {

// Adds the quotes without escaping, so a quote inside the text would end up in the script as it
// is.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

CEntityScriptWriter& CEntityScriptWriter::Section(const std::string& text) {
    return Raw("[" + text + "]");
}

CEntityScriptWriter& CEntityScriptWriter::Text(const std::string& keyword,
                                               const std::string& text) {
    return Raw(keyword + " " + Quoted(text));
}

CEntityScriptWriter& CEntityScriptWriter::Number(const std::string& keyword, int64_t number) {
    return Raw(keyword + " " + std::to_string(number));
}

CEntityScriptWriter& CEntityScriptWriter::GlobSound(int id, const std::string& file, int volume,
                                                    int probability, int delay,
                                                    const std::string& keyword) {
    return Raw(keyword + " " + std::to_string(id) + " " + Quoted(file) + " " +
               std::to_string(volume) + " " + std::to_string(probability) + " " +
               std::to_string(delay));
}

// The state comes before the file, both quoted, and the numbers follow bare: keyword K with 3,
// "walk", "step.wav", 80, 50, 10 gives K 3 "walk" "step.wav" 80 50 10.
CEntityScriptWriter& CEntityScriptWriter::StatSound(int id, const std::string& state,
                                                    const std::string& file, int volume,
                                                    int probability, int delay,
                                                    const std::string& keyword) {
    return Raw(keyword + " " + std::to_string(id) + " " + Quoted(state) + " " + Quoted(file) + " " +
               std::to_string(volume) + " " + std::to_string(probability) + " " +
               std::to_string(delay));
}

// Same start as StatSound, but the single delay at the end is replaced by two numbers, atStart and
// then loop.
CEntityScriptWriter& CEntityScriptWriter::SyncSound(int id, const std::string& state,
                                                    const std::string& file, int volume,
                                                    int probability, int atStart, int loop,
                                                    const std::string& keyword) {
    return Raw(keyword + " " + std::to_string(id) + " " + Quoted(state) + " " + Quoted(file) + " " +
               std::to_string(volume) + " " + std::to_string(probability) + " " +
               std::to_string(atStart) + " " + std::to_string(loop));
}

CEntityScriptWriter& CEntityScriptWriter::Raw(const std::string& line) {
    m_Lines += line + "\n";
    return *this;
}

// The end marker is added to the returned text and not to m_Lines, so it stays last however often
// Build is called.
std::string CEntityScriptWriter::Build(bool end) const {
    return header + "\n" + m_Lines + (end ? "[End]\n" : "");
}
