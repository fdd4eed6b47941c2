#pragma once

#include "foundation/string_list.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Open flags of CVirtualFile::Open.
enum : std::uint32_t {
    kVfRead = 0,
    kVfWrite = 1,
    kVfReadWrite = 2,
    kVfAccessMask = 3,
    kVfShareNone = 0x10,
    kVfShareRead = 0x20,
    kVfShareWrite = 0x30,
    kVfShareReadWrite = 0x40,
    kVfShareMask = 0x70,
    kVfNoInherit = 0x80,
    kVfCreate = 0x1000,
    kVfOpenAlways = 0x2000,
};

// A data file opened by its path relative to the data roots: a file on disk, or a read-only member
// of the root's BigFile archive in BigFile mode. Data paths use backslashes and are matched
// without regard to case; a path that is absolute or climbs out of its root with ".." is refused.
class CVirtualFile {
public:
    CVirtualFile() = default;
    CVirtualFile(const CVirtualFile&) = delete;
    CVirtualFile& operator=(const CVirtualFile&) = delete;
    virtual ~CVirtualFile();

    bool Open(const char* path, std::uint32_t flags, bool forceDisk = false);
    bool Read(void* buffer, std::uint32_t count);
    // Reads from the current position to the end; the buffer must hold GetSize() - Tell() bytes.
    bool ReadAll(void* buffer);
    bool Write(const void* buffer, std::uint32_t count);
    bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Origin 0 begin, 1 current, 2 end; from the end the distance is added to the end, on disk
    // and inside an archive member alike. The new position, or -1.
    std::int64_t Seek(std::int64_t distance, int origin);
    std::int64_t Tell();
    std::int64_t GetSize();
    bool Close();
    // Makes what was written durable on disk (before a rename replaces an older file).
    bool Flush();

    bool IsOpen() const { return m_Handle >= 0; }
    bool IsOnDisk() const { return m_OnDisk; }
    int GetRoot() const { return m_Root; }
    const char* GetPath() const { return m_Path.c_str(); }
    // The system error code of the last failed disk operation.
    int GetLastError() const { return m_LastError; }
    std::uint32_t GetBytesTransferred() const { return m_BytesTransferred; }

    static bool Exists(const char* path, int root, bool forceDisk = false,
                       bool stripBackslash = false);
    static bool GetFileSize(const char* path, std::int64_t& size, int root, bool forceDisk = false);
    // The first data root for which Exists holds, or -1; an empty path gives root 0.
    static int FindRoot(const char* path, bool forceDisk = false);

private:
    int m_Handle = -1; // a descriptor on disk, an entry handle of the root's channel otherwise
    std::string m_Path;
    int m_LastError = 0;
    std::uint32_t m_BytesTransferred = 0;
    int m_Root = 0;
    bool m_OnDisk = false;
};

// The data roots: host folders, root 0 the installation, root 1 the disc.
CStringList& GetDataRoots();
void ClearDataRoots();
// Switches BigFile mode; entering it opens the archive of each data root ("OVL_DD.BF" on root 0,
// "OVL_CD.BF" on root 1) and throws when one cannot be opened (the mode is then unchanged).
void SetBigFileMode(bool on);
bool IsBigFileMode();
// In BigFile mode, a file of the caller's own on the root's archive, positioned at the named
// member's data (for a reader on another thread, which must not share the channel's file); null
// when the root has no archive or the archive no such member. The caller closes it.
std::FILE* OpenArchiveMember(int root, const char* path);

// Maps a data path to the host path of an existing file or folder under a root folder (for a
// missing last component when mayCreate is set); false when refused or not found.
bool ResolveDataPath(const char* rootFolder, const char* path, bool mayCreate,
                     std::string& hostPath);
// The host path of a data path on a data root, as ResolveDataPath.
bool ResolveRootPath(int root, const char* path, bool mayCreate, std::string& hostPath);
