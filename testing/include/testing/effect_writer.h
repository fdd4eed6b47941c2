#pragma once

#include <string>
#include <vector>

// Writers of the effect files for tests, fuzz seeds and the demo: ".ses" scripts, ".eff"
// descriptions and the effects folder's "fxauto.cfg".

// A ".ses" script, definition by definition.
class CSesWriter {
public:
    // "MAPPING" or "TRANSPARENCY" with its key lines ("key = value" as given).
    CSesWriter& Mapping(const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& keys);
    CSesWriter& Transparency(const std::string& name,
                             const std::vector<std::pair<std::string, std::string>>& keys);
    // "main : effet a, b { statements }"; with no frames, "main { ... }". Each statement is
    // written as given followed by ";".
    CSesWriter& Main(const std::vector<std::string>& frames,
                     const std::vector<std::string>& statements);
    // Any text as it stands, on its own line.
    CSesWriter& Raw(const std::string& text);

    std::string Build() const { return m_Text; }

    // Statement texts.
    static std::string Call(const std::string& layer, int rate = 30);
    static std::string Loop(const std::vector<std::string>& statements, int count = -1);
    static std::string
    Parallel(const std::vector<std::pair<int, std::vector<std::string>>>& entries);
    static std::string Block(const std::vector<std::string>& statements);

private:
    CSesWriter& Layer(const char* word, const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& keys);
    std::string m_Text;
};

// An ".eff" description: two header words, the kind, then one record a line.
class CEffWriter {
public:
    // "AUTONOME" records: model, part, script and the rest of the line as given.
    static std::string Autonome(const std::vector<std::string>& records);
    // "PERSO" records: each a whole record as given (script, sound, volume, loop).
    static std::string Perso(const std::vector<std::string>& records);
};

// The effects folder's "fxauto.cfg": a "Path" section with the five sub-folders (empty ones left
// out).
std::string FxAutoConfig(const std::string& mesh, const std::string& texture,
                         const std::string& anim = "", const std::string& automaton = "",
                         const std::string& program = "");
