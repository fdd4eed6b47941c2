/*
 * Holds an owned copy of a name, an id and a key, and knows the list it is linked in. That link
 * lets destruction unlink the object and lets key changes keep the list's order.
 */
#include "foundation/named_object.h"

#include "foundation/object_list.h"

#include <cassert>
#include <cstring>

namespace {

char* CopyName(const char* name) {
    if (!name) return nullptr;
    const size_t size = std::strlen(name) + 1;
    char* copy = new char[size];
    std::memcpy(copy, name, size);
    return copy;
}

} // namespace

CNamedObject::CNamedObject(const char* name, int id, int key)
    : m_pName(CopyName(name)), m_Id(id), m_Key(key) {}

CNamedObject::CNamedObject(int id, int key) : m_Id(id), m_Key(key) {}

CNamedObject::~CNamedObject() {
    if (m_pList) m_pList->Remove(this);
    delete[] m_pName;
}

// The caller owns the copy, which is not put in the original's list.
CNamedObject* CNamedObject::Clone() const {
    auto* copy = new CNamedObject(m_pName, m_Id, m_Key);
    copy->m_Flag = m_Flag;
    return copy;
}

void CNamedObject::SetName(const char* name) {
    // Copying before deleting allows the argument to point into the current name.
    char* copy = CopyName(name);
    delete[] m_pName;
    m_pName = copy;
}

void CNamedObject::SetKey(int key) {
    if (m_pList)
        m_pList->SetKey(this, key);
    else
        m_Key = key;
}
