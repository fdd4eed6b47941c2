/*
 * Gives the database tests their surroundings: a fixture that builds a temporary data root and
 * points the global data roots, shell settings, widget toolkit and warning hook at it, and a
 * canvas that records what a page load asks for instead of drawing. Tests write layouts and
 * catalogs through the fixture, run the code, then compare the recorded fields, the collected
 * warnings or the saved text. Because that state is global to the process, a subclass that
 * overrides SetUp or TearDown has to call the base version.
 */
#pragma once

#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "frontend/db_fiche.h"
#include "shell/install.h"
#include "shell/settings.h"
#include "testing/catalog_writer.h"
#include "testing/fiche_writer.h"
#include "widgets/toolkit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A static inside an inline function is a single object for the whole program, so the hook and the
// tests see the same list.
inline std::vector<std::string>& DbWarnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

// A temporary data root holding a database folder "DB\" (its index, the layouts of the
// 800 x 600 folder), the catalogs of the locale and "Profiles\USER01\" for saves.
class DbFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_Root / "Profiles" / "USER01");
        std::filesystem::create_directories(m_Root / "DB" / "800x600");
        // Drops roots left from before, so the temporary folder is the sole data root.
        ClearDataRoots();
        GetDataRoots().Add((m_Root.string() + "/").c_str());
        GetShellSettings().m_LocaleDir = "Locale";
        GetWidgetToolkit().m_Width = 800;
        GetWidgetToolkit().m_Height = 600;
        SetWarningBoxHook([](const char* text) { DbWarnings().push_back(text); });
        DbWarnings().clear();
    }
    void TearDown() override {
        // The writer and the reader are let go before the folder that holds their files is
        // removed.
        CArchiveWriter::CloseIfOpen();
        ReleaseSaveReader();
        ClearDataRoots();
        SetWarningBoxHook(nullptr);
        std::filesystem::remove_all(m_Root);
    }
    // A data path with backslashes as a host path under the root.
    std::filesystem::path HostPath(std::string path) const {
        for (char& c : path)
            if (c == '\\') c = '/';
        while (!path.empty() && (path[0] == '/' || path[0] == '.')) path.erase(0, 1);
        // Leading separators have to be gone by now: joining an absolute path would replace m_Root
        // instead of extending it.
        return m_Root / path;
    }
    void WriteData(const std::string& path, const std::string& text) const {
        const auto host = HostPath(path);
        std::filesystem::create_directories(host.parent_path());
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(WriteDbFile(host.string(), text));
    }
    void WriteLayout(int fiche, const std::vector<CDbLayoutRow>& rows) const {
        WriteData("DB\\800x600\\fic_" + std::to_string(fiche) + ".txt", BuildDbLayout(rows));
    }
    void WriteCatalog(const char* name, const std::vector<CCatalogWriterEntry>& entries) const {
        const std::string path = std::string(GetLocaleDir().c_str()) + "Catalogs\\" + name;
        const auto host = HostPath(path);
        std::filesystem::create_directories(host.parent_path());
        // The leading colons are needed because this member hides the global function of the same
        // name.
        ASSERT_TRUE(::WriteCatalog(host.string(), entries, false));
    }
    // Everything from the section's first block to the end of the save.
    std::string SavedText(const char* section) const {
        std::ifstream file(m_Root / "Profiles" / "USER01" / "G03C.SAV", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), {});
        // A file that cannot be opened reads as empty text, so a missing file, section or brace
        // gives an empty string.
        const std::size_t at = text.find(std::string("[") + section + "]");
        if (at == std::string::npos) return {};
        const std::size_t block = text.find('{', at);
        return block == std::string::npos ? std::string() : text.substr(block);
    }
    bool OpenSaved() const { return OpenArchive("Profiles\\USER01\\G03C.SAV"); }

    // The process id keeps test programs that run side by side out of each other's folders.
    std::filesystem::path m_Root =
        std::filesystem::temp_directory_path() / ("oathvale_db_" + std::to_string(::getpid()));
};

// Records what a page load builds.
class CRecordingCanvas : public CDbPageCanvas {
public:
    void AddTextBlock(const CTextBlock& view) override { m_Blocks.push_back(view); }
    void AddPicture(const CBDBlocImage& picture, const CString& folder) override {
        m_Pictures.push_back(std::string(picture.GetName()) + "@" + folder.c_str());
    }
    void ShowPageText(bool visible) override { m_bTextShown = visible; }
    void SetTitle(const CWString& text) override { m_Title = text; }
    // Fixed, so a hand on the first line of the text is expected at y = 100.
    CPoint GetPageTextOrigin() override { return {20, 100}; }
    void ClearHands() override { m_Hands.clear(); }
    void AddHand(int id, CPoint position, bool enabled, bool read) override {
        m_Hands.push_back({id, position.y, enabled, read});
    }
    // One line a line feed plus one, lines 10 high.
    void MeasureText(const CWString& text, int& lines, int& lineHeight) override {
        // Two line feeds make three lines, and empty text still counts as one.
        lines = 1;
        for (char16_t c : text.View()) lines += c == u'\n';
        lineHeight = 10;
    }
    void SetPageText(const CWString& text) override { m_Text = text; }

    struct CHand {
        int id;
        int y;
        bool enabled;
        bool read;
    };
    std::vector<CTextBlock> m_Blocks;
    std::vector<std::string> m_Pictures;
    std::vector<CHand> m_Hands;
    bool m_bTextShown = false;
    CWString m_Title;
    CWString m_Text;
};
