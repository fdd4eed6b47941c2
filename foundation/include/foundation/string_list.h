#pragma once

#include "foundation/object_list.h"
#include "foundation/string.h"

class CStringItem : public CNamedObject {
public:
    explicit CStringItem(const char* text) : CNamedObject(0, 0), m_Value(text) {}
    CString m_Value;
};

// A list of strings read and written by index.
class CStringList : public CObjectList {
public:
    // Adds a copy of the text (null: the empty string) before the item at index, or at the end
    // when the index is -1 or past the end.
    void Add(const char* text, int index = -1);
    // A copy of the value at index, or the empty string.
    CString GetAt(int index) const;
};
