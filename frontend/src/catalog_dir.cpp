/*
 * Builds the locale folder's catalogue path, ending in a backslash.
 */
#include "frontend/catalog_dir.h"

#include "shell/install.h"

CString GetCatalogDir() {
    CString folder = GetLocaleDir();
    folder += "Catalogs\\";
    return folder;
}
