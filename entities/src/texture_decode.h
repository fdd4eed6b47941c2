#pragma once

#include <cstdint>
#include <string>

#include "entities/texture_manager.h"

// The four texture loads from the bytes of a file (null: the file could not be opened), so that
// the fuzz target reaches them without files.
bool ModelTextureToImage(const CModelTextureLoader& loader, const std::string* bytes,
                         const char* name, uint32_t materialFlags, CMemoryImage& image);
// `imageLevels`, when given, gets the level count the memory path would give the picture.
bool ModelTextureToSurface(const CModelTextureLoader& loader, const std::string* bytes,
                           const char* name, uint32_t materialFlags, CDirectDrawSurface& surface,
                           uint32_t* imageLevels = nullptr);
bool ManagerTextureToImage(const CTextureManager& manager, const std::string* bytes,
                           const char* name, CMemoryImage& image);
bool ManagerTextureToSurface(const CTextureManager& manager, const std::string* bytes,
                             const char* name, CDirectDrawSurface& surface);
