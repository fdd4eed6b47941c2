#pragma once

#include "adventure/event_server.h"
#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "foundation/text_reader.h"

#include <string_view>

// One record of a dialog-lines file: id = the line number, name = the voice file (none when the
// line is not voiced), flag byte = the talking-animation flag.
class DialLine : public CNamedObject {
public:
    DialLine(int line, const char* text, bool flag) : CNamedObject(text, line, 0) {
        m_Flag = flag ? 1 : 0;
    }
};

// The chapter's dialog-lines file ("DRAL_DIAL_INFOS"): for each spoken line its voice file and
// the flag that picks the speaker's talking animation. Lookups scan from the head; the first
// record of a number wins.
class DialLines : public CTextReader, public CDialLinesReader {
public:
    explicit DialLines(const char* path = nullptr) : CTextReader(path) {}

    // False when the file cannot be opened or lacks the tag; a bad record throws a line error.
    bool Load() override;
    // The same on bytes already in memory.
    bool LoadContent(std::string_view bytes);
    // False (text none) for a negative number, one above MaxLine or one without a record.
    bool GetLine(int line, bool& flag, const char*& text) const;
    bool GetLineText(int line, bool& flag, CString& text) override;
    int GetMaxLine() const { return m_MaxLine; }
    const CObjectList& Lines() const { return m_Lines; }

private:
    bool Parse();

    CObjectList m_Lines;
    int m_MaxLine = 0;
};
