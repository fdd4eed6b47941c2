/*
 * Keeps settings in files of sections and keys: the caller's own ini files, and registry values
 * held in one registry.ini for each company and product. A read parses the whole file into a fresh
 * CProfile and looks the entry up; a change edits that profile and writes the whole file back.
 * Nothing is cached between calls, so a registry key handle carries only a path and a section
 * name. Registry names and texts are escaped on the way in, texts are unescaped on the way out,
 * and a prefix on the stored value tells numbers from texts.
 */
#include "platform/settings.h"

#include "atomic_file.h"
#include "platform/system.h"
#include "profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxSettingsFile = 16 << 20;

// Copies a text into a buffer of size bytes (size > 0), cut to fit; returns the length copied.
size_t CopyCut(char* buffer, uint32_t size, std::string_view text) {
    // One byte is held back for the terminator. A size of 0 would wrap size - 1 round to a huge
    // length, so callers test the size first.
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    return length;
}

bool LoadProfile(const char* file, CProfile& profile, std::string* hostPath = nullptr) {
    if (!file) return false;
    const std::string path = MapHostPath(file);
    // The path is handed out before the read, because IniSetString needs it even when the file
    // does not exist yet.
    if (hostPath) *hostPath = path;
    std::string text;
    if (!ReadWholeFile(path, text, kMaxSettingsFile)) return false;
    profile.Parse(text);
    return true;
}

// "GetPrivateProfileInt": an optional sign and the decimal digits that start the value.
int ParseProfileInt(std::string_view value) {
    value = TrimBlanks(value);
    bool negative = false;
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    long long result = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        result = result * 10 + (c - '0');
        // Holding the result at 32 bits keeps a long run of digits from overflowing: "99999999999"
        // stops at 0xFFFFFFFF and comes back as -1. Text after the digits is ignored, so "-5abc"
        // gives -5.
        if (result > 0xFFFFFFFFll) result = 0xFFFFFFFFll;
    }
    const uint32_t bits = static_cast<uint32_t>(negative ? -result : result);
    return static_cast<int>(bits);
}

} // namespace

// The default stands in for a missing file, section or key only; a key whose value starts with no
// digit gives 0.
int IniGetInt(const char* file, const char* section, const char* key, int defaultValue) {
    CProfile profile;
    std::string value;
    if (!section || !key || !LoadProfile(file, profile) || !profile.Get(section, key, value))
        return defaultValue;
    return ParseProfileInt(value);
}

bool IniGetString(const char* file, const char* section, const char* key, char* buffer,
                  uint32_t bufferSize, const char* defaultValue) {
    if (!buffer || bufferSize == 0) return false;
    const char* fallback = defaultValue ? defaultValue : "";
    CProfile profile;
    std::string value;
    const bool found =
        section && key && LoadProfile(file, profile) && profile.Get(section, key, value);
    const size_t length = CopyCut(buffer, bufferSize, found ? std::string_view(value) : fallback);
    // A value that fills the buffer counts as cut, even one that fits exactly, and the default
    // replaces it. With 4 bytes "ab" is returned, while "abc" gives the default and false. A
    // missing key whose default leaves room still returns true.
    if (length + 1 == bufferSize) {
        CopyCut(buffer, bufferSize, fallback);
        return false;
    }
    return true;
}

bool IniSetInt(const char* file, const char* section, const char* key, int value) {
    return IniSetString(file, section, key, std::to_string(value).c_str());
}

bool IniSetString(const char* file, const char* section, const char* key, const char* text) {
    if (!file || !section || !key) return false;
    CProfile profile;
    std::string path;
    // The result is not needed: without a readable file the profile stays empty, and the write
    // below creates the file with this one entry.
    LoadProfile(file, profile, &path);
    if (text)
        profile.Set(section, key, text);
    else
        profile.Remove(section, key);
    return WriteFileAtomically(path, profile.Write());
}

// What an HKEY points to. It holds no open file, and the section is kept unescaped, so each lookup
// has to pass it through Escape.
struct CRegistryKey {
    std::string file;
    std::string section; // empty for the product key
};

namespace {

constexpr uint32_t kMaxRegistryText = 1 << 20;

// A company or product name becomes one folder name, never a path of its own.
std::string FolderName(const char* name) {
    std::string folder = name ? name : "";
    for (char& c : folder)
        if (c == '/' || c == '\\' || c == 0) c = '_';
    // An empty name would drop a folder level and ".." would climb out of the settings folder, so
    // these become "_" and "_..".
    if (folder.empty() || folder == "." || folder == "..") folder = "_" + folder;
    return folder;
}

std::string ConfigHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') return config;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config";
}

