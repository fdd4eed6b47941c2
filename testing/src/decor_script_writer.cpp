/*
 * Builds the text of a decor script line by line and writes it to disk. The text starts with the
 * script header, and the other calls go through Line, which ends each line with CR LF and returns
 * the writer for chaining. Nothing checks that sections are closed or that calls come in a
 * sensible order.
 */
#include "testing/decor_script_writer.h"

#include <fstream>
#include <stdexcept>

CDecorScriptWriter::CDecorScriptWriter() : m_Text("SCRIPT_DECOR\r\n") {}

CDecorScriptWriter& CDecorScriptWriter::Section(const std::string& name) {
    return Line("SECTION " + name);
}

CDecorScriptWriter& CDecorScriptWriter::End() {
    return Line("SECTION END");
}

CDecorScriptWriter& CDecorScriptWriter::Def(uint32_t number) {
    return Line("[def," + std::to_string(number) + "]");
}

CDecorScriptWriter& CDecorScriptWriter::Mod(uint32_t number) {
    return Line("[mod," + std::to_string(number) + "]");
}

CDecorScriptWriter& CDecorScriptWriter::Item(const std::string& keyword,
                                             std::initializer_list<CDecorValue> values) {
    // Texts are quoted and numbers are not: keyword K with 5 and "a" gives K 5 "a". Quotes inside
    // a text are not escaped.
    std::string line = keyword;
    for (const CDecorValue& value : values)
        line += value.isText ? " \"" + value.text + "\"" : " " + std::to_string(value.number);
    return Line(line);
}

CDecorScriptWriter& CDecorScriptWriter::Line(const std::string& line) {
    m_Text += line;
    m_Text += "\r\n";
    return *this;
}

void CDecorScriptWriter::WriteFile(const std::string& path) const {
    // Binary mode keeps the CR LF pairs exactly as built.
    std::ofstream file(path, std::ios::binary);
    if (!file || !(file << m_Text) || !file.flush())
        throw std::runtime_error("cannot write the decor script " + path);
}
