#pragma once

#include "foundation/object_list.h"
#include "foundation/string.h"

#include <memory>

class CArchiveReader;
class Perso;

// The chapter's dialog-lines file as the engine reads it: the voice file of a spoken line.
class CDialLinesReader {
public:
    virtual ~CDialLinesReader() = default;
    virtual bool Load() = 0;
    // The line's voice file name (empty when the line has none) and flag; false when no record.
    virtual bool GetLineText(int line, bool& flag, CString& text) = 0;
};

// The event server as the engine drives it: the events and dialog topics of the game, filed per
// area, and the engine message list they post to (the engine drains it every frame).
class CEventServer {
public:
    virtual ~CEventServer() = default;

    virtual CObjectList& GetMessages() = 0;
    // Updates the events of the current area; answers the result bits (1, 4 running, 16 replay
    // ended, ...).
    virtual int Update(Perso* player, CDialLinesReader* lines, float elapsed, bool action,
                       bool confirm, int itemId, int itemKind) = 0;
    virtual bool HasForcedEvent() = 0;
    virtual void SetVoicePlaying(bool playing) = 0;
    // The current event's id, kAdvNone without one.
    virtual unsigned GetCurrentEventId() = 0;
    virtual bool DialogCommandById(int command, unsigned event) = 0;
    virtual bool DialogCommand(int command, unsigned area, unsigned event, int index,
                               int value) = 0;
    // Dialog test 17: the fighter that the event names, kAdvNone when none.
    virtual unsigned GetNamedFighter(unsigned event) = 0;
    // Finds the event and switches it; false when unknown.
    virtual bool SetEventActive(unsigned event, bool active) = 0;

    virtual void SetQuest(unsigned quest) = 0;
    virtual void SetChapter(unsigned chapter) = 0;
    virtual void SetArea(unsigned area) = 0;
    virtual void SetInventoryKinds(int first, int second, int third) = 0;
    virtual void DropQuest() = 0;
    virtual void DropChapter() = 0;
    // An ACTION event with no camera, no zone, no animation pulse or text, STATUS and ACTION
    // true, no comment, sound or database entry, PERSIST true and PAUSE false.
    virtual bool RegisterAction(unsigned scope, unsigned id, unsigned area, unsigned distance,
                                unsigned entity, int orient) = 0;

    virtual bool Save() = 0;
    // The reader stands inside the server's "SrvEvt" block.
    virtual bool Restore(CArchiveReader& reader) = 0;

    // Makes the chapter's dialog-lines reader on a path.
    virtual std::unique_ptr<CDialLinesReader> MakeDialLines(const char* path) = 0;
};
