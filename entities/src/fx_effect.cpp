/*
 * Manages the instances of one named effect, addressed by an integer key. A description file makes
 * the effect either a set of autonomous parts with their own models or one effect bound to a
 * character, and creation follows that choice, so LoadDescription has to come first. Starting an
 * instance of parts starts its first part, and script steps start the others; Update advances what
 * is running and then fires the callbacks that are due. Models, parsed scripts and the sound group
 * are shared between instances, while parts belong to one instance and callbacks are tied to a
 * key.
 */
#include "entities/fx_effect.h"

#include <strings.h>

#include "entities/anim_cache.h"
#include "entities/effect_lexer.h"
#include "entities/fx_autonome.h"
#include "entities/fx_callback.h"
#include "entities/fx_perso.h"
#include "entities/model.h"
#include "entities/world_link.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "fx_config.h"
#include "media/snd_bank.h"

CFXEffet::CFXEffet(CDecorQueries* decorManager, CSndBank* bank, const char* folder,
                   const char* name)
    : CNamedObject(name, 0, 0), m_pDecMan(decorManager), m_Folder(folder ? folder : ""),
      m_pBank(bank) {
    ReadConfig();
}

CFXEffet::~CFXEffet() {
    // Parts go before the models they show and the list that names them.
    while (!m_Instances.empty()) RemoveInstance(m_Instances.front()->m_Key);
    m_Records.clear();
    m_pPersoRecord.reset();
    m_Models.clear();
    m_Resources.clear();
}

// Paths are joined by plain appending, so m_Folder has to end with its own separator.
void CFXEffet::ReadConfig() {
    CString path = m_Folder;
    path.Append("fxauto.cfg");
    ReadEffectFolders(path.c_str(), m_SubFolders[kMesh], m_SubFolders[kTexture],
                      m_SubFolders[kAnim], m_SubFolders[kAuto], m_SubFolders[kProgram]);
}

bool CFXEffet::LoadDescription() {
    CString prefix = m_Folder;
    prefix.Append(m_SubFolders[kScripts]);
    CString file(GetName() ? GetName() : "");
    file.Append(".eff");
    CEffectLexer lexer(prefix.c_str(), file.c_str());
    if (!lexer.Load()) return false;
    ReadDescription(lexer);
    return true;
}

void CFXEffet::ReadDescription(CEffectLexer& lexer) {
    // The second token names the kind; the first is passed over. A word that is neither kind
    // leaves the records empty.
    lexer.Next();
    lexer.Next();
    if (strcasecmp(lexer.m_Text, "PERSO") == 0) {
        m_Kind = kPerso;
        lexer.Next();
        while (lexer.m_Kind != kFxEnd) {
            // Each pass replaces the record, so the last one read is kept. The optional values are
            // positional: a volume is read only after a sound, and a loop flag only after a
            // volume.
            auto record = std::make_unique<PersoRecord>();
            record->m_Script = lexer.m_Text;
            lexer.Next();
            if (lexer.m_Kind == kFxName) {
                record->m_Sound = lexer.m_Text;
                lexer.Next();
                if (lexer.m_Kind == kFxNumber) {
                    record->m_Volume = lexer.m_Value;
                    lexer.Next();
                    if (lexer.m_Kind == kFxNumber) {
                        record->m_Loop = lexer.m_Value == 1;
                        lexer.Next();
                    }
                }
            }
            m_pPersoRecord = std::move(record);
        }
    } else if (strcasecmp(lexer.m_Text, "AUTONOME") == 0) {
        m_Kind = kAutonome;
        lexer.Next();
        while (lexer.m_Kind != kFxEnd) {
            AutonomeRecord record;
            // Model, part and script are required; the names after them are optional and end with
            // the line, since a name on the next line is the next record's model. The line is
            // therefore noted before the first Next.
            const int line = lexer.GetLocalLine();
            record.m_Model = lexer.m_Text;
            lexer.Next();
            record.m_Part = lexer.m_Text;
            lexer.Next();
            record.m_Script = lexer.m_Text;
            lexer.Next();
            // The first name other than nozbuffer is the default frame and the next one the sound:
            // "tete boum 80 1" gives frame tete, sound boum, volume 80, looped. A sound therefore
            // cannot be given without a frame.
            bool haveFrame = false;
            while (lexer.m_Kind == kFxName && lexer.GetLocalLine() == line) {
                if (strcasecmp(lexer.m_Text, "nozbuffer") == 0) {
                    record.m_DepthTest = false;
                    lexer.Next();
                } else if (!haveFrame) {
                    haveFrame = true;
                    record.m_DefaultFrame = lexer.m_Text;
                    lexer.Next();
                } else {
                    record.m_Sound = lexer.m_Text;
                    lexer.Next();
                    if (lexer.m_Kind == kFxNumber) {
                        record.m_Volume = lexer.m_Value;
                        lexer.Next();
                        if (lexer.m_Kind == kFxNumber) {
                            record.m_Loop = lexer.m_Value == 1;
                            lexer.Next();
                        }
                    }
                }
            }
            m_Records.push_back(std::move(record));
        }
    }
}

