#pragma once

#include <cstdint>
#include <vector>

#include "foundation/string.h"

// Token kinds of the effect texts (".eff" descriptions and ".ses" scripts).
enum : int {
    kFxMapping = 0,
    kFxTransparency = 1,
    kFxPalette = 2,
    kFxParticles = 3,
    kFxOpenBrace = 4,
    kFxCloseBrace = 5,
    kFxOpenParen = 6,
    kFxCloseParen = 7,
    kFxEquals = 8,
    kFxMain = 9,
    kFxLoop = 10,
    kFxParallel = 11,
    kFxFrame = 12,
    kFxColon = 13,
    kFxSemicolon = 14,
    kFxComma = 15,
    kFxNumber = 16,
    kFxName = 17,
    kFxEnd = 18,
    // A token no rule of the grammar expects ("-", "." or any other lone sign).
    kFxOther = 19,
};

// The tokeniser of the effect texts. Blanks separate tokens, "!" starts a comment up to the end
// of its line, names run over letters, digits, "_" and "-", numbers are unsigned decimals, and
// single quotes enclose a text. A token keeps at most 51 characters; a longer one is cut.
class CEffectLexer {
public:
    static constexpr int kMaxText = 51;

    // Reads prefix + suffix from the data roots at Load.
    CEffectLexer(const char* prefix, const char* suffix);
    // Works on the caller's text (the lexer keeps a copy ending with a NUL) and reads the first
    // token at once.
    CEffectLexer(const char* name, const char* text, int length);
    virtual ~CEffectLexer() = default;

    // Reads the whole file from the first data root that holds it and reads the first token;
    // false when no root has it.
    bool Load();
    void Next();
    int GetLocalLine() const { return m_TokenLine; }
    const CString& GetPath() const { return m_Path; }

    int m_Kind = kFxEnd;
    char m_Text[kMaxText + 1] = {};
    int32_t m_Value = 0;

private:
    void Start();
    void Classify();

    CString m_Prefix;
    CString m_Suffix;
    CString m_Path;
    std::vector<char> m_Buffer; // the text and a NUL
    size_t m_Size = 0;
    size_t m_Position = 0;
    int m_Line = 1;
    int m_TokenLine = 1;
};
