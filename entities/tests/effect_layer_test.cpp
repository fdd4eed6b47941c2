/*
 * Checks the two kinds of effect layer: one shows the sub-images of a texture in turn, the other
 * blends colour keys and writes the result into a material of its owner. The helpers build key
 * records by hand; a test makes a layer from them, often copies it as a script's layer would be,
 * gives it an owner and then drives it with Update. Time comes either from the seconds passed to
 * Update or from the owner's animation. The random generator and the clock hook are shared by the
 * whole program, so tests that depend on them set them first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "entities/effect_layer.h"
#include "entities/entity.h"
#include "entities/model_material.h"
#include "foundation/platform_hooks.h"
#include "testing/entity_world_fake.h"

namespace {

EffectKeyRecord Numbers(const char* key, std::vector<int32_t> numbers) {
    EffectKeyRecord record;
    record.m_Key = key;
    record.m_Numbers = std::move(numbers);
    return record;
}

EffectKeyRecord Text(const char* key, const char* text) {
    EffectKeyRecord record;
    record.m_Key = key;
    record.m_Text = text;
    record.m_HasText = true;
    return record;
}

// A texture of 256 by 128 in cells of 64 gives 4 columns and 2 rows. The texture count has to stay
// ahead of "Duree", and the odd case of "sizex" is harmless because key names are matched without
// case.
std::vector<EffectKeyRecord> Grid(int textures, int duration) {
    return {Numbers("NumberOfTextures", {textures}),
            Numbers("sizex", {256}),
            Numbers("SizeY", {128}),
            Numbers("SizeTextureX", {64}),
            Numbers("SizeTextureY", {64}),
            Numbers("Duree", {duration})};
}

TEST(TextureLayer, TheDurationIsSharedOutOverTheTextures) {
    struct Case {
        int textures, duration;
        std::vector<int> frames;
    };
    // The expected counts are the differences between the rounded-down shares (k + 1) * duration /
    // textures. For 10 frames over 4 textures the shares end at 2, 5, 7 and 10, giving 2, 3, 2, 3.
    // With fewer frames than textures some get none.
    const std::vector<Case> cases = {
        {4, 10, {2, 3, 2, 3}}, {3, 10, {3, 3, 4}}, {4, 2, {0, 1, 0, 1}}, {1, 5, {5}}};
    for (const Case& c : cases) {
        const CTextureAnimLayer layer(Grid(c.textures, c.duration));
        std::vector<int> frames;
        std::vector<int> table;
        for (int k = 0; k < c.textures; ++k) {
            frames.push_back(layer.FramesOfTexture(k));
            // Builds the expected frame table from the counts alone, to compare with the layer's
            // own lookup.
            for (int i = 0; i < layer.FramesOfTexture(k); ++i) table.push_back(k);
        }
        EXPECT_EQ(frames, c.frames) << c.textures << "/" << c.duration;
        // The frame table lists each texture for its frames, in order.
        for (int f = 0; f < c.duration; ++f) EXPECT_EQ(layer.TextureAtFrame(f), table[size_t(f)]);
    }
}

TEST(TextureLayer, KeysGridAndOffsets) {
    CTextureAnimLayer layer(Grid(8, 16));
    EXPECT_EQ(layer.m_Columns, 4);
    EXPECT_EQ(layer.m_Rows, 2);
    EXPECT_FLOAT_EQ(layer.m_StepU, 0.25f);
    EXPECT_FLOAT_EQ(layer.m_StepV, 0.5f);
    // Texture 5 in rows of 4 is column 1 of row 1, so the offset is one step each way.
    layer.m_Texture = 5;
    EXPECT_FLOAT_EQ(layer.GetOffset().first, 0.25f);
    EXPECT_FLOAT_EQ(layer.GetOffset().second, 0.5f);

    struct Case {
        std::vector<EffectKeyRecord> keys;
        bool randomAnim, randomStart;
        int start, duration;
    };
    // Key names ignore case, but the value of "RandomAnim" does not: "TRUE" leaves it off. "Start"
    // takes either a number or the word for a random start.
    const std::vector<Case> cases = {
        {{Text("RandomAnim", "TRUE")}, false, false, 0, 0},
        {{Text("RandomAnim", "true")}, true, false, 0, 0},
        {{Text("Start", "random")}, false, true, 0, 0},
        {{Numbers("Start", {3})}, false, false, 3, 0},
        // "Duree" before "NumberOfTextures" is ignored.
        {{Numbers("Duree", {10}), Numbers("NumberOfTextures", {4})}, false, false, 0, 0},
        {{Numbers("NumberOfTextures", {4}), Numbers("DUREE", {10})}, false, false, 0, 10},
    };
    for (const Case& c : cases) {
        const CTextureAnimLayer parsed(c.keys);
        EXPECT_EQ(parsed.m_RandomAnim, c.randomAnim);
        EXPECT_EQ(parsed.m_RandomStart, c.randomStart);
        EXPECT_EQ(parsed.m_StartOffset, c.start);
        EXPECT_EQ(parsed.m_Duree, c.duration);
    }
}

// An entity with two mesh parts' material records, for the layers to write into.
struct LayerOwner {
    LayerOwner() {
        entity = std::make_unique<CEntite>(&decor, "torche", 5, nullptr, nullptr, 1, 1, 100, 0, 90,
                                           30, -1, -1);
        // Flags, colour and transparency begin at values the layers do not write in these tests,
        // so a touched material can be told from an untouched one.
        for (int i = 0; i < 2; ++i)
            entity->m_MatInstances.push_back(std::make_unique<CMatInstance>(
                "m", 7u, CModelColour{0.5f, 0.5f, 0.5f, 1.0f}, 0.5f));
    }
    CMatInstance& Material(int i) {
        return static_cast<CMatInstance&>(*entity->m_MatInstances[size_t(i)]);
    }
    // Declared before the entity, so it is built first and destroyed last; the entity is given its
    // address.
    CFakeDecor decor;
    std::unique_ptr<CEntite> entity;
};

TEST(TextureLayer, PlaysByItsClockOrByItsOwnersAnimation) {
    LayerOwner owner;
    CTextureAnimLayer script(Grid(4, 10));
    std::unique_ptr<CEffectLayer> copy = script.Copy();
    copy->SetOwner(owner.entity.get(), false);
    auto& own = static_cast<CTextureAnimLayer&>(*copy);
    // At 30 frames a second: frame 5 after 1/6 s is texture 2; a clock layer repeats forever.
    copy->Update(0, 0, 0.0);
    EXPECT_TRUE(copy->m_Active);
    // The extra microsecond keeps rounding from landing just below frame 5. The frame table reads
    // 0 0 1 1 1 2 2 3 3 3, and position 5 is texture 2.
    copy->Update(0, 0, 5.0 / 30.0 + 1e-6);
    EXPECT_EQ(own.m_Texture, 2);
    // A hundred more frames are ten full rounds of the 10-frame layer, and it still must not be
    // done.
    for (int i = 0; i < 100; ++i) copy->Update(0, 0, 1.0 / 30.0);
    EXPECT_FALSE(copy->m_Done);

    // Following the owner's animation: the layer plays once, ending when the animation wraps.
    std::unique_ptr<CEffectLayer> follower = script.Copy();
    follower->SetOwner(owner.entity.get(), true);
    owner.entity->m_AnimLoaded = 1;
    // Time 7.5 is frame 7, which is texture 3. The seconds passed to Update are 0 here, so the
    // change can only come from the owner.
    owner.entity->m_AnimTime = 7.5;
    follower->Update(0, 0, 0.0);
    EXPECT_EQ(static_cast<CTextureAnimLayer&>(*follower).m_Texture, 3);
    // The time going back from 7.5 to 1.0 is what tells the layer that the animation has wrapped.
    owner.entity->m_AnimTime = 1.0;
    follower->Update(0, 0, 0.0);
    EXPECT_TRUE(follower->m_Done);
    EXPECT_FALSE(follower->m_Active);
    EXPECT_EQ(static_cast<CTextureAnimLayer&>(*follower).m_Texture, 0);
}

// Four textures over four frames last one frame each, so the start offset drawn is also the number
// of the texture shown.
std::vector<EffectKeyRecord> RandomStartGrid() {
    return {Numbers("NumberOfTextures", {4}), Numbers("SizeX", {64}),        Numbers("SizeY", {64}),
            Numbers("SizeTextureX", {32}),    Numbers("SizeTextureY", {32}), Numbers("Duree", {4}),
            Text("Start", "Random")};
}

TEST(TextureLayer, RandomStartsDrawFromTheEffectsGenerator) {
    CTextureAnimLayer layer(RandomStartGrid());
    // Seeded after the layer is built, because reading the keys seeds the generator itself and
    // would undo an earlier seed.
    EffectRandom().Seed(7);
    CRandom expected(7);
    const int offset = expected.Next() % 4;
    layer.Update(0, 0, 0.0);
    // The flag is dropped once the offset is drawn, so later updates keep the same start.
    EXPECT_FALSE(layer.m_RandomStart);
    EXPECT_EQ(layer.m_StartOffset, offset);
    EXPECT_EQ(layer.m_Texture, offset);
}

CUtcTime g_Now;

// Each read of a layer's keys seeds the effects' generator from the clock, whatever it was left
// at: read at two seconds whose first draws differ modulo the four textures, a random start
// shows different pictures; read again at the first second, the same as the first time.
TEST(TextureLayer, EachReadOfTheKeysSeedsFromTheClock) {
    SetUtcTimeHook([] { return g_Now; });
    const auto startAt = [](unsigned second) {
        g_Now = CUtcTime{3, 16, 12, 2026, 12, 0, second};
        // A fixed seed that would make the draws of all three calls equal, unless reading the keys
        // replaces it.
        EffectRandom().Seed(5);
        const CTextureAnimLayer script(RandomStartGrid());
        std::unique_ptr<CEffectLayer> copy = script.Copy();
        g_Now.m_Second += 7; // the draw itself reads no clock
        copy->Update(0, 0, 0.0);
        return static_cast<CTextureAnimLayer&>(*copy).m_StartOffset;
    };
    const int first = startAt(0);
    EXPECT_NE(startAt(1), first);
    EXPECT_EQ(startAt(0), first);
    // Takes the hook off again so that later tests do not go on reading g_Now.
    SetUtcTimeHook(nullptr);
}

// The number in a "Degree" key's name is its frame, here 0 and 30, and its values are scaled by
// 255, so 51 becomes 0.2.
std::vector<EffectKeyRecord> TwoKeys(const char* variation = "LINEAR") {
    return {
        Text("Type", "variable"),         Text("VariationType", variation),  Numbers("NbKeys", {2}),
        Numbers("Degree0", {0, 51, 255}), Numbers("Degree30", {255, 51, 0}), Numbers("Speed", {4})};
}

TEST(ParamLayer, AClockLayerPlaysItsKeysOnceAndReturnsToWhite) {
    LayerOwner owner;
    CParamAnimLayer script(TwoKeys());
    EXPECT_EQ(script.m_BlendType, CParamAnimLayer::kVariable);
    EXPECT_EQ(script.m_Speed, 4);
    std::unique_ptr<CEffectLayer> copy = script.Copy();
    copy->SetOwner(owner.entity.get(), false);
    auto& layer = static_cast<CParamAnimLayer&>(*copy);
    copy->Update(0, 1, 0.0);
    copy->Update(0, 1, 0.5);
    // Frame 15 of 30: half way between the keys.
    EXPECT_NEAR(layer.m_Output[0], 0.5f, 1e-5f);
    EXPECT_NEAR(layer.m_Output[1], 0.2f, 1e-5f);
    EXPECT_NEAR(layer.m_Output[2], 0.5f, 1e-5f);
    EXPECT_EQ(owner.Material(1).m_Flags, 0x03000000u);
    EXPECT_FLOAT_EQ(owner.Material(1).m_Transparency, 0.25f);
    // Alpha is the mean of the three blended channels: 0.5, 0.2 and 0.5 give about 0.4.
    EXPECT_NEAR(owner.Material(1).m_Colour.a, (0.5f + 0.2f + 0.5f) * 0.33333334f, 1e-5f);
    EXPECT_EQ(owner.Material(0).m_Flags, 7u); // other meshes untouched
    // After one second the frame wraps to 0: the layer ends, its mesh back to white.
    copy->Update(0, 1, 0.5);
    EXPECT_TRUE(copy->m_Done);
    EXPECT_EQ(owner.Material(1).m_Flags, 0x01000000u);
    EXPECT_EQ(owner.Material(1).m_Colour, (CModelColour{1.0f, 1.0f, 1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(owner.Material(1).m_Transparency, 0.0f);
}

TEST(ParamLayer, TheSineAroundTheFirstKey) {
    LayerOwner owner;
    CParamAnimLayer layer(TwoKeys("sinus"));
    // A channel's variation is both the height of its sine and the divisor of the frame inside it,
    // so each channel can be set apart from the others.
    layer.m_Variation[0] = 0.5f;
    layer.m_Variation[1] = 0.0f;
    layer.m_Variation[2] = 0.5f;
    layer.SetOwner(owner.entity.get(), false);
    layer.Update(0, 0, 0.0);
    layer.Update(0, 0, 0.1);
    const float frame = 3.0f;
    // At frame 3 the sine of 3 / 0.5 is about -0.28, halved to -0.14. Around a first key of 0 this
    // is held at 0; around 1, in the third channel, it gives about 0.86.
    EXPECT_NEAR(layer.m_Output[0], std::clamp(0.5f * std::sin(frame / 0.5f) + 0.0f, 0.0f, 1.0f),
                1e-5f);
    // The result is 0 and not the first key's 0.2, since 0 * sin(3 / 0) is NaN and replaces the
    // whole sum.
    EXPECT_EQ(layer.m_Output[1], 0.0f); // no amplitude: no number, counted as 0
    EXPECT_NEAR(layer.m_Output[2], std::clamp(0.5f * std::sin(frame / 0.5f) + 1.0f, 0.0f, 1.0f),
                1e-5f);
}

TEST(EffectLayers, LayersThatCannotPlayAreDoneAtTheirFirstUpdate) {
    LayerOwner owner;
    // Each set of keys lacks one thing needed to play. In the last, a cell of 64 in a width of 32
    // leaves room for no column at all.
    const std::vector<std::pair<const char*, std::vector<EffectKeyRecord>>> textures = {
        {"no texture count", {Numbers("SizeX", {64}), Numbers("Duree", {10})}},
        {"zero duration", Grid(4, 0)},
        {"no sub-image size",
         {Numbers("NumberOfTextures", {4}), Numbers("Duree", {10}), Numbers("SizeX", {64}),
          Numbers("SizeY", {64})}},
        {"sub-images wider than the texture",
         {Numbers("NumberOfTextures", {4}), Numbers("Duree", {10}), Numbers("SizeX", {32}),
          Numbers("SizeY", {64}), Numbers("SizeTextureX", {64}), Numbers("SizeTextureY", {64})}},
    };
    for (const auto& [name, keys] : textures) {
        CTextureAnimLayer layer(keys);
        layer.SetOwner(owner.entity.get(), false);
        layer.Update(0, 0, 0.1);
        EXPECT_TRUE(layer.m_Done) << name;
        EXPECT_EQ(layer.GetOffset(), (std::pair<float, float>(0.0f, 0.0f))) << name;
    }
    // One key has nothing to blend towards, and two keys at the same frame leave no time between
    // them.
    const std::vector<std::pair<const char*, std::vector<EffectKeyRecord>>> params = {
        {"one key", {Numbers("NbKeys", {1}), Numbers("Degree0", {1, 2, 3})}},
        {"no keys", {}},
        {"keys all at frame 0", {Numbers("NbKeys", {2}), Numbers("Degree0", {1, 2, 3})}},
    };
    for (const auto& [name, keys] : params) {
        CParamAnimLayer layer(keys);
        layer.SetOwner(owner.entity.get(), false);
        // Mesh 5 lies beyond the owner's two materials, so ending the layer must not write to one.
        layer.Update(0, 5, 0.1); // a mesh the owner does not have
        EXPECT_TRUE(layer.m_Done) << name;
    }
    // "Degree" keys beyond "NbKeys" are dropped.
    CParamAnimLayer extra({Numbers("NbKeys", {2}), Numbers("Degree0", {0}),
                           Numbers("Degree10", {255}), Numbers("Degree20", {0})});
    EXPECT_EQ(extra.m_Keys.size(), 2u);
    // The second key kept is the one at frame 10: keys fill the places in the order they are read,
    // and the one at frame 20 finds none left.
    EXPECT_EQ(extra.GetKey(1).m_Frame, 10);
}

} // namespace
