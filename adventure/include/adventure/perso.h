#pragma once

#include "adventure/link.h"
#include "foundation/object_list.h"
#include "foundation/string.h"

class CArchiveReader;
class CWorldServices;

// One inventory of a character: id = the kind, items in the order they were added.
class Inventaire : public CNamedObject {
public:
    explicit Inventaire(unsigned kind) : CNamedObject(static_cast<int>(kind), 0) {}
    unsigned GetKind() const { return static_cast<unsigned>(GetId()); }
    bool Add(unsigned item);
    bool Owns(unsigned item) const { return m_Items.FindById(static_cast<int>(item)) != nullptr; }
    bool Remove(unsigned item);
    int GetCount() const { return m_Items.GetCount(); }
    CObjectList& Items() { return m_Items; }
    const CObjectList& Items() const { return m_Items; }
    bool Save() const;
    // Empties the inventory and refills it from the "Node" blocks of the current "Inventaire"
    // block, in file order; false when a block cannot be skipped.
    bool Restore(CArchiveReader& reader);

private:
    CObjectList m_Items;
};

// The engine's record of one character, applied to its entity whenever its area is entered.
class Perso : public AdvLink {
public:
    enum : unsigned { kApplyWorld = 1, kApplyHeld = 2, kApplyTarget = 4 };

    Perso(unsigned scope, unsigned id, unsigned area, unsigned box, unsigned accessG,
          unsigned accessD, bool active, bool visible, bool colliD, CWorldServices& world);
    ~Perso() override;

    bool SetActive(bool active) override;
    bool Apply() override;

    void SetArea(unsigned area) { m_Area = area; }
    bool Load(unsigned area);
    bool IsLoaded() const;
    bool IsAreaCurrent() const;

    bool SetLeftHand(unsigned object) { return SetSlot(m_AccessG, m_LinkG, object, 0); }
    bool SetRightHand(unsigned object) { return SetSlot(m_AccessD, m_LinkD, object, 1); }
    bool SetHead(unsigned object) { return SetSlot(m_AccessT, m_LinkT, object, 3); }
    bool ClearLeftHand() { return ClearSlot(m_AccessG, m_LinkG, 0); }
    bool ClearRightHand() { return ClearSlot(m_AccessD, m_LinkD, 1); }
    bool ClearHead() { return ClearSlot(m_AccessT, m_LinkT, 3); }

    bool MoveToBox(unsigned box);
    void SetDead();
    bool IsOrientDone() const;
    bool TurnToTarget();

    bool SetFXP(unsigned fx);
    bool AddLinkedFX(unsigned fx, const char* frame, bool flag);
    bool LinkFX(unsigned scope, unsigned fx, const char* frame);
    bool UnlinkFX(unsigned fx, unsigned& scope);
    bool StartFX(unsigned fx, bool own);
    bool StopFX(unsigned fx, bool own);
    bool CarriesFX(unsigned fx) const { return m_Effects.FindById(static_cast<int>(fx)); }
    CObjectList& Effects() { return m_Effects; }
    CObjectList& PendingEffects() { return m_Pending; }

    void Snapshot();
    bool Save() const;
    bool Restore(CArchiveReader& reader);

    // Inventories (first of a kind wins).
    Inventaire* FindInventory(unsigned kind) const;
    CObjectList& Inventories() { return m_Inventories; }

    unsigned m_Box;
    unsigned m_AccessG;
    unsigned m_AccessD;
    unsigned m_AccessT = kAdvNone;
    bool m_LinkG = true;
    bool m_LinkD = true;
    bool m_LinkT = false;
    unsigned m_FXP = kAdvNone;
    bool m_FXPStarted = false;
    bool m_Visible;
    bool m_ColliD;
    bool m_ColliO = true;
    bool m_ColliB = false;
    bool m_Dead = false;
    CString m_DeadState;
    unsigned m_Target = kAdvNone;
    unsigned m_ApplyFlags = 0;

private:
    int Entity() const { return static_cast<int>(GetID()); }
    bool SetSlot(unsigned& access, bool& link, unsigned object, int index);
    bool ClearSlot(unsigned& access, bool& link, int index);

    CWorldServices& m_World;
    CObjectList m_Inventories;
    // Effect records: id = effect, key = scope, name = frame, flag = started.
    CObjectList m_Effects;
    CObjectList m_Pending;
};