bool MakeFolders(const std::string& path) {
    std::string partial;
    size_t position = 0;
    while (position != std::string::npos) {
        // The search starts one past the last slash, which also skips a leading one: "/a/b" makes
        // "/a", then the full "/a/b" once no slash is left.
        position = path.find('/', position + 1);
        partial = path.substr(0, position);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    // A plain file in the way also gives EEXIST above, so the end result is checked to be a
    // folder.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool NeedsEscape(char c, bool atEdge) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '\\' || c == '=' || c == '[' || c == ']' ||
           c == ';' || c == '"' || c == '\'' || (c == ' ' && atEdge);
}

// Writes each character that NeedsEscape picks as a backslash, "x" and two hex digits: "a=b"
// becomes "a\x3Db". The backslash is itself escaped, so a text that already looks like an escape
// comes back unchanged. Spaces are escaped only at the ends.
std::string Escape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (NeedsEscape(text[i], i == 0 || i + 1 == text.size())) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[i]));
            out += hex;
        } else {
            out += text[i];
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a complete escape is decoded; a backslash without "x" and two hex digits after it
        // is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Gives true even when nothing could be read: a registry without a file is an empty one.
bool LoadRegistry(const CRegistryKey& key, CProfile& profile) {
    std::string text;
    if (ReadWholeFile(key.file, text, kMaxSettingsFile)) profile.Parse(text);
    return true;
}

bool SaveRegistry(const CRegistryKey& key, const CProfile& profile) {
    return WriteFileAtomically(key.file, profile.Write());
}

// A value the file already holds is not written again: each write is a whole file made durable
// on the disk, and the options are stored all at once, most of them unchanged.
bool SetValue(const CRegistryKey& key, const char* section, const char* name,
              const std::string& raw) {
    CProfile profile;
    LoadRegistry(key, profile);
    std::string stored;
    // The comparison is on the stored form, prefix included, so the number 5 and the text "5"
    // count as different values.
    if (profile.Get(Escape(section), Escape(name), stored) && stored == raw) return true;
    profile.Set(Escape(section), Escape(name), raw);
    return SaveRegistry(key, profile);
}

enum class CValueType { Missing, Number, Text, Other };

CValueType ReadValue(const CRegistryKey& key, const char* name, std::string& data) {
    CProfile profile;
    LoadRegistry(key, profile);
    std::string raw;
    if (!profile.Get(Escape(key.section), Escape(name), raw)) return CValueType::Missing;
    // The prefix decides the type: "dword:5" gives Number with "5", "sz:a\x3Db" gives Text with
    // "a=b". A value with neither is Other, which the readers answer with their default.
    if (raw.rfind("dword:", 0) == 0) {
        data = raw.substr(6);
        return CValueType::Number;
    }
    if (raw.rfind("sz:", 0) == 0) {
        data = Unescape(std::string_view(raw).substr(3));
        return CValueType::Text;
    }
    return CValueType::Other;
}

} // namespace

// The text lives in one static string, so the pointer holds only until the next call, which
// RegOpenProductKey also makes.
const char* GetRegistryFolder(const char* company, const char* product) {
    static std::string folder;
    folder = ConfigHome() + "/" + FolderName(company) + "/" + FolderName(product);
    return folder.c_str();
}

// Makes the folders but not the file. The caller owns the key and gives it back through
// RegCloseKey.
HKEY RegOpenProductKey(const char* company, const char* product) {
    const std::string folder = GetRegistryFolder(company, product);
    if (!MakeFolders(folder)) return nullptr;
    return new CRegistryKey{folder + "/registry.ini", std::string()};
}

// Opening creates the section, as opening a registry key with creation does.
HKEY RegOpenSectionKey(const char* company, const char* product, const char* section) {
    if (!section || !*section) return nullptr;
    HKEY product_key = RegOpenProductKey(company, product);
    if (!product_key) return nullptr;
    HKEY key = new CRegistryKey{product_key->file, section};
    RegCloseKey(product_key);
    CProfile profile;
    LoadRegistry(*key, profile);
    // RegGetInt and RegGetString open their section here too, so even a read can write the file,
    // though only the first time a section is named.
    if (!profile.HasSection(Escape(section))) {
        profile.AddSection(Escape(section));
        if (!SaveRegistry(*key, profile)) {
            RegCloseKey(key);
            return nullptr;
        }
    }
    return key;
}

