#pragma once

#include "foundation/string.h"

// The current locale's catalog folder: the locale folder followed by "Catalogs\".
CString GetCatalogDir();
