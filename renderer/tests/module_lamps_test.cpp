#include "scene_fixture.h"

namespace {

// Every lamp of a module reaches the mesh drawer after the module's ambient light, in the
// module's order, and a new module's set replaces the previous one.
TEST_F(CSceneFixture, EveryLampOfTheModuleLightsTheMeshes) {
    CLight ambient, point, spot, other;
    ambient.m_Kind = CLight::kAmbient;
    point.m_Kind = CLight::kPoint;
    spot.m_Kind = CLight::kSpot;
    other.m_Kind = CLight::kPoint;
    m_Renderer =
        std::make_unique<CSceneRenderer>(nullptr, &m_Objects, &m_Decor, nullptr, 0, &m_Loader);
    m_Decor.m_pAmbient = &ambient;
    m_Decor.m_Lamps = {&point, &spot};
    m_Renderer->SetupLights(7);
    EXPECT_EQ(m_Renderer->Drawer.m_Lights, (std::vector<const CLight*>{&ambient, &point, &spot}));
    m_Decor.m_Lamps = {&other};
    m_Renderer->SetupLights(8);
    EXPECT_EQ(m_Renderer->Drawer.m_Lights, (std::vector<const CLight*>{&ambient, &other}));
}

} // namespace