// The vector holds unique_ptrs, so the returned pointer survives growth of m_Instances, but not
// RemoveInstance. Null means there is no such key.
CFXEffet::Instance* CFXEffet::Find(int key) const {
    for (const auto& instance : m_Instances)
        if (instance->m_Key == key) return instance.get();
    return nullptr;
}

bool CFXEffet::HasInstance(int key) const {
    return Find(key) != nullptr;
}

std::vector<CFXAutonome*> CFXEffet::GetParts(int key) const {
    std::vector<CFXAutonome*> parts;
    if (const Instance* instance = Find(key))
        for (const auto& part : instance->m_Parts) parts.push_back(part.get());
    return parts;
}

CFXPerso* CFXEffet::GetPerso(int key) const {
    const Instance* instance = Find(key);
    return instance ? instance->m_pPerso.get() : nullptr;
}

// Loads a model on first use and shares it afterwards, whatever the case of the name. Because it
// is shared, fades left on its meshes are undone before it is handed out again.
GObjModel* CFXEffet::GetModel(const char* name) {
    for (const auto& model : m_Models)
        if (strcasecmp(model->GetName(), name) == 0) {
            if (!model->m_MaterialsUnfaded)
                for (uint32_t part = 0; part < model->m_PartCount; ++part)
                    model->RestoreMeshFade(part);
            return model.get();
        }
    CString modelFolder = m_Folder;
    modelFolder.Append(m_SubFolders[kMesh]);
    CString textureFolder = m_Folder;
    textureFolder.Append(m_SubFolders[kTexture]);
    auto resource = std::make_unique<CAutomateRes>(name, 0, modelFolder.c_str(), 0);
    auto model = std::make_unique<GObjModel>(name, 0, 100, resource.get(), 0, 0, 1, 0, true, 0);
    model->LoadWithDefaultAnimation(modelFolder.c_str(), textureFolder.c_str(), nullptr);
    // The model was built on a raw pointer to this resource, so both are kept for the life of the
    // effect, and the destructor clears the models first.
    m_Resources.push_back(std::move(resource));
    m_Models.push_back(std::move(model));
    return m_Models.back().get();
}

