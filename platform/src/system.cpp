/*
 * Offers Windows-style file, drive, time, library and single-instance calls on top of POSIX. Paths
 * arrive with drive letters, backslashes and letters of any case; MapHostPath turns them into real
 * paths with the help of the drive table, and most of the file calls go through it first. The
 * drive table is filled by AddDrive and read by the drive queries, so drives must be added before
 * paths that name them are used. The instance lock is the other state kept here, as one open
 * descriptor.
 */
#include "platform/system.h"

#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "foundation/string.h"
#include "platform/code_page.h"
#include "platform/host.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct CDrive {
    char letter;
    std::string folder;
    std::string label;
    CDriveKind kind;
};

// Built on first use, so it is ready whenever AddDrive is first called. AddDrive keeps it sorted,
// with one entry for a letter.
std::vector<CDrive>& Drives() {
    static std::vector<CDrive> drives;
    return drives;
}

char UpperLetter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The pointer is into the table and holds only until AddDrive or ClearDrives changes it. A letter
// that was not added gives null, and MapHostPath then treats "x:" as part of an ordinary name.
const CDrive* DriveOf(const char* path) {
    if (!path || !path[0] || path[1] != ':') return nullptr;
    for (const CDrive& drive : Drives())
        if (drive.letter == UpperLetter(path[0])) return &drive;
    return nullptr;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Looks at the entry itself and not through a link, so a link whose target is gone still counts as
// present.
bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The entry of a folder whose name equals `name` ignoring case; empty when none.
std::string FindNoCase(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        if (EqualNoCase(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Windows wildcards: '*' any run, '?' one character, any case; "*.*" matches every name.
bool MatchWildcard(const char* pattern, const char* name) {
    if (std::strcmp(pattern, "*.*") == 0) return true;
    // On a mismatch the last '*' takes one more character and matching resumes after it. For
    // "a*bc" and "abbc", 'c' fails on the second 'b', so '*' takes the first 'b' and "bc" then
    // matches the rest. Going back to the latest '*' is enough; earlier ones need no retry.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        const char p = *pattern;
        if (p == '*') {
            star = pattern++;
            resume = name;
        } else if (p && (p == '?' || std::tolower(static_cast<unsigned char>(p)) ==
                                         std::tolower(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up, so the pattern must be too, apart from trailing stars. A '?' left over
    // fails: "a?" does not match "a".
    return *pattern == 0;
}

// The descriptor that holds the instance lock, -1 for none. The lock lasts as long as it stays
// open.
int LockDescriptor = -1;

std::string LockPath(const char* name) {
    std::string file = name ? name : "";
    for (char& c : file)
        if (c == '/' || c == '\\') c = '_';
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && IsFolder(runtime))
        return std::string(runtime) + "/" + file + ".lock";
    const char* temporary = std::getenv("TMPDIR");
    std::string folder = temporary && *temporary == '/' ? temporary : "/tmp";
    // This folder may be shared by all users, so the user id keeps their locks apart: "a/b" for
    // user 1000 gives "/tmp/a_b-1000.lock".
    return folder + "/" + file + "-" + std::to_string(::getuid()) + ".lock";
}

// All or nothing: a text that does not fit with its terminator leaves dest untouched, so "abc"
// needs a size of 4.
bool CopyOut(const std::string& text, char* dest, uint32_t size) {
    if (!dest || size == 0 || text.size() + 1 > size) return false;
    std::memcpy(dest, text.c_str(), text.size() + 1);
    return true;
}

// The user's locale for dates and times alone (LC_ALL, LC_TIME or LANG, as the C library reads
// them), in a locale object of its own: the process keeps the C locale, whose numbers the readers
// of scripts and settings expect. A locale that the system lacks formats as C. The text goes to
// the game in the code page, '?' for what it lacks.
bool FormatLocal(int day, int month, int year, int hour, int minute, int second,
                 const wchar_t* format, char* dest, uint32_t size) {
    if (!dest || size == 0) return false;
    std::tm utc = {};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // The fields are UTC and are shifted to the local zone before formatting, which can change the
    // date: 00:30 on 1 January is 23:30 on 31 December one hour further west. So a date alone
    // still needs the time of day.
    const time_t when = ::timegm(&utc);
    if (when == static_cast<time_t>(-1)) return false;
    std::tm local;
    if (!::localtime_r(&when, &local)) return false;
    locale_t user = ::newlocale(LC_TIME_MASK, "", nullptr);
    if (!user) user = ::newlocale(LC_TIME_MASK, "C", nullptr);
    if (!user) return false;
    wchar_t text[256];
    const size_t length = ::wcsftime_l(text, std::size(text), format, &local, user);
    ::freelocale(user);
    // 0 means that the text did not fit or was empty, and the buffer then holds nothing to use.
    if (length == 0) return false;
    std::u16string wide;
    for (size_t i = 0; i < length; ++i)
        // Beyond 16 bits no code page has the character.
        wide.push_back(static_cast<uint32_t>(text[i]) < 0x10000 ? static_cast<char16_t>(text[i])
                                                                : u'?');
    return CopyOut(WideToAnsiString(wide), dest, size);
}

} // namespace

// Builds the path part by part, taking each name as the disk spells it. With D: at /media/disc,
// "d:\data\a.txt" becomes "/media/disc/DATA/A.TXT" if those are the names there. An exact match
// wins over one that differs in case.
std::string MapHostPath(const char* path) {
    if (!path) return {};
    std::string text = path;
    std::string base;
    if (const CDrive* drive = DriveOf(path)) {
        base = drive->folder;
        text = text.substr(2);
    }
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string result = base;
    // After a drive letter the leading slash only separates; without a drive it makes the path
    // absolute.
    if (base.empty() && !text.empty() && text[0] == '/') result = "/";
    // Cleared at the first part that is not found, as nothing below it can exist either. The rest
    // is kept as given, which lets callers name files still to be created.
    bool searching = true;
    size_t position = 0;
    while (position <= text.size()) {
        size_t end = text.find('/', position);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(position, end - position);
        position = end + 1;
        if (part.empty()) continue;
        std::string folder = result;
        if (!folder.empty() && folder.back() != '/') folder += '/';
        std::string chosen = part;
        if (searching && part != "." && part != ".." && !Exists(folder + part)) {
            const std::string found = FindNoCase(folder.empty() ? "" : folder, part);
            if (!found.empty())
                chosen = found;
            else
                searching = false;
        }
        result = folder + chosen;
    }
    // A trailing slash is kept, so GetFolderOfPath still sees a folder and not a file name.
    if (!text.empty() && text.back() == '/' && !result.empty() && result.back() != '/')
        result += '/';
    return result;
}

// Makes one level only, and a folder that already exists gives false.
bool CreateDir(const char* path) {
    if (!path) return false;
    return ::mkdir(MapHostPath(path).c_str(), 0755) == 0;
}

bool DirectoryExists(const char* path) {
    return path && IsFolder(MapHostPath(path));
}

bool ListFiles(const char* pattern, bool skipFolders, CObjectList& list) {
    if (!pattern) return false;
    std::string text = pattern;
    std::replace(text.begin(), text.end(), '\\', '/');
    const size_t slash = text.rfind('/');
    // The slash found in the converted text fits the original pattern too, since the replacement
    // keeps every position.
    const std::string folderPart =
        slash == std::string::npos ? "" : std::string(pattern, slash + 1);
    const std::string wildcard = slash == std::string::npos ? text : text.substr(slash + 1);
    std::string folder = folderPart.empty() ? "." : MapHostPath(folderPart.c_str());
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    bool matched = false;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        if (!MatchWildcard(wildcard.c_str(), entry->d_name)) continue;
        // Set before the entries below are skipped, so the result can be true with nothing added
        // to the list, as for "*" on an empty folder.
        matched = true;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (skipFolders && IsFolder(folder + "/" + entry->d_name)) continue;
        names.push_back(entry->d_name);
    }
    ::closedir(dir);
    // The order readdir gives is unspecified; sorting by bytes makes the order of insertion
    // repeatable, capitals before small letters.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) list.Insert(new CNamedObject(name.c_str(), 0, 0));
    return matched;
}

// The result is absolute and ends in a slash: "saves/a.sav" with /game as the working directory
// gives "/game/saves/".
bool GetFolderOfPath(const char* path, char* dest, uint32_t size) {
    if (!path || !dest || size == 0) return false;
    std::string full = MapHostPath(path);
    if (full.empty() || full[0] != '/') {
        char current[4096];
        if (!::getcwd(current, sizeof current)) return false;
        full = std::string(current) + "/" + full;
    }
    const size_t slash = full.rfind('/');
    return CopyOut(full.substr(0, slash + 1), dest, size);
}

bool CopyFileNormal(const char* from, const char* to) {
    if (!from || !to) return false;
    const std::string source = MapHostPath(from);
    const std::string target = MapHostPath(to);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // A write may take only part of the block, so it goes on from where the last one stopped.
        // A failure ends the copy but leaves the partial target in place.
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                ok = false;
                break;
            }
            done += written;
        }
        if (!ok) break;
    }
    ::close(in);
    // Closing can report a write error that came late, so it counts towards the result; it stands
    // first so that it runs even after a failure.
    ok = ::close(out) == 0 && ok;
    // The mode given to open applies only to a new file and is reduced by the umask, so it is set
    // again here.
    return ok && ::chmod(target.c_str(), 0644) == 0;
}

void AddDrive(char letter, const char* folder, const char* label, CDriveKind kind) {
    letter = UpperLetter(letter);
    if (letter < 'A' || letter > 'Z' || !folder) return;
    std::vector<CDrive>& drives = Drives();
    // Adding a letter again replaces its old entry.
    drives.erase(std::remove_if(drives.begin(), drives.end(),
                                [letter](const CDrive& drive) { return drive.letter == letter; }),
                 drives.end());
    drives.push_back({letter, folder, label ? label : "", kind});
    std::sort(drives.begin(), drives.end(),
              [](const CDrive& a, const CDrive& b) { return a.letter < b.letter; });
}

void ClearDrives() {
    Drives().clear();
}

// The table is sorted, so the lowest CD letter is returned. dest needs 4 bytes, for "D:\" and its
// terminator.
bool FindCdDrive(char* dest) {
    if (!dest) return false;
    dest[0] = 0;
    for (const CDrive& drive : Drives()) {
        if (drive.kind != CDriveKind::CdRom) continue;
        std::snprintf(dest, 4, "%c:\\", drive.letter);
        return true;
    }
    return false;
}

bool FindDriveByLabel(const char* label, char* dest, bool cdOnly) {
    if (!label || !dest) return false;
    dest[0] = 0;
    for (const CDrive& drive : Drives()) {
        if (cdOnly && drive.kind != CDriveKind::CdRom) continue;
        std::snprintf(dest, 4, "%c:\\", drive.letter);
        // A drive matches only while its folder exists. dest is written before this test, so it
        // means something only when the result is true.
        if (IsFolder(drive.folder) && EqualNoCase(drive.label, label)) return true;
    }
    return false;
}

bool IsCdDrive(const char* path) {
    const CDrive* drive = DriveOf(path);
    return drive && drive->kind == CDriveKind::CdRom;
}

bool IsRemovableDrive(const char* path) {
    const CDrive* drive = DriveOf(path);
    return drive && drive->kind == CDriveKind::Removable;
}

bool GetVolumeLabel(const char* root, char* dest, uint32_t size) {
    const CDrive* drive = DriveOf(root);
    if (!drive || !IsFolder(drive->folder)) return false;
    return CopyOut(drive->label, dest, size);
}

// From here to EjectMedia the calls do nothing and report failure.
bool OpenVwin32() {
    return false;
}
bool CloseVwin32() {
    return false;
}
bool IsVwin32Open() {
    return false;
}
bool LockVolume(char) {
    return false;
}
bool UnlockVolume(char) {
    return false;
}
bool ReleaseMediaLocks(char) {
    return false;
}
bool EjectCd(char) {
    return false;
}
bool OpenCdDevice(char) {
    return false;
}
bool CloseCdDevice() {
    return false;
}
bool DismountVolume() {
    return false;
}
bool EjectMedia() {
    return false;
}

void GetUtcTime(int& dayOfWeek, int& day, int& month, int& year, int& hour, int& minute,
                int& second) {
    const time_t now = std::time(nullptr);
    std::tm utc = {};
    ::gmtime_r(&now, &utc);
    // The month and year are shifted to the numbering FormatLocal expects, so these values can be
    // passed on to it unchanged. The week day counts from 0 for Sunday.
    dayOfWeek = utc.tm_wday;
    day = utc.tm_mday;
    month = utc.tm_mon + 1;
    year = utc.tm_year + 1900;
    hour = utc.tm_hour;
    minute = utc.tm_min;
    second = utc.tm_sec;
}

// The week day is not used, since it follows from the date.
bool FormatLocalDate(int, int day, int month, int year, int hour, int minute, int second,
                     char* dest, uint32_t size) {
    return FormatLocal(day, month, year, hour, minute, second, L"%x", dest, size);
}

bool FormatLocalTime(int, int day, int month, int year, int hour, int minute, int second,
                     char* dest, uint32_t size) {
    return FormatLocal(day, month, year, hour, minute, second, L"%X", dest, size);
}

// True means that the lock could not be taken, as when another instance holds it. A lock file that
// cannot be opened gives false, so the program then runs without this protection.
bool SingleInstanceLock(const char* name) {
    const std::string path = LockPath(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return true;
    }
    // Only the first lock is kept; a second one in this process fails above, holding nothing.
    if (LockDescriptor >= 0) ::close(LockDescriptor);
    LockDescriptor = fd;
    return false;
}

// Closing releases the lock. The file stays: if it were deleted, a process could lock a new file
// of that name while another still held the old one.
void SingleInstanceUnlock() {
    if (LockDescriptor < 0) return;
    ::close(LockDescriptor);
    LockDescriptor = -1;
}

// The window takes the icon its host gives it.
void SetWindowBigIcon(void*, void*) {}

void* LoadDll(const char* name) {
    // The name goes to dlopen as it is, without MapHostPath. RTLD_NOW makes an unresolved symbol
    // fail here instead of at its first call.
    return name ? ::dlopen(name, RTLD_NOW | RTLD_LOCAL) : nullptr;
}

void* GetDllProc(void* library, const char* name) {
    return library && name ? ::dlsym(library, name) : nullptr;
}

bool FreeDll(void* library) {
    return library && ::dlclose(library) == 0;
}

// Reports a fixed version: platform 2 with major 5 gives kind 5.
int GetOsKind() {
    return OsKindOfVersion(2, 5, 1, 2600);
}

int OsKindOfVersion(int platform, uint32_t major, uint32_t minor, uint32_t build) {
    switch (platform) {
    case 0:
        return 1;
    case 1:
        if (major > 4 || (major == 4 && minor >= 10)) return 4;
        // Only the low 16 bits are the build, as Windows 9x puts the version in the high ones:
        // 0x04000457 holds build 1111 and gives 3.
        return (build & 0xFFFF) > 1000 ? 3 : 2;
    case 2:
        return major >= 5 ? 5 : 6;
    default:
        return 0;
    }
}

void HideCursor() {
    GetHost().SetCursorVisible(false);
}

void SleepMs(uint32_t milliseconds) {
    timespec wait = {static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal can end the sleep early. nanosleep then stores the time left in wait, so the loop
    // sleeps only the remainder.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}
