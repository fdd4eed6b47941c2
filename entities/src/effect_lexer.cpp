/*
 * Splits the text of an effect script into tokens, one at a time, with a single token held in the
 * lexer's public fields. The text comes from memory or, through Load, from a file; either way
 * Start reads the first token at once, so a reader looks at the current kind and then calls Next
 * to move on. Next skips blanks and comments and collects the characters, and Classify derives the
 * kind and value from them.
 */
#include "entities/effect_lexer.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <strings.h>

#include "foundation/virtual_file.h"

namespace {

bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

struct KeywordKind {
    const char* word;
    int kind;
};

constexpr KeywordKind kKeywords[] = {
    {"MAPPING", kFxMapping},     {"PALETTE", kFxPalette},
    {"PARTICLES", kFxParticles}, {"TRANSPARENCY", kFxTransparency},
    {"Frame", kFxFrame},         {"loop", kFxLoop},
    {"main", kFxMain},           {"parallelEffects", kFxParallel},
};

} // namespace

CEffectLexer::CEffectLexer(const char* prefix, const char* suffix)
    : m_Prefix(prefix ? prefix : ""), m_Suffix(suffix ? suffix : "") {
    // Only the two halves of the path are stored here; the buffer holds just a terminator until
    // Load fills it.
    m_Buffer.assign(1, '\0');
}

CEffectLexer::CEffectLexer(const char* name, const char* text, int length)
    : m_Path(name ? name : "") {
    // A null text or a length of 0 or less counts as empty, and the first token is then kFxEnd.
    const size_t size = text && length > 0 ? static_cast<size_t>(length) : 0;
    m_Buffer.assign(text, text + size);
    m_Buffer.push_back('\0');
    m_Size = size;
    Start();
}

bool CEffectLexer::Load() {
    m_Path = m_Prefix;
    m_Path.Append(m_Suffix);
    CVirtualFile file;
    if (CVirtualFile::FindRoot(m_Path.c_str()) < 0 ||
        !file.Open(m_Path.c_str(), kVfRead | kVfShareRead))
        return false;
    const int64_t size = file.GetSize();
    if (size < 0 || size > std::numeric_limits<int32_t>::max()) return false;
    // The extra byte keeps the buffer terminated and gives data() something to point at for an
    // empty file.
    m_Buffer.assign(static_cast<size_t>(size) + 1, '\0');
    if (size > 0 && !file.ReadAll(m_Buffer.data())) return false;
    m_Size = static_cast<size_t>(size);
    Start();
    return true;
}

void CEffectLexer::Start() {
    m_Position = 0;
    m_Line = 1;
    Next();
}

void CEffectLexer::Next() {
    const char* text = m_Buffer.data();
    for (;;) {
        // strchr also matches the terminating zero of its own list, so the second test is needed
        // to keep a zero byte from being skipped as a blank; further down it ends the text.
        while (m_Position < m_Size && std::strchr(" \t\r\n", text[m_Position]) &&
               text[m_Position] != '\0') {
            if (text[m_Position] == '\n') ++m_Line;
            ++m_Position;
        }
        // A "!" opens a comment that runs to the end of the line. The outer loop goes round again
        // because more blanks or another comment may follow.
        if (m_Position >= m_Size || text[m_Position] != '!') break;
        while (m_Position < m_Size && text[m_Position] != '\n') ++m_Position;
        if (m_Position < m_Size) {
            ++m_Line;
            ++m_Position;
        }
    }
    // Taken before the token is read, so a quoted text spanning several lines reports the line
    // where it opens.
    m_TokenLine = m_Line;
    int length = 0;
    auto take = [&](char c) {
        // Characters beyond kMaxText are dropped but still consumed, so the next token starts in
        // the right place.
        if (length < kMaxText) m_Text[length++] = c;
    };
    if (m_Position >= m_Size || text[m_Position] == '\0') {
        m_Text[0] = '\0';
        m_Kind = kFxEnd;
        m_Value = 0;
        return;
    }
    const char first = text[m_Position];
    if (IsLetter(first) || first == '_') {
        while (m_Position < m_Size && (IsLetter(text[m_Position]) || IsDigit(text[m_Position]) ||
                                       text[m_Position] == '_' || text[m_Position] == '-'))
            take(text[m_Position++]);
    } else if (IsDigit(first)) {
        while (m_Position < m_Size && IsDigit(text[m_Position])) take(text[m_Position++]);
    } else if (first == '\'') {
        ++m_Position;
        // The character after the opening quote belongs to the text, even a quote.
        if (m_Position < m_Size) {
            if (text[m_Position] == '\n') ++m_Line;
            take(text[m_Position++]);
        }
        while (m_Position < m_Size && text[m_Position] != '\'') {
            if (text[m_Position] == '\n') ++m_Line;
            take(text[m_Position++]);
        }
        if (m_Position < m_Size) ++m_Position;
    } else {
        take(text[m_Position++]);
    }
    m_Text[length] = '\0';
    Classify();
}

// Works from the collected text alone, without knowing whether it was quoted: '12' becomes a
// number and 'main' a keyword.
void CEffectLexer::Classify() {
    m_Value = 0;
    const char first = m_Text[0];
    if (IsDigit(first)) {
        m_Kind = kFxNumber;
        int64_t value = 0;
        for (const char* c = m_Text; IsDigit(*c); ++c) {
            value = value * 10 + (*c - '0');
            // Tested after each digit, so the 64-bit value cannot overflow; 99999999999 is held at
            // 2147483647.
            if (value > std::numeric_limits<int32_t>::max()) {
                value = std::numeric_limits<int32_t>::max();
                break;
            }
        }
        m_Value = static_cast<int32_t>(value);
        return;
    }
    static constexpr char kPunctuation[] = "(),:;={}";
    static constexpr int kPunctuationKinds[] = {kFxOpenParen, kFxCloseParen, kFxComma,
                                                kFxColon,     kFxSemicolon,  kFxEquals,
                                                kFxOpenBrace, kFxCloseBrace};
    // strchr would find the terminator for an empty text and index past the kinds table. For ";"
    // the offset is 4, which selects kFxSemicolon.
    if (first != '\0') {
        if (const char* found = std::strchr(kPunctuation, first)) {
            m_Kind = kPunctuationKinds[found - kPunctuation];
            return;
        }
    }
    for (const KeywordKind& keyword : kKeywords)
        if (strcasecmp(m_Text, keyword.word) == 0) {
            m_Kind = keyword.kind;
            return;
        }
    m_Kind = IsLetter(first) || first == '_' ? kFxName : kFxOther;
}
