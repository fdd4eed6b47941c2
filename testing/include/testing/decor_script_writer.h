#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// One value of a decor script keyword line: a number, or a text written between double quotes.
struct CDecorValue {
    CDecorValue(uint32_t value) : number(value) {}
    CDecorValue(int value) : number(static_cast<uint32_t>(value)) {}
    CDecorValue(const char* value) : isText(true), text(value) {}
    CDecorValue(const std::string& value) : isText(true), text(value) {}

    bool isText = false;
    uint32_t number = 0;
    std::string text;
};

// Builds the text of a decor script ("SCRIPT_DECOR"), for tests, tools and benchmarks: sections
// opened with Section and closed with End, object headers and keyword lines in the order given.
class CDecorScriptWriter {
public:
    CDecorScriptWriter();

    // "SECTION <name>": "IN", "LAND" or "ZINTER" (or anything else, to test errors).
    CDecorScriptWriter& Section(const std::string& name);
    // "SECTION END".
    CDecorScriptWriter& End();
    // "[def,<n>]" or "[mod,<n>]".
    CDecorScriptWriter& Def(uint32_t number);
    CDecorScriptWriter& Mod(uint32_t number);
    CDecorScriptWriter& Item(const std::string& keyword, std::initializer_list<CDecorValue> values);
    // A line as it stands.
    CDecorScriptWriter& Line(const std::string& line);

    const std::string& Text() const { return m_Text; }
    // Throws std::runtime_error when the file cannot be written.
    void WriteFile(const std::string& path) const;

private:
    std::string m_Text;
};
