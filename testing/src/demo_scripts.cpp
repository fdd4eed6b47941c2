#include "testing/demo_scripts.h"

#include <fstream>
#include <system_error>

namespace {

// Script lines end in CR LF, as the game's own files do.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) (text += line) += "\r\n";
    return text;
}

std::string GameHeader() {
    return Lines({"SCRIPT_GHEAD", "// The demo: one quest, quest 1.", "SECTION DECLARE", "_NBR 1",
                  "_FIRST 1", "SECTION END"});
}

std::string QuestHeader() {
    return Lines(
        {"SCRIPT_QHEAD", "SECTION DECLARE", "_NBR 1", "_FIRST 1", "_AREA 10", "SECTION END"});
}

std::string Chapter() {
    return Lines({
        "SCRIPT_CHAPTER",
        "SECTION DECLARE",
        "// The guard of the entity base is the hero; the crate stands in for the ford keeper.",
        "_HERO 100",
        "_KEEPER 200",
        "_FORD 10",
        "_BOX 5",
        "_OBJECTS 0",
        "_LANTERN 1",
        "_LOOK 100",
        "_TALK 200",
        "SECTION END",
        "",
        "SECTION EVENTS",
        "// Looking at the ford near its keeper.",
        "EXPLORE",
        "{",
        "ID _LOOK",
        "AREA _FORD",
        "ENTITE _KEEPER",
        "PRIMTRIG",
        "{",
        "DIST 300",
        "ENTITE _KEEPER",
        "}",
        "}",
        "// The keeper's conversation: a greeting, the road to the abbey, a farewell.",
        "DIALOG",
        "{",
        "ID _TALK",
        "AREA _FORD",
        "ENTITE _KEEPER",
        "PRIMTRIG",
        "{",
        "DIST 200",
        "ENTITE _KEEPER",
        "ORIENT \"FACE\"",
        "}",
        "STAND",
        "{",
        "ID 1",
        "TALK (1, 2)",
        "}",
        "SUJET",
        "{",
        "ID 2",
        "TALK (3, 4)",
        "}",
        "FIN",
        "{",
        "ID 3",
        "TALK (5)",
        "}",
        "}",
        "SECTION END",
        "",
        "SECTION INIT",
        "#OBJ.LOAD(_HERO, _BOX, _FORD, 1, 1, 1)",
        "#INV.ADD(_HERO, _OBJECTS)",
        "#INT.CONTROL(_HERO)",
        "#INV.PUTPL(_LANTERN, _OBJECTS)",
        "SECTION END",
        "",
        "SECTION LOOP",
        "ONEVENT _LOOK",
        "{",
        "#NAR.COMMENT(6)",
        "}",
        "SECTION END",
    });
}

} // namespace

std::vector<std::pair<std::string, std::string>> BuildDemoScripts() {
    std::vector<std::pair<std::string, std::string>> files;
    for (char side : {'C', 'P'}) {
        std::string letter(1, side);
        files.emplace_back("G2H_" + letter + ".snr", GameHeader());
        files.emplace_back("Q01H_" + letter + ".snr", QuestHeader());
        files.emplace_back("Q01C01_" + letter + ".snr", Chapter());
    }
    return files;
}

bool WriteDemoScripts(const std::filesystem::path& root) {
    std::error_code error;
    std::filesystem::create_directories(root / "Scenario", error);
    bool ok = true;
    for (const auto& [name, text] : BuildDemoScripts()) {
        std::ofstream out(root / "Scenario" / name, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        ok = ok && static_cast<bool>(out);
    }
    return ok;
}
