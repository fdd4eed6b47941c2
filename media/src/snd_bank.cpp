/*
 * Loads .wav files into samples and plays them through voices, each tied to one buffer. CSndBank
 * looks a buffer up by name, loads it on first use and shares it among voices; the last voice to
 * go through ReleaseVoice takes the buffer with it. A voice remembers the pool slot of its last
 * play together with that slot's play number, and touches the slot only while the two still match.
 * Without an open device, playing fails and returns false.
 */
#include "media/snd_bank.h"

#include "foundation/errors.h"
#include "media/sound_setup.h"
#include "media/wave_header.h"
#include "open_manager.h"

namespace {

// A WAVE header read from a virtual file.
class CFileWaveSource : public CWaveSource {
public:
    explicit CFileWaveSource(CVirtualFile& file) : m_File(file) {}
    bool Read(void* buffer, uint32_t count) override {
        return m_File.Read(buffer, count) && m_File.GetBytesTransferred() == count;
    }
    bool Skip(int64_t distance) override {
        const int64_t position = m_File.Tell() + distance;
        // The end itself is allowed: in a file of 100 bytes, a skip of 10 from position 90 works
        // and one of 11 fails.
        if (position < 0 || position > m_File.GetSize()) return false;
        return m_File.Seek(position, 0) == position;
    }
    int64_t Remaining() override { return m_File.GetSize() - m_File.Tell(); }

private:
    CVirtualFile& m_File;
};

} // namespace

// CSndBuffer

CSndBuffer::CSndBuffer(const char* name, int id)
    : CNamedObject(name, id, 0), m_pSample(std::make_unique<SoundSample>()) {}

CSndBuffer::~CSndBuffer() {
    if (IsLoaded() && GetSoundManager()) GetSoundManager()->FreeSample(m_pSample.get());
    // The file can still be open here when a load failed before OnClose ran.
    if (m_File.IsOpen()) m_File.Close();
}

// Folder and name are joined without a separator, so the folder must end in one: "sfx/" and "door"
// give sfx/door.wav. The callbacks get this buffer as their user pointer.
bool CSndBuffer::Load(const char* folder, bool quiet) {
    CString path = folder ? folder : "";
    path += GetName();
    path += ".wav";
    SoundManager* manager = GetSoundManager();
    if (manager && LoadSoundUser(manager, path.c_str(), m_pSample.get(), &CSndBuffer::OnOpen,
                                 &CSndBuffer::OnRead, &CSndBuffer::OnClose, this, 0) == 1) {
        m_Flag = 1;
        return true;
    }
    if (!quiet)
        WarningMessage("Echec CSndBuffer[%s]::Load (%s) :\nfichier introuvable ou invalide...\n",
                       GetName(), folder ? folder : "");
    return false;
}

bool CSndBuffer::Play2D(int mode, int* instance) {
    SoundManager* manager = OpenManager();
    if (!IsLoaded() || !manager) return false;
    return manager->PlaySound2D(m_pSample.get(), mode == 1 ? 3 : 2, instance) == 1;
}

bool CSndBuffer::Play3D(int mode, Source3D* source, int* instance) {
    SoundManager* manager = OpenManager();
    if (!IsLoaded() || !manager) return false;
    return manager->PlaySound3D(m_pSample.get(), source, mode == 1 ? 3 : 2, instance) == 1;
}

// Reports the sample's size and format. A file that is already open is rewound and its header read
// again. One shorter than its header claims still loads, with the bytes it has.
int CSndBuffer::OnOpen(const char* name, int* bytes, int* rate, int* bits, int* channels,
                       void* user) {
    auto* self = static_cast<CSndBuffer*>(user);
    if (self->m_File.IsOpen())
        self->m_File.Seek(0, 0);
    else if (!self->m_File.Open(name, kVfRead | kVfShareRead))
        return 0;
    CFileWaveSource source(self->m_File);
    CWaveInfo info;
    if (!ReadWaveHeader(source, info)) return 0;
    if (info.bytes < info.claimedBytes)
        DebugStream() << "CSndBuffer[" << self->GetName() << "]::Load (" << name
                      << ") : fichier tronqué, " << info.bytes << " octets au lieu de "
                      << info.claimedBytes << "...\n";
    *bytes = static_cast<int>(info.bytes);
    *rate = info.rate;
    *bits = info.bits;
    *channels = info.channels;
    return 1;
}

