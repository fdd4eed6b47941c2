#include "script_test_util.h"

#include "foundation/virtual_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

class ScriptFileTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        m_Root = std::filesystem::temp_directory_path() /
                 ("oathvale_script_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Root / "Scenario");
        ClearDataRoots();
        GetDataRoots().Add((m_Root.string() + "\\").c_str());
    }
    void TearDown() override {
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
        ScriptTest::TearDown();
    }
    void Write(const char* name, const std::string& bytes) {
        std::ofstream(m_Root / "Scenario" / name, std::ios::binary) << bytes;
    }
    static std::string Wide(const std::string& text) {
        std::string bytes = "\xFF\xFE";
        for (char c : text) {
            bytes += c;
            bytes += '\0';
        }
        return bytes;
    }

    std::filesystem::path m_Root;
};

// The host's own reader finds the files on the data roots, whatever their case and width.
TEST_F(ScriptFileTest, ScriptsAreReadFromTheDataRoots) {
    CScriptHost plain;
    Write("g2h_c.SNR", "SCRIPT_GHEAD\r\nSECTION DECLARE\r\n_NBR 1\r\n_FIRST 1\r\n$g 4\r\n"
                       "SECTION END\r\n");
    Write("Q01H_C.snr", Wide("SCRIPT_QHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 1\n_AREA 3\n"
                             "SECTION END\n"));
    Write("Q01C01_C.snr", "SCRIPT_CHAPTER\nSECTION INIT\nADD $g, 1\nSECTION END\n");
    CInterp interp(plain, "Scenario\\", 0);
    EXPECT_EQ(interp.LoadScripts(kScriptNone, true), 0);
    EXPECT_EQ(interp.GetVar(0), 5u);

    std::string text;
    EXPECT_FALSE(plain.ReadScriptFile("Scenario\\Q02H_C.snr", text));
    EXPECT_FALSE(plain.ReadScriptFile("..\\outside.snr", text));
}

} // namespace
