/*
 * Checks that the catalog folder is the locale folder plus "Catalogs\" for a relative locale
 * directory, then puts the shared setting back.
 */
#include "frontend/catalog_dir.h"
#include "frontend_fixture.h"
#include "shell/install.h"

namespace {

TEST_F(FrontEndTest, TheCatalogFolderIsTheLocalesCatalogs) {
    const CString saved = GetShellSettings().m_LocaleDir;
    GetShellSettings().m_LocaleDir = "Locale";
    CString expected = GetLocaleDir();
    expected += "Catalogs\\";
    EXPECT_EQ(GetCatalogDir(), expected);
    EXPECT_EQ(std::string(GetCatalogDir().c_str()).rfind("Locale\\", 0), 0u);
    GetShellSettings().m_LocaleDir = saved;
}

} // namespace
