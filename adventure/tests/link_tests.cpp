/*
 * Tests the tree that files the links of one area by scope: game links sit at the root, quest
 * links in a child node and chapter links one level below that. Place builds the branch a link
 * needs, lookups and walks go from the root down, and the drop calls cut off whole branches.
 * Neither an engine nor a world is needed.
 */
#include "adventure/link.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The link comes from the heap; a tree keeps it once Place has answered true, and after a refusal
// the caller has to delete it.
AdvLink* Link(unsigned scope, unsigned id) {
    return new AdvLink(scope, id, 10);
}

std::vector<unsigned> Walk(CLinkWalk& walk) {
    std::vector<unsigned> ids;
    while (AdvLink* link = walk.Next()) ids.push_back(link->GetID());
    return ids;
}

// Scope 2 with quest 5 and chapter 1 makes two nodes, one below the other. The second link with id
// 7 adds nothing to the chapter node.
TEST(LinkScope, ChapterLinkCreatesItsBranchAndRefusesADuplicate) {
    LinkArea area(10);
    AdvLink* first = Link(2, 7);
    ASSERT_TRUE(area.Root().Place(first, 5, 1));
    AdvLink* second = Link(2, 7);
    EXPECT_FALSE(area.Root().Place(second, 5, 1));
    delete second;
    ASSERT_EQ(area.Root().Children().GetCount(), 1);
    auto* quest = static_cast<LinkScope*>(area.Root().Children().GetHead());
    EXPECT_EQ(quest->GetNumber(), 5u);
    ASSERT_EQ(quest->Children().GetCount(), 1);
    auto* chapter = static_cast<LinkScope*>(quest->Children().GetHead());
    EXPECT_EQ(chapter->GetLevel(), 2u);
    EXPECT_EQ(chapter->Links().GetCount(), 1);
    EXPECT_EQ(chapter->Links().GetHead(), first);
}

// The chapter link is filed first, yet Find gives the game link, so depth decides and not the
// order of filing. Level 1 has a node here but no link 5, hence the null.
TEST(LinkScope, SameIdAtTwoLevelsFindAndFindAtLevel) {
    LinkArea area(10);
    AdvLink* game = Link(0, 5);
    AdvLink* chapter = Link(2, 5);
    ASSERT_TRUE(area.Root().Place(chapter, 5, 1));
    ASSERT_TRUE(area.Root().Place(game, 5, 1));
    EXPECT_EQ(area.Root().Find(5), game);
    EXPECT_EQ(area.Root().FindAtLevel(2, 5), chapter);
    EXPECT_EQ(area.Root().FindAtLevel(1, 5), nullptr);
    EXPECT_EQ(area.Root().Find(6), nullptr);
}

// The links are filed out of order on purpose of the check: levels come out from the root down,
// and within one node the order of filing is kept, 30 before 31.
TEST(LinkScope, WalkGivesRootThenQuestThenChapterAndWraps) {
    LinkArea area(10);
    area.Root().Place(Link(2, 30), 5, 1);
    area.Root().Place(Link(1, 20), 5, 1);
    area.Root().Place(Link(0, 10), 5, 1);
    area.Root().Place(Link(0, 11), 5, 1);
    area.Root().Place(Link(2, 31), 5, 1);
    CLinkWalk walk(area.Root());
    EXPECT_EQ(Walk(walk), (std::vector<unsigned>{10, 11, 20, 30, 31}));
    // After the none that ended it, the walk starts again.
    ASSERT_NE(walk.Next(), nullptr);
}

TEST(LinkScope, TwoWalksDoNotDisturbEachOther) {
    LinkArea area(10);
    // Scope id - 1 puts link 1 at the root, 2 in the quest and 3 in the chapter, so both walks
    // cross all three levels.
    for (unsigned id = 1; id <= 3; ++id) area.Root().Place(Link(id - 1, id), 5, 1);
    CLinkWalk outer(area.Root());
    std::vector<unsigned> pairs;
    while (AdvLink* a = outer.Next()) {
        // Each walk holds its own position. Were it kept in the tree, running the inner walk to
        // its end would upset the outer one and the nine pairs would not come out.
        CLinkWalk inner(area.Root());
        while (AdvLink* b = inner.Next()) pairs.push_back(a->GetID() * 10 + b->GetID());
    }
    EXPECT_EQ(pairs, (std::vector<unsigned>{11, 12, 13, 21, 22, 23, 31, 32, 33}));
}

TEST(LinkScope, DropsAndRefusals) {
    LinkArea area(10);
    area.Root().Place(Link(0, 1), 5, 1);
    area.Root().Place(Link(1, 2), 5, 1);
    area.Root().Place(Link(2, 3), 5, 1);
    // A chapter or quest without a node changes nothing.
    area.Root().DropChapter(5, 9);
    area.Root().DropChapter(6, 1);
    area.Root().DropQuest(6);
    EXPECT_EQ(area.Collect().size(), 3u);
    area.Root().DropChapter(5, 1);
    EXPECT_EQ(area.Root().Find(3), nullptr);
    EXPECT_NE(area.Root().Find(2), nullptr);
    // Quest 5 takes its own link 2 along, which leaves only the game link 1.
    area.Root().DropQuest(5);
    EXPECT_EQ(area.Collect().size(), 1u);

    // Scope 3 is refused; the nodes made on its way stay, empty.
    AdvLink* odd = Link(3, 4);
    EXPECT_FALSE(area.Root().Place(odd, 7, 2));
    delete odd;
    auto* quest = static_cast<LinkScope*>(area.Root().Children().FindById(7));
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->Children().GetCount(), 1);
}

// Remove unhooks the link without deleting it and answers false when the link is not in the tree.
// Place in the second tree accepts it although it was made for area 10.
TEST(LinkScope, RemoveLeavesTheLinkAliveToFileElsewhere) {
    LinkArea from(10);
    LinkArea to(20);
    AdvLink* link = Link(1, 4);
    from.Root().Place(link, 5, 1);
    ASSERT_TRUE(from.Root().Remove(link));
    EXPECT_FALSE(from.Root().Remove(link));
    EXPECT_EQ(from.Root().Find(4), nullptr);
    ASSERT_TRUE(to.Root().Place(link, 5, 1));
    EXPECT_EQ(to.Root().Find(4), link);
}

// FindLinkArea only looks, while GetLinkArea adds a container when none is there, so repeated
// calls for area 4 leave just one in the list.
TEST(LinkScope, ContainersAreFoundOrCreated) {
    CObjectList list;
    EXPECT_EQ(FindLinkArea(list, 4), nullptr);
    LinkArea& made = GetLinkArea(list, 4);
    EXPECT_EQ(&GetLinkArea(list, 4), &made);
    EXPECT_EQ(list.GetCount(), 1);
}

} // namespace
