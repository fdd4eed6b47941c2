#pragma once

#include "adventure/link.h"

class CWorldServices;

// The story's wanted state of a world door: Locked is the link's Active flag.
class AdvDoor : public AdvLink {
public:
    AdvDoor(unsigned scope, unsigned door, unsigned area, CWorldServices& world);
    bool Apply() override;
    bool SetLocked(bool locked);
    bool Open(bool immediate);
    bool Close(bool immediate);
    bool IsLocked() const { return m_Active; }
    bool IsClosed() const { return m_Closed; }
    bool Save() const;

private:
    CWorldServices& m_World;
    bool m_Closed = true;
};
