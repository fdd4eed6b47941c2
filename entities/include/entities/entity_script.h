#pragma once

#include <cstdint>
#include <vector>

#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "foundation/string.h"
#include "foundation/text_reader.h"

// Categories of an entity definition script, by number.
enum : int {
    kEntityPath = 0,
    kEntitySquelette = 1,
    kEntityType = 2,
    kEntityEntite = 3,
    kEntityConfig = 4,
    kEntityVfx = 5,
    kEntityCategoryCount = 6,
};

// Keywords by number (rows of the keyword table).
enum : int {
    kKeyAuto = 0,
    kKeyMesh,
    kKeyAnim,
    kKeyTexture,
    kKeyProgram,
    kKeyEffet,
    kKeySound,
    kKeyNom,
    kKeyId,
    kKeySquelette,
    kKeyTaille,
    kKeyType,
    kKeyRadius,
    kKeyRotation,
    kKeyRotationC,
    kKeyFlags,
    kKeyShade,
    kKeyShadow,
    kKeySoft,
    kKeyAlter,
    kKeyUnit,
    kKeyIcon,
    kKeyGlobSound,
    kKeyGlobSoundEx,
    kKeyStatSound,
    kKeyStatSoundEx,
    kKeySyncSound,
    kKeyGlobSoundE,
    kKeyGlobSoundExE,
    kKeyStatSoundE,
    kKeyStatSoundExE,
    kKeySyncSoundE,
    kEntityKeywordCount,
};

// Sound kinds, in the order of their keywords.
enum : int {
    kSoundGlob = 0,
    kSoundGlobEx,
    kSoundStat,
    kSoundStatEx,
    kSoundSync,
    kSoundKindCount,
};

const CKeywordRow* GetEntityKeywordTable();
const char* GetEntityCategoryWord(int category);

// One argument of a keyword line: a number, or a text.
struct CEntityScriptArg {
    bool isText = false;
    uint32_t number = 0;
    CString text;
};

// One keyword line; its id is its first argument when that is a number, else -1.
class CEntityScriptValue : public CNamedObject {
public:
    CEntityScriptValue(const CKeywordRow* row, std::vector<CEntityScriptArg> args);

    int GetCount() const { return int(m_Args.size()); }

    std::vector<CEntityScriptArg> m_Args;
    const CKeywordRow* m_pRow;
};

// One section: named with its whole text, id from its last "ID" line (0 without one), and the
// lines of each keyword in file order.
class CEntityScriptEntry : public CNamedObject {
public:
    explicit CEntityScriptEntry(const char* name);

    // The n-th line of a keyword, or null.
    const CEntityScriptValue* GetLine(int keyword, int occurrence) const;
    int CountLines(int keyword) const;
    bool GetValue(int keyword, int occurrence, int argument, CString& text) const;
    bool GetNumber(int keyword, int& number, int occurrence, int argument) const;

    CObjectList m_Values[kEntityKeywordCount];
};

// All fields of one sound line; numbers -1 and texts empty where the line has none.
struct CEntitySoundValues {
    int id = -1;
    CString state;
    CString file;
    int volume = -1;
    int probability = -1;
    int delay = -1;
    int atStart = -1;
    int loop = -1;
    bool done = false;
};

// Reader of the SCRIPT_ENTITE definition scripts ("Entite.cfg", "fxauto.cfg").
class CEntityScript : public CTextReader {
public:
    explicit CEntityScript(const char* fileName = nullptr);
    ~CEntityScript() override;

    // False when the file cannot be opened or does not begin with "SCRIPT_ENTITE"; true after an
    // end section; a syntax error throws "Script entites" with its line.
    bool Load(const char* fileName);
    // The same from text in memory.
    bool LoadContent(const char* fileName, std::string_view text);

    CEntityScriptEntry* FindEntry(int category, int id) const;
    // The n-th entry of a category, or null.
    CEntityScriptEntry* GetEntry(int category, int position) const;
    bool GetEntryValue(const CEntityScriptEntry* entry, int keyword, int occurrence, int argument,
                       CString& text) const;
    bool GetEntryNumber(const CEntityScriptEntry* entry, int keyword, int& number, int occurrence,
                        int argument) const;

    // The lines of a sound kind of the n-th entry of category 1, 2 or 3 ("Squelette", "Type",
    // "Entite"), of the "_E" keyword while the alternative sound set is in use.
    int CountSounds(int category, int kind, int position) const;
    // All fields of the n-th line of a sound kind of an entry.
    CEntitySoundValues GetSoundValues(const CEntityScriptEntry* entry, int kind,
                                      int occurrence) const;
    // The keyword a sound kind reads now.
    int SoundKeyword(int kind) const;

    // Set from the sound set-up at construction: the driver lacks hardware 3D.
    bool m_bAlternative = false;
    CObjectList m_Entries[kEntityCategoryCount];

private:
    bool Parse();
    [[noreturn]] void SyntaxError() const;
};