// Each call goes on from the current file position, which OnOpen's header reading sets for the
// first one.
int CSndBuffer::OnRead(void* destination, int bytes, void* user) {
    auto* self = static_cast<CSndBuffer*>(user);
    // A read that comes short fails the load.
    return self->m_File.Read(destination, static_cast<uint32_t>(bytes)) &&
                   self->m_File.GetBytesTransferred() == static_cast<uint32_t>(bytes)
               ? 1
               : 0;
}

int CSndBuffer::OnClose(void* user) {
    static_cast<CSndBuffer*>(user)->m_File.Close();
    return 1;
}

// CSndVoice

CSndVoice::CSndVoice(CSndBuffer* buffer, const char* name, int id)
    : CNamedObject(name, id, 0), m_pBuffer(buffer) {
    // The count keeps the buffer alive, as ReleaseVoice deletes it only at 0. The buffer must
    // outlive the voice, whose destructor counts down again.
    ++m_pBuffer->m_UseCount;
}

CSndVoice::~CSndVoice() {
    ForgetInstance();
    --m_pBuffer->m_UseCount;
    delete m_pAttachment;
}

SoundManager* CSndVoice::OwnSlot() const {
    if (m_Instance < 0) return nullptr;
    SoundManager* manager = OpenManager();
    if (!manager) return nullptr;
    // Once the sound has ended and been found so, the pool may have handed the slot to another
    // voice, whose sound is not ours to touch.
    const PoolBuffer* buffer = manager->GetPoolBuffer(m_Instance);
    // If the slot was taken with play number 12 and now shows 13, it belongs to another play and
    // the result is null.
    return buffer && buffer->play == m_Play ? manager : nullptr;
}

// Ends the reservation only if the slot is still ours. m_Instance keeps its value, so a voice that
// has played can still answer Stop.
void CSndVoice::ForgetInstance() {
    if (SoundManager* manager = OwnSlot()) manager->EndReservation(m_Instance);
}

void CSndVoice::HoldInstance(const SoundManager& manager, int instance) {
    m_Instance = instance;
    const PoolBuffer* buffer = manager.GetPoolBuffer(instance);
    m_Play = buffer ? buffer->play : 0;
}

bool CSndVoice::Play(int mode) {
    SoundManager* manager = OpenManager();
    if (!manager) return false;
    ForgetInstance();
    // Pan and volume are handed over before the play, as Play2D has no parameters for them.
    manager->SetNextPlayParams(m_Pan, m_Volume, 0, 0);
    int instance = -1;
    if (!m_pBuffer->Play2D(mode, &instance)) return false;
    HoldInstance(*manager, instance);
    return true;
}

// Past its own play the voice answers as its ended sound: a stop succeeds, nothing else does.

void CSndVoice::SetVolume(int volume) {
    // Kept even when nothing plays, because Play hands m_Volume over for the next sound.
    m_Volume = volume;
    if (SoundManager* manager = OwnSlot()) manager->SetSoundVolume(m_Instance, volume);
}

bool CSndVoice::Stop() {
    if (SoundManager* manager = OwnSlot()) return manager->StopSound(m_Instance) == 1;
    return m_Instance >= 0 && OpenManager();
}

bool CSndVoice::Pause() {
    SoundManager* manager = OwnSlot();
    return manager && manager->PauseSound(m_Instance) == 1;
}

bool CSndVoice::Resume() {
    SoundManager* manager = OwnSlot();
    return manager && manager->ResumeSound(m_Instance) == 1;
}

bool CSndVoice::IsPlaying() {
    SoundManager* manager = OwnSlot();
    return manager && manager->IsSoundPlaying(m_Instance) == 1;
}

// CSndVoice3D

