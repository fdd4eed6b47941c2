/*
 * Checks a linked list whose nodes are the named objects themselves, along with a small indexed
 * list of strings. A node carries its own links, so it can be in one list at a time, and it
 * becomes the caller's to delete once taken out. Most checks reduce a list to its sequence of ids
 * and compare that after inserting, re-keying, moving or destroying nodes.
 */
#include "foundation/object_list.h"
#include "foundation/string_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Ids(const CObjectList& list) {
    std::vector<int> ids;
    for (CNamedObject* node : list) ids.push_back(node->GetId());
    return ids;
}

TEST(CObjectList, OrderedInsertionKeepsDescendingKeysNewcomersAfterEquals) {
    CObjectList list;
    int id = 0;
    // Ids 1 to 4 get keys 5, 7, 5 and 9. Id 2 goes ahead of 1, id 3 behind its equal 1, and id 4
    // to the front, giving 4, 2, 1, 3.
    for (int key : {5, 7, 5, 9}) list.InsertByKey(new CNamedObject(++id, key));
    EXPECT_EQ(Ids(list), (std::vector<int>{4, 2, 1, 3}));

    // Setting the current key moves nothing; a new key re-inserts after the equal keys.
    CNamedObject* first5 = list.FindById(1);
    EXPECT_EQ(list.SetKey(first5, 5), 5);
    EXPECT_EQ(Ids(list), (std::vector<int>{4, 2, 1, 3}));
    // SetKey returns the previous key, 5. Id 1 now ties with id 2 and goes behind it, which
    // happens to be where it already stood.
    EXPECT_EQ(list.SetKey(first5, 7), 5);
    EXPECT_EQ(Ids(list), (std::vector<int>{4, 2, 1, 3}));
    // Dropping from 9 to 7 moves id 4 behind both nodes that already have key 7.
    list.SetKey(list.FindById(4), 7);
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 1, 4, 3}));
}

TEST(CObjectList, InsertReturnsPositionsAndRemoveHandsTheNodeBack) {
    CObjectList list;
    auto* a = new CNamedObject("a", 1, 0);
    auto* c = new CNamedObject("c", 3, 0);
    auto* b = new CNamedObject("b", 2, 0);
    EXPECT_EQ(list.Insert(a), 0);
    EXPECT_EQ(list.Insert(c), 1);
    // Given a second node, Insert places the new one before it, so b takes position 1 and c moves
    // to 2.
    EXPECT_EQ(list.Insert(b, c), 1);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.GetAt(2), c);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.Remove(b), 2);
    EXPECT_FALSE(b->IsLinked());
    // A removed node no longer belongs to the list, so the test has to delete it.
    delete b;
    EXPECT_EQ(list.RemoveLast(), c);
    delete c;
    CObjectList empty;
    EXPECT_EQ(empty.RemoveLast(), nullptr);
}

TEST(CObjectList, SearchesResumeAfterTheStartNode) {
    CObjectList list;
    // The key's low 16 bits are 5 but the whole key is not, which separates the full-key search
    // from the 16-bit one. The latter masks only the node's key: searching for 0x10005 finds
    // nothing.
    list.Insert(new CNamedObject(nullptr, 1, 0x10005));
    list.Insert(new CNamedObject("Door", 2, 5));
    list.Insert(new CNamedObject("doorway", 3, 5));
    list.Insert(new CNamedObject("door", 4, 6));

    EXPECT_EQ(list.FindByName("DOOR")->GetId(), 2);
    // The start node itself is skipped, and "doorway" is passed over because whole names are
    // compared by default.
    EXPECT_EQ(list.FindByName("DOOR", list.FindById(2))->GetId(), 4);
    EXPECT_EQ(list.FindByName("DOOR", nullptr, false), nullptr);
    EXPECT_EQ(list.FindByName("door", nullptr, false)->GetId(), 4);
    // The last argument set to false accepts names that merely begin with the text sought; a text
    // longer than the name, such as "doorways", still fails.
    EXPECT_EQ(list.FindByName("doorw", nullptr, true, false)->GetId(), 3);
    EXPECT_EQ(list.FindByName("", nullptr, true, false)->GetId(), 2); // never a null name
    EXPECT_EQ(list.FindByName("doorways", nullptr, true, false), nullptr);
    EXPECT_EQ(list.FindByNameAndId("door", 4)->GetId(), 4);
    EXPECT_EQ(list.FindByKey(5)->GetId(), 2);
    EXPECT_EQ(list.FindByKey(5, list.FindById(2))->GetId(), 3);
    EXPECT_EQ(list.FindByKey16(5)->GetId(), 1);
    EXPECT_EQ(list.FindByKey16(0x10005), nullptr);
    EXPECT_EQ(list.FindKeyBelow(6)->GetId(), 2);
}

