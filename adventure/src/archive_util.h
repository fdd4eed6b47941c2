#pragma once

#include "foundation/archive.h"

#include <functional>

// Keys of the current block, found by their first word; false when missing or malformed.
bool ReadArchiveBool(CArchiveReader& reader, const char* key, bool& value);
bool ReadArchiveUInt(CArchiveReader& reader, const char* key, unsigned& value);
bool ReadArchiveInt(CArchiveReader& reader, const char* key, int& value);
bool ReadArchiveText(CArchiveReader& reader, const char* key, CString& value);

// Visits the nested blocks of the current block in file order. The visitor starts inside the
// block and may move anywhere; each block is then skipped from its start. False when a block
// cannot be skipped (a damaged archive) or the visitor answers false.
bool ForEachNestedBlock(CArchiveReader& reader,
                        const std::function<bool(const CString& className)>& visit);

// Enters the next block of the current level, which must have that class; false otherwise.
bool EnterBlock(CArchiveReader& reader, const char* className);