bool CFXEffet::SetupPart(CFXAutonome& part) {
    return part.Setup(nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The effect has one sound group, numbered after the first key that needs sound: if 7 comes first,
// 9 shares group 7. m_HasGroup records its existence because 0 is a possible id.
bool CFXEffet::EnsureSoundGroup(int key) {
    if (!m_pBank) return false;
    if (!m_HasGroup) {
        m_pBank->AddGroup(GetName() ? GetName() : "", key);
        m_GroupId = key;
        m_HasGroup = true;
    }
    return true;
}

std::unique_ptr<CFXAutonome> CFXEffet::CreatePart(AutonomeRecord& record, int key,
                                                  int scalePercent) {
    // The key becomes the name's suffix, so part "flamme" of instance 7 is "flamme_7".
    // CFXAutonome::BuildTracks reads that suffix back to find sibling parts.
    CString name = record.m_Part;
    name.Append("_");
    CString number;
    number.Format("%d", key);
    name.Append(number);
    GObjModel* model = GetModel(record.m_Model.c_str());
    auto part = std::make_unique<CFXAutonome>(m_pDecMan, key, name.c_str(), model, &m_PartList,
                                              scalePercent);
    if (!SetupPart(*part)) {
        // Nothing of a part that cannot play is used: the caller drops the whole instance.
        WarningMessage("CFXEffet::CreatePart():\npartie \"%s\" de l'effet \"%s\" invalide",
                       name.c_str(), GetName() ? GetName() : "");
        return nullptr;
    }
    if (!record.m_Sound.IsEmpty() && EnsureSoundGroup(key))
        part->SetSound(m_pBank, m_GroupId, record.m_Sound.c_str(), record.m_Volume, record.m_Loop);
    return part;
}

// Once parsed, a script is shared by name, ignoring case. Its records keep the mesh order of the
// part that first asked for it.
std::shared_ptr<const std::vector<EffectFrameRecord>> CFXEffet::GetScript(CFXAutonome& part,
                                                                          const char* scriptName) {
    for (const AutonomeRecord& record : m_Records)
        if (record.m_pScriptRecords && strcasecmp(record.m_Script.c_str(), scriptName) == 0)
            return record.m_pScriptRecords;
    CString path = m_Folder;
    path.Append(m_SubFolders[kScripts]);
    path.Append(scriptName);
    path.Append(".ses");
    CVirtualFile file;
    std::vector<char> text;
    if (CVirtualFile::FindRoot(path.c_str()) >= 0 &&
        file.Open(path.c_str(), kVfRead | kVfShareRead)) {
        const int64_t size = file.GetSize();
        // CObjetEffets::Read takes an int length, hence the upper limit. After a failed read the
        // text is empty and is parsed as such.
        if (size >= 0 && size < 0x7FFFFFFF) {
            text.resize(static_cast<size_t>(size));
            if (size > 0 && !file.ReadAll(text.data())) text.clear();
        }
    } else {
        WarningMessage("CFXEffet() :\n %s Fichier script introuvable !!\n", path.c_str());
        // An empty list, not null: BuildParts stores it in the record, so later instances find it
        // there and do not search for the file again.
        return std::make_shared<std::vector<EffectFrameRecord>>();
    }
    CString folder = m_Folder;
    folder.Append(m_SubFolders[kScripts]);
    CObjetEffets reader(&part, folder.c_str());
    reader.Read(text.data(), static_cast<int>(text.size()), scriptName);
    return std::make_shared<std::vector<EffectFrameRecord>>(std::move(reader.GetRecords()));
}

bool CFXEffet::BuildParts(int key, CFrameObject* box, int area, CEntite* entity,
                          const char* frameName, bool follow, int scalePercent) {
    auto instance = std::make_unique<Instance>();
    instance->m_Key = key;
    instance->m_Parts.resize(m_Records.size());
    Instance& built = *instance;
    // Registered before it is filled, so that the RemoveInstance call below finds it and takes
    // down the parts built so far. The reference stays valid because moving the unique_ptr does
    // not move the instance.
    m_Instances.push_back(std::move(instance));
    ++m_InstanceCount;
    // Last part first: BuildTracks resolves start steps through m_PartList, so the later parts
    // that an earlier one starts must already be in it. m_Parts was sized beforehand, which keeps
    // the parts in description order.
    for (size_t i = m_Records.size(); i-- > 0;) {
        AutonomeRecord& record = m_Records[i];
        std::unique_ptr<CFXAutonome> part = CreatePart(record, key, scalePercent);
        if (!part) {
            RemoveInstance(key);
            return false;
        }
        CFXAutonome& own = *part;
        m_PartList.Insert(part.get());
        built.m_Parts[i] = std::move(part);
        std::shared_ptr<const std::vector<EffectFrameRecord>> script =
            GetScript(own, record.m_Script.c_str());
        record.m_pScriptRecords = script;
        own.BuildTracks(script);
        own.m_DepthTest = record.m_DepthTest ? 1 : 0;
        if (entity) {
            own.m_Area = entity->m_Area;
            own.SetModule(entity->m_Module);
            // The caller's frame name wins over the description's default. With no name, or one
            // the entity lacks, the part takes the entity's area and module but is not placed.
            const char* frame = frameName && *frameName ? frameName : record.m_DefaultFrame.c_str();
            if (*frame && entity->FindBone(frame)) {
                if (follow)
                    own.AttachTo(entity, frame);
                else
                    own.PlaceAt(*entity->FindBone(frame));
            }
        } else if (box) {
            own.PlaceAt(box->m_Frame);
            own.m_Area = area;
            own.SetModule(box->m_Module);
        } else {
            own.m_Area = -1;
            own.SetModule(-1);
        }
    }
    return true;
}

bool CFXEffet::CreateInstance(int key, CFrameObject* box, int area, int scalePercent) {
    RemoveInstance(key);
    // A character effect has nothing to bind to here, so success is reported without making an
    // instance; CreateBoundInstance makes it.
    if (m_Kind == kPerso) return true;
    return BuildParts(key, box, area, nullptr, nullptr, false, scalePercent);
}

bool CFXEffet::CreateBoundInstance(int key, CEntite* entity, const char* frameName, bool follow,
                                   int scalePercent) {
    RemoveInstance(key);
    // A character description without a record also goes this way: m_Records is empty, so the
    // result is an instance with no parts, which IsDone reports as done.
    if (m_Kind != kPerso || !m_pPersoRecord)
        return BuildParts(key, nullptr, -1, entity, frameName, follow, scalePercent);
    auto instance = std::make_unique<Instance>();
    instance->m_Key = key;
    instance->m_pCharacter = entity;
    CString folder = m_Folder;
    folder.Append(m_SubFolders[kScripts]);
    instance->m_pPerso = std::make_unique<CFXPerso>(m_pDecMan, key, folder.c_str(),
                                                    m_pPersoRecord->m_Script.c_str(), entity);
    if (!m_pPersoRecord->m_Sound.IsEmpty() && EnsureSoundGroup(key))
        instance->m_pPerso->SetSound(m_pBank, m_GroupId, m_pPersoRecord->m_Sound.c_str(),
                                     m_pPersoRecord->m_Volume, m_pPersoRecord->m_Loop);
    m_Instances.push_back(std::move(instance));
    ++m_InstanceCount;
    return true;
}

bool CFXEffet::RemoveInstance(int key) {
    // Callbacks of the key go first, even when no such instance exists. The create calls run
    // through here, so callbacks must be added after creation or they are deleted.
    for (CNamedObject* node = m_Callbacks.GetHead(); node;) {
        CNamedObject* next = node->GetNext();
        if (static_cast<FXCallback*>(node)->m_Link == key) delete node;
        node = next;
    }
    for (auto it = m_Instances.begin(); it != m_Instances.end(); ++it) {
        if ((*it)->m_Key != key) continue;
        // Taken out of the vector before its parts are destroyed, so Find no longer returns it in
        // the meantime.
        std::unique_ptr<Instance> instance = std::move(*it);
        m_Instances.erase(it);
        // Later parts first: earlier ones may start them.
        for (auto part = instance->m_Parts.rbegin(); part != instance->m_Parts.rend(); ++part)
            part->reset();
        instance->m_pPerso.reset();
        --m_InstanceCount;
        // Indices may have shifted, so a running enumeration is ended: NextVisiblePart returns
        // null until FirstVisiblePart starts a new one.
        m_CursorInstance = m_Instances.size();
        break;
    }
    return true;
}

bool CFXEffet::Start(int key) {
    Instance* instance = Find(key);
    if (!instance) return false;
    // Callbacks kept after firing are armed again for the new play.
    for (CNamedObject* node : m_Callbacks) {
        auto* callback = static_cast<FXCallback*>(node);
        if (callback->m_Link == key) callback->m_Fired = false;
    }
    if (instance->m_pPerso) {
        instance->m_pPerso->Restart();
        instance->m_pPerso->Start();
        return true;
    }
    // A later part that ended in the last play is still done, and a part start passes over a
    // done part: started again, the effect plays every part again.
    for (size_t i = 0; i < instance->m_Parts.size(); ++i) {
        CFXAutonome* part = instance->m_Parts[i].get();
        if (!part) continue;
        part->Restart();
        if (i > 0) part->m_IsDone = false;
    }
    // Comes after the loop because Start plays its first frame at once and may start later parts,
    // which must have their fresh trees by then.
    if (CFXAutonome* first = instance->First()) first->Start();
    return true;
}

bool CFXEffet::Stop(int key) {
    Instance* instance = Find(key);
    if (!instance) return false;
    if (instance->m_pPerso) instance->m_pPerso->Stop();
    for (auto& part : instance->m_Parts)
        if (part) part->Stop();
    return true;
}

bool CFXEffet::Pause(int key) {
    Instance* instance = Find(key);
    if (!instance) return false;
    if (instance->m_pPerso) instance->m_pPerso->Pause();
    for (auto& part : instance->m_Parts)
        if (part) part->Pause();
    return true;
}

bool CFXEffet::Resume(int key) {
    Instance* instance = Find(key);
    if (!instance) return false;
    if (instance->m_pPerso) instance->m_pPerso->Resume();
    for (auto& part : instance->m_Parts)
        if (part) part->Resume();
    return true;
}

// The first part speaks for the whole instance, even if parts it started are still running. An
// unknown key counts as done, so a caller waiting on a removed instance is released.
bool CFXEffet::IsDone(int key) {
    Instance* instance = Find(key);
    if (!instance) return true;
    if (instance->m_pPerso) return instance->m_pPerso->m_IsDone;
    if (CFXAutonome* first = instance->First()) return first->m_IsDone;
    return true; // an instance that plays nothing
}

double CFXEffet::GetElapsed(int key) {
    Instance* instance = Find(key);
    if (!instance) return 0.0;
    if (instance->m_pPerso) return instance->m_pPerso->m_Elapsed;
    if (CFXAutonome* first = instance->First()) return first->m_Elapsed;
    return 0.0;
}

bool CFXEffet::GetArea(int key, int& area) {
    Instance* instance = Find(key);
    if (!instance) return false;
    if (CFXAutonome* first = instance->First()) {
        area = first->m_Area;
        return true;
    }
    if (instance->m_pCharacter) {
        area = instance->m_pCharacter->m_Area;
        return true;
    }
    return false;
}

void CFXEffet::Link(int key, CEntite* entity, const char* frameName, bool follow) {
    if (m_Kind != kAutonome || !entity || !frameName || !entity->FindBone(frameName)) return;
    for (auto& instance : m_Instances) {
        if (instance->m_Key != key) continue;
        for (auto& part : instance->m_Parts) {
            if (!part) continue;
            // AttachTo does not undo an earlier attachment, so that is done here.
            if (part->m_Attached) part->Detach();
            if (follow)
                part->AttachTo(entity, frameName);
            else
                part->PlaceAt(*entity->FindBone(frameName));
        }
    }
}

bool CFXEffet::Unlink(int key) {
    if (m_Kind != kAutonome) return false;
    Instance* instance = Find(key);
    if (!instance) return false;
    for (auto& part : instance->m_Parts)
        if (part && part->m_Attached) part->Detach();
    return true;
}

// The instance stays in the list, empty, and then counts as done, so its end-of-effect callbacks
// can still fire. LoseCharacter comes before the destruction so that the effect is told about the
// loss first.
void CFXEffet::ForgetCharacter(const CEntite* entity) {
    for (auto& instance : m_Instances) {
        if (!entity || instance->m_pCharacter != entity) continue;
        instance->m_pCharacter = nullptr;
        if (instance->m_pPerso) instance->m_pPerso->LoseCharacter();
        instance->m_pPerso.reset();
    }
}

// The list takes over the callback, which is later freed with delete, so it must come from new.
void CFXEffet::AddCallback(FXCallback* callback) {
    if (callback) m_Callbacks.InsertByKey(callback);
}

bool CFXEffet::RemoveCallback(int id) {
    CNamedObject* callback = m_Callbacks.FindById(id);
    if (!callback) return false;
    delete callback;
    return true;
}

void CFXEffet::ReleaseSounds() {
    // Whatever the group's id: a group made for link 0 is released as well.
    if (!m_pBank || !m_HasGroup) return;
    m_pBank->RemoveGroup(m_GroupId);
    m_HasGroup = false;
    m_GroupId = -1;
}

// A negative time means at the end of the effect; otherwise the time must be exceeded: 2.0 fires
// at 2.1, not at exactly 2.0. The two state values were taken before the first call, so a callback
// does not change them for this pass.
void CFXEffet::CheckCallbacks(int key, bool done, double elapsed) {
    for (CNamedObject* node = m_Callbacks.GetHead(); node;) {
        auto* callback = static_cast<FXCallback*>(node);
        const bool due = callback->m_Time < 0.0 ? done : elapsed > callback->m_Time;
        if (callback->m_Fired || callback->m_Link != key || !due) {
            node = node->GetNext();
            continue;
        }
        // Out of the list during its call, so that whatever the call removes cannot free it.
        m_Callbacks.Remove(callback);
        callback->Call(key, callback->m_Argument);
        // A kept callback is marked before it returns to the list, or the rescan would call it
        // again without end.
        if (callback->m_Keep) {
            callback->m_Fired = true;
            m_Callbacks.InsertByKey(callback);
        } else {
            delete callback;
        }
        // The call may have changed the list, so a saved next pointer could be stale and the scan
        // starts over. Callbacks already handled do not come up again: they are deleted or marked
        // as fired.
        node = m_Callbacks.GetHead();
    }
}

bool CFXEffet::Update(double seconds) {
    // A callback may unload instances: walk by key.
    std::vector<int> keys;
    keys.reserve(m_Instances.size());
    for (const auto& instance : m_Instances) keys.push_back(instance->m_Key);
    for (int key : keys) {
        Instance* instance = Find(key);
        if (!instance) continue;
        if (instance->m_pPerso) {
            instance->m_pPerso->Update(seconds);
        } else {
            // Parts are stepped in order, so a later part started by an earlier one in this pass
            // has already played its first frame in Start and is now stepped by the full time as
            // well.
            for (auto& part : instance->m_Parts)
                if (part && part->m_Running) part->StepEffect(seconds);
        }
        CheckCallbacks(key, IsDone(key), GetElapsed(key));
    }
    return true;
}

// Finds the next running part in the current area whose module is the current one or passes
// IsModuleLinked, and leaves the cursor on it.
CFXAutonome* CFXEffet::VisibleFrom(size_t instance, size_t part, int filter) {
    int area = -1;
    int module = -1;
    // haveArea can be true only when m_pDecMan is set; requiring it below is what allows the
    // unguarded IsModuleLinked call.
    const bool haveArea = m_pDecMan && m_pDecMan->GetAreaID(area);
    const bool haveModule = m_pDecMan && m_pDecMan->GetModuleID(module);
    // The part index is cleared when moving on, so the given start applies to the first instance
    // alone.
    for (; instance < m_Instances.size(); ++instance, part = 0) {
        const auto& parts = m_Instances[instance]->m_Parts;
        for (; part < parts.size(); ++part) {
            CFXAutonome* candidate = parts[part].get();
            if (!candidate || !candidate->m_Running || !haveArea || candidate->m_Area != area)
                continue;
            if ((haveModule && candidate->m_Module == module) ||
                m_pDecMan->IsModuleLinked(candidate->m_Module, filter)) {
                m_CursorInstance = instance;
                m_CursorPart = part;
                return candidate;
            }
        }
    }
    m_CursorInstance = m_Instances.size();
    m_CursorPart = 0;
    return nullptr;
}

CFXAutonome* CFXEffet::FirstVisiblePart(int filter) {
    if (m_Kind == kPerso) return nullptr;
    return VisibleFrom(0, 0, filter);
}

// Resumes one past the part last returned. There is a single cursor, so two enumerations cannot be
// interleaved.
CFXAutonome* CFXEffet::NextVisiblePart(int filter) {
    if (m_Kind == kPerso || m_CursorInstance >= m_Instances.size()) return nullptr;
    return VisibleFrom(m_CursorInstance, m_CursorPart + 1, filter);
}

bool CFXEffet::Save() {
    bool any = false;
    for (const auto& instance : m_Instances) {
        if (instance->m_pPerso && !instance->m_pPerso->m_HasEndlessLoop) any = true;
        for (const auto& part : instance->m_Parts)
            if (part && !part->m_HasEndlessLoop) any = true;
    }
    // Endless parts are not saved, and an effect with nothing else to save writes no block at all.
    if (!any) return true;
    CArchiveWriter::BeginBlock();
    CArchiveWriter::WriteString("Class", "CFXEffet");
    CArchiveWriter::WriteString("Name", GetName() ? GetName() : "");
    for (const auto& instance : m_Instances) {
        if (instance->m_pPerso) instance->m_pPerso->Save();
        for (const auto& part : instance->m_Parts)
            if (part) part->Save();
    }
    CArchiveWriter::EndBlock();
    return true;
}

bool CFXEffet::Restore(CArchiveReader& reader) {
    // The k-th "CFXAutonome" block of an instance goes to its k-th part that saves, as Save
    // wrote them; a surplus block is skipped.
    std::vector<std::pair<int, size_t>> restored;
    CString className;
    unsigned id = 0;
    while (reader.NextObject(true, className, id)) {
        const int key = static_cast<int>(id);
        // Instances must be created before restoring: a block whose key is unknown is read past
        // without effect.
        Instance* instance = Find(key);
        if (className == "CFXPerso") {
            if (instance && instance->m_pPerso) instance->m_pPerso->Restore(reader);
        } else if (className == "CFXAutonome") {
            if (instance) {
                size_t* count = nullptr;
                for (auto& [k, n] : restored)
                    if (k == key) count = &n;
                if (!count) {
                    restored.emplace_back(key, 0);
                    count = &restored.back().second;
                }
                // With parts A, B and C where B loops endlessly, Save wrote two part blocks. For
                // the second the count is 1: A takes seen 0, B is passed over, and C matches at
                // seen 1.
                size_t seen = 0;
                for (auto& part : instance->m_Parts) {
                    if (!part || part->m_HasEndlessLoop) continue;
                    if (seen++ == *count) {
                        part->Restore(reader);
                        break;
                    }
                }
                ++*count;
            }
        } else {
            ThrowError("CFXEffet::Restore(): instance de type inconnue (%s;%d)\n",
                       className.c_str(), key);
        }
        reader.SkipBlock();
    }
    return true;
}
