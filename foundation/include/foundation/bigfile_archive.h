#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A member's place in its archive: size, a reserved word kept as read, offset from the data offset.
struct CBigFileRecord {
    std::uint32_t m_Size = 0;
    std::uint32_t m_Reserved = 0;
    std::uint32_t m_Offset = 0;
};

// The directory tree and directory services of a BigFile archive. Every operation takes the
// library's lock: the streaming threads open and read members while the main thread walks the
// tree, and both move the current directory.
class CBigFileBase {
public:
    static constexpr int kVersion = 2052;
    static constexpr int kStackSize = 256;
    static constexpr std::uint32_t kDirectoryFlag = 1;
    static constexpr std::uint32_t kFileFlag = 2;

    enum : int {
        kErrOpen = -5100,
        kErrRead = -5110,
        kErrMemory = -5120,
        kErrNullArgument = -5360,
        kErrStackFull = -5500,
        kErrStackEmpty = -5510,
        kErrNoEntry = -5520,
        kErrSignature = -5530,
        kErrPosition = -5540,
        kErrCriticalSection = -5560,
    };

    struct CDirectory;
    struct CEntry {
        std::string m_Name;
        std::uint32_t m_Flags = 0;
        std::unique_ptr<CDirectory> m_pDirectory; // directories
        CBigFileRecord m_Record;                  // files
    };
    struct CDirectory {
        std::vector<CEntry> m_Entries; // sorted by name ignoring case, equal names in arrival order
        CDirectory* m_pParent = nullptr;
    };
    struct CFindState {
        std::size_t m_Next = 0;
        const CDirectory* m_pDirectory = nullptr;
        const CEntry* m_pEntry = nullptr;
        const CBigFileRecord* m_pRecord = nullptr; // null for a directory
    };

    CBigFileBase();
    CBigFileBase(const CBigFileBase&) = delete;
    CBigFileBase& operator=(const CBigFileBase&) = delete;
    virtual ~CBigFileBase();

    virtual int Done();
    virtual void Reset();
    virtual int Init(int version);
    virtual int SetPath(const char* path);
    virtual void FreeTree();

    int ChangeDir(const char* path);
    int PushDir();
    int PopDir();
    int DropDir();
    const CBigFileRecord* FindFile(const char* name);
    // The entry of that name having all the flag bits, or null.
    const CEntry* FindEntry(const char* name, std::uint32_t flags);
    int FindFirst(CFindState& state);
    int FindNext(CFindState& state);
    int AddEntry(const char* name, std::uint32_t flags, const CBigFileRecord* record);
    static bool CheckSignature(const unsigned char* signature);

    int GetLastError() const;
    int GetLastErrorDetail() const;
    int GetStackDepth() const;
    const std::string& GetPath() const { return m_Path; }
    std::uint32_t GetDataOffset() const { return m_DataOffset; }
    const char* GetBanner() const { return m_Banner; }
    std::recursive_mutex& GetLock() { return m_Lock; }

protected:
    int SetError(int code, int detail = 0);
    const CEntry* FindIn(const CDirectory& directory, const char* name, std::uint32_t flags) const;

    std::string m_Path;
    std::unique_ptr<CDirectory> m_pRoot;
    CDirectory* m_pCurrent = nullptr;
    std::uint32_t m_TreeOffset = 0;
    std::uint32_t m_DataOffset = 0;
    CDirectory* m_Stack[kStackSize] = {};
    int m_Depth = 0;
    const char* m_Banner = "";
    bool m_Opened = false;
    int m_LastError = 0;
    int m_LastErrorDetail = 0;
    mutable std::recursive_mutex m_Lock;
};

// A BigFile archive opened read-only, its members served through numbered handles. Member data is
// read with positioned reads, so handles used from several threads never share a file position.
class CBigFileArchive : public CBigFileBase {
public:
    static constexpr int kBinary = 0x8000;
    static constexpr int kText = 0x4000;

    explicit CBigFileArchive(int handleCapacity = 256);
    ~CBigFileArchive() override;

    int Done() override;
    void Reset() override;
    int Init(int version) override;
    virtual int Open(const char* path);
    virtual int Close();

    int OpenEntry(const char* path, int* slot, int mode = kBinary);
    int CloseEntry(int slot);
    int Read(int slot, void* buffer, std::uint32_t count, std::uint32_t* countRead);
    // Origin 0 from the start, 1 from the current position, 2 back from the end (a positive
    // distance moves towards the start).
    int Seek(int slot, std::int64_t distance, int origin);
    // The position relative to the member, or -1 for a slot not in use.
    std::int64_t Tell(int slot);
    std::int64_t GetSize(int slot);
    int IsEof(int slot);
    int Write(int slot, const void* buffer, std::uint32_t count);
    int SetMode(int mode);
    bool IsOpen() const;
    // The archive's size in bytes (0 when closed).
    std::uint64_t GetFileSize() const { return m_FileSize; }

private:
    struct CHandle {
        CBigFileRecord m_Record;
        std::uint64_t m_Position = 0; // absolute
        std::uint64_t m_End = 0;      // relative to the data offset
        bool m_Eof = false;
        int m_Mode = kBinary;
    };
    CHandle* GetHandle(int slot);
    bool ReadListing(std::uint64_t& cursor);
    bool ReadAt(std::uint64_t position, void* buffer, std::size_t count) const;

    int m_File = -1;
    std::uint64_t m_FileSize = 0;
    int m_Capacity;
    std::vector<std::unique_ptr<CHandle>> m_Handles;
    int m_Mode = kBinary;
};
