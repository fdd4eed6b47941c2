/*
 * Keeps objects in a doubly linked list threaded through the nodes themselves, so a node can be in
 * only one list at a time and m_pList says which. Insert and Remove do all the linking and
 * counting; the other changes are built on them. Key order is descending, but holds only while
 * nodes enter through InsertByKey or SetKey.
 */
#include "foundation/object_list.h"

#include "foundation/string.h"

#include <cassert>
#include <cstring>

// Nodes still linked die with the list; unlink those that must survive.
CObjectList::~CObjectList() {
    CObjectList::DeleteAll();
}

void CObjectList::DeleteAll() {
    while (CNamedObject* node = m_pHead) {
        // Unlinking first advances the head and clears m_pList, so the node's destructor does not
        // call Remove again.
        Remove(node);
        delete node;
    }
}

// Deletes nothing, so the nodes need another owner afterwards.
void CObjectList::UnlinkAll() {
    while (m_pHead) Remove(m_pHead);
}

// A null before appends. Returns the zero-based position, or -1 if refused; the test after the
// asserts keeps the links intact in builds where asserts are disabled.
int CObjectList::Insert(CNamedObject* node, CNamedObject* before) {
    assert(node && !node->m_pList && "inserting a node that is already linked");
    assert((!before || before->m_pList == this) && "inserting before a node of another list");
    if (!node || node->m_pList || (before && before->m_pList != this)) return -1;
    node->m_pList = this;
    node->m_pNext = before;
    node->m_pPrev = before ? before->m_pPrev : m_pTail;
    if (node->m_pPrev)
        node->m_pPrev->m_pNext = node;
    else
        m_pHead = node;
    if (before)
        before->m_pPrev = node;
    else
        m_pTail = node;
    ++m_Count;
    // An appended node's position follows from the count; any other has to be found by walking
    // from the head.
    if (!before) return m_Count - 1;
    int position = 0;
    for (CNamedObject* walk = m_pHead; walk != node; walk = walk->m_pNext) ++position;
    return position;
}

// Equal keys keep their order of arrival: adding 5 to 9, 5, 5, 2 places it before the 2 and
// returns 3.
int CObjectList::InsertByKey(CNamedObject* node) {
    return node ? Insert(node, FindKeyBelow(node->m_Key)) : -1;
}

// Only unlinks; the caller becomes responsible for the node. Returns the number left, which is
// unchanged for null or a node of another list.
int CObjectList::Remove(CNamedObject* node) {
    assert((!node || node->m_pList == this) && "removing a node of another list");
    if (!node || node->m_pList != this) return m_Count;
    if (node->m_pPrev)
        node->m_pPrev->m_pNext = node->m_pNext;
    else
        m_pHead = node->m_pNext;
    if (node->m_pNext)
        node->m_pNext->m_pPrev = node->m_pPrev;
    else
        m_pTail = node->m_pPrev;
    node->m_pPrev = node->m_pNext = nullptr;
    node->m_pList = nullptr;
    return --m_Count;
}

// Moves every node while keeping their order, since each goes in front of the same node: X, Y
// spliced before B in A, B gives A, X, Y, B. Keys are not considered.
void CObjectList::Splice(CObjectList& other, CNamedObject* before) {
    if (&other == this || other.IsEmpty()) return;
    if (before && before->m_pList != this) return;
    while (CNamedObject* node = other.m_pHead) {
        other.Remove(node);
        Insert(node, before);
    }
}

// The caller takes over the node; null means the list was empty.
CNamedObject* CObjectList::RemoveLast() {
    CNamedObject* node = m_pTail;
    if (node) Remove(node);
    return node;
}

CNamedObject* CObjectList::GetAt(int index) const {
    if (index < 0) return nullptr;
    CNamedObject* node = m_pHead;
    while (node && index--) node = node->m_pNext;
    return node;
}

// The search begins after start, so passing the last hit finds the next one. A start that is not
// in this list ends the search at once.
const CNamedObject* CObjectList::First(const CNamedObject* start) const {
    if (!start) return m_pHead;
    return start->m_pList == this ? start->m_pNext : nullptr;
}

CNamedObject* CObjectList::FindByName(const char* name, const CNamedObject* start, bool ignoreCase,
                                      bool wholeName) const {
    if (!name) return nullptr;
    const size_t length = std::strlen(name);
    for (const CNamedObject* node = First(start); node; node = node->m_pNext) {
        const char* own = node->m_pName;
        // Unnamed nodes never match, not even an empty name.
        if (!own) continue;
        bool match;
        if (wholeName) {
            match = ignoreCase ? CompareNoCase(own, name) == 0 : std::strcmp(own, name) == 0;
        } else {
            // Prefix match: "ab" finds "abc". The length test comes first so the comparison cannot
            // run past the end of a shorter name.
            const size_t ownLength = std::strlen(own);
            match = ownLength >= length && (ignoreCase ? EqualNoCase({own, length}, {name, length})
                                                       : std::memcmp(own, name, length) == 0);
        }
        if (match) return const_cast<CNamedObject*>(node);
    }
    return nullptr;
}

CNamedObject* CObjectList::FindByNameAndId(const char* name, int id, const CNamedObject* start,
                                           bool ignoreCase, bool wholeName) const {
    // Each name match with the wrong id becomes the start of the next search.
    for (CNamedObject* node = FindByName(name, start, ignoreCase, wholeName); node;
         node = FindByName(name, node, ignoreCase, wholeName))
        if (node->m_Id == id) return node;
    return nullptr;
}

CNamedObject* CObjectList::FindById(int id, const CNamedObject* start) const {
    for (const CNamedObject* node = First(start); node; node = node->m_pNext)
        if (node->m_Id == id) return const_cast<CNamedObject*>(node);
    return nullptr;
}

CNamedObject* CObjectList::FindByKey(int key, const CNamedObject* start) const {
    for (const CNamedObject* node = First(start); node; node = node->m_pNext)
        if (node->m_Key == key) return const_cast<CNamedObject*>(node);
    return nullptr;
}

// Compares only the low 16 bits: key 0x20005 matches 5. A value outside 0 to 0xffff finds nothing.
CNamedObject* CObjectList::FindByKey16(int value, const CNamedObject* start) const {
    for (const CNamedObject* node = First(start); node; node = node->m_pNext)
        if ((node->m_Key & 0xffff) == value) return const_cast<CNamedObject*>(node);
    return nullptr;
}

// In a list sorted by descending key, the result is the node that a new one with this key must
// precede.
CNamedObject* CObjectList::FindKeyBelow(int key, const CNamedObject* start) const {
    for (const CNamedObject* node = First(start); node; node = node->m_pNext)
        if (node->m_Key < key) return const_cast<CNamedObject*>(node);
    return nullptr;
}

// Returns the previous key, or 0 for null; a node of another list keeps its key.
int CObjectList::SetKey(CNamedObject* node, int key) {
    if (!node || node->m_pList != this) return node ? node->m_Key : 0;
    const int old = node->m_Key;
    if (key != old) {
        // The node must be unlinked first, because Insert refuses a linked one. It lands behind
        // nodes with an equal key: in 9, 5, 2, changing 9 to 5 puts it between 5 and 2.
        Remove(node);
        node->m_Key = key;
        InsertByKey(node);
    }
    return old;
}
