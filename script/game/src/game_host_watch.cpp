#include "adventure/world_services.h"
#include "foundation/anim_marker_callback.h"
#include "script/game_hook.h"
#include "script_game/game_host.h"

#include <cstdint>
#include <map>
#include <memory>

// The watchers of the waits that the world holds callbacks for. A callback names its watcher by
// a number never given twice, so a callback whose watcher is gone finds nothing, even when a
// later watcher sits at the same address.
struct CWatchBook {
    uint64_t m_Next = 1;
    std::map<uint64_t, std::unique_ptr<CSyncWatcher>> m_Live;

    std::unique_ptr<CSyncWatcher> Take(uint64_t number) {
        auto found = m_Live.find(number);
        if (found == m_Live.end()) return nullptr;
        std::unique_ptr<CSyncWatcher> watcher = std::move(found->second);
        m_Live.erase(found);
        return watcher;
    }
    // Lets a watcher go without calling it: its wait is going.
    void Forget(const CSyncWatcher* watcher) {
        for (auto it = m_Live.begin(); it != m_Live.end(); ++it)
            if (it->second.get() == watcher) {
                m_Live.erase(it);
                return;
            }
    }
};

namespace {

// What the world holds for a wait: the watcher's name and id, and for a state its WIDE (match by
// prefix) and BEGIN (on entering the state) flags, with no keep flag, so the world calls it once
// and deletes it.
class CWaitCallback : public CAnimMarkerCallback {
public:
    CWaitCallback(const CSyncWatcher& watcher, std::weak_ptr<CWatchBook> book, uint64_t number)
        : CAnimMarkerCallback(watcher.GetId(), watcher.GetName(), 0, nullptr, 0,
                              watcher.m_bWide ? 1 : 0, watcher.m_bBegin ? 1 : 0),
          m_Book(std::move(book)), m_Number(number) {}

    // Deleted without firing (the entity or the effect went, or its lists were cleared): the wait
    // files its watch again at its next poll, as it does while the entity is missing.
    ~CWaitCallback() override {
        std::shared_ptr<CWatchBook> book = m_Book.lock();
        if (!book) return;
        std::unique_ptr<CSyncWatcher> watcher = book->Take(m_Number);
        if (watcher) watcher->Drop();
    }

    void Call(int, const char*, int) override {
        std::shared_ptr<CWatchBook> book = m_Book.lock();
        if (!book) return;
        if (std::unique_ptr<CSyncWatcher> watcher = book->Take(m_Number)) watcher->Call();
    }

private:
    std::weak_ptr<CWatchBook> m_Book;
    uint64_t m_Number;
};

} // namespace

CGameScriptHost::~CGameScriptHost() = default;

template <typename Add> bool CGameScriptHost::File(CSyncWatcher* watcher, Add add) {
    if (!m_pWatches) m_pWatches = std::make_shared<CWatchBook>();
    const uint64_t number = m_pWatches->m_Next++;
    // The world owns the callback whatever it answers; a refused one is not in the book, so
    // deleting it touches nothing and the wait keeps (and deletes) its watcher.
    if (!add(new CWaitCallback(*watcher, m_pWatches, number))) return false;
    m_pWatches->m_Live.emplace(number, std::unique_ptr<CSyncWatcher>(watcher));
    return true;
}

void CGameScriptHost::Forget(CSyncWatcher* watcher) {
    // Only a watcher still in the book can be named here: one that fired or was dropped has
    // already been let go by its wait. Out of the book first, so that the callback the world
    // now deletes drops nothing.
    if (m_pWatches) m_pWatches->Forget(watcher);
}

bool CGameScriptHost::AddStateWatch(CSyncWatcher* watcher, uint32_t entity) {
    return File(watcher, [&](CAnimMarkerCallback* callback) {
        return m_World.AddStateWatch(callback, static_cast<int>(entity));
    });
}

void CGameScriptHost::RemoveStateWatch(CSyncWatcher* watcher, uint32_t entity) {
    const int id = watcher->GetId();
    Forget(watcher);
    m_World.RemoveStateWatch(id, static_cast<int>(entity));
}

bool CGameScriptHost::AddPulseWatch(CSyncWatcher* watcher, uint32_t entity) {
    return File(watcher, [&](CAnimMarkerCallback* callback) {
        return m_World.AddPulseWatch(callback, static_cast<int>(entity));
    });
}

void CGameScriptHost::RemovePulseWatch(CSyncWatcher* watcher, uint32_t entity) {
    const int id = watcher->GetId();
    Forget(watcher);
    m_World.RemovePulseWatch(id, static_cast<int>(entity));
}

bool CGameScriptHost::AddGotoWatch(CSyncWatcher* watcher, uint32_t entity) {
    return File(watcher, [&](CAnimMarkerCallback* callback) {
        return m_World.AddGotoWatch(callback, static_cast<int>(entity));
    });
}

void CGameScriptHost::RemoveGotoWatch(CSyncWatcher* watcher, uint32_t entity) {
    const int id = watcher->GetId();
    Forget(watcher);
    m_World.RemoveGotoWatch(id, static_cast<int>(entity));
}

bool CGameScriptHost::AddFXCallback(CSyncWatcher* watcher) {
    const uint32_t effect = watcher->m_Effect;
    const double time = watcher->m_Time;
    return File(watcher, [&](CAnimMarkerCallback* callback) {
        return m_World.AddFXCallback(callback, effect, time);
    });
}

void CGameScriptHost::RemoveFXCallback(CSyncWatcher* watcher, uint32_t effect) {
    const int id = watcher->GetId();
    Forget(watcher);
    m_World.RemoveFXCallback(id, effect);
}
