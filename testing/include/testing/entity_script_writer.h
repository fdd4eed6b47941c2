#pragma once

#include <cstdint>
#include <string>

// Writes SCRIPT_ENTITE definition scripts ("Entite.cfg", "fxauto.cfg") line by line.
class CEntityScriptWriter {
public:
    // Opens a section "[text]".
    CEntityScriptWriter& Section(const std::string& text);
    // A keyword line with one quoted text or one number.
    CEntityScriptWriter& Text(const std::string& keyword, const std::string& text);
    CEntityScriptWriter& Number(const std::string& keyword, int64_t number);
    // Sound lines; the keyword may be an "Ex" or "_E" form of the same shape.
    CEntityScriptWriter& GlobSound(int id, const std::string& file, int volume, int probability,
                                   int delay, const std::string& keyword = "GlobSound");
    CEntityScriptWriter& StatSound(int id, const std::string& state, const std::string& file,
                                   int volume, int probability, int delay,
                                   const std::string& keyword = "StatSound");
    CEntityScriptWriter& SyncSound(int id, const std::string& state, const std::string& file,
                                   int volume, int probability, int atStart, int loop,
                                   const std::string& keyword = "SyncSound");
    // Any line as it stands.
    CEntityScriptWriter& Raw(const std::string& line);

    // The header line, the lines, and "[End]" unless `end` is false.
    std::string Build(bool end = true) const;

    std::string header = "SCRIPT_ENTITE";

private:
    std::string m_Lines;
};
