/*
 * Reads members out of one big archive file by path. Open checks a 32-byte header and loads the
 * whole tree of names into memory, OpenEntry looks a path up there and fills a handle slot, and
 * Read, Seek and Tell then work on the slot number. The base class keeps the tree, the current
 * folder, a stack of saved folders and the last error, while the derived class adds the file and
 * the handles. Init must run before OpenEntry because it creates the slots. The lock is recursive,
 * so locked methods may call one another.
 */
#include "foundation/bigfile_archive.h"

#include "foundation/platform_hooks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int kHeaderSize = 32;

// Folds only ASCII letters, whatever the locale. Sorting, searching and the name indexes all go
// through it, so they agree on which names are equal.
unsigned char Lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Where one name begins the other, the shorter comes first: "Data" sorts before "DATABASE". Entry
// lists are sorted by this order and searched by halving, so both must keep using the same
// function.
int CompareName(std::string_view left, std::string_view right) {
    std::size_t count = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char a = Lower(static_cast<unsigned char>(left[i]));
        unsigned char b = Lower(static_cast<unsigned char>(right[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    if (left.size() == right.size()) return 0;
    return left.size() < right.size() ? -1 : 1;
}

bool NameLess(const CBigFileBase::CEntry& entry, std::string_view name) {
    return CompareName(entry.m_Name, name) < 0;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Puts the bytes together by value, so the result doesn't depend on the host's byte order: 78 56
// 34 12 gives 0x12345678.
std::uint32_t ReadLe32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Two names have the same key exactly when CompareName calls them equal, which makes it fit for
// the hash indexes of ReadListing.
std::string LowerName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

CBigFileBase::CBigFileBase() = default;

CBigFileBase::~CBigFileBase() {
    CBigFileBase::FreeTree();
}

int CBigFileBase::Done() {
    Lock lock(m_Lock);
    FreeTree();
    m_Path.clear();
    return 1;
}

// Clears the last error as well, unlike Done, which leaves it to be read.
void CBigFileBase::Reset() {
    Lock lock(m_Lock);
    FreeTree();
    m_Path.clear();
    m_TreeOffset = 0;
    m_DataOffset = 0;
    m_Opened = false;
    m_LastError = 0;
    m_LastErrorDetail = 0;
}

// A version that doesn't match only brings up a warning; initialisation goes on. The message is
// shown before the lock is taken, so a waiting dialog doesn't block other threads here.
int CBigFileBase::Init(int version) {
    if (version != kVersion) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "DRALBF.H reports to be at version %d\nand LIBRARY indicates version "
                      "%d.\nCheck out for updated library\nat technical direction offices.",
                      kVersion, version);
        ShowMessageBox("WARNING...", text);
    }
    Lock lock(m_Lock);
    m_Banner = "Dral BigFile Library Version 2.05.2";
    return 1;
}

int CBigFileBase::SetPath(const char* path) {
    Lock lock(m_Lock);
    if (!path) return SetError(kErrNullArgument, 1);
    m_Path = path;
    return 1;
}

// Invalidates all pointers into the tree: entries, records and running find states.
void CBigFileBase::FreeTree() {
    Lock lock(m_Lock);
    // Folder by folder, so that the depth of the tree costs no machine stack.
    std::vector<std::unique_ptr<CDirectory>> doomed;
    if (m_pRoot) doomed.push_back(std::move(m_pRoot));
    while (!doomed.empty()) {
        std::unique_ptr<CDirectory> directory = std::move(doomed.back());
        doomed.pop_back();
        for (CEntry& entry : directory->m_Entries) {
            // Moving the subfolder out leaves null behind, so destroying the parent doesn't
            // descend into its children.
            if (entry.m_pDirectory) doomed.push_back(std::move(entry.m_pDirectory));
        }
    }
    // The current folder and the saved ones pointed into the tree just freed.
    m_pCurrent = nullptr;
    m_Depth = 0;
}

// Returns 0 so that a caller can record the error and fail in one statement; in the bool methods
// this becomes false.
int CBigFileBase::SetError(int code, int detail) {
    m_LastError = code;
    m_LastErrorDetail = detail;
    return 0;
}

int CBigFileBase::GetLastError() const {
    Lock lock(m_Lock);
    return m_LastError;
}

int CBigFileBase::GetLastErrorDetail() const {
    Lock lock(m_Lock);
    return m_LastErrorDetail;
}

int CBigFileBase::GetStackDepth() const {
    Lock lock(m_Lock);
    return m_Depth;
}

// Needs a sorted list. The search lands on the first of the equal names, and the loop picks the
// one that has all requested flags, so a file and a folder may share a name.
const CBigFileBase::CEntry* CBigFileBase::FindIn(const CDirectory& directory, const char* name,
                                                 std::uint32_t flags) const {
    std::string_view wanted(name);
    auto it =
        std::lower_bound(directory.m_Entries.begin(), directory.m_Entries.end(), wanted, NameLess);
    // Equal names of another kind may stand on either side of the one asked for.
    for (; it != directory.m_Entries.end() && CompareName(it->m_Name, wanted) == 0; ++it) {
        if ((it->m_Flags & flags) == flags) return &*it;
    }
    return nullptr;
}

// Works on a local pointer and sets m_pCurrent only at the end, so a path that fails halfway
// leaves the current folder alone. An empty path succeeds and changes nothing; a leading separator
// starts at the root.
int CBigFileBase::ChangeDir(const char* path) {
    Lock lock(m_Lock);
    if (!path) return SetError(kErrNullArgument, 1);
    if (!m_pCurrent) return 0;
    CDirectory* directory = m_pCurrent;
    std::string_view rest(path);
    if (!rest.empty() && IsSeparator(rest.front())) {
        directory = m_pRoot.get();
        rest.remove_prefix(1);
    }
    // Every component after the first separator must name a folder: "a\\b" and "a\" cannot be
    // entered.
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        std::string component(rest.substr(0, end));
        const CEntry* entry =
            component.empty() ? nullptr : FindIn(*directory, component.c_str(), kDirectoryFlag);
        if (!entry) return 0;
        directory = entry->m_pDirectory.get();
        if (end == rest.size()) break;
        // For "a\b" the first round finds folder a and removes two characters, leaving b for the
        // next.
        rest.remove_prefix(end + 1);
        if (rest.empty()) return 0;
    }
    m_pCurrent = directory;
    return 1;
}

// The stack holds plain pointers and doesn't keep folders alive; FreeTree therefore empties it.
int CBigFileBase::PushDir() {
    Lock lock(m_Lock);
    if (m_Depth >= kStackSize) return SetError(kErrStackFull);
    m_Stack[m_Depth++] = m_pCurrent;
    return 1;
}

int CBigFileBase::PopDir() {
    Lock lock(m_Lock);
    if (m_Depth <= 0) return SetError(kErrStackEmpty);
    m_pCurrent = m_Stack[--m_Depth];
    return 1;
}

// Forgets the last saved folder without going back to it, for a caller that wants to stay where it
// is.
int CBigFileBase::DropDir() {
    Lock lock(m_Lock);
    if (m_Depth <= 0) return SetError(kErrStackEmpty);
    --m_Depth;
    return 1;
}

// Looks in the current folder only and takes no path. The record lies inside the entry list, so
// the pointer is good until the tree is freed or an entry is added to that folder.
const CBigFileRecord* CBigFileBase::FindFile(const char* name) {
    const CEntry* entry = FindEntry(name, kFileFlag);
    return entry ? &entry->m_Record : nullptr;
}

const CBigFileBase::CEntry* CBigFileBase::FindEntry(const char* name, std::uint32_t flags) {
    Lock lock(m_Lock);
    if (!name || !m_pCurrent) return nullptr;
    return FindIn(*m_pCurrent, name, flags);
}

int CBigFileBase::FindFirst(CFindState& state) {
    Lock lock(m_Lock);
    state = CFindState{};
    state.m_pDirectory = m_pCurrent;
    return FindNext(state);
}

// The state holds its own folder and index, so ChangeDir during the walk doesn't disturb it. A
// subfolder comes with a null record. The end of the list is reported as kErrNoEntry, which also
// happens at once when no folder is current.
int CBigFileBase::FindNext(CFindState& state) {
    Lock lock(m_Lock);
    if (!state.m_pDirectory || state.m_Next >= state.m_pDirectory->m_Entries.size()) {
        state.m_pEntry = nullptr;
        state.m_pRecord = nullptr;
        return SetError(kErrNoEntry);
    }
    const CEntry& entry = state.m_pDirectory->m_Entries[state.m_Next++];
    state.m_pEntry = &entry;
    state.m_pRecord = (entry.m_Flags & kFileFlag) ? &entry.m_Record : nullptr;
    return 1;
}

int CBigFileBase::AddEntry(const char* name, std::uint32_t flags, const CBigFileRecord* record) {
    Lock lock(m_Lock);
    if (!name) return SetError(kErrNullArgument, 1);
    if (!m_pCurrent) return 0;
    // Adding a folder that exists counts as success, adding a file that exists as failure. The
    // existing entry isn't changed in either case.
    if (FindIn(*m_pCurrent, name, flags)) return (flags & kDirectoryFlag) ? 1 : 0;
    std::string_view key(name);
    auto& entries = m_pCurrent->m_Entries;
    // Inserting behind the last name that isn't greater keeps the list sorted, as FindIn requires.
    auto place = std::upper_bound(entries.begin(), entries.end(), key,
                                  [](std::string_view wanted, const CEntry& entry) {
                                      return CompareName(wanted, entry.m_Name) < 0;
                                  });
    CEntry entry;
    entry.m_Name = name;
    entry.m_Flags = flags;
    if (flags & kDirectoryFlag) {
        entry.m_pDirectory = std::make_unique<CDirectory>();
        // A plain back pointer: folders are owned downwards through the entries.
        entry.m_pDirectory->m_pParent = m_pCurrent;
    } else if (record) {
        entry.m_Record = *record;
    }
    entries.insert(place, std::move(entry));
    return 1;
}

// Needs at least 16 bytes. The six letters match in upper or lower case, byte 15 must fit exactly,
// and the bytes between aren't looked at.
bool CBigFileBase::CheckSignature(const unsigned char* signature) {
    static const char kTag[] = "DralBF";
    for (int i = 0; i < 6; ++i) {
        if (Lower(signature[i]) != Lower(static_cast<unsigned char>(kTag[i]))) return false;
    }
    return signature[15] == 0x1A;
}

CBigFileArchive::CBigFileArchive(int handleCapacity) : m_Capacity(std::max(handleCapacity, 0)) {}

CBigFileArchive::~CBigFileArchive() {
    Close();
    if (m_File >= 0) ::close(m_File);
}

// Removes the slots themselves, not just their contents, so OpenEntry finds no room until Init
// runs again.
int CBigFileArchive::Done() {
    Lock lock(m_Lock);
    Close();
    m_Handles.clear();
    return CBigFileBase::Done();
}

void CBigFileArchive::Reset() {
    Lock lock(m_Lock);
    CBigFileBase::Reset();
    m_Mode = kBinary;
}

// Drops the open handles and makes m_Capacity empty slots. The table keeps this size, so a slot
// number stays good while its entry is open.
int CBigFileArchive::Init(int version) {
    CBigFileBase::Init(version);
    Lock lock(m_Lock);
    m_Handles.clear();
    m_Handles.resize(static_cast<std::size_t>(m_Capacity));
    return 1;
}

bool CBigFileArchive::IsOpen() const {
    Lock lock(m_Lock);
    return m_Opened;
}

// Gives all the requested bytes or false. pread leaves the file's own offset alone, so the handles
// can share one descriptor and each keep its own position.
bool CBigFileArchive::ReadAt(std::uint64_t position, void* buffer, std::size_t count) const {
    // Compares by subtraction because position + count could wrap around; the first test makes
    // sure the difference isn't negative.
    if (position > m_FileSize || count > m_FileSize - position) return false;
    auto* bytes = static_cast<char*>(buffer);
    while (count > 0) {
        ssize_t got = ::pread(m_File, bytes, count, static_cast<off_t>(position));
        // A signal interrupted the call before it read anything, so it is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        position += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

int CBigFileArchive::Open(const char* path) {
    Lock lock(m_Lock);
    if (!path) return SetError(kErrNullArgument, 1);
    if (m_Opened) {
        // The archive is already loaded: its tree, current folder and handles are kept. Another
        // path closes the old archive first.
        if (CompareName(m_Path, path) == 0) return 1;
        Close();
    }
    Reset();
    m_Path = path;
    m_Opened = true;
    m_Mode = kBinary;
    m_File = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (m_File < 0 || ::fstat(m_File, &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return SetError(kErrOpen);
    }
    m_FileSize = static_cast<std::uint64_t>(info.st_size);

    // A failed open keeps its error code but nothing else, so that a later open of the same path
    // reads the archive again instead of finding a half-read tree.
    auto fail = [this](int code, int detail) {
        Close();
        return SetError(code, detail);
    };
    unsigned char header[kHeaderSize];
    if (!ReadAt(0, header, sizeof header)) return fail(kErrRead, 1);
    if (!CheckSignature(header)) return fail(kErrSignature, 0);
    m_TreeOffset = ReadLe32(header + 24);
    m_DataOffset = ReadLe32(header + 28);
    // ReadListing subtracts the cursor from the file size, so the cursor must never start beyond
    // the end.
    if (m_TreeOffset > m_FileSize) return fail(kErrPosition, 0);

    m_pRoot = std::make_unique<CDirectory>();
    m_pCurrent = m_pRoot.get();
    std::uint64_t cursor = m_TreeOffset;
    // The error is already recorded; passing it through fail adds the closing and keeps code and
    // detail.
    if (!ReadListing(cursor)) return fail(m_LastError, m_LastErrorDetail);
    m_pCurrent = m_pRoot.get();
    return 1;
}

// The tree is stored depth-first; an explicit stack of open listings takes the place of recursion,
// so that a deep tree costs heap rather than machine stack.
bool CBigFileArchive::ReadListing(std::uint64_t& cursor) {
    // The cursor moves only after a successful read, so it never passes the end of the file.
    auto readWord = [&](std::uint32_t& value) {
        unsigned char bytes[4];
        if (!ReadAt(cursor, bytes, 4)) return false;
        cursor += 4;
        value = ReadLe32(bytes);
        return true;
    };
    // Entries are gathered unsorted and sorted once when their listing ends: a listing can hold
    // many entries. The name indexes find a folder listed twice and a file named twice.
    struct CListing {
        CDirectory* m_pDirectory = nullptr;
        // Entries of this listing still to be read.
        std::uint32_t m_Left = 0;
        std::unordered_map<std::string, std::size_t> m_Directories;
        std::unordered_map<std::string, std::size_t> m_Files;
    };
    std::vector<CListing> open;
    auto enter = [&](CDirectory* directory) {
        CListing listing;
        listing.m_pDirectory = directory;
        // A folder listed for the second time already has entries, and they were sorted when its
        // first listing ended, so their positions are indexed afresh.
        for (std::size_t i = 0; i < directory->m_Entries.size(); ++i) {
            const CEntry& entry = directory->m_Entries[i];
            auto& index =
                (entry.m_Flags & kDirectoryFlag) ? listing.m_Directories : listing.m_Files;
            index.emplace(LowerName(entry.m_Name), i);
        }
        if (!readWord(listing.m_Left)) {
            SetError(kErrRead, 1);
            return false;
        }
        m_pCurrent = directory;
        open.push_back(std::move(listing));
        return true;
    };
    if (!enter(m_pRoot.get())) return false;
    // Each round reads one entry of the innermost listing or closes it. A listing is a count
    // followed by its entries: name length, name, flags, and then either the nested listing of a
    // folder or the 12-byte record of a file.
    while (!open.empty()) {
        CListing& listing = open.back();
        CDirectory* directory = listing.m_pDirectory;
        if (listing.m_Left == 0) {
            // Must wait until the listing is complete, because the indexes hold positions in the
            // unsorted list. A file and a folder of the same name keep their stored order.
            std::stable_sort(directory->m_Entries.begin(), directory->m_Entries.end(),
                             [](const CEntry& a, const CEntry& b) {
                                 return CompareName(a.m_Name, b.m_Name) < 0;
                             });
            open.pop_back();
            m_pCurrent = open.empty() ? m_pRoot.get() : open.back().m_pDirectory;
            continue;
        }
        --listing.m_Left;
        std::uint32_t length = 0;
        if (!readWord(length)) return SetError(kErrRead, 2);
        // Tested before the string is made, so a damaged length can't ask for up to 4 GB of
        // memory.
        if (length > m_FileSize - cursor) return SetError(kErrRead, 3);
        std::string name(length, '\0');
        if (!ReadAt(cursor, name.data(), length)) return SetError(kErrRead, 3);
        cursor += length;
        std::uint32_t flags = 0;
        if (!readWord(flags)) return SetError(kErrRead, 4);
        // Exactly one of the two kind bits must be set. Other flag bits are allowed and are kept
        // in the entry.
        std::uint32_t kind = flags & (kDirectoryFlag | kFileFlag);
        if (kind != kDirectoryFlag && kind != kFileFlag) return SetError(kErrRead, 4);
        std::string key = LowerName(name);
        if (kind == kDirectoryFlag) {
            // A folder listed twice is one folder: the second listing adds to the first.
            auto found = listing.m_Directories.find(key);
            CDirectory* sub = nullptr;
            if (found != listing.m_Directories.end()) {
                sub = directory->m_Entries[found->second].m_pDirectory.get();
            } else {
                CEntry entry;
                entry.m_Name = std::move(name);
                entry.m_Flags = flags;
                entry.m_pDirectory = std::make_unique<CDirectory>();
                entry.m_pDirectory->m_pParent = directory;
                // The folder lives on the heap, so this pointer stays good when the entry list
                // grows and moves its entries.
                sub = entry.m_pDirectory.get();
                // The size before push_back is the position the new entry will get, so the index
                // is filled first.
                listing.m_Directories.emplace(std::move(key), directory->m_Entries.size());
                directory->m_Entries.push_back(std::move(entry));
            }
            if (!enter(sub)) return false; // listing now refers to a moved element
        } else {
            // A record whose range runs past the end of the archive is kept as read: reading
            // the member gives the bytes that exist.
            unsigned char bytes[12];
            if (!ReadAt(cursor, bytes, sizeof bytes)) return SetError(kErrRead, 5);
            cursor += sizeof bytes;
            CEntry entry;
            entry.m_Record.m_Size = ReadLe32(bytes);
            entry.m_Record.m_Reserved = ReadLe32(bytes + 4);
            entry.m_Record.m_Offset = ReadLe32(bytes + 8);
            if (!listing.m_Files.emplace(std::move(key), directory->m_Entries.size()).second) {
                return SetError(kErrRead, 5); // one name for two files
            }
            entry.m_Name = std::move(name);
            entry.m_Flags = flags;
            directory->m_Entries.push_back(std::move(entry));
        }
    }
    return true;
}

// Can be called repeatedly and on an archive that never opened. Slots are emptied but stay in the
// table, ready for the next archive. The last error isn't touched, which lets Open close first and
// report afterwards.
int CBigFileArchive::Close() {
    Lock lock(m_Lock);
    for (auto& handle : m_Handles) handle.reset();
    if (m_File >= 0) ::close(m_File);
    m_File = -1;
    m_FileSize = 0;
    FreeTree();
    m_Path.clear();
    m_Opened = false;
    return 1;
}

// Gives null for a number outside the table and for an empty slot alike, so callers need one test.
// The caller holds the lock.
CBigFileArchive::CHandle* CBigFileArchive::GetHandle(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_Handles.size()) return nullptr;
    return m_Handles[static_cast<std::size_t>(slot)].get();
}

// Path C:\Data\a.txt loses its drive, then splits into folder \Data and name a.txt. A path without
// separator is looked up in the current folder. The current folder is the same after the call,
// whether it succeeds or not.
int CBigFileArchive::OpenEntry(const char* path, int* slot, int mode) {
    if (!path) return SetError(kErrNullArgument, 1);
    if (!slot) return SetError(kErrNullArgument, 2);
    Lock lock(m_Lock);
    if (!m_Opened || !m_pCurrent) return 0;
    std::string_view full(path);
    if (full.size() >= 2 && full[1] == ':') full.remove_prefix(2);
    std::size_t cut = full.find_last_of("\\/");
    std::string folder(cut == std::string_view::npos ? std::string_view() : full.substr(0, cut));
    std::string name(cut == std::string_view::npos ? full : full.substr(cut + 1));
    // For \a.txt the part before the separator is empty, which ChangeDir would take as the current
    // folder instead of the root.
    if (cut == 0) folder = "\\";

    if (!PushDir()) return 0;
    struct CPopOnExit {
        CBigFileBase* m_pBase;
        // Runs at each return below, so no path leaves the caller in another folder or a saved
        // folder on the stack.
        ~CPopOnExit() { m_pBase->PopDir(); }
    } pop{this};
    if (!ChangeDir(folder.c_str())) return 0;
    const CBigFileRecord* record = FindFile(name.c_str());
    if (!record) return 0;
    // Takes the lowest empty slot. The table doesn't grow, so with all slots in use the call
    // fails.
    auto free = std::find(m_Handles.begin(), m_Handles.end(), nullptr);
    if (free == m_Handles.end()) return 0;
    auto handle = std::make_unique<CHandle>();
    handle->m_Record = *record;
    // The position counts from the start of the archive, m_End from the start of the data. With
    // data at 1000, a record at 200 and size 50 they are 1200 and 250. The sums are made in 64
    // bits because two 32-bit offsets can exceed 32.
    handle->m_Position = std::uint64_t{m_DataOffset} + record->m_Offset;
    handle->m_End = std::uint64_t{record->m_Offset} + record->m_Size;
    handle->m_Mode = mode;
    *free = std::move(handle);
    *slot = static_cast<int>(free - m_Handles.begin());
    return 1;
}

int CBigFileArchive::CloseEntry(int slot) {
    Lock lock(m_Lock);
    if (slot >= 0 && static_cast<std::size_t>(slot) < m_Handles.size()) {
        m_Handles[static_cast<std::size_t>(slot)].reset();
    }
    return 1;
}

// Reading less than asked at the end of a member is a success with a smaller countRead, down to 0.
// A result of 0 means a bad argument, an empty slot or a failed read.
int CBigFileArchive::Read(int slot, void* buffer, std::uint32_t count, std::uint32_t* countRead) {
    if (!buffer) return SetError(kErrNullArgument, 2);
    if (!countRead) return SetError(kErrNullArgument, 3);
    *countRead = 0;
    Lock lock(m_Lock);
    CHandle* handle = GetHandle(slot);
    if (!handle) return 0;
    std::uint64_t end = std::uint64_t{m_DataOffset} + handle->m_End;
    std::uint64_t left = end > handle->m_Position ? end - handle->m_Position : 0;
    // A member whose record runs past the end of the archive gives the bytes that exist.
    std::uint64_t present = m_FileSize > handle->m_Position ? m_FileSize - handle->m_Position : 0;
    if (count > std::min(left, present)) {
        count = static_cast<std::uint32_t>(std::min(left, present));
        // Set only when more was asked for than is left, so reading exactly up to the last byte
        // doesn't yet report the end.
        handle->m_Eof = true;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    if (count > 0 && !ReadAt(handle->m_Position, bytes, count)) return SetError(kErrRead, 0);
    handle->m_Position += count;
    std::uint32_t delivered = count;
    if (handle->m_Mode != kBinary && count > 0) {
        // Text mode: a carriage return before a line feed is dropped, as the original platform's
        // runtime did; a pair split by the end of the read is joined by looking one byte ahead.
        std::uint32_t out = 0;
        // Packs the text in place; out never gets ahead of i, so no unread byte is overwritten.
        // The four bytes a, CR, LF, b become three.
        for (std::uint32_t i = 0; i < count; ++i) {
            if (bytes[i] == '\r' && i + 1 < count && bytes[i + 1] == '\n') continue;
            bytes[out++] = bytes[i];
        }
        unsigned char next = 0;
        // The last byte is never skipped by the loop, so out is at least 1 here. If the pair is
        // split, the CR becomes the LF and the position moves past the LF, which would otherwise
        // be delivered twice.
        if (bytes[out - 1] == '\r' && handle->m_Position < end &&
            ReadAt(handle->m_Position, &next, 1) && next == '\n') {
            bytes[out - 1] = '\n';
            ++handle->m_Position;
        }
        delivered = out;
    }
    *countRead = delivered;
    return 1;
}

// Origin 0 counts from the start, 1 from the present position, and 2 backwards from the end: in a
// member of 100 bytes, distance 10 from the end gives 90. A target outside the member fails and
// moves nothing; the end itself is allowed. Success clears the end flag.
int CBigFileArchive::Seek(int slot, std::int64_t distance, int origin) {
    Lock lock(m_Lock);
    CHandle* handle = GetHandle(slot);
    if (!handle) return 0;
    std::int64_t start = std::int64_t{m_DataOffset} + handle->m_Record.m_Offset;
    std::int64_t size = handle->m_Record.m_Size;
    std::int64_t target = start;
    if (origin == 0)
        target = start + distance;
    else if (origin == 1)
        target = static_cast<std::int64_t>(handle->m_Position) + distance;
    else if (origin == 2)
        target = start + size - distance;
    if (target < start || target > start + size) return 0;
    handle->m_Position = static_cast<std::uint64_t>(target);
    handle->m_Eof = false;
    return 1;
}

// Counts stored bytes from the start of the member, so in text mode it can be higher than the
// number of bytes delivered. -1 means the slot is empty.
std::int64_t CBigFileArchive::Tell(int slot) {
    Lock lock(m_Lock);
    CHandle* handle = GetHandle(slot);
    if (!handle) return -1;
    return static_cast<std::int64_t>(handle->m_Position) -
           (std::int64_t{m_DataOffset} + handle->m_Record.m_Offset);
}

// The size from the record, before text mode drops characters; reads can therefore deliver fewer
// bytes in total.
std::int64_t CBigFileArchive::GetSize(int slot) {
    Lock lock(m_Lock);
    CHandle* handle = GetHandle(slot);
    return handle ? std::int64_t{handle->m_Record.m_Size} : -1;
}

// An empty slot also gives 0, so a loop must check the result of Read as well.
int CBigFileArchive::IsEof(int slot) {
    Lock lock(m_Lock);
    CHandle* handle = GetHandle(slot);
    return handle && handle->m_Eof ? 1 : 0;
}

// Refuses always: the archive is opened for reading only.
int CBigFileArchive::Write(int, const void*, std::uint32_t) {
    return 0;
}

// A value other than kBinary means text. Handles already open keep the mode given to OpenEntry,
// and Open and Reset go back to binary.
int CBigFileArchive::SetMode(int mode) {
    Lock lock(m_Lock);
    m_Mode = mode == kBinary ? kBinary : kText;
    return 1;
}
