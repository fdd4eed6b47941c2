#pragma once

#include "foundation/named_object.h"

// Intrusive doubly linked list of named objects that owns its nodes. Searches are linear and
// start after the given node (or at the head). Ordered lists keep descending key order, a
// newcomer after every node of equal key (InsertByKey).
class CObjectList {
public:
    CObjectList() = default;
    CObjectList(const CObjectList&) = delete;
    CObjectList& operator=(const CObjectList&) = delete;
    virtual ~CObjectList();
    virtual void DeleteAll();

    // Links an unlinked node before the given one (tail when null); returns its 0-based
    // position, or -1 when the node is already linked or the position is not in this list.
    int Insert(CNamedObject* node, CNamedObject* before = nullptr);
    // The ordering rule: before FindKeyBelow(node's key), or at the tail.
    int InsertByKey(CNamedObject* node);
    // Unlinks a node of this list (the caller owns it then); returns the new count.
    int Remove(CNamedObject* node);
    void Splice(CObjectList& other, CNamedObject* before = nullptr);
    CNamedObject* RemoveLast();
    CNamedObject* GetAt(int index) const;

    CNamedObject* FindByName(const char* name, const CNamedObject* start = nullptr,
                             bool ignoreCase = true, bool wholeName = true) const;
    CNamedObject* FindByNameAndId(const char* name, int id, const CNamedObject* start = nullptr,
                                  bool ignoreCase = true, bool wholeName = true) const;
    CNamedObject* FindById(int id, const CNamedObject* start = nullptr) const;
    CNamedObject* FindByKey(int key, const CNamedObject* start = nullptr) const;
    CNamedObject* FindByKey16(int value, const CNamedObject* start = nullptr) const;
    CNamedObject* FindKeyBelow(int key, const CNamedObject* start = nullptr) const;
    // Moves a listed node to the ordered place of its new key; returns the old key.
    int SetKey(CNamedObject* node, int key);

    CNamedObject* GetHead() const { return m_pHead; }
    CNamedObject* GetTail() const { return m_pTail; }
    int GetCount() const { return m_Count; }
    bool IsEmpty() const { return m_Count == 0; }
    bool Contains(const CNamedObject* node) const { return node && node->m_pList == this; }

    class Iterator {
    public:
        explicit Iterator(CNamedObject* node) : m_pNode(node) {}
        CNamedObject* operator*() const { return m_pNode; }
        Iterator& operator++() {
            m_pNode = m_pNode->GetNext();
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_pNode != other.m_pNode; }

    private:
        CNamedObject* m_pNode;
    };
    Iterator begin() const { return Iterator(m_pHead); }
    Iterator end() const { return Iterator(nullptr); }

protected:
    // Unlinks every node without deleting it (for lists that do not own their nodes).
    void UnlinkAll();

private:
    const CNamedObject* First(const CNamedObject* start) const;

    CNamedObject* m_pHead = nullptr;
    CNamedObject* m_pTail = nullptr;
    int m_Count = 0;
};
