#include "entities/anim_cache.h"

#include <strings.h>

#include <set>
#include <string_view>
#include <utility>

#include "engine3d/db_file.h"
#include "entities/automaton.h"

namespace {

bool EqualNoCase(const char* a, const char* b) {
    return strcasecmp(a ? a : "", b ? b : "") == 0;
}

// Appends, in depth-first pre-order below the parent name, the tracks of the nodes whose
// skeleton test equals the wanted one. Walked with an explicit stack: a file may chain its
// nodes deeper than the call stack would take, and a node named like its own parent (only ""
// can be) is visited once.
void CollectTracks(const CDbFile& db, const std::string& parent, bool wantSkeleton,
                   CAnimCacheEntry& entry) {
    std::multimap<std::string, const CDbNode*> children;
    for (const auto& [name, node] : db.nodes) children.emplace(node.parentName.GetText(), &node);
    std::set<std::string> visited;
    std::vector<std::string> stack;
    auto pushChildren = [&](const std::string& name) {
        auto [first, last] = children.equal_range(name);
        std::vector<std::string> names;
        for (auto it = first; it != last; ++it) names.emplace_back(it->second->name.GetText());
        // Key order: the map of nodes is ordered by name, and so is each run of the multimap.
        for (auto it = names.rbegin(); it != names.rend(); ++it) stack.push_back(*it);
    };
    visited.insert(parent);
    pushChildren(parent);
    while (!stack.empty()) {
        const std::string name = std::move(stack.back());
        stack.pop_back();
        if (!visited.insert(name).second) continue;
        auto node = db.nodes.find(name);
        if (node == db.nodes.end()) continue;
        if (node->second.IsSkeleton() == wantSkeleton) {
            auto tracks = entry.m_Tracks.find(name);
            entry.m_TrackOrder.push_back(tracks == entry.m_Tracks.end() ? nullptr
                                                                        : tracks->second.get());
        }
        pushChildren(name);
    }
}

} // namespace

CAutomateRes::CAutomateRes(const char* name, int id, const char* folder, uint8_t flag)
    : CSharedObject(name, id), m_Folder(folder ? folder : ""), m_Flag(flag) {}

CAutomateRes::~CAutomateRes() {
    delete m_pAutomaton;
}

bool CAutomateRes::Load(const char* automatonName, const char* automatonFolder,
                        const CObjectList* eventTable, uint8_t flag) {
    delete m_pAutomaton;
    m_pAutomaton = new CAutomate(automatonName, automatonFolder, eventTable, GetId());
    if (m_pAutomaton->Load(this, flag)) return true;
    delete m_pAutomaton;
    m_pAutomaton = nullptr;
    return false;
}

CAnimCacheEntry* CAutomateRes::FindAnimation(const char* name, int key) const {
    CAnimCacheEntry* byName = nullptr;
    for (CNamedObject* node : m_Animations) {
        if (!EqualNoCase(node->GetName(), name)) continue;
        auto* entry = static_cast<CAnimCacheEntry*>(node);
        if (node->GetKey() == key) return entry;
        if (!byName) byName = entry;
    }
    return byName;
}

std::unique_ptr<CAnimCacheEntry> CAnimCache::Build(const CDbFile& db, const char* name,
                                                   const char* file, int key, bool skeleton) {
    auto entry = std::make_unique<CAnimCacheEntry>(name, key, skeleton ? 1 : 0, file);
    for (const auto& [recordKey, animation] : db.animations) {
        auto& tracks = entry->m_Tracks[recordKey];
        if (tracks) continue;
        tracks = std::make_unique<CKeyTracks>();
        BuildKeyTracks(animation, *tracks);
    }
    if (skeleton) {
        // Each skeleton root gives its own tracks first; the walk below it gives the rest.
        for (const auto& [nodeName, node] : db.nodes) {
            if (!node.parentName.IsEmpty()) continue;
            if (node.IsSkeleton()) {
                auto tracks = entry->m_Tracks.find(nodeName);
                entry->m_TrackOrder.push_back(
                    tracks == entry->m_Tracks.end() ? nullptr : tracks->second.get());
            }
            if (!nodeName.empty()) CollectTracks(db, nodeName, true, *entry);
        }
    } else {
        CollectTracks(db, "", false, *entry);
    }
    if (entry->m_TrackOrder.empty() || entry->m_Tracks.empty()) return nullptr;
    return entry;
}

CAnimCacheEntry* CAnimCache::Get(CAutomateRes& resource, const char* name, const char* file,
                                 int key, int32_t& frameCount, bool skeleton) {
    const char* fileName = file ? file : "";
    // Keyed on the name and the file together: a name asked for from a second file would
    // otherwise never be found again and be read anew at every call.
    CAnimCacheEntry* entry = nullptr;
    for (CNamedObject* node : resource.m_Animations) {
        auto* candidate = static_cast<CAnimCacheEntry*>(node);
        if (EqualNoCase(node->GetName(), name) && candidate->m_File.View() == fileName) {
            entry = candidate;
            break;
        }
    }
    if (!entry) {
        CString path(resource.m_Folder);
        path.Append(fileName);
        if (!*fileName || std::string_view(fileName).find('.') == std::string_view::npos)
            path.Append(".db");
        CDbFile db;
        if (!LoadDbFile(path.GetText(), db)) return nullptr;
        std::unique_ptr<CAnimCacheEntry> built = Build(db, name, fileName, key, skeleton);
        if (!built) return nullptr;
        entry = built.release();
        resource.m_Animations.Insert(entry);
    }
    ++entry->m_UseCount;
    frameCount = static_cast<int32_t>(entry->m_Tracks.begin()->second->length);
    return entry;
}
