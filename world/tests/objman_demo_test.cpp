#include "objman_fixture.h"
#include "testing/demo_entities.h"

namespace {

using ObjManDemo = ObjManFixture;

TEST_F(ObjManDemo, TheDemoEntitiesLoad) {
    ASSERT_TRUE(WriteDemoEntities(m_Root + "/data"));
    ObjMan objects("Entities\\", &m_Decor, "Events.txt");
    ASSERT_TRUE(objects.LoadEntityBase());
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, -1));
    ASSERT_TRUE(objects.LoadObjet(200, 2, 1));
    EXPECT_EQ(objects.GetPlayer()->m_Valid, 1);
    EXPECT_EQ(objects.FindEntity(200)->m_Valid, 1);
    EXPECT_EQ(objects.Update(objects.GetPlayer()), 0);
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

} // namespace
