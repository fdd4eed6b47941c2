#pragma once

#include "foundation/string.h"
#include "foundation/text_reader.h"

#include <memory>
#include <vector>

class CVirtualFile;

// The picture kept beside a saved game. The graphics layer derives it around its memory image.
class CSaveThumbnail {
public:
    virtual ~CSaveThumbnail();
    // Writes the picture as an uncompressed TGA file; false on any failure.
    virtual bool WriteTga(CVirtualFile& file) const = 0;
};

// Loads a saved game's picture by its path without extension (the picture loader tries ".tgp"
// then ".tga"); may throw when the picture is missing. Installed by the graphics layer.
using CSaveThumbnailLoader = std::unique_ptr<CSaveThumbnail> (*)(const char* path);
void SetSaveThumbnailLoader(CSaveThumbnailLoader loader);

constexpr unsigned kAutosaveSlot = 8888;

// Starts a saved game: "<profiles>USER<nn>\G<slot><kind>.SAV" (or "AUTO<kind>.SAV") with its
// header, and its thumbnail "....tga". Both are written to temporary files that CArchiveWriter::
// Close renames over the previous save once everything was written; any failure keeps the
// previous save whole. The kind is one of C, P, c, p.
bool BeginSave(const char* profilesFolder, unsigned player, unsigned slot, char kind,
               const CSaveThumbnail* thumbnail, bool autosave);

// The writer of the one open save. Every operation returns whether its text was written
// completely; a value the format cannot hold (a double quote or a line break in a text, a key
// with a blank inside) is refused. Keys may be padded with trailing blanks ("ID   "), written as
// given. After any failure the save can no longer succeed.
class CArchiveWriter {
public:
    static void SetVersion(unsigned version, unsigned revision);
    static bool BeginSection(const char* name);
    static bool BeginBlock();
    static bool EndBlock();
    static bool WriteUInt(const char* key, unsigned value);
    static bool WriteUInt2(const char* key, unsigned a, unsigned b);
    static bool WriteUInt3(const char* key, unsigned a, unsigned b, unsigned c);
    static bool WriteInt(const char* key, int value);
    static bool WriteInt2(const char* key, int a, int b);
    static bool WriteInt3(const char* key, int a, int b, int c);
    static bool WriteInt4(const char* key, int a, int b, int c, int d);
    static bool WriteBool(const char* key, bool value);
    static bool WriteString(const char* key, const char* text);
    static bool WriteUIntBool(const char* key, unsigned value, bool flag);
    static bool WriteUIntString(const char* key, unsigned value, const char* text);
    // Ends the save: true only when every part was written and the files replaced the previous
    // save. A failed save leaves the previous one and no temporary file.
    static bool Close();
    // Abandons a save that was never closed (the previous save stays).
    static void CloseIfOpen();
    static bool IsOpen();
    // Whether a text can be written as a quoted value.
    static bool CanHoldText(const char* text);
};

// A saved-game archive read by section, block and key.
class CArchiveReader : public CTextReader {
public:
    explicit CArchiveReader(const char* path = nullptr);
    ~CArchiveReader() override;

    bool CheckHeader();
    bool FindSection(const char* name, bool continueSearch = false);
    // Looks the key up in the rest of the current block; the position does not move.
    bool FindKey(const char* key, CString& value);
    // values must hold one slot per type letter: b (1/0), d, u, s (a heap copy).
    bool FindKeyValues(const char* key, const char* types, CKeywordArg* values, int& count);
    bool ReadValues(const char* section, const char* key, const char* types, CKeywordArg* values,
                    int& count);
    bool NextKey(CString& key, CString& value, bool& end);
    bool SkipBlock();
    bool NextObject(bool withId, CString& className, unsigned& id);

    static bool ParseValues(const char* text, const char* types, CKeywordArg* values, int& count);
    static void SplitKey(const char* line, CString& key, CString& value);
    static void FreeValues(CKeywordArg* values, const char* types);

private:
    bool NextLine(CString& line);

    std::vector<char> m_Line;
};

struct CSaveHeader {
    unsigned m_Version = 0;
    unsigned m_Revision = 0;
    unsigned m_Player = 0;
    unsigned m_Slot = 0;
    unsigned m_Utc[7] = {}; // day of week, day, month, year, hour, minute, second
    char m_Date[64] = {};
    char m_Time[64] = {};
    unsigned m_Side = 0;
    unsigned m_Quest = 0;
    unsigned m_Chapter = 0;
};

bool SaveExists(const char* profilesFolder, unsigned player, unsigned slot, char kind,
                bool autosave);
// Reads the header of a saved game; on success its reader becomes current, positioned in section
// "Int" for the restore that follows.
bool ReadSaveHeader(const char* profilesFolder, unsigned player, unsigned slot, char kind,
                    bool autosave);
const CSaveHeader& GetSaveHeader();
// The thumbnail of the save whose header was read last, loaded on first request.
CSaveThumbnail* LoadSaveThumbnail();
// Opens a new current reader on a file on disk.
bool OpenArchive(const char* path);
CArchiveReader* GetCurrentArchive();
// Deletes the current reader and the thumbnail.
void ReleaseSaveReader();
// The save's relative path: "<profiles>USER<nn>\G<slot><kind>.SAV" or "...\AUTO<kind>.SAV".
CString MakeSavePath(const char* profilesFolder, unsigned player, unsigned slot, char kind,
                     bool autosave);
