/*
 * Tracks one effect of an area through its started, stopped and done flags, and unloads it on
 * destruction if it is still loaded. Restore compares the saved flags with the live ones and
 * starts or stops the effect to match.
 */
#include "adventure/effect_link.h"

#include "adventure/world_services.h"
#include "archive_util.h"

AdvFX::AdvFX(unsigned scope, unsigned fx, unsigned area, unsigned box, bool active,
             CWorldServices& world)
    : AdvLink(scope, fx, area), m_Box(box), m_World(world) {
    m_Active = active;
}

AdvFX::~AdvFX() {
    if (m_World.IsFXLoaded(GetID())) m_World.UnloadFX(GetID());
}

void AdvFX::UpdateStarted() {
    // Can only clear the flag: an effect the world reports as done no longer counts as started.
    if (m_Started) m_Started = !m_World.IsFXDone(GetID());
}

bool AdvFX::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class", "AdvFX") && ok;
    ok = CArchiveWriter::WriteUInt("ID   ", GetID()) && ok;
    ok = CArchiveWriter::WriteInt("Scope", static_cast<int>(GetScope())) && ok;
    ok = CArchiveWriter::WriteBool("Start ", m_Started) && ok;
    ok = CArchiveWriter::WriteBool("Stop  ", m_Stopped) && ok;
    ok = CArchiveWriter::WriteBool("Done  ", m_Done) && ok;
    return CArchiveWriter::EndBlock() && ok;
}

void AdvFX::Restore(CArchiveReader& reader) {
    bool start = false;
    bool stop = false;
    bool done = false;
    ReadArchiveBool(reader, "Start", start);
    ReadArchiveBool(reader, "Stop", stop);
    ReadArchiveBool(reader, "Done", done);
    if (m_Started) {
        // A saved done or stop ends an effect that is running now. The flags change even if it is
        // not loaded; only the world call depends on that.
        if (done || stop) {
            m_Paused = m_Started = m_Resumed = false;
            m_Stopped = m_Done = true;
            if (m_World.IsFXLoaded(GetID())) m_World.StopFX(GetID());
        }
    } else if (!done && start) {
        m_Stopped = m_Paused = m_Resumed = false;
        m_Started = true;
        if (m_World.IsFXLoaded(GetID())) m_World.StartFX(GetID());
    }
}
