#pragma once

#include <cstdint>
#include <string>

class CObjectList;

// Data paths keep the original system's backslashes and ignore case: this maps one to a host path
// (a drive root such as "D:\" to the folder configured for that drive), finding each existing
// component whatever its case. Components that do not exist are kept as given.
std::string MapHostPath(const char* path);

bool CreateDir(const char* path);
// True for an existing folder; a plain file gives false.
bool DirectoryExists(const char* path);
// Appends a CNamedObject (id 0, key 0) per entry matching the pattern ('*' and '?', any case), in
// name order, leaving out "." and ".." and, with skipFolders, folders. False when nothing at all
// matches.
bool ListFiles(const char* pattern, bool skipFolders, CObjectList& list);
// The full (host) path of path up to and including its last separator; false when it does not
// fit in size characters with the terminator.
bool GetFolderOfPath(const char* path, char* dest, uint32_t size);
// Copies, overwriting, and leaves the copy writable.
bool CopyFileNormal(const char* from, const char* to);

// Drives are folders named in the settings: a letter, a folder, a volume label and a kind.
enum class CDriveKind { Fixed, Removable, CdRom };
void AddDrive(char letter, const char* folder, const char* label, CDriveKind kind);
void ClearDrives();
// dest receives the root ("D:\"), so it holds at least 4 characters.
bool FindCdDrive(char* dest);
bool FindDriveByLabel(const char* label, char* dest, bool cdOnly);
bool IsCdDrive(const char* path);
bool IsRemovableDrive(const char* path);
bool GetVolumeLabel(const char* root, char* dest, uint32_t size);

// Disc eject: nothing here can eject a disc, so each of these reports failure.
bool OpenVwin32();
bool CloseVwin32();
bool IsVwin32Open();
bool LockVolume(char letter);
bool UnlockVolume(char letter);
bool ReleaseMediaLocks(char letter);
bool EjectCd(char letter);
bool OpenCdDevice(char letter);
bool CloseCdDevice();
bool DismountVolume();
bool EjectMedia();

void GetUtcTime(int& dayOfWeek, int& day, int& month, int& year, int& hour, int& minute,
                int& second);
// The UTC time given, as the local date (or time of day) in the user's format.
bool FormatLocalDate(int dayOfWeek, int day, int month, int year, int hour, int minute, int second,
                     char* dest, uint32_t size);
bool FormatLocalTime(int dayOfWeek, int day, int month, int year, int hour, int minute, int second,
                     char* dest, uint32_t size);

// True when another instance holds the lock of that name (an advisory lock on a file in
// $XDG_RUNTIME_DIR or the temporary folder); a second call in one process also gives true.
bool SingleInstanceLock(const char* name);
void SingleInstanceUnlock();
void SetWindowBigIcon(void* instance, void* window);
void* LoadDll(const char* name);
void* GetDllProc(void* library, const char* name);
bool FreeDll(void* library);
// The family of the system: 5 (the NT family) here.
int GetOsKind();
// The family of a version report: platform 0 Win32s, 1 Windows 9x, 2 NT; -1 when unreadable.
int OsKindOfVersion(int platform, uint32_t major, uint32_t minor, uint32_t build);
void HideCursor();
void SleepMs(uint32_t milliseconds);
