/*
 * Checks how the animation cache shares, orders and refuses animations. Each test writes small
 * scene files under the folder the resource was given, asks CAnimCache::Get for them, and then
 * looks at the returned entry, the frame count handed back and the resource's m_Animations list.
 * The position key of every animated node carries the node's index, which lets OrderOf turn a
 * track order into plain numbers.
 */
#include "entities/anim_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim_fixture.h"
#include "model_data_roots.h"

namespace {

class AnimCacheTest : public ModelDataRoots {
protected:
    CAutomateRes m_Resource{"famille", 4, "anims\\", 0};
};

TEST_F(AnimCacheTest, SameNameFromSameFileIsSharedWhateverTheCase) {
    Put("anims\\marche.db", TwoBoneAnimation(10));
    int32_t frames = 0;
    CAnimCacheEntry* first = CAnimCache::Get(m_Resource, "marche", "marche", 3001, frames, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(frames, 10);
    frames = 0;
    // This request differs in case and in key, 5 against 3001. It still gets the first entry,
    // raises its use count and leaves the first key in place; frames was set to 0 to show that a
    // hit fills it too.
    EXPECT_EQ(CAnimCache::Get(m_Resource, "MARCHE", "marche", 5, frames, true), first);
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(first->m_UseCount, 2);
    EXPECT_EQ(first->GetKey(), 3001);
    EXPECT_STREQ(first->m_File.GetText(), "marche");
    EXPECT_EQ(m_Resource.m_Animations.GetCount(), 1);
}

TEST_F(AnimCacheTest, SameNameFromAnotherFileIsASecondEntryFoundAgain) {
    Put("anims\\marche.db", TwoBoneAnimation(10));
    Put("anims\\course.db", TwoBoneAnimation(6));
    int32_t frames = 0;
    CAnimCacheEntry* first = CAnimCache::Get(m_Resource, "marche", "marche", 1, frames, true);
    // An entry is identified by name and file together, so the same name from another file must
    // not return the first entry.
    CAnimCacheEntry* second = CAnimCache::Get(m_Resource, "marche", "course", 1, frames, true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(frames, 6);
    // Asked again, the second file is not read anew.
    EXPECT_EQ(CAnimCache::Get(m_Resource, "marche", "course", 1, frames, true), second);
    EXPECT_EQ(m_Resource.m_Animations.GetCount(), 2);
    EXPECT_EQ(second->m_UseCount, 2);
    EXPECT_EQ(first->m_UseCount, 1);
}

// A file name without extension reads the .db file although an .anm stands beside it; a written
// .anm extension is honoured, hence 4 frames against 8.
TEST_F(AnimCacheTest, ExtensionRules) {
    Put("anims\\saut.db", TwoBoneAnimation(4));
    Put("anims\\saut.anm", TwoBoneAnimation(8));
    struct Case {
        const char* file;
        int frames; // 0: not found
    } cases[] = {{"saut", 4}, {"saut.anm", 8}, {"saut.db", 4}, {"saut.x", 0}, {"", 0}};
    for (const Case& c : cases) {
        // A new resource for each case, since the name "saut" stays the same and the list is
        // expected to hold exactly 0 or 1 entries.
        CAutomateRes resource("famille", 1, "anims\\", 0);
        int32_t frames = 0;
        CAnimCacheEntry* entry = CAnimCache::Get(resource, "saut", c.file, 0, frames, true);
        EXPECT_EQ(entry != nullptr, c.frames != 0) << c.file;
        EXPECT_EQ(frames, c.frames) << c.file;
        EXPECT_EQ(resource.m_Animations.GetCount(), c.frames ? 1 : 0) << c.file;
    }
}

// The at(0) call throws if a track has no position key, so a badly built file fails the test
// instead of reading past the end.
std::vector<float> OrderOf(const CAnimCacheEntry& entry) {
    // Each node's key sits at x = its index in the file's node list; -1 for a null entry.
    std::vector<float> order;
    for (const CKeyTracks* tracks : entry.m_TrackOrder)
        order.push_back(tracks ? tracks->positionKeys.at(0).value.x : -1.0f);
    return order;
}

TEST_F(AnimCacheTest, TrackOrderFollowsTheSkeletonOrThePartWalk) {
    // Index: 0 root skeleton (no record), 1 part under it, 2 bone under the part, 3 bone under
    // the root, 4 a second root part, 5 bone under that part.
    Put("anims\\mixte.db", AnimationFile({{"a_root", "", true, false},
                                          {"b_part", "a_root", false, true},
                                          {"c_bone", "b_part", true, true},
                                          {"d_bone", "a_root", true, true},
                                          {"e_part", "", false, true},
                                          {"f_bone", "e_part", true, true}},
                                         12));
    int32_t frames = 0;
    CAnimCacheEntry* skeleton = CAnimCache::Get(m_Resource, "mixte", "mixte", 0, frames, true);
    ASSERT_NE(skeleton, nullptr);
    // The root without a record gives a null first entry; bones below parts are found.
    EXPECT_EQ(OrderOf(*skeleton), (std::vector<float>{-1.0f, 2.0f, 3.0f, 5.0f}));
    // Five of the six nodes have a record; the root's null entry in the order adds no track.
    EXPECT_EQ(skeleton->m_Tracks.size(), 5u);
    EXPECT_EQ(frames, 12);

    CAutomateRes parts("objets", 2, "anims\\", 0);
    // With false the order is made of the parts, 1 and 4, and the bones below them are left out.
    CAnimCacheEntry* partOrder = CAnimCache::Get(parts, "mixte", "mixte", 0, frames, false);
    ASSERT_NE(partOrder, nullptr);
    EXPECT_EQ(OrderOf(*partOrder), (std::vector<float>{1.0f, 4.0f}));
}

TEST_F(AnimCacheTest, NothingOrderedOrNoFileGivesNull) {
    Put("anims\\squelette.db", TwoBoneAnimation(5));
    Put("anims\\statique.db", AnimationFile({{"bassin", "", true, false}}, 5));
    // An unlikely start value, so that the check for -7 below shows failed requests leave the
    // frame count untouched.
    int32_t frames = -7;
    // The file holds bones only, so an order made of parts comes out empty and the request fails;
    // the next one has a bone but no record.
    EXPECT_EQ(CAnimCache::Get(m_Resource, "a", "squelette", 0, frames, false), nullptr);
    EXPECT_EQ(CAnimCache::Get(m_Resource, "b", "statique", 0, frames, true), nullptr);
    EXPECT_EQ(CAnimCache::Get(m_Resource, "c", "absent", 0, frames, true), nullptr);
    EXPECT_EQ(frames, -7);
    EXPECT_EQ(m_Resource.m_Animations.GetCount(), 0);
}

TEST_F(AnimCacheTest, FindAnimationPrefersTheKey) {
    Put("anims\\pause.db", TwoBoneAnimation(3));
    Put("anims\\pause2.db", TwoBoneAnimation(3));
    int32_t frames = 0;
    CAnimCacheEntry* byDefault = CAnimCache::Get(m_Resource, "pause", "pause", 100, frames, true);
    CAnimCacheEntry* own = CAnimCache::Get(m_Resource, "pause", "pause2", 3007, frames, true);
    EXPECT_EQ(m_Resource.FindAnimation("Pause", 3007), own);
    // Key 42 belongs to neither entry, so the name alone decides and the one loaded first comes
    // back. A matching key with another name, as below, finds nothing.
    EXPECT_EQ(m_Resource.FindAnimation("pause", 42), byDefault);
    EXPECT_EQ(m_Resource.FindAnimation("marche", 100), nullptr);
}

} // namespace
