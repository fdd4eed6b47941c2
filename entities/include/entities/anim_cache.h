#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/key_tracks.h"
#include "entities/world_object.h"
#include "foundation/object_list.h"
#include "foundation/string.h"

class CAutomate;
class CDbFile;

// One cached animation file: its keyframe tracks by node name, and the same tracks in the order
// of the bones they pose (null where a bone has no tracks).
class CAnimCacheEntry : public CSharedObject {
public:
    CAnimCacheEntry(const char* name, int key, uint8_t skeleton, const char* file)
        : CSharedObject(name, 0, key), m_Skeleton(skeleton), m_File(file) {}

    std::vector<CKeyTracks*> m_TrackOrder;
    std::map<std::string, std::unique_ptr<CKeyTracks>> m_Tracks;
    uint8_t m_Skeleton;
    CString m_File;
};

// The skeleton resource of a character family: the family's automaton and the cache of every
// animation its automaton, entities and models ask for.
class CAutomateRes : public CSharedObject {
public:
    // The folder is the path prefix of the animation files (ending with the separator).
    CAutomateRes(const char* name, int id, const char* folder, uint8_t flag);
    ~CAutomateRes() override;

    // Replaces the automaton by a new one read from the folder; false (and no automaton) when
    // it cannot be loaded.
    bool Load(const char* automatonName, const char* automatonFolder, const CObjectList* eventTable,
              uint8_t flag);
    // The cached animation of that name (case ignored) and key, else of that name alone; null
    // when none is cached. Loads nothing.
    CAnimCacheEntry* FindAnimation(const char* name, int key) const;

    CString m_Folder;
    CObjectList m_Animations; // CAnimCacheEntry
    CAutomate* m_pAutomaton = nullptr;
    uint8_t m_Flag;
};

class CAnimCache {
public:
    // The animation of that name from the file (".db" added when the name has no '.'), read
    // once from the resource's folder and kept under the key; raises its use count and gives
    // its frame count. Null when no data root holds the file or nothing in it gives tracks.
    static CAnimCacheEntry* Get(CAutomateRes& resource, const char* name, const char* file, int key,
                                int32_t& frameCount, bool skeleton);
    // Builds an entry from a loaded file (steps 3 to 5 of Get); null when it orders no tracks.
    static std::unique_ptr<CAnimCacheEntry> Build(const CDbFile& db, const char* name,
                                                  const char* file, int key, bool skeleton);
};
