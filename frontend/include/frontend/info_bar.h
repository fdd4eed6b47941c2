#pragma once

#include "foundation/object_list.h"
#include "foundation/process.h"

#include <memory>

class CSprite;
class CSpriteList;

// The process "InfoBar": for a few seconds after the player gains an object, a dialog topic or
// a destination, a row in the top-left corner shows the item's icon on its support, an animated
// arrow and the label of the kind. One row a kind; a second item of the kind takes the icon and
// lengthens the row's life by two seconds.
class CInfoBar : public CProcess {
public:
    static constexpr int kRunPriority = 100;
    static constexpr int kDrawLayer = 30150;
    static constexpr double kDuration = 4.0;
    static constexpr double kExtension = 2.0;
    static constexpr int kSupport = 4;
    static constexpr int kFirstFreeId = 5;

    // One row: the kind is its id (0 objects, 1 dialog topics, 2 destinations).
    class CEntry : public CNamedObject {
    public:
        CEntry(int kind, double start, int icon, int arrow);
        double m_Start;
        double m_Offset = 0;
        double m_Duration = kDuration;
        int m_Kind;
        int m_Icon;
        int m_Arrow;
    };

    CInfoBar();
    ~CInfoBar() override;

    bool Begin() override;
    int Run() override;
    bool Draw() override;

    void Add(int kind, const char* iconName);
    // The id given; a sprite that failed to load keeps its id and is never animated or drawn.
    int AddSprite(const char* name, int startId, bool animated);
    void RemoveSprite(int id);
    CSprite* FindSpriteById(int id) const;
    CSprite* FindSpriteByName(const char* name) const;

    const CObjectList& GetEntries() const { return m_Entries; }
    int GetRowHeight() const { return m_RowHeight; }
    int GetArrowColumn() const { return m_ArrowColumn; }
    int GetLabelColumn() const { return m_LabelColumn; }

private:
    int m_EntryCount = 0;
    CObjectList m_Entries;
    std::unique_ptr<CSpriteList> m_pSprites;
    int m_RowHeight = 0;
    int m_Left = 0;
    int m_ArrowColumn = 0;
    int m_LabelColumn = 0;
    int m_NextId = 0;
};
