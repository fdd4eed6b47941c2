#include "adventure/world_services.h"
#include "foundation/anim_marker_callback.h"
#include "script/game_hook.h"
#include "script/game_host.h"
#include "wait_node.h"

#include <cstdint>
#include <map>
#include <memory>

// The watchers of the waits that the world holds callbacks for. A callback names its watcher by
// a number never given twice, so a callback whose watcher is gone finds nothing, even when a
// later watcher sits at the same address.
struct CStateWatchBook {
    uint64_t m_Next = 1;
    std::map<uint64_t, std::unique_ptr<CSyncWatcher>> m_Live;

    std::unique_ptr<CSyncWatcher> Take(uint64_t number) {
        auto found = m_Live.find(number);
        if (found == m_Live.end()) return nullptr;
        std::unique_ptr<CSyncWatcher> watcher = std::move(found->second);
        m_Live.erase(found);
        return watcher;
    }
};

namespace {

// What the entity holds for a wait: the state's name, the watcher's id and its WIDE (match by
// prefix) and BEGIN (on entering the state) flags, with no keep flag, so the entity calls it once
// and deletes it.
class CStateWatchCallback : public CAnimMarkerCallback {
public:
    CStateWatchCallback(const CSyncWatcher& watcher, std::weak_ptr<CStateWatchBook> book,
                        uint64_t number)
        : CAnimMarkerCallback(watcher.GetId(), watcher.GetName(), 0, nullptr, 0,
                              watcher.m_bWide ? 1 : 0, watcher.m_bBegin ? 1 : 0),
          m_Book(std::move(book)), m_Number(number) {}

    // Deleted without firing (the entity went, or its lists were cleared): the wait files its
    // watch again at its next poll, as it does while the entity is missing.
    ~CStateWatchCallback() override {
        std::shared_ptr<CStateWatchBook> book = m_Book.lock();
        if (!book) return;
        std::unique_ptr<CSyncWatcher> watcher = book->Take(m_Number);
        if (watcher && watcher->m_pTarget) watcher->m_pTarget->Drop();
    }

    void Call(int, const char*, int) override {
        std::shared_ptr<CStateWatchBook> book = m_Book.lock();
        if (!book) return;
        if (std::unique_ptr<CSyncWatcher> watcher = book->Take(m_Number)) watcher->Call();
    }

private:
    std::weak_ptr<CStateWatchBook> m_Book;
    uint64_t m_Number;
};

} // namespace

CGameScriptHost::~CGameScriptHost() = default;

bool CGameScriptHost::AddStateWatch(CSyncWatcher* watcher, uint32_t entity) {
    if (!m_pWatches) m_pWatches = std::make_shared<CStateWatchBook>();
    const uint64_t number = m_pWatches->m_Next++;
    // The world owns the callback whatever it answers; a refused one is not in the book, so
    // deleting it touches nothing and the wait keeps (and deletes) its watcher.
    if (!m_World.AddStateWatch(new CStateWatchCallback(*watcher, m_pWatches, number),
                               static_cast<int>(entity)))
        return false;
    m_pWatches->m_Live.emplace(number, std::unique_ptr<CSyncWatcher>(watcher));
    return true;
}

void CGameScriptHost::RemoveStateWatch(CSyncWatcher* watcher, uint32_t) {
    // Only a watcher still in the book can be named here: one that fired or was dropped has
    // already been let go by its wait.
    if (!m_pWatches) return;
    for (auto it = m_pWatches->m_Live.begin(); it != m_pWatches->m_Live.end(); ++it)
        if (it->second.get() == watcher) {
            m_pWatches->m_Live.erase(it);
            return;
        }
}
