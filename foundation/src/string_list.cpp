/*
 * Puts texts into the list as heap-allocated items and returns them by value, empty when the index
 * finds no item.
 */
#include "foundation/string_list.h"

void CStringList::Add(const char* text, int index) {
    CNamedObject* before = index < 0 ? nullptr : CObjectList::GetAt(index);
    Insert(new CStringItem(text), before);
}

CString CStringList::GetAt(int index) const {
    const auto* item = static_cast<const CStringItem*>(CObjectList::GetAt(index));
    return item ? item->m_Value : CString();
}
