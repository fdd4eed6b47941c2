#pragma once

#include <cstdint>
#include <string>

#include "entities/texture_manager.h"

// The four texture loads from the bytes of a file (null: the file could not be opened), so that
// the fuzz target reaches them without files.
bool ModelTextureToImage(const CModelTextureLoader& loader, const std::string* bytes,
                         const char* name, uint32_t materialFlags, CMemoryImage& image);
bool ModelTextureToSurface(const CModelTextureLoader& loader, const std::string* bytes,
                           const char* name, uint32_t materialFlags, CDirectDrawSurface& surface);
bool ManagerTextureToImage(const CTextureManager& manager, const std::string* bytes,
                           const char* name, CMemoryImage& image);
bool ManagerTextureToSurface(const CTextureManager& manager, const std::string* bytes,
                             const char* name, CDirectDrawSurface& surface);
