#pragma once

#include "foundation/named_object.h"
#include "foundation/object_list.h"

#include <vector>

// The "none" id of the engine and the scripts.
constexpr unsigned kAdvNone = 0x08888888u;

// The wanted state of one world element, filed per area and per scope (0 game, 1 quest,
// 2 chapter) and pushed into the world whenever its area is entered.
class AdvLink : public CNamedObject {
public:
    AdvLink(unsigned scope, unsigned id, unsigned area, const char* name = nullptr);

    unsigned GetID() const { return static_cast<unsigned>(GetId()); }
    unsigned GetScope() const { return static_cast<unsigned>(GetKey()); }
    unsigned GetArea() const { return m_Area; }
    void SetAreaWord(unsigned area) { m_Area = area; }

    virtual bool IsActive() const { return m_Active; }
    virtual bool SetActive(bool active);
    virtual bool Apply() { return true; }

protected:
    bool m_Active = false;
    unsigned m_Area;
};

// One node of an area's scope tree: level 0 the game (root), 1 a quest, 2 a chapter.
class LinkScope : public CNamedObject {
public:
    LinkScope(unsigned number, unsigned level);

    unsigned GetLevel() const { return m_Level; }
    unsigned GetNumber() const { return static_cast<unsigned>(GetId()); }
    CObjectList& Links() { return m_Links; }
    CObjectList& Children() { return m_Children; }
    const CObjectList& Links() const { return m_Links; }
    const CObjectList& Children() const { return m_Children; }

    // Files the link at the level of its scope, on the quest and chapter branch given; false for a
    // duplicate id at that level or a scope outside 0..2 (the nodes made on the way stay).
    bool Place(AdvLink* link, unsigned quest, unsigned chapter);
    // Unlinks the link (not deleted); false when no node of its level holds its id.
    bool Remove(AdvLink* link);
    AdvLink* Find(unsigned id) const;
    AdvLink* FindAtLevel(unsigned level, unsigned id) const;
    virtual void DropQuest(unsigned quest);
    virtual void DropChapter(unsigned quest, unsigned chapter);

protected:
    virtual bool Add(AdvLink* link, unsigned quest, unsigned chapter);

private:
    LinkScope* Child(unsigned number);

    unsigned m_Level;
    CObjectList m_Links;
    CObjectList m_Children;
};

// A walk over a whole scope tree: the node's links head to tail, then each child's walk in list
// order. After the last link it answers null once and then starts again. Each walk keeps its own
// cursors, so two walks over one tree never disturb each other.
class CLinkWalk {
public:
    explicit CLinkWalk(const LinkScope& root) : m_pRoot(&root) {}
    AdvLink* Next();

private:
    struct Frame {
        const LinkScope* m_pNode;
        CNamedObject* m_pLast;
        CNamedObject* m_pChild;
        bool m_InChildren;
    };
    const LinkScope* m_pRoot;
    std::vector<Frame> m_Stack;
};

// The links of one area: id = the area id, one root scope node.
class LinkArea : public CNamedObject {
public:
    explicit LinkArea(unsigned area);
    unsigned GetAreaId() const { return static_cast<unsigned>(GetId()); }
    LinkScope& Root() { return m_Root; }
    const LinkScope& Root() const { return m_Root; }

    // Every link of the area in walk order (a copy, so the caller may move links meanwhile).
    std::vector<AdvLink*> Collect() const;

private:
    LinkScope m_Root;
};

// The container of an area in an owner's list, or null; GetLinkArea creates it when missing.
LinkArea* FindLinkArea(const CObjectList& list, unsigned area);
LinkArea& GetLinkArea(CObjectList& list, unsigned area);
