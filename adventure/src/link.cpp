/*
 * Sorts adventure links into a tree for each area, by scope: the root is level 0, its children are
 * keyed by quest number and theirs by chapter number. Place goes down from the root, making nodes
 * on the way, until a node's level equals the link's scope. Removal and lookups walk the same tree
 * depth first, a node's own links before its children. CLinkWalk hands out links in that order one
 * by one, and Collect gathers them in a vector for callers that go through a whole area.
 */
#include "adventure/link.h"

#include "as_id.h"

AdvLink::AdvLink(unsigned scope, unsigned id, unsigned area, const char* name)
    : CNamedObject(name, AsId(id), AsId(scope)), m_Area(area) {}

bool AdvLink::SetActive(bool active) {
    m_Active = active;
    return true;
}

LinkScope::LinkScope(unsigned number, unsigned level)
    : CNamedObject(AsId(number), 0), m_Level(level) {}

LinkScope* LinkScope::Child(unsigned number) {
    auto* child = static_cast<LinkScope*>(m_Children.FindById(AsId(number)));
    if (!child) {
        child = new LinkScope(number, m_Level + 1);
        m_Children.Insert(child);
    }
    return child;
}

// Place and Add call each other down the tree. A link of scope 2 with quest 3 and chapter 5 goes
// from the root through Child(3) to Child(5), where the level matches. False means a null link, an
// id already in that node, a failed insert or a scope deeper than 2; the caller then still owns
// the link.
bool LinkScope::Place(AdvLink* link, unsigned quest, unsigned chapter) {
    if (!link) return false;
    if (link->GetScope() == m_Level) {
        if (m_Links.FindById(link->GetId())) return false;
        return m_Links.Insert(link) >= 0;
    }
    return Add(link, quest, chapter);
}

bool LinkScope::Add(AdvLink* link, unsigned quest, unsigned chapter) {
    switch (m_Level) {
    case 0:
        return Child(quest)->Place(link, quest, chapter);
    case 1:
        return Child(chapter)->Place(link, quest, chapter);
    default:
        return false;
    }
}

bool LinkScope::Remove(AdvLink* link) {
    if (!link) return false;
    if (link->GetScope() == m_Level) {
        CNamedObject* filed = m_Links.FindById(link->GetId());
        if (!filed) return false;
        m_Links.Remove(filed);
        return true;
    }
    for (CNamedObject* child : m_Children) {
        if (static_cast<LinkScope*>(child)->Remove(link)) return true;
    }
    return false;
}

// Ids may repeat in different nodes, and the first match wins, so a root link hides a quest link
// of the same id.
AdvLink* LinkScope::Find(unsigned id) const {
    if (CNamedObject* link = m_Links.FindById(AsId(id))) return static_cast<AdvLink*>(link);
    for (CNamedObject* child : m_Children) {
        if (AdvLink* link = static_cast<LinkScope*>(child)->Find(id)) return link;
    }
    return nullptr;
}

AdvLink* LinkScope::FindAtLevel(unsigned level, unsigned id) const {
    if (level == m_Level) return static_cast<AdvLink*>(m_Links.FindById(AsId(id)));
    for (CNamedObject* child : m_Children) {
        if (AdvLink* link = static_cast<LinkScope*>(child)->FindAtLevel(level, id)) return link;
    }
    return nullptr;
}

void LinkScope::DropQuest(unsigned quest) {
    if (m_Level != 0) return;
    delete m_Children.FindById(AsId(quest));
}

void LinkScope::DropChapter(unsigned quest, unsigned chapter) {
    if (m_Level == 0) {
        if (auto* child = static_cast<LinkScope*>(m_Children.FindById(AsId(quest)))) {
            child->DropChapter(quest, chapter);
        }
    } else if (m_Level == 1) {
        delete m_Children.FindById(AsId(chapter));
    }
}

AdvLink* CLinkWalk::Next() {
    // An empty stack means a fresh walk. It is empty again after the final null, so one more call
    // would start over from the root.
    if (m_Stack.empty()) m_Stack.push_back({m_pRoot, nullptr, nullptr, false});
    while (!m_Stack.empty()) {
        Frame& frame = m_Stack.back();
        if (!frame.m_InChildren) {
            CNamedObject* link =
                frame.m_pLast ? frame.m_pLast->GetNext() : frame.m_pNode->Links().GetHead();
            if (link) {
                frame.m_pLast = link;
                return static_cast<AdvLink*>(link);
            }
            frame.m_InChildren = true;
        }
        CNamedObject* child =
            frame.m_pChild ? frame.m_pChild->GetNext() : frame.m_pNode->Children().GetHead();
        if (child) {
            // Stored before the push, which may move the frames and leave the reference dangling.
            frame.m_pChild = child;
            m_Stack.push_back({static_cast<LinkScope*>(child), nullptr, nullptr, false});
            continue;
        }
        m_Stack.pop_back();
    }
    return nullptr;
}

LinkArea::LinkArea(unsigned area) : CNamedObject(AsId(area), 0), m_Root(0, 0) {}

std::vector<AdvLink*> LinkArea::Collect() const {
    std::vector<AdvLink*> links;
    CLinkWalk walk(m_Root);
    while (AdvLink* link = walk.Next()) links.push_back(link);
    return links;
}

LinkArea* FindLinkArea(const CObjectList& list, unsigned area) {
    return static_cast<LinkArea*>(list.FindById(AsId(area)));
}

LinkArea& GetLinkArea(CObjectList& list, unsigned area) {
    LinkArea* container = FindLinkArea(list, area);
    if (!container) {
        container = new LinkArea(area);
        list.Insert(container);
    }
    return *container;
}