CSndVoice3D::CSndVoice3D(CSndBuffer* buffer, const char* name, int id, float distance)
    : CSndVoice(buffer, name, id) {
    SoundManager* manager = OpenManager();
    // Without 3D in the open flags m_pSource stays null: the setters then return false and Play
    // falls back to the plain 2D path.
    if (!manager || !(manager->GetOpenFlags() & kOpen3D)) return;
    m_pSource = std::make_unique<Source3D>();
    manager->InitSource(m_pSource.get());
    // A distance of -1 asks for the default. The minimum is a 32nd of the result, so 640 gives 20.
    if (distance == -1.0f) distance = GetDefaultMaxDistance();
    manager->SetSourceMinDistance(m_pSource.get(), distance / 32);
    manager->SetSourceConeAngles(m_pSource.get(), 0, 0);
    manager->SetSourceConeOrientation(m_pSource.get(), 0, 1, 0);
    manager->SetSourceConeOutsideVolume(m_pSource.get(), 100);
}

CSndVoice3D::~CSndVoice3D() = default;

// The source takes the new position in any case, and apply also pushes it to the current sound.
// With a negative m_Instance there is nothing to push and the result is true. If the slot has gone
// to another voice the result is false, though the position is kept.
bool CSndVoice3D::SetPosition(const CVector3& position, bool apply) {
    SoundManager* manager = OpenManager();
    if (!m_pSource || !manager) return false;
    manager->SetSourcePosition(m_pSource.get(), position.x, position.y, position.z);
    return !apply || m_Instance < 0 || ApplySource();
}

bool CSndVoice3D::SetMinDistance(float distance, bool apply) {
    SoundManager* manager = OpenManager();
    if (!m_pSource || !manager) return false;
    manager->SetSourceMinDistance(m_pSource.get(), distance / 32);
    return !apply || m_Instance < 0 || ApplySource();
}

bool CSndVoice3D::SetMaxDistance(float, float maximum, bool apply) {
    SoundManager* manager = OpenManager();
    if (!m_pSource || !manager) return false;
    manager->SetSourceMaxDistance(m_pSource.get(), maximum / 32);
    return !apply || m_Instance < 0 || ApplySource();
}

bool CSndVoice3D::ApplySource() {
    SoundManager* manager = OwnSlot();
    return m_pSource && manager && manager->SetSoundSource(m_Instance, m_pSource.get()) == 1;
}

bool CSndVoice3D::Update3D() {
    return ApplySource();
}

bool CSndVoice3D::Play(int mode) {
    SoundManager* manager = OpenManager();
    if (!manager) return false;
    if (!m_pSource) return CSndVoice::Play(mode);
    ForgetInstance();
    manager->SetNextPlayParams(m_Pan, m_Volume, 0, 0);
    int instance = -1;
    if (!m_pBuffer->Play3D(mode, m_pSource.get(), &instance)) return false;
    HoldInstance(*manager, instance);
    // The result is not passed on: the sound has started, so Play succeeds either way.
    Update3D();
    return true;
}

// CSndBank

CSndBank::CSndBank(const char* primaryFolder, const char* secondaryFolder)
    : m_PrimaryFolder(primaryFolder ? primaryFolder : ""),
      m_SecondaryFolder(secondaryFolder ? secondaryFolder : "") {}

// Voices must go before the buffers, because a voice's destructor still counts down in its buffer.
CSndBank::~CSndBank() {
    m_Groups.DeleteAll();
    m_Voices.DeleteAll();
    m_Buffers.DeleteAll();
}

CSndBuffer* CSndBank::GetBuffer(const char* name, int id, bool quiet) {
    if (!name) return nullptr;
    if (auto* found = static_cast<CSndBuffer*>(m_Buffers.FindByName(name, nullptr, true, true)))
        return found;
    auto* buffer = new CSndBuffer(name, id);
    // A miss here is quiet because the secondary folder may still have the file. With no secondary
    // folder, no warning appears even when quiet is false.
    bool loaded = buffer->Load(m_PrimaryFolder.c_str(), true);
    if (!loaded && !m_SecondaryFolder.IsEmpty())
        loaded = buffer->Load(m_SecondaryFolder.c_str(), quiet);
    if (!loaded) {
        delete buffer;
        return nullptr;
    }
    m_Buffers.Insert(buffer);
    return buffer;
}

