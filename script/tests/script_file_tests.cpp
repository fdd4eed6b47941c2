#include "script_test_util.h"

namespace {

// The host's own reader finds the files on the data roots, whatever their case and width.
TEST_F(DiskScriptTest, ScriptsAreReadFromTheDataRoots) {
    CScriptHost plain;
    WriteFile("Scenario\\g2h_c.SNR",
              "SCRIPT_GHEAD\r\nSECTION DECLARE\r\n_NBR 1\r\n_FIRST 1\r\n$g 4\r\n"
              "SECTION END\r\n");
    WriteFile("Scenario\\Q01H_C.snr",
              Wide("SCRIPT_QHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 1\n_AREA 3\n"
                   "SECTION END\n"));
    WriteFile("Scenario\\Q01C01_C.snr", "SCRIPT_CHAPTER\nSECTION INIT\nADD $g, 1\nSECTION END\n");
    CInterp interp(plain, "Scenario\\", 0);
    EXPECT_EQ(interp.LoadScripts(kScriptNone, true), 0);
    EXPECT_EQ(interp.GetVar(0), 5u);

    std::string text;
    EXPECT_FALSE(plain.ReadScriptFile("Scenario\\Q02H_C.snr", text));
    EXPECT_FALSE(plain.ReadScriptFile("..\\outside.snr", text));
}

} // namespace
