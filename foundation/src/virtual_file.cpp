/*
 * Opens, reads, writes and measures data files named by paths relative to an ordered list of root
 * folders, taken from the host disk or from one archive per root. SetBigFileMode selects the
 * source, and Open can still be forced to the disk. Open picks a root with FindRoot, obtains a
 * descriptor or an archive handle and records which in m_OnDisk; later calls on that object follow
 * m_OnDisk, not the current mode. Host lookups ignore case, one path component at a time. The
 * roots must be filled in before the mode is switched on, because the archives are looked up in
 * them.
 */
#include "foundation/virtual_file.h"

#include "foundation/bigfile_channel.h"
#include "foundation/errors.h"
#include "foundation/string.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kArchiveRoots = 2;
// Indexed by root number: root 0 pairs with the first name, root 1 with the second. Roots from 2
// upwards have no archive.
const char* const kArchiveNames[kArchiveRoots] = {"OVL_DD.BF", "OVL_CD.BF"};

// The order is the search priority: FindRoot returns the first root that has the path.
CStringList g_DataRoots;
std::atomic<bool> g_BigFileMode = false; // read by the streaming threads
// Copy of the first root folders taken by SetBigFileMode, so a later edit of g_DataRoots does not
// redirect a channel that is created afterwards.
CString g_ArchiveRoots[kArchiveRoots];
// Channels are created on first need by any thread that opens a file.
std::mutex g_ChannelLock;
// Guarded by g_ChannelLock; a channel is found by its root number, which it receives on
// construction.
CObjectList g_Channels;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Brings a root folder into host form: forward slashes and no trailing one, so "D\Data\" gives
// "D/Data". A lone "/" is kept, since stripping it would leave an empty name.
std::string HostFolder(const char* root) {
    std::string folder(root ? root : "");
    std::replace(folder.begin(), folder.end(), '\\', '/');
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The name of the entry of a host folder that equals the component ignoring case; the exact
// name first, otherwise the first match in byte order so that the choice never varies.
bool FindComponent(const std::string& folder, const std::string& component, std::string& found) {
    struct stat info {};
    // The exact spelling costs one lstat and avoids reading the folder. lstat does not follow
    // links, so a link counts as present even when its target is missing.
    if (::lstat((folder + "/" + component).c_str(), &info) == 0) {
        found = component;
        return true;
    }
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return false;
    bool any = false;
    while (dirent* entry = ::readdir(directory)) {
        std::string_view name(entry->d_name);
        if (!EqualNoCase(name, component)) continue;
        // With "Data" and "data" both on disk, a request for "DATA" gives "Data", because 'D'
        // (0x44) sorts before 'd' (0x64). The name is copied, as the next readdir may overwrite
        // the entry.
        if (!any || name < std::string_view(found)) found.assign(name);
        any = true;
    }
    ::closedir(directory);
    return any;
}

// For callers that already hold g_ChannelLock. std::mutex is not recursive, so calling FindChannel
// from GetChannel would lock twice.
CBigFile::CChannel* FindChannelLocked(int root) {
    return static_cast<CBigFile::CChannel*>(g_Channels.FindById(root));
}

// Looks up an existing channel and never creates one. The lock covers the list during the lookup,
// not the use of the returned channel.
CBigFile::CChannel* FindChannel(int root) {
    std::lock_guard<std::mutex> lock(g_ChannelLock);
    return FindChannelLocked(root);
}

// Whether a data path stays inside its root: no absolute path, no drive, no climbing out.
bool IsConfined(std::string_view path) {
    if (!path.empty() && IsSeparator(path.front())) return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    while (!path.empty()) {
        std::size_t end = 0;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        // Compares whole components, so "a..b" passes while "Snd\..\x" is refused, even though it
        // would end up inside the root again.
        if (path.substr(0, end) == "..") return false;
        // The last component has no separator after it; the min keeps end + 1 from running past
        // the end of the view.
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return true;
}

void ReportRefused(const char* path) {
    DebugStream() << "CVirtualFile: path outside the data roots refused: " << path << '\n';
}

// The channel of a root in BigFile mode, created on first need; null for a root without archive.
CBigFile::CChannel* GetChannel(int root) {
    if (root < 0 || root >= kArchiveRoots || root >= g_DataRoots.GetCount()) return nullptr;
    // Held from the lookup through the insertion, so two threads that need the same root cannot
    // both create its channel.
    std::lock_guard<std::mutex> lock(g_ChannelLock);
    if (CBigFile::CChannel* channel = FindChannelLocked(root)) return channel;
    std::string path;
    // The roots as they were when the mode was entered; a root added since then as it is.
    CString folder =
        g_ArchiveRoots[root].IsEmpty() ? g_DataRoots.GetAt(root) : g_ArchiveRoots[root];
    if (!ResolveDataPath(folder.c_str(), kArchiveNames[root], false, path)) {
        // Without a match on disk the constructor still gets a definite path with the standard
        // spelling of the name.
        path = HostFolder(folder.c_str()) + "/" + kArchiveNames[root];
    }
    auto* channel = new CBigFile::CChannel(path.c_str(), root);
    g_Channels.Insert(channel);
    return channel;
}

// Translates the flags for open(2). kVfCreate alone truncates an existing file; together with
// kVfOpenAlways it keeps the content. kVfOpenAlways without kVfCreate has no effect here.
int OpenFlags(std::uint32_t flags) {
    int access = O_RDONLY;
    if ((flags & kVfAccessMask) == kVfWrite) access = O_WRONLY;
    if ((flags & kVfAccessMask) == kVfReadWrite) access = O_RDWR;
    int creation = 0;
    if (flags & kVfCreate) creation = (flags & kVfOpenAlways) ? O_CREAT : O_CREAT | O_TRUNC;
    return access | creation | O_CLOEXEC;
}

} // namespace

// Walks down from the root, replacing each component by the spelling found on disk: "Data\map.dat"
// under "/game" becomes "/game/data/map.dat" if the folder is stored as "data". An empty path
// gives the root itself. hostPath is written only on success.
bool ResolveDataPath(const char* rootFolder, const char* path, bool mayCreate,
                     std::string& hostPath) {
    std::string current = HostFolder(rootFolder);
    if (current.empty()) return false;
    std::string_view rest(path ? path : "");
    if (!IsConfined(rest)) return false;
    std::vector<std::string> components;
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        std::string component(rest.substr(0, end));
        // Doubled separators and "." vanish here, so "a\\.\b" is walked as "a" then "b".
        if (!component.empty() && component != ".") components.push_back(std::move(component));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    struct stat info {};
    if (::stat(current.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    for (std::size_t i = 0; i < components.size(); ++i) {
        std::string found;
        if (!FindComponent(current, components[i], found)) {
            // Only the last component may be missing, and only when creating; parent folders have
            // to exist already. The new name keeps the caller's spelling.
            if (!mayCreate || i + 1 != components.size()) return false;
            found = components[i];
        }
        if (current != "/") current += '/';
        current += found;
    }
    hostPath = std::move(current);
    return true;
}

bool ResolveRootPath(int root, const char* path, bool mayCreate, std::string& hostPath) {
    if (root < 0 || root >= g_DataRoots.GetCount()) return false;
    return ResolveDataPath(g_DataRoots.GetAt(root).c_str(), path, mayCreate, hostPath);
}

// Hands out the list itself, so callers add or change roots in place.
CStringList& GetDataRoots() {
    return g_DataRoots;
}

void ClearDataRoots() {
    g_DataRoots.DeleteAll();
}

bool IsBigFileMode() {
    return g_BigFileMode;
}

// Returns a stream positioned on the first byte of the member, at the archive's data offset plus
// the record's own offset. Nothing marks the member's end in the stream, so the reader has to keep
// to its size. A stream that cannot be positioned is closed here; otherwise it passes to the
// caller.
std::FILE* OpenArchiveMember(int root, const char* path) {
    if (!g_BigFileMode || !path) return nullptr;
    CBigFile::CChannel* channel = FindChannel(root);
    CBigFileRecord record;
    if (!channel || !channel->FindEntry(path, record)) return nullptr;
    std::FILE* file = channel->GetFile();
    if (file && std::fseek(file, static_cast<long>(channel->GetDataOffset()) + record.m_Offset,
                           SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

void SetBigFileMode(bool on) {
    if (on == g_BigFileMode) return;
    if (!on) {
        std::lock_guard<std::mutex> lock(g_ChannelLock);
        // Archive-backed files that are still open lose their channel here; their reads then fail,
        // because FindChannel returns null.
        g_Channels.DeleteAll();
        g_BigFileMode = false;
        return;
    }
    for (int i = 0; i < kArchiveRoots; ++i) g_ArchiveRoots[i] = g_DataRoots.GetAt(i);
    int roots = std::min(g_DataRoots.GetCount(), kArchiveRoots);
    // Channels are made before the flag is raised, so other threads do not see the mode on until
    // this loop has finished.
    for (int i = 0; i < roots; ++i) GetChannel(i); // throws, leaving the mode unchanged
    g_BigFileMode = true;
}

CVirtualFile::~CVirtualFile() {
    Close();
}

// Closes whatever was open first, so a failed Open leaves the object closed with an empty path.
bool CVirtualFile::Open(const char* path, std::uint32_t flags, bool forceDisk) {
    if (IsOpen()) Close();
    m_Path.clear();
    if (!path) return false;
    if (!IsConfined(path)) {
        m_LastError = EACCES;
        ReportRefused(path);
        return false;
    }
    if (g_BigFileMode && !forceDisk) {
        // Archives are read-only: write access, creation or a share value outside the known range
        // is refused before any lookup.
        std::uint32_t share = flags & kVfShareMask;
        if ((flags & kVfAccessMask) != kVfRead || (flags & kVfCreate) || share < kVfShareNone ||
            share > kVfShareReadWrite) {
            return false;
        }
        int root = FindRoot(path, false);
        CBigFile::CChannel* channel = root >= 0 ? GetChannel(root) : nullptr;
        int handle = channel ? channel->OpenEntry(path) : -1;
        if (handle < 0) return false;
        m_Handle = handle;
        m_Root = root;
        m_OnDisk = false;
        m_Path = path;
        return true;
    }
    if ((flags & kVfAccessMask) == 3) return false;
    bool create = (flags & kVfCreate) != 0;
    std::string folder = path;
    // A file to be created may not exist yet, so the root is chosen by its folder: "Save\slot.dat"
    // searches for "Save". A name without a backslash gives an empty folder, which FindRoot maps
    // to root 0.
    if (create) {
        std::size_t cut = folder.find_last_of('\\');
        folder = (cut == std::string::npos) ? std::string() : folder.substr(0, cut);
    }
    int root = FindRoot(folder.c_str(), true);
    std::string host;
    if (root < 0 || !ResolveRootPath(root, path, create, host)) {
        m_LastError = ENOENT;
        return false;
    }
    int descriptor = ::open(host.c_str(), OpenFlags(flags), 0666);
    if (descriptor < 0) {
        m_LastError = errno;
        return false;
    }
    struct stat info {};
    // open(2) accepts a directory for reading, so the type is checked on the descriptor before it
    // is kept.
    if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(descriptor);
        m_LastError = EISDIR;
        return false;
    }
    m_Handle = descriptor;
    m_Root = root;
    m_OnDisk = true;
    m_Path = path;
    return true;
}

// Succeeds only when the full count was read; after a short read m_BytesTransferred tells how much
// arrived. A count of 0 succeeds even on a closed file.
bool CVirtualFile::Read(void* buffer, std::uint32_t count) {
    m_BytesTransferred = 0;
    if (count == 0) return true;
    if (!IsOpen() || !buffer) return false;
    if (!m_OnDisk) {
        CBigFile::CChannel* channel = FindChannel(m_Root);
        if (!channel) return false;
        std::int64_t before = channel->Tell(m_Handle);
        bool ok = channel->Read(m_Handle, buffer, count);
        std::int64_t after = channel->Tell(m_Handle);
        // The channel reports only success or failure, so the amount comes from its cursor: 100
        // before and 140 after gives 40. A failed Tell must not wrap into a huge unsigned number,
        // hence the max.
        m_BytesTransferred = static_cast<std::uint32_t>(std::max<std::int64_t>(after - before, 0));
        return ok;
    }
    auto* bytes = static_cast<char*>(buffer);
    while (m_BytesTransferred < count) {
        ssize_t got = ::read(m_Handle, bytes + m_BytesTransferred, count - m_BytesTransferred);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) m_LastError = errno;
        // Zero means end of file: the read fails, but m_LastError stays as it was.
        if (got <= 0) return false;
        m_BytesTransferred += static_cast<std::uint32_t>(got);
    }
    return true;
}

// Reads from the cursor to the end, not from the start: size 100 at position 30 reads 70 bytes.
// The buffer must hold that many.
bool CVirtualFile::ReadAll(void* buffer) {
    std::int64_t size = GetSize();
    std::int64_t position = Tell();
    if (size < 0 || position < 0 || position > size) return false;
    std::int64_t left = size - position;
    // Read takes a 32-bit count, so a larger remainder is refused instead of being cut by the
    // cast.
    if (left > 0xFFFFFFFF) return false;
    return Read(buffer, static_cast<std::uint32_t>(left));
}

bool CVirtualFile::Write(const void* buffer, std::uint32_t count) {
    m_BytesTransferred = 0;
    if (!IsOpen() || !m_OnDisk) return false;
    if (count == 0) return true;
    if (!buffer) return false;
    const auto* bytes = static_cast<const char*>(buffer);
    while (m_BytesTransferred < count) {
        ssize_t put = ::write(m_Handle, bytes + m_BytesTransferred, count - m_BytesTransferred);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A write of 0 bytes sets no errno; it is reported as a full disk and ends the loop,
            // which would otherwise spin.
            m_LastError = put < 0 ? errno : ENOSPC;
            return false;
        }
        m_BytesTransferred += static_cast<std::uint32_t>(put);
    }
    return true;
}

bool CVirtualFile::Printf(const char* format, ...) {
    // Formatted in full: a long text is written whole rather than cut at a fixed buffer.
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    // The measuring pass consumes its argument list, so it works on a copy and the original
    // remains for the real formatting.
    va_copy(copy, arguments);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        va_end(arguments);
        return false;
    }
    // One more byte for the terminator vsnprintf writes; Write gets the length without it.
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    return Write(text.data(), static_cast<std::uint32_t>(length));
}

// Origin 0 is the start, 1 the cursor, 2 the end. Seek(-10, 2) lands 10 bytes before the end in
// both sources, since the archive is given 10.
std::int64_t CVirtualFile::Seek(std::int64_t distance, int origin) {
    if (!IsOpen()) return -1;
    if (!m_OnDisk) {
        CBigFile::CChannel* channel = FindChannel(m_Root);
        if (!channel) return -1;
        // The archive counts a distance from the end backwards; a file adds it to the end.
        if (!channel->Seek(m_Handle, origin == 2 ? -distance : distance, origin)) return -1;
        return channel->Tell(m_Handle);
    }
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) return -1;
    off_t position = ::lseek(m_Handle, static_cast<off_t>(distance), whence);
    if (position < 0) {
        m_LastError = errno;
        return -1;
    }
    return position;
}

std::int64_t CVirtualFile::Tell() {
    if (!IsOpen()) return -1;
    if (!m_OnDisk) {
        CBigFile::CChannel* channel = FindChannel(m_Root);
        return channel ? channel->Tell(m_Handle) : -1;
    }
    off_t position = ::lseek(m_Handle, 0, SEEK_CUR);
    if (position < 0) m_LastError = errno;
    return position;
}

std::int64_t CVirtualFile::GetSize() {
    if (!IsOpen()) return -1;
    if (!m_OnDisk) {
        CBigFile::CChannel* channel = FindChannel(m_Root);
        return channel ? channel->GetSize(m_Handle) : -1;
    }
    struct stat info {};
    if (::fstat(m_Handle, &info) != 0) {
        m_LastError = errno;
        return -1;
    }
    return info.st_size;
}

bool CVirtualFile::Flush() {
    if (!IsOpen() || !m_OnDisk) return false;
    // Write hands its bytes straight to the kernel, so there is no buffer of our own to empty,
    // only the kernel's to force out.
    if (::fsync(m_Handle) != 0) {
        m_LastError = errno;
        return false;
    }
    return true;
}

bool CVirtualFile::Close() {
    if (!IsOpen()) return true;
    bool ok = true;
    if (m_OnDisk) {
        if (::close(m_Handle) != 0) {
            m_LastError = errno;
            ok = false;
        }
    } else if (CBigFile::CChannel* channel = FindChannel(m_Root)) {
        channel->CloseEntry(m_Handle);
    }
    // Cleared even when close failed: the descriptor number may already belong to another file,
    // and a second close would hit that one.
    m_Handle = -1;
    return ok;
}

// On disk a folder counts as existing just like a file.
bool CVirtualFile::Exists(const char* path, int root, bool forceDisk, bool stripBackslash) {
    if (!path || root < 0 || root >= g_DataRoots.GetCount()) return false;
    std::string name(path);
    if (stripBackslash && name.size() > 3 && name.back() == '\\') name.pop_back();
    if (g_BigFileMode && !forceDisk) {
        CBigFile::CChannel* channel = GetChannel(root);
        return channel && channel->Exists(name.c_str(), stripBackslash);
    }
    std::string host;
    return ResolveRootPath(root, name.c_str(), false, host);
}

// Unlike Exists, this accepts only regular files on disk. size is left untouched on failure.
bool CVirtualFile::GetFileSize(const char* path, std::int64_t& size, int root, bool forceDisk) {
    if (!path || root < 0 || root >= g_DataRoots.GetCount()) return false;
    if (g_BigFileMode && !forceDisk) {
        CBigFile::CChannel* channel = GetChannel(root);
        CBigFileRecord record;
        if (!channel || !channel->FindEntry(path, record)) return false;
        size = record.m_Size;
        return true;
    }
    std::string host;
    struct stat info {};
    if (!ResolveRootPath(root, path, false, host) || ::stat(host.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode)) {
        return false;
    }
    size = info.st_size;
    return true;
}

// An empty path stands for the root level and gives 0 without looking at the list; ResolveRootPath
// then rejects it if there are no roots.
int CVirtualFile::FindRoot(const char* path, bool forceDisk) {
    if (!path || !*path) return 0;
    for (int root = 0; root < g_DataRoots.GetCount(); ++root) {
        if (Exists(path, root, forceDisk, false)) return root;
    }
    return -1;
}
