/*
 * Plays the part of the machine around the shell from tables in memory: registry, ini files, data
 * files, drives, message boxes and the screen. Tests fill the tables and the prepared answers, and
 * the shell's reads look them up, for the most part under lower-case keys so that letter case does
 * not matter. What the shell does is counted or stored for the test to check afterwards. Hooks run
 * inside WarningBoxW, PumpInput and Flip, so a test can act in the middle of a shell loop.
 */
#include "testing/fake_shell_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Changes the letters A to Z alone, so bytes of UTF-8 text pass unchanged and the result does not
// depend on the locale.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Setters and getters must both build their keys here to meet on the same entry: "Video" and
// "Width" give "video|width".
std::string Key(const std::string& a, const std::string& b) {
    return Lower(a + "|" + b);
}

// Takes off one final backslash at most, so "Data\Maps\" and "data\maps" name the same folder.
std::string WithoutFinalBackslash(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return Lower(path);
}

// The size counts the closing zero: "hello" into 4 bytes leaves "hel" and returns 3. With a size
// of zero or less the buffer is not touched.
int CopyCut(const std::string& text, char* buffer, int size) {
    if (size <= 0) return 0;
    const int length = std::min<int>(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    return length;
}

} // namespace

// Turns each UTF-16 unit into one, two or three bytes by its value; U+00E9, for example, becomes
// C3 A9.
std::string CFakeShellSystem::Utf8(const std::u16string& text) {
    std::string result;
    for (char16_t c : text) {
        if (c < 0x80) {
            result += static_cast<char>(c);
        } else if (c < 0x800) {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

void CFakeShellSystem::SetIni(const std::string& file, const std::string& section,
                              const std::string& key, const std::string& value) {
    m_IniValues[Lower(file + "|" + section + "|" + key)] = value;
}

void CFakeShellSystem::SetRegistryInt(const std::string& section, const std::string& key,
                                      int value) {
    m_RegistryInts[Key(section, key)] = value;
}

void CFakeShellSystem::SetRegistryText(const std::string& section, const std::string& key,
                                       const std::string& value) {
    m_RegistryTexts[Key(section, key)] = value;
}

std::optional<int> CFakeShellSystem::GetRegistryInt(const std::string& section,
                                                    const std::string& key) const {
    auto found = m_RegistryInts.find(Key(section, key));
    if (found == m_RegistryInts.end()) return std::nullopt;
    return found->second;
}

void CFakeShellSystem::AddDataFolder(const std::string& path) {
    m_DataFolders.insert(WithoutFinalBackslash(path));
}

void CFakeShellSystem::SetCatalogText(const std::string& path, int id, const std::u16string& text) {
    m_Catalog[Key(path, std::to_string(id))] = text;
}

bool CFakeShellSystem::SingleInstanceLock(const char*) {
    // True means that another instance already holds the lock; false means that this call took it.
    if (m_bInstanceTaken) return true;
    m_bLocked = true;
    return false;
}

void CFakeShellSystem::SingleInstanceUnlock() {
    m_bLocked = false;
    ++m_UnlockCount;
}

void CFakeShellSystem::FatalExit(int exitCode) {
    ++m_ExitCount;
    // Throwing leaves the caller's code at this point, as a real exit would, while the test can
    // catch the code and carry on.
    throw CFakeExit{exitCode};
}

void CFakeShellSystem::ErrorBox(const char* text) {
    std::u16string wide;
    // Bytes are widened through unsigned char so that 0xE9 becomes 0x00E9 and not 0xFFE9, as a
    // signed char would give.
    for (const char* c = text; *c; ++c)
        wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
    m_Messages.push_back({"error", wide});
}

void CFakeShellSystem::ErrorBoxW(const CWString& text) {
    m_Messages.push_back({"errorW", std::u16string(text.GetText(), text.GetLength())});
}

int CFakeShellSystem::WarningBoxW(const CWString& text) {
    m_Messages.push_back({"warningW", std::u16string(text.GetText(), text.GetLength())});
    // The hook runs after the message is stored and before an answer is taken, so it can still
    // queue the answer to this very box.
    if (m_OnWarning) m_OnWarning();
    // Answers are used up from the front, one for each box; once the queue is empty the answer is
    // 2.
    if (m_WarningAnswers.empty()) return 2;
    const int answer = m_WarningAnswers.front();
    m_WarningAnswers.erase(m_WarningAnswers.begin());
    return answer;
}

bool CFakeShellSystem::GetFullPathFolder(const char*, CString& folder) {
    // An unset folder plays the failing case, and the caller's string is then left as it was.
    if (!m_ExeFolder) return false;
    folder = m_ExeFolder->c_str();
    return true;
}

bool CFakeShellSystem::IsCdRomPath(const char* path) {
    // The path is looked up as given, without being lowered first as FileExists does.
    return m_CdRomPaths.count(path) != 0;
}

bool CFakeShellSystem::GetAppPath(const char*, CString& path) {
    if (!m_AppPath) return false;
    path = m_AppPath->c_str();
    return true;
}

bool CFakeShellSystem::FindCdDrive(CString& root) {
    if (m_CdDrives.empty()) return false;
    root = m_CdDrives.front().c_str();
    return true;
}

bool CFakeShellSystem::FindDriveByLabel(const char* label, bool, CString& root) {
    // Drives are tried in list order and the first matching label wins, whatever its letter case.
    // A drive with no entry in m_VolumeLabels is passed over.
    for (const std::string& drive : m_CdDrives) {
        auto found = m_VolumeLabels.find(drive);
        if (found != m_VolumeLabels.end() && Lower(found->second) == Lower(label)) {
            root = drive.c_str();
            return true;
        }
    }
    return false;
}

bool CFakeShellSystem::GetVolumeLabel(const char* root, CString& label) {
    auto found = m_VolumeLabels.find(root);
    if (found == m_VolumeLabels.end()) return false;
    label = found->second.c_str();
    return true;
}

bool CFakeShellSystem::OpenEjectDevice(bool, const char*) {
    ++m_EjectDeviceOpenCount;
    return m_bEjectDeviceOpens;
}

bool CFakeShellSystem::EjectDisc(bool, const char*) {
    ++m_EjectCount;
    return true;
}

bool CFakeShellSystem::CreateDir(const char* path) {
    if (m_bCreateDirFails) return false;
    // The path is listed as the caller wrote it for the test, and in lower case for FileExists,
    // which then finds the new folder. Creating it again succeeds and is listed again.
    m_CreatedFolders.push_back(path);
    m_HostFolders.insert(Lower(path));
    return true;
}

bool CFakeShellSystem::FileExists(const char* path) {
    return m_HostFolders.count(Lower(path)) != 0;
}

int CFakeShellSystem::RegGetInt(const char* section, const char* key, int defaultValue) {
    // Numbers and texts live in separate tables, so a value stored by RegSetString is not seen
    // here.
    auto found = m_RegistryInts.find(Key(section, key));
    return found == m_RegistryInts.end() ? defaultValue : found->second;
}

bool CFakeShellSystem::RegGetString(const char* section, const char* key, char* buffer, int size,
                                    const char* defaultValue) {
    auto found = m_RegistryTexts.find(Key(section, key));
    if (found == m_RegistryTexts.end()) {
        CopyCut(defaultValue ? defaultValue : "", buffer, size);
        return false;
    }
    // True needs the whole value to fit: "hello" in a buffer of 4 is cut to "hel" and answers
    // false. A missing value also answers false, though the default has been copied.
    return CopyCut(found->second, buffer, size) == static_cast<int>(found->second.size());
}

void CFakeShellSystem::RegSetInt(const char* section, const char* key, int value) {
    m_RegistryInts[Key(section, key)] = value;
}

void CFakeShellSystem::RegSetString(const char* section, const char* key, const char* text) {
    // A null text deletes the value, so the next read gives its default again; an empty text is
    // stored as a value.
    if (text)
        m_RegistryTexts[Key(section, key)] = text;
    else
        m_RegistryTexts.erase(Key(section, key));
}

int CFakeShellSystem::IniGetInt(const char* section, const char* key, int defaultValue,
                                const char* file) {
    auto found = m_IniValues.find(Lower(std::string(file) + "|" + section + "|" + key));
    if (found == m_IniValues.end()) return defaultValue;
    // Ini values are kept as text, so the default serves for a missing key alone: "12abc" reads as
    // 12 and "abc" as 0.
    return std::atoi(found->second.c_str());
}

int CFakeShellSystem::IniGetString(const char* section, const char* key, const char* defaultValue,
                                   char* buffer, int size, const char* file) {
    auto found = m_IniValues.find(Lower(std::string(file) + "|" + section + "|" + key));
    return CopyCut(found == m_IniValues.end() ? std::string(defaultValue ? defaultValue : "")
                                              : found->second,
                   buffer, size);
}

void CFakeShellSystem::IniSetInt(const char* section, const char* key, int value,
                                 const char* file) {
    SetIni(file, section, key, std::to_string(value));
}

void CFakeShellSystem::IniSetString(const char* section, const char* key, const char* text,
                                    const char* file) {
    // Unlike RegSetString, a null text does not remove the key. It stores an empty one, and
    // IniGetString then returns that rather than the default.
    SetIni(file, section, key, text ? text : "");
}

CString CFakeShellSystem::GetDataRootText(int index) {
    if (index < 0 || index >= GetDataRootCount()) return {};
    return CString(m_DataRoots[index].c_str());
}

void CFakeShellSystem::AddDataRoot(const char* folder) {
    // A root already listed, compared exactly, keeps its place, so the indexes used by
    // GetDataRootText do not shift.
    for (const std::string& root : m_DataRoots)
        if (root == folder) return;
    m_DataRoots.push_back(folder);
}

bool CFakeShellSystem::ExistsOnDataRoots(const char* path, bool folder) {
    // This is the form in which AddDataFolder stores its folders. Entries of m_DataFiles have to
    // be in lower case as well to be found.
    const std::string key = WithoutFinalBackslash(path);
    return folder ? m_DataFolders.count(key) != 0 : m_DataFiles.count(key) != 0;
}

bool CFakeShellSystem::GetCatalogText(const char* path, int id, CWString& text) {
    auto found = m_Catalog.find(Key(path, std::to_string(id)));
    if (found == m_Catalog.end()) return false;
    text = CWString(std::u16string_view(found->second));
    return true;
}

bool CFakeShellSystem::SelectDisplayDevice(const char* deviceName, int width, int height,
                                           bool fullScreen, const char* caption, int kind) {
    m_SelectedDevice = deviceName ? deviceName : "";
    m_SelectedWidth = width;
    m_SelectedHeight = height;
    m_bSelectedFullScreen = fullScreen;
    m_Caption = caption ? caption : "";
    m_SelectedKind = kind;
    return m_bSelectOk;
}

void CFakeShellSystem::PumpInput() {
    // Counting first lets the hook see the number of the current pump and, say, act on the third
    // one.
    ++m_PumpCount;
    if (m_OnPump) m_OnPump();
}

bool CFakeShellSystem::ReadDataFile(const char* path, std::string& bytes) {
    // File contents come from m_DataFileBytes, a different table from the m_DataFiles that
    // ExistsOnDataRoots asks.
    auto found = m_DataFileBytes.find(Lower(path));
    if (found == m_DataFileBytes.end()) return false;
    bytes = found->second;
    return true;
}

bool CFakeShellSystem::CreateScreen(int width, int height, uint32_t formatCode) {
    CPixelFormat format;
    format.SetCode(formatCode);
    // When creation fails the flag stays off, and Flip then counts without reading the screen.
    m_bHasScreen = m_Screen.Create(width, height, format, 0, 1);
    return m_bHasScreen;
}

void CFakeShellSystem::Flip() {
    ++m_FlipCount;
    // The hook runs before the copy below, so the kept frame includes what it draws.
    if (m_OnFlip) m_OnFlip();
    if (!m_bKeepFrames || !m_bHasScreen) return;
    CImageLock lock(m_Screen, kImageLockRead);
    std::vector<uint8_t> frame;
    // Rows are copied one by one to leave out any padding between them. Two bytes per pixel are
    // assumed, so a 640 by 480 screen gives 614400 bytes.
    for (uint32_t y = 0; y < m_Screen.m_Height; ++y)
        frame.insert(frame.end(), m_Screen.Row(y), m_Screen.Row(y) + m_Screen.m_Width * 2);
    m_Frames.push_back(std::move(frame));
}