void RegCloseKey(HKEY key) {
    delete key;
}

int RegGetInt(const char* company, const char* product, const char* section, const char* name,
              int defaultValue) {
    HKEY key = RegOpenSectionKey(company, product, section);
    if (!key) return defaultValue;
    std::string data;
    const CValueType type = name ? ReadValue(*key, name, data) : CValueType::Missing;
    RegCloseKey(key);
    if (type != CValueType::Number) return defaultValue;
    char* end = nullptr;
    const long long value = std::strtoll(data.c_str(), &end, 10);
    // RegSetInt stores the unsigned form, so -1 is written as 4294967295 and must be let in here;
    // the casts below turn it back into -1. Negative numbers down to INT_MIN are taken as well,
    // but trailing characters give the default.
    if (end == data.c_str() || *end != 0 || value < INT_MIN || value > UINT_MAX)
        return defaultValue;
    return static_cast<int>(static_cast<uint32_t>(value));
}

bool RegGetString(const char* company, const char* product, const char* section, const char* name,
                  char* buffer, uint32_t bufferSize, const char* defaultValue) {
    if (!buffer || bufferSize == 0) return false;
    const char* fallback = defaultValue ? defaultValue : "";
    HKEY key = RegOpenSectionKey(company, product, section);
    if (!key) {
        CopyCut(buffer, bufferSize, fallback);
        return false;
    }
    std::string data;
    const CValueType type = name ? ReadValue(*key, name, data) : CValueType::Missing;
    RegCloseKey(key);
    if (type != CValueType::Text) {
        CopyCut(buffer, bufferSize, fallback);
        return false;
    }
    // Unlike IniGetString, a text that is too long stays in the buffer, cut, and only the result
    // tells of it.
    const size_t terminated = std::strlen(data.c_str()) + 1;
    CopyCut(buffer, bufferSize, data.c_str());
    return terminated <= bufferSize;
}

bool RegSetInt(const char* company, const char* product, const char* section, const char* name,
               int value) {
    if (!name) return false;
    HKEY key = RegOpenSectionKey(company, product, section);
    if (!key) return false;
    const bool ok =
        SetValue(*key, section, name, "dword:" + std::to_string(static_cast<uint32_t>(value)));
    RegCloseKey(key);
    return ok;
}

bool RegSetString(const char* company, const char* product, const char* section, const char* name,
                  const char* text) {
    // No name means the whole section is removed, through the product key, since opening the
    // section key would first create it.
    if (!name) {
        HKEY key = RegOpenProductKey(company, product);
        if (!key || !section) {
            RegCloseKey(key);
            return false;
        }
        CProfile profile;
        LoadRegistry(*key, profile);
        const bool removed = profile.RemoveSection(Escape(section));
        const bool ok = removed && SaveRegistry(*key, profile);
        RegCloseKey(key);
        return ok;
    }
    // The limit is on the text before escaping, which can make it four times as long: 1 MiB grows
    // to 4 MiB at most, below the 16 MiB the loader accepts.
    if (text && std::strlen(text) > kMaxRegistryText) return false;
    HKEY key = RegOpenSectionKey(company, product, section);
    if (!key) return false;
    bool ok;
    if (text) {
        ok = SetValue(*key, section, name, "sz:" + Escape(text));
    } else {
        CProfile profile;
        LoadRegistry(*key, profile);
        ok = profile.Remove(Escape(section), Escape(name)) && SaveRegistry(*key, profile);
    }
    RegCloseKey(key);
    return ok;
}

// The name only has to be present; the folder comes from the environment variable or else the
// working directory. A path that does not fit fails without touching the buffer.
bool GetAppPath(const char* executableName, char* buffer, uint32_t bufferSize) {
    if (!executableName || !buffer || bufferSize == 0) return false;
    std::string path;
    if (const char* chosen = std::getenv("OATHVALE_APP_PATH"); chosen && *chosen) {
        path = chosen;
    } else {
        char folder[4096];
        if (!::getcwd(folder, sizeof folder)) return false;
        path = folder;
    }
    if (path.size() + 1 > bufferSize) return false;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}