CSndVoice* CSndBank::AddVoice(const char* name, int id, bool quiet) {
    CSndBuffer* buffer = GetBuffer(name, -1, quiet);
    if (!buffer) return nullptr;
    auto* voice = new CSndVoice(buffer, name, id);
    m_Voices.Insert(voice);
    return voice;
}

CSndVoice3D* CSndBank::AddVoice3D(const char* name, int id, bool quiet) {
    CSndBuffer* buffer = GetBuffer(name, -1, quiet);
    if (!buffer) return nullptr;
    auto* voice = new CSndVoice3D(buffer, name, id, -1.0f);
    m_Voices.Insert(voice);
    return voice;
}

// The voice names its own list, so this serves bank and group voices alike. The buffer pointer is
// saved before the voice is deleted, and the count is read after, since the destructor lowers it.
// With two voices on one buffer, the first release leaves 1 and the second frees the buffer.
void CSndBank::ReleaseVoice(CSndVoice* voice) {
    if (!voice) return;
    CSndBuffer* buffer = voice->GetBuffer();
    if (CObjectList* list = voice->GetList()) list->Remove(voice);
    delete voice;
    if (buffer->m_UseCount == 0 && m_Buffers.Contains(buffer)) {
        m_Buffers.Remove(buffer);
        delete buffer;
    }
}

bool CSndBank::RemoveVoice(int id) {
    auto* voice = static_cast<CSndVoice*>(m_Voices.FindById(id));
    if (!voice) return false;
    ReleaseVoice(voice);
    return true;
}

// Group voices are in their groups' own lists and need StopGroup.
void CSndBank::StopAll() {
    for (CNamedObject* node : m_Voices) static_cast<CSndVoice*>(node)->Stop();
}

bool CSndBank::AddGroup(const char* name, int id) {
    m_Groups.Insert(new CSndGroup(name, id));
    return true;
}

bool CSndBank::RemoveGroup(int id) {
    auto* group = static_cast<CSndGroup*>(m_Groups.FindById(id));
    if (!group) return false;
    // Takes the head each time, because ReleaseVoice removes the voice from the list and would
    // break a plain iteration.
    while (CNamedObject* voice = group->m_Voices.GetHead())
        ReleaseVoice(static_cast<CSndVoice*>(voice));
    m_Groups.Remove(group);
    delete group;
    return true;
}

bool CSndBank::StopGroup(int id) {
    auto* group = static_cast<CSndGroup*>(m_Groups.FindById(id));
    if (!group) return false;
    for (CNamedObject* node : group->m_Voices) static_cast<CSndVoice*>(node)->Stop();
    return true;
}

// The group is looked up first, so an unknown groupId loads no file. The voice goes into the
// group's list, where RemoveVoice does not look.
CSndVoice* CSndBank::AddGroupVoice(int groupId, const char* name, int id, bool quiet) {
    auto* group = static_cast<CSndGroup*>(m_Groups.FindById(groupId));
    if (!group) return nullptr;
    CSndBuffer* buffer = GetBuffer(name, -1, quiet);
    if (!buffer) return nullptr;
    auto* voice = new CSndVoice(buffer, name, id);
    group->m_Voices.Insert(voice);
    return voice;
}

// Works as AddGroupVoice does. If the device was opened without 3D, the voice is still made and
// plays in 2D.
CSndVoice3D* CSndBank::AddGroupVoice3D(int groupId, const char* name, int id, bool quiet) {
    auto* group = static_cast<CSndGroup*>(m_Groups.FindById(groupId));
    if (!group) return nullptr;
    CSndBuffer* buffer = GetBuffer(name, -1, quiet);
    if (!buffer) return nullptr;
    auto* voice = new CSndVoice3D(buffer, name, id, -1.0f);
    group->m_Voices.Insert(voice);
    return voice;
}