TEST(CObjectList, SpliceMovesEveryNodeInOrder) {
    CObjectList a, b, empty;
    a.Insert(new CNamedObject(1, 0));
    a.Insert(new CNamedObject(4, 0));
    b.Insert(new CNamedObject(2, 0));
    b.Insert(new CNamedObject(3, 0));
    a.Splice(empty);
    EXPECT_EQ(a.GetCount(), 2);
    // The nodes of b go in before id 4 in their own order, and b is left empty because nodes are
    // moved, not copied.
    a.Splice(b, a.FindById(4));
    EXPECT_EQ(Ids(a), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(b.IsEmpty());
}

TEST(CObjectList, ANodeDestroyedWhileLinkedLeavesItsList) {
    CObjectList list;
    list.Insert(new CNamedObject(1, 0));
    auto* middle = new CNamedObject(2, 0);
    list.Insert(middle);
    list.Insert(new CNamedObject(3, 0));
    // Destruction must unlink the node, joining its neighbours and lowering the count; otherwise
    // the list would keep pointers to freed memory.
    delete middle;
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetHead()->GetNext(), list.GetTail());
}

TEST(CObjectList, InsertingALinkedNodeIsRefused) {
    CObjectList a, b;
    auto* node = new CNamedObject(1, 0);
    a.Insert(node);
    // In debug builds the insertion must abort, and it runs in a child process, so these lists
    // stay untouched. In release builds it runs here and must return -1.
    EXPECT_DEBUG_DEATH(EXPECT_EQ(b.Insert(node), -1), "already linked");
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(b.GetCount(), 0);
}

TEST(CNamedObject, CloneCopiesTheBaseUnlinked) {
    CObjectList list;
    auto* node = new CNamedObject("name", 7, 9);
    node->m_Flag = 3;
    list.Insert(node);
    CNamedObject* copy = node->Clone();
    EXPECT_STREQ(copy->GetName(), "name");
    // The copy needs a name buffer of its own, so that either object can be deleted without
    // affecting the other.
    EXPECT_NE(copy->GetName(), node->GetName());
    EXPECT_EQ(copy->GetId(), 7);
    EXPECT_EQ(copy->GetKey(), 9);
    EXPECT_EQ(copy->m_Flag, 3);
    EXPECT_FALSE(copy->IsLinked());
    delete copy;
}

TEST(CStringList, AddAndGetByIndex) {
    CStringList list;
    list.Add("b");
    list.Add("a", 0);
    // An index past the end appends, and a null text is stored as an empty one. Adding "c" at 2
    // then pushes that empty entry to index 3.
    list.Add(nullptr, 99);
    list.Add("c", 2);
    EXPECT_STREQ(list.GetAt(0).GetText(), "a");
    EXPECT_STREQ(list.GetAt(1).GetText(), "b");
    EXPECT_STREQ(list.GetAt(2).GetText(), "c");
    EXPECT_STREQ(list.GetAt(3).GetText(), "");
    // Indexes outside the list, negative ones included, give an entry with empty text instead of
    // failing.
    EXPECT_STREQ(list.GetAt(4).GetText(), "");
    EXPECT_STREQ(list.GetAt(-1).GetText(), "");
}

} // namespace
