#pragma once

#include "adventure/link.h"

class CArchiveReader;
class CWorldServices;

// An effect placed at a position box of an area, loaded while its area is current.
class AdvFX : public AdvLink {
public:
    AdvFX(unsigned scope, unsigned fx, unsigned area, unsigned box, bool active,
          CWorldServices& world);
    ~AdvFX() override;

    // An effect that has played out is no longer started.
    void UpdateStarted();
    bool Save() const;
    // Reconciles the marks with the saved block (the reader is inside it).
    void Restore(CArchiveReader& reader);

    unsigned GetBox() const { return m_Box; }
    bool m_Started = false;
    bool m_Stopped = false;
    bool m_Paused = false;
    bool m_Resumed = false;
    bool m_Done = false;

private:
    unsigned m_Box;
    CWorldServices& m_World;
};
