#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine3d/frame.h"
#include "foundation/virtual_file.h"
#include "testing/db_writer.h"
#include "testing/shadow_map_writer.h"
#include "testing/tgp_writer.h"
#include "world/collision_scene.h"
#include "world/shadow_map.h"

namespace {

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A 16 x 8 map with the cells (8, 4), (0, 0), (3, 7) and (15, 7) shadowed.
CShadowMap SampleMap() {
    std::vector<bool> shadowed(16 * 8, false);
    for (auto [u, v] : {std::pair{8, 4}, {0, 0}, {3, 7}, {15, 7}}) shadowed[v * 16 + u] = true;
    CShadowMap map;
    EXPECT_TRUE(map.LoadContent(Bytes(BuildShadowMap(16, 8, ShadowMapBits(16, 8, shadowed)))));
    return map;
}

CAxisBox Bounds(CVector3 min, CVector3 max) {
    CAxisBox box;
    box.Grow(min);
    box.Grow(max);
    return box;
}

TEST(ShadowMap, CellsUnderPoints) {
    const CShadowMap map = SampleMap();
    // 8 x 4 units: 2 cells a unit both ways; the map is centred on the frame's origin, not on the
    // middle of the bounds.
    CShadowBits bits;
    ASSERT_TRUE(bits.Activate(map, Bounds({-1, -3, 0}, {7, 1, 5})));
    EXPECT_FLOAT_EQ(bits.GetScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(bits.GetScaleY(), 2.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        CVector3 point;
        bool shadowed;
    } cases[] = {
        {{0, 0, 0}, true},         // cell (W / 2, H - H / 2) = (8, 4)
        {{0.4f, -0.4f, 9}, true},  // u 8.8, v 4.8: still (8, 4); z plays no part
        {{0.5f, 0, 0}, false},     // (9, 4)
        {{-4, 1.9f, 0}, true},     // (0, 0)
        {{-2.5f, -1.9f, 0}, true}, // (3, 7)
        {{3.9f, -1.9f, 0}, true},  // (15, 7)
        {{4, -1.9f, 0}, false},    // u = W: outside
        {{-4.1f, 0, 0}, false},    // u < 0
        {{0, 2.1f, 0}, false},     // v < 0
        {{0, -2, 0}, false},       // v = H: outside
        {{nan, 0, 0}, false},      {{0, nan, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(bits.Test(RootFrame(), c.point), c.shadowed);
    }

    // The point is taken into the scene's frame: moved, turned a quarter about z and scaled by 2.
    CFrame frame(RootFrame(), {10, 0, 0}, CQuat::FromAxisAngle({0, 0, 1}, 1.5707964f), 2.0f);
    EXPECT_TRUE(bits.Test(frame, {10, 0, 0}));
    EXPECT_FALSE(bits.Test(frame, {0, 0, 0}));
    // Local (0.5, 0): two cells right of the centre after the quarter turn and the scale.
    EXPECT_FALSE(bits.Test(frame, {10, 1, 0}));
    EXPECT_TRUE(bits.Test(frame, {10, 0.4f, 0}));

    bits.Free();
    EXPECT_FALSE(bits.IsUnpacked());
    EXPECT_FALSE(bits.Test(RootFrame(), {0, 0, 0}));
}

TEST(ShadowMap, BoundsWithoutExtentGiveNoMap) {
    const CShadowMap map = SampleMap();
    struct Case {
        const char* what;
        CAxisBox bounds;
    } cases[] = {
        {"empty box", CAxisBox{}},
        {"no width", Bounds({2, -1, 0}, {2, 3, 0})},
        {"no depth", Bounds({-1, 5, 0}, {4, 5, 1})},
        {"one point", Bounds({1, 1, 1}, {1, 1, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CShadowBits bits;
        EXPECT_FALSE(bits.Activate(map, c.bounds));
        EXPECT_FALSE(bits.IsUnpacked());
        EXPECT_FALSE(bits.Test(RootFrame(), {0, 0, 0}));
    }
}

TEST(ShadowMap, PayloadMustUnpackToTheMapSize) {
    const std::vector<uint8_t> bits16x8 = ShadowMapBits(16, 8, {});
    const std::vector<uint8_t> bits16x9 = ShadowMapBits(16, 9, {});
    std::string sizes = BuildShadowMap(16, 8, bits16x8);
    // W and H so large that W x H / 8 wraps 32 bits, or the buffer would be huge.
    std::string huge = sizes;
    for (int i = 0; i < 8; ++i) huge[i] = char(0xFF);
    std::string cut = sizes.substr(0, sizes.size() - 3);
    std::string noise(44, '\0');
    noise[0] = 16;
    noise[4] = 8;
    noise += std::string(40, char(0xB7));
    struct Case {
        const char* what;
        std::string file;
        bool unpacks;
    } cases[] = {
        {"exact", sizes, true},
        {"one row more than the map", BuildShadowMap(16, 8, bits16x9), false},
        {"one row less than the map", BuildShadowMap(16, 9, bits16x8), false},
        {"sides past the bound", huge, false},
        {"payload cut short", cut, false},
        {"noise", noise, false},
        {"W x H below 8: nothing to unpack", BuildShadowMap(2, 3, {}), true},
        {"empty payload", std::string(sizes.data(), 44), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CShadowMap map;
        ASSERT_TRUE(map.LoadContent(Bytes(c.file)));
        EXPECT_TRUE(map.HasPayload());
        EXPECT_EQ(map.Unpack().has_value(), c.unpacks);
        CShadowBits bits;
        EXPECT_EQ(bits.Activate(map, Bounds({-1, -1, 0}, {1, 1, 0})), c.unpacks);
        // Every cell reads, whatever unpacked.
        for (float x = -1.2f; x < 1.2f; x += 0.1f)
            for (float y = -1.2f; y < 1.2f; y += 0.1f) bits.Test(RootFrame(), {x, y, 0});
    }
    // The cells past the last whole byte read as shadowed: their bits were never written.
    CShadowMap small;
    ASSERT_TRUE(small.LoadContent(Bytes(BuildShadowMap(2, 3, {}))));
    CShadowBits bits;
    ASSERT_TRUE(bits.Activate(small, Bounds({-1, -1, 0}, {1, 1, 0})));
    EXPECT_TRUE(bits.Test(RootFrame(), {0, 0, 0}));
}

TEST(ShadowMap, FileHeaderAndPayload) {
    CShadowMap map;
    EXPECT_FALSE(map.LoadContent(Bytes(std::string(43, '\0'))));
    EXPECT_FALSE(map.HasPayload());
    EXPECT_FALSE(map.Unpack().has_value());

    char pattern[] = "/tmp/oathvale-smc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = pattern;
    GetDataRoots().Add((base + "\\").c_str());
    std::filesystem::create_directories(base + "/Modules");
    {
        std::ofstream(base + "/Modules/salle.smc", std::ios::binary)
            << BuildShadowMap(16, 8, ShadowMapBits(16, 8, {}));
        std::ofstream(base + "/Modules/court.smc", std::ios::binary) << std::string(43, '\1');
    }
    EXPECT_TRUE(map.Load("Modules\\Salle.smc"));
    EXPECT_TRUE(map.HasPayload());
    EXPECT_EQ(map.GetWidth(), 16u);
    EXPECT_EQ(map.GetHeight(), 8u);
    EXPECT_EQ(map.GetReserved()[0], 0xA0);
    EXPECT_EQ(map.GetReserved()[35], 0xA0 + 35);
    EXPECT_TRUE(map.Unpack().has_value());
    map.Free();
    EXPECT_FALSE(map.HasPayload());
    EXPECT_FALSE(map.Unpack().has_value());

    struct Case {
        const char* path;
    } missing[] = {{"Modules\\court.smc"}, {"Modules\\absent.smc"}};
    for (const Case& c : missing) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(map.Load(c.path));
        EXPECT_FALSE(map.HasPayload());
    }
    ClearDataRoots();
    std::filesystem::remove_all(base);
}

void LoadScene(CDbFile& db, bool withBounds) {
    CDbBuilder b;
    // A 4 x 2 ground; the "COL_" node (eight characters) places the scene's frame at (100, 50, 0).
    b.AddMesh(withBounds ? "COL_sol1" : "Col_sol", {{-2, -1, 0}, {2, -1, 0}, {2, 1, 0}, {-2, 1, 0}},
              {0, 1, 2, 0, 2, 3});
    b.AddNode(withBounds ? "COL_sol1" : "Col_sol", "", withBounds ? "COL_sol1" : "Col_sol",
              {100, 50, 0});
    const auto bytes = b.Write();
    db.Load(bytes, "salle.db");
}

TEST(ShadowMap, LaidOverTheCollisionScene) {
    std::vector<bool> shadowed(8 * 4, false);
    shadowed[2 * 8 + 4] = true; // the centre cell (W / 2, H - H / 2)
    CShadowMap map;
    ASSERT_TRUE(map.LoadContent(Bytes(BuildShadowMap(8, 4, ShadowMapBits(8, 4, shadowed)))));

    CDbFile db;
    LoadScene(db, true);
    CCollisionScene scene(db, 1);
    CShadowBits bits;
    ASSERT_TRUE(bits.Activate(map, scene.GetBounds()));
    EXPECT_TRUE(bits.Test(scene.GetReferenceFrame(), {100, 50, 0}));
    EXPECT_FALSE(bits.Test(scene.GetReferenceFrame(), {99, 50, 0}));
    EXPECT_FALSE(bits.Test(scene.GetReferenceFrame(), {0, 0, 0}));

    // Without a "COL_" mesh the scene has no extent: no map, and no division by zero.
    CDbFile bare;
    LoadScene(bare, false);
    CCollisionScene noBounds(bare, 1);
    EXPECT_FALSE(bits.Activate(map, noBounds.GetBounds()));
    EXPECT_FALSE(bits.Test(noBounds.GetReferenceFrame(), {0, 0, 0}));
}

} // namespace
