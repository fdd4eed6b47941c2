#include "game_test_util.h"

namespace {

// A quest of two chapters played through the game's own host: the first chapter's LOOP ends it,
// its events go with it, and the engine opens the second, whose events come in.
TEST_F(GameScriptTest, EndingAChapterOpensTheNextInTheEngine) {
    CScriptGame g;
    g.host->m_Files["S\\Q01H_C.snr"] =
        "SCRIPT_QHEAD\nSECTION DECLARE\n_NBR 2\n_FIRST 1\n_AREA 10\nSECTION END\n";
    g.host->m_Files["S\\Q01C02_C.snr"] =
        "SCRIPT_CHAPTER\nSECTION EVENTS\nACTION\n{\nID 2\nAREA 10\n}\nSECTION END\n";
    ASSERT_EQ(g.Load("SECTION EVENTS\nACTION\n{\nID 1\nAREA 10\n}\nSECTION END\n"
                     "SECTION LOOP\nENDC\nSECTION END\n"),
              0);
    EXPECT_EQ(g.engine->GetChapter(), 1u);
    ASSERT_NE(g.server->FindEvent(1), nullptr);

    EXPECT_EQ(g.interp->Step(true), CInterp::kStepChapter);
    EXPECT_EQ(g.interp->GetChapter(), 2u);
    EXPECT_EQ(g.engine->GetChapter(), 2u);
    EXPECT_EQ(g.server->FindEvent(1), nullptr) << "the first chapter's event is closed";
    EXPECT_NE(g.server->FindEvent(2), nullptr);
}

} // namespace
