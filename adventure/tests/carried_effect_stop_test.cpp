#include "adventure_test_util.h"

namespace {

// Stopping an effect a character of the current area carries: its own effect (900) or one bound
// to a frame (901). The record's Started flag follows the world's answer.
TEST_F(EngineTest, StoppingACarriedEffectKeepsItsFlagWhenTheWorldRefuses) {
    StartGame();
    ASSERT_TRUE(m_pEngine->AddPerso(1, 2, 1, 10, kAdvNone, kAdvNone, true, true, true));
    ASSERT_TRUE(m_pEngine->LoadFX(1, 900, 2, true));
    ASSERT_TRUE(m_pEngine->LoadLinkFX(1, 901, 2, "head", true));
    Perso* perso = m_pEngine->FindPerso(2);
    ASSERT_NE(perso, nullptr);
    auto started = [perso](unsigned fx) {
        if (fx == perso->m_FXP) return perso->m_FXPStarted;
        CNamedObject* record = perso->Effects().FindById(static_cast<int>(fx));
        return record && record->m_Flag != 0;
    };
    struct Case {
        const char* what;
        unsigned fx;
        bool refused;  // the world refuses the stop
        bool unloaded; // the world no longer has the effect
        bool result;
        bool startedAfter;
        bool asked; // the world was asked to stop it
    };
    const Case cases[] = {
        {"own effect", 900, false, false, true, false, true},
        {"own effect, refused", 900, true, false, false, true, true},
        {"own effect, gone from the world", 900, false, true, true, false, false},
        {"bound effect", 901, false, false, true, false, true},
        {"bound effect, refused", 901, true, false, false, true, true},
        {"bound effect, gone from the world", 901, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_World.m_RefusedStops.clear();
        if (!m_World.IsFXLoaded(c.fx)) {
            ASSERT_TRUE(m_World.LoadFXOnEntity(c.fx, 2, 0));
        }
        ASSERT_TRUE(m_pEngine->StartFX(c.fx));
        ASSERT_TRUE(started(c.fx));
        if (c.refused) m_World.m_RefusedStops.insert(c.fx);
        if (c.unloaded) m_World.m_Effects.erase(c.fx);
        m_World.ClearCalls();
        EXPECT_EQ(m_pEngine->StopFX(c.fx), c.result);
        EXPECT_EQ(started(c.fx), c.startedAfter);
        EXPECT_EQ(m_World.Called("StopFX " + std::to_string(c.fx)), c.asked);
    }
    // An effect the character does not carry is no one's to stop.
    EXPECT_FALSE(m_pEngine->StopFX(902));
}

} // namespace
