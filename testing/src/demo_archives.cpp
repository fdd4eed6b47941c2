#include "testing/demo_archives.h"

#include "foundation/string.h"
#include "testing/bigfile_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The first component of a path relative to the installation, and the one after it.
std::string Component(const fs::path& relative, size_t index) {
    auto part = relative.begin();
    for (size_t i = 0; i < index && part != relative.end(); ++i) ++part;
    return part == relative.end() ? std::string() : part->string();
}

size_t Depth(const fs::path& relative) {
    return static_cast<size_t>(std::distance(relative.begin(), relative.end()));
}

// The demo's own settings and saves belong to the loose installation alone.
bool IsLeftOut(const fs::path& relative) {
    const std::string top = Component(relative, 0);
    return EqualNoCase(top, "System") || EqualNoCase(top, "Archive");
}

// A preset folder's sub-folder or file: Locale\<preset>\<name>...
bool InPreset(const fs::path& relative, const char* name) {
    return EqualNoCase(Component(relative, 0), "Locale") && Depth(relative) >= 3 &&
           EqualNoCase(Component(relative, 2), name);
}

// What start-up reads from disk before BigFile mode is on: the presets' Catalogs and Voices
// folders (whether they exist), locale.ini, and the start-up catalog.
bool StaysOnDisk(const fs::path& relative, bool folder) {
    if (EqualNoCase(Component(relative, 0), "Locale") && folder) return Depth(relative) <= 3;
    return (Depth(relative) == 3 && InPreset(relative, "locale.ini")) ||
           (Depth(relative) == 4 && InPreset(relative, "Catalogs") &&
            EqualNoCase(Component(relative, 3), "Install.cat"));
}

// The disc holds the movies and the voices.
bool OnTheDisc(const fs::path& relative) {
    return EqualNoCase(Component(relative, 0), "Movies") || InPreset(relative, "Voices");
}

// A data path as the game names it: backslashes between the components.
std::string DataPath(const fs::path& relative) {
    std::string path;
    for (const fs::path& part : relative) {
        if (!path.empty()) path += '\\';
        path += part.string();
    }
    return path;
}

bool ReadHostFile(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}

bool Fail(const char* what, const fs::path& path) {
    std::fprintf(stderr, "make_demo: cannot %s %s\n", what, path.c_str());
    return false;
}

} // namespace

bool WriteDemoArchives(const fs::path& demo, std::string_view settings, const fs::path& install,
                       const fs::path& disc) {
    std::error_code error;
    fs::remove_all(install, error);
    fs::remove_all(disc, error);
    for (const fs::path& folder : {install / "System", install / "Archive", disc}) {
        if (!fs::create_directories(folder, error) && error) return Fail("create", folder);
    }
    if (!WriteHostFile((install / "System" / "VALEOATH.INI").string(), settings))
        return Fail("write", install / "System" / "VALEOATH.INI");

    // In name order, so that the archives come out the same from one run to the next.
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(demo, error))
        entries.push_back(fs::relative(entry.path(), demo));
    if (error) return Fail("read", demo);
    std::sort(entries.begin(), entries.end());

    CBigFileWriter hardDisk, gameDisc;
    for (const fs::path& relative : entries) {
        if (IsLeftOut(relative)) continue;
        const fs::path from = demo / relative;
        const bool folder = fs::is_directory(from);
        if (StaysOnDisk(relative, folder)) {
            const fs::path to = install / relative;
            if (folder ? !fs::create_directories(to, error) && error
                       : !fs::copy_file(from, to, fs::copy_options::overwrite_existing, error))
                return Fail("copy", from);
        }
        CBigFileWriter& archive = OnTheDisc(relative) ? gameDisc : hardDisk;
        if (folder) {
            archive.AddFolder(DataPath(relative));
            continue;
        }
        std::string bytes;
        if (!ReadHostFile(from, bytes)) return Fail("read", from);
        archive.AddFile(DataPath(relative), bytes);
    }
    if (!hardDisk.WriteTo((install / kDemoDiskArchive).string()))
        return Fail("write", install / kDemoDiskArchive);
    if (!gameDisc.WriteTo((disc / kDemoDiscArchive).string()))
        return Fail("write", disc / kDemoDiscArchive);
    return true;
}
