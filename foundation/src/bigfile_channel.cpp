/*
 * Reads one archive that stays open for the whole life of the object. Entry handles are the
 * archive's own slot numbers, so a handle from OpenEntry is passed to Read, Seek, Tell and GetSize
 * and ends at CloseEntry. Folder lookups move the archive's shared current directory, so they run
 * under the archive lock and put the directory back before releasing it.
 */
#include "foundation/bigfile_channel.h"

#include "foundation/bigfile_stream_buf.h"
#include "foundation/errors.h"
#include "foundation/string.h"

#include <string>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Restores the archive's current directory however the walk ends.
class CDirectoryScope {
public:
    explicit CDirectoryScope(CBigFileArchive& archive)
        : m_Archive(archive), m_Pushed(archive.PushDir() != 0) {}
    // Pops only after a successful push; otherwise it could remove a directory that another caller
    // had saved.
    ~CDirectoryScope() {
        if (m_Pushed) m_Archive.PopDir();
    }
    bool IsPushed() const { return m_Pushed; }

private:
    CBigFileArchive& m_Archive;
    bool m_Pushed;
};

} // namespace

// A failed open throws, so a constructed channel has always opened its archive.
CBigFile::CChannel::CChannel(const char* archivePath, int root)
    : CNamedObject(archivePath, root, 0), m_pArchive(std::make_unique<CBigFileArchive>(256)) {
    m_pArchive->Init(CBigFileBase::kVersion);
    if (!m_pArchive->Open(archivePath)) {
        ThrowError("CBigFile::CChannel::CChannel(): open() failed...");
    }
}

CBigFile::CChannel::~CChannel() {
    m_pArchive->Close();
    m_pArchive->Done();
}

int CBigFile::CChannel::OpenEntry(const char* path) {
    int slot = -1;
    if (!m_pArchive->OpenEntry(path, &slot, CBigFileArchive::kBinary)) return -1;
    return slot;
}

void CBigFile::CChannel::CloseEntry(int handle) {
    m_pArchive->CloseEntry(handle);
}

// Succeeds only for a complete read: asking for 100 bytes when 60 remain returns false.
bool CBigFile::CChannel::Read(int handle, void* buffer, std::uint32_t count) {
    std::uint32_t got = 0;
    return m_pArchive->Read(handle, buffer, count, &got) && got == count;
}

int CBigFile::CChannel::Seek(int handle, std::int64_t distance, int origin) {
    return m_pArchive->Seek(handle, distance, origin);
}

std::int64_t CBigFile::CChannel::Tell(int handle) {
    return m_pArchive->Tell(handle);
}

std::int64_t CBigFile::CChannel::GetSize(int handle) {
    return m_pArchive->GetSize(handle);
}

bool CBigFile::CChannel::Exists(const char* path, bool folder) {
    if (!path) return false;
    if (!folder) {
        int handle = OpenEntry(path);
        if (handle < 0) return false;
        CloseEntry(handle);
        return true;
    }
    Lock lock(m_pArchive->GetLock());
    // Declared after the lock, so it is destroyed first and the directory is restored while the
    // lock is still held.
    CDirectoryScope scope(*m_pArchive);
    return scope.IsPushed() && m_pArchive->ChangeDir(path);
}

bool CBigFile::CChannel::FindEntry(const char* path, CBigFileRecord& record) {
    if (!path) return false;
    std::string_view full(path);
    // Only a backslash separates the folder: a slash is an ordinary character of a name here.
    std::size_t cut = full.rfind('\\');
    std::string folder;
    std::string_view name = full;
    if (cut != std::string_view::npos) {
        // "a\b\c.txt" gives folder "a\b" and name "c.txt". For "c.txt" or "\c.txt" the folder
        // stays empty and no ChangeDir is made.
        if (cut > 0) folder.assign(full.substr(0, cut));
        name = full.substr(cut + 1);
    }
    Lock lock(m_pArchive->GetLock());
    CDirectoryScope scope(*m_pArchive);
    if (!scope.IsPushed()) return false;
    if (!folder.empty() && !m_pArchive->ChangeDir(folder.c_str())) return false;
    CBigFileBase::CFindState state;
    for (int more = m_pArchive->FindFirst(state); more; more = m_pArchive->FindNext(state)) {
        // The first match wins, ignoring case; record is left untouched when nothing matches.
        if (state.m_pRecord && EqualNoCase(state.m_pEntry->m_Name, name)) {
            record = *state.m_pRecord;
            return true;
        }
    }
    return false;
}

// Opens an independent handle on the archive's file, which the caller must fclose. Returns null if
// there is no path or fopen fails.
std::FILE* CBigFile::CChannel::GetFile() {
    std::string path = m_pArchive->GetPath();
    return path.empty() ? nullptr : std::fopen(path.c_str(), "rbe");
}

// The stream works on this channel's archive, so it must be destroyed before the channel.
std::unique_ptr<CBigFileStream> CBigFile::CChannel::OpenStream() {
    return std::make_unique<CBigFileStream>(*m_pArchive);
}
