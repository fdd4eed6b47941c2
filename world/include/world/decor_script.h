#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/object_list.h"
#include "foundation/script_line.h"
#include "foundation/text_reader.h"

// One object of a decor script section: [def,n] describes the area itself, [mod,n] module n.
// Its items are kept per keyword, in file order; each item is a parsed keyword line whose id is
// its first value.
class CDecorObject : public CNamedObject {
public:
    static constexpr int kKeywords = 40;
    CDecorObject(int kind, uint32_t number) : CNamedObject(kind, 0), m_Number(number) {}

    int GetKind() const { return GetId(); }
    uint32_t GetNumber() const { return m_Number; }
    CObjectList& GetItems(int keyword) { return m_Items[keyword]; }
    const CObjectList& GetItems(int keyword) const { return m_Items[keyword]; }

private:
    uint32_t m_Number;
    CObjectList m_Items[kKeywords];
};

// A section of the script: id = the area id (0 until an ID item of a [def] object sets it).
class CDecorSection : public CNamedObject {
public:
    CDecorSection() : CNamedObject(0, 0) {}
    CObjectList& GetObjects() { return m_Objects; }
    const CObjectList& GetObjects() const { return m_Objects; }

private:
    CObjectList m_Objects;
};

// The decor of one story part, read whole from a "SCRIPT_DECOR" text file into sections
// (start, landscapes, interior zones), their objects and the objects' keyword items. Syntax
// errors throw "Script décor,\n\n[ligne <n>]: <message>".
class CDecorScript : public CTextReader {
public:
    enum Keyword : int {
        kID,
        kNUM,
        kFIRST,
        kIN,
        kFILE,
        kTYPE,
        kOBJ,
        kOBJF,
        kTOZI,
        kTOLAND,
        kTODEC,
        kAREA,
        kPBOX,
        kBACK,
        kLIGHT,
        kALIGHT,
        kMLIGHT,
        kSLIGHT,
        kCOLLI,
        kBSND,
        kBSNDD,
        kASND,
        kACT,
        kTELEP,
        kTRIG,
        kCAM,
        kNAME,
        kAENV,
        kDOOR,
        kZFAR,
        kICON,
        kREGION,
        kSNDDIST,
        kROLLOFF,
        kBSND_E,
        kBSNDD_E,
        kSNDDIST_E,
        kDOORANGLE,
        kPARENT,
        kMASTERVOL,
    };
    // Section kinds; kEnd only closes a section.
    enum SectionKind : int { kEnd = 0, kStart = 1, kLand = 2, kZone = 3 };
    enum ObjectKind : int { kDef = 0, kMod = 1 };

    static const CKeywordRow kKeywordTable[CDecorObject::kKeywords];
    static constexpr const char* kTitle = "Script décor";

    // The sound set starts as the sound layer reports it (the "_E" forms with emulated 3D).
    explicit CDecorScript(const char* path = nullptr);
    ~CDecorScript() override;

    // False when the file cannot be read or does not start with the header.
    bool Load(const char* path = nullptr);
    // The same from a text in memory.
    bool LoadContent(std::string_view bytes);
    void Clear();

    CDecorSection* FindSection(int kind, int id) const;
    // Number -1: the first object of the kind.
    CDecorObject* FindObject(const CDecorSection* section, int kind, int number) const;
    // Id -1: the first item of the keyword.
    CScriptLine* GetItem(const CDecorObject* object, int keyword, int id) const;
    // The values of the item with that index (file order) into the caller's words, as many as
    // both hold; false when the object or the item is missing.
    bool GetValues(int sectionKind, int sectionId, int objectKind, int number, int keyword,
                   int index, std::span<CKeywordArg> values) const;
    // False only when the object is missing; the value count is that of the first item and is
    // set only when there is one.
    bool CountItems(int sectionKind, int sectionId, int objectKind, int number, int keyword,
                    int& itemCount, int& valueCount) const;

    // Sound readers for module `module` of a section: the alternative set reads the "_E"
    // keywords instead and knows no rolloff (10, that is 1.0). False when the object or the item
    // is missing.
    bool CountPositionalSounds(int sectionKind, int sectionId, int module, int& count) const;
    bool GetPositionalSound(int sectionKind, int sectionId, int module, int index,
                            std::span<CKeywordArg> values) const;
    bool CountDistanceSounds(int sectionKind, int sectionId, int module, int& count) const;
    bool GetDistanceSound(int sectionKind, int sectionId, int module, int index,
                          std::span<CKeywordArg> values) const;
    bool GetSoundDistance(int sectionKind, int sectionId, int module, uint32_t& minimum,
                          uint32_t& maximum) const;
    bool GetRolloff(int sectionKind, int sectionId, int module, uint32_t& rolloff) const;
    bool GetDoorAngle(int sectionKind, int sectionId, int module, uint32_t& angle) const;

    bool IsAlternativeSound() const { return m_Alternative; }
    void SetAlternativeSound(bool alternative) { m_Alternative = alternative; }

    // The area loader's walk over the [mod] objects of one section.
    CDecorObject* FirstModule(const CDecorSection* section);
    CDecorObject* NextModule();
    CDecorObject* GetModuleCursor() const { return m_pCursor; }

    const CObjectList& GetSections(int kind) const { return m_Sections[kind]; }

private:
    bool ReadScript();
    void ReadSection(CDecorSection& section);
    void ReadKeywordLine(CDecorSection& section, CDecorObject* object, const char* line);

    CObjectList m_Sections[4];
    CDecorObject* m_pCursor = nullptr;
    bool m_Alternative = false;
};
