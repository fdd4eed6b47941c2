#pragma once

class CObjectList;

// Base of nearly every object that lives in a list: its own links, a heap copy of its name (or
// none), an id, an ordering key and a byte free for derived classes.
class CNamedObject {
public:
    CNamedObject(const char* name, int id, int key);
    CNamedObject(int id, int key);
    CNamedObject(const CNamedObject&) = delete;
    CNamedObject& operator=(const CNamedObject&) = delete;
    // A node destroyed while still linked leaves its list first, so no neighbour dangles.
    virtual ~CNamedObject();
    // A new unlinked copy of the CNamedObject part.
    virtual CNamedObject* Clone() const;

    const char* GetName() const { return m_pName; }
    void SetName(const char* name);
    int GetId() const { return m_Id; }
    void SetId(int id) { m_Id = id; }
    int GetKey() const { return m_Key; }
    // A listed node moves to its ordered place (CObjectList::SetKey).
    void SetKey(int key);
    unsigned char m_Flag = 0;

    CNamedObject* GetPrev() const { return m_pPrev; }
    CNamedObject* GetNext() const { return m_pNext; }
    bool IsLinked() const { return m_pList != nullptr; }
    CObjectList* GetList() const { return m_pList; }

private:
    friend class CObjectList;
    CNamedObject* m_pPrev = nullptr;
    CNamedObject* m_pNext = nullptr;
    CObjectList* m_pList = nullptr;
    char* m_pName = nullptr;
    int m_Id = 0;
    int m_Key = 0;
};
