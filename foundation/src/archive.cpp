/*
 * Writes and reads text saves made of [sections], brace blocks and lines of a key with its values.
 * BeginSave opens a temporary file and writes the header, the CArchiveWriter calls append to it
 * through Put, and Close renames the result to its final name. On the other side ReadSaveHeader
 * finds a save, checks it, and leaves its reader as the current archive for further reading.
 * Writer and reader state are global, so one save is written and one is read at a time.
 */
#include "foundation/archive.h"

#include "foundation/platform_hooks.h"
#include "foundation/virtual_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kArchiveLineSize = 12288;
constexpr const char* kNewLine = "\r\n";

struct CWriterState {
    CVirtualFile m_File;
    std::string m_SavePath;  // relative, final
    std::string m_ThumbPath; // relative, final; empty without thumbnail
    int m_Root = 0;
    // Set while a temporary file exists that Abandon has to delete.
    bool m_Open = false;
    // Sticks once set: Put writes nothing more and Close fails, so a caller may ignore single
    // write results and test only Close.
    bool m_Failed = false;
    int m_Indent = 0;
    unsigned m_Version = 4;
    unsigned m_Revision = 56;
};

CWriterState g_Writer;

struct CReaderState {
    std::unique_ptr<CArchiveReader> m_pReader;
    std::unique_ptr<CSaveThumbnail> m_pThumbnail;
    bool m_ThumbnailTried = false;
    CString m_SavePath;
    CSaveHeader m_Header;
};

CReaderState g_Reader;
CSaveThumbnailLoader g_ThumbnailLoader = nullptr;

bool IsKind(char kind) {
    return kind == 'C' || kind == 'P' || kind == 'c' || kind == 'p';
}

// The temporary name keeps the whole final name, as in G07C.SAV.tmp, so both stand in the same
// folder and a rename is enough to publish the file.
std::string Temporary(const std::string& path) {
    return path + ".tmp";
}

void RemoveOnRoot(int root, const std::string& path) {
    std::string host;
    if (ResolveRootPath(root, path.c_str(), false, host)) std::remove(host.c_str());
}

// The temporary file takes the final name, replacing an older file whatever its case.
bool RenameOnRoot(int root, const std::string& from, const std::string& to) {
    std::string source;
    std::string target;
    // The chain stops at the first path that can't be resolved, so the rename never runs with an
    // empty name.
    return ResolveRootPath(root, from.c_str(), false, source) &&
           ResolveRootPath(root, to.c_str(), true, target) &&
           std::rename(source.c_str(), target.c_str()) == 0;
}

// Drops the save in progress and does nothing harmful when none is open. The file is closed before
// its name is removed. Version and revision are left alone, so a SetVersion made before BeginSave
// survives the call made there.
void Abandon() {
    g_Writer.m_File.Close();
    if (g_Writer.m_Open) {
        RemoveOnRoot(g_Writer.m_Root, Temporary(g_Writer.m_SavePath));
        if (!g_Writer.m_ThumbPath.empty()) {
            RemoveOnRoot(g_Writer.m_Root, Temporary(g_Writer.m_ThumbPath));
        }
    }
    g_Writer.m_Open = false;
    g_Writer.m_Failed = false;
    g_Writer.m_ThumbPath.clear();
}

// The single gate to the file: the header, sections, braces and keys all pass here, which is what
// makes the failure flag reliable.
bool Put(const std::string& text) {
    if (!g_Writer.m_Open || g_Writer.m_Failed) return false;
    if (!g_Writer.m_File.Write(text.data(), static_cast<std::uint32_t>(text.size()))) {
        g_Writer.m_Failed = true;
        return false;
    }
    return true;
}

// Rejected input spoils the whole save, not just one line, so a file with a missing entry is never
// renamed into place.
bool Refuse() {
    if (g_Writer.m_Open) g_Writer.m_Failed = true;
    return false;
}

// A line break would turn one entry into two lines. Two slashes are refused wherever they stand,
// so "a//b" can't be written either.
bool HasBreakOrComment(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos ||
           text.find("//") != std::string_view::npos;
}

// A key is read back as the line's first word: it may be padded with trailing blanks so that the
// values of a block line up ("ID   "), but holds none before its last character.
bool IsKey(const char* key) {
    // FindKey and NextKey judge a line by its first character, so a key starting with a bracket or
    // brace would be taken for structure.
    if (!key || !*key || key[0] == '[' || key[0] == '{' || key[0] == '}') return false;
    std::string_view text(key);
    std::size_t word = 0;
    while (word < text.size() && !CTextReader::IsBlank(static_cast<unsigned char>(text[word]))) {
        if (text[word] == '"') return false;
        ++word;
    }
    if (word == 0) return false;
    for (std::size_t i = word; i < text.size(); ++i) {
        if (!CTextReader::IsBlank(static_cast<unsigned char>(text[i]))) return false;
    }
    return !HasBreakOrComment(text);
}

// With an indent of 4, key "ID" and value "7" give four spaces, ID, two tabs, 7 and a line end.
// SplitKey skips the whole run of blanks after the key, so padding and tabs don't reach the value.
bool WriteKey(const char* key, const std::string& values) {
    if (!IsKey(key)) return Refuse();
    return Put(std::string(static_cast<std::size_t>(g_Writer.m_Indent), ' ') + key + "\t\t" +
               values + kNewLine);
}

std::string Quoted(const char* text) {
    return std::string("\"") + text + "\"";
}

// long long holds the full range of both int and unsigned, so the signed and unsigned writers
// share this helper.
std::string Numbers(std::initializer_list<long long> values) {
    std::string out;
    for (long long value : values) {
        if (!out.empty()) out += ' ';
        out += std::to_string(value);
    }
    return out;
}

const char* BoolText(bool value) {
    return value ? "true" : "false";
}

// Folder "Save" and player 3 give Save\USER03. The width is a minimum: player 100 gives USER100.
std::string ProfileFolder(const char* profilesFolder, unsigned player) {
    std::string folder(profilesFolder ? profilesFolder : "");
    // The profiles folder is used with or without its final backslash.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    char name[32];
    std::snprintf(name, sizeof name, "USER%02u", player);
    return folder + name;
}

// Moves the cursor behind the token. The token is a view into the caller's text and lives only as
// long as that text; false means that only blanks were left.
bool SplitToken(const char*& cursor, std::string_view& token) {
    while (*cursor && CTextReader::IsBlank(static_cast<unsigned char>(*cursor))) ++cursor;
    const char* start = cursor;
    while (*cursor && !CTextReader::IsBlank(static_cast<unsigned char>(*cursor))) ++cursor;
    token = std::string_view(start, static_cast<std::size_t>(cursor - start));
    return !token.empty();
}

// Needs at least one digit after the optional minus and reads up to the first character that isn't
// a digit. The value counts only when the result is true.
bool ParseDecimal(std::string_view token, bool allowMinus, long long low, long long high,
                  long long& value) {
    bool negative = allowMinus && !token.empty() && token[0] == '-';
    std::size_t i = negative ? 1 : 0;
    if (i >= token.size() || token[i] < '0' || token[i] > '9') return false;
    long long number = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        number = number * 10 + (token[i] - '0');
        // Stops long before the 64-bit number could overflow. The extra 1 lets the magnitude of
        // the lowest int through: 2147483648 passes here, is accepted as a negative value below,
        // and is rejected there as a positive one.
        if (number > high + 1) return false;
    }
    value = negative ? -number : number;
    return value >= low && value <= high;
}

} // namespace

CSaveThumbnail::~CSaveThumbnail() = default;

void SetSaveThumbnailLoader(CSaveThumbnailLoader loader) {
    g_ThumbnailLoader = loader;
}

// Slot 7 of kind C gives \G07C.SAV below the player's folder. An autosave ignores the slot and
// gives \AUTOC.SAV, so there is one per player and kind.
CString MakeSavePath(const char* profilesFolder, unsigned player, unsigned slot, char kind,
                     bool autosave) {
    char name[32];
    if (autosave)
        std::snprintf(name, sizeof name, "\\AUTO%c.SAV", kind);
    else
        std::snprintf(name, sizeof name, "\\G%02u%c.SAV", slot, kind);
    return CString((ProfileFolder(profilesFolder, player) + name).c_str());
}

// Writes the header and, if given, the complete thumbnail, both under temporary names, so an older
// save stays untouched until Close. On failure no save is left open. After success the caller adds
// sections and ends with Close or CloseIfOpen.
bool BeginSave(const char* profilesFolder, unsigned player, unsigned slot, char kind,
               const CSaveThumbnail* thumbnail, bool autosave) {
    if (!IsKind(kind)) return false;
    Abandon(); // a save left open was never finished
    g_Writer.m_SavePath = MakeSavePath(profilesFolder, player, slot, kind, autosave).c_str();
    if (!g_Writer.m_File.Open(Temporary(g_Writer.m_SavePath).c_str(),
                              kVfCreate | kVfShareNone | kVfWrite, true)) {
        return false;
    }
    // Kept from the file as it was really opened, because removing and renaming must happen on the
    // same root.
    g_Writer.m_Root = g_Writer.m_File.GetRoot();
    g_Writer.m_Open = true;
    g_Writer.m_Failed = false;
    CUtcTime now = GetUtcTime();
    std::string header =
        std::string("TOC_ARC_FILE") + kNewLine + kNewLine + "[HEAD]" + kNewLine + kNewLine;
    header += "    VERSION\t" + std::to_string(g_Writer.m_Version) + kNewLine;
    header += "    REVISION\t" + std::to_string(g_Writer.m_Revision) + kNewLine;
    // Seven numbers in this order: weekday, day, month, year, hour, minute, second. ReadSaveHeader
    // takes them back by position, so the order here and there must change together.
    header += "    UTC\t\t" +
              Numbers({now.m_DayOfWeek, now.m_Day, now.m_Month, now.m_Year, now.m_Hour,
                       now.m_Minute, now.m_Second}) +
              kNewLine;
    header += "    USER\t" + std::to_string(player) + kNewLine;
    // An autosave has no slot line; ReadSaveHeader fills in kAutosaveSlot instead.
    if (!autosave) header += "    SLOT\t" + std::to_string(slot) + kNewLine;
    g_Writer.m_Indent = 0;
    if (!Put(header)) {
        Abandon();
        return false;
    }
    if (thumbnail) {
        std::string path = g_Writer.m_SavePath;
        // Cuts off the three letters "SAV" and keeps the dot: G07C.SAV becomes G07C.tga.
        g_Writer.m_ThumbPath = path.substr(0, path.size() - 3) + "tga";
        CVirtualFile picture;
        bool written = picture.Open(Temporary(g_Writer.m_ThumbPath).c_str(),
                                    kVfCreate | kVfShareNone | kVfWrite, true);
        // Close renames save and picture on the save's root, so a picture that landed on another
        // root is removed there and counts as not written.
        if (written && picture.GetRoot() != g_Writer.m_Root) {
            picture.Close();
            RemoveOnRoot(picture.GetRoot(), Temporary(g_Writer.m_ThumbPath));
            written = false;
        }
        written = written && thumbnail->WriteTga(picture) && picture.Flush();
        // Close stands on the left so that it also runs after a failed write.
        written = picture.Close() && written;
        if (!written) {
            Abandon();
            return false;
        }
    }
    return true;
}

// The header is written in BeginSave, so new numbers show up from the next save on, not in one
// already open.
void CArchiveWriter::SetVersion(unsigned version, unsigned revision) {
    g_Writer.m_Version = version;
    g_Writer.m_Revision = revision;
}

// A closing bracket in the name is refused because FindSection ends the name at the first one. The
// indent goes back to 4 whatever depth the previous section ended at.
bool CArchiveWriter::BeginSection(const char* name) {
    if (!name || std::strchr(name, ']') || HasBreakOrComment(name)) return Refuse();
    g_Writer.m_Indent = 4;
    return Put(std::string(kNewLine) + "[" + name + "]" + kNewLine + kNewLine);
}

bool CArchiveWriter::BeginBlock() {
    std::string line = std::string(kNewLine) +
                       std::string(static_cast<std::size_t>(g_Writer.m_Indent), ' ') + "{" +
                       kNewLine;
    // Raised after the line is built: the brace lines up with the keys before it and the keys
    // inside stand four columns deeper.
    g_Writer.m_Indent += 4;
    return Put(line);
}

bool CArchiveWriter::EndBlock() {
    // Lowered before the line is built, so the closing brace stands under its opening one. The
    // test keeps a surplus EndBlock from making the indent negative.
    if (g_Writer.m_Indent >= 4) g_Writer.m_Indent -= 4;
    return Put(std::string(static_cast<std::size_t>(g_Writer.m_Indent), ' ') + "}" + kNewLine);
}

bool CArchiveWriter::WriteUInt(const char* key, unsigned value) {
    return WriteKey(key, Numbers({value}));
}
bool CArchiveWriter::WriteUInt2(const char* key, unsigned a, unsigned b) {
    return WriteKey(key, Numbers({a, b}));
}
bool CArchiveWriter::WriteUInt3(const char* key, unsigned a, unsigned b, unsigned c) {
    return WriteKey(key, Numbers({a, b, c}));
}
bool CArchiveWriter::WriteInt(const char* key, int value) {
    return WriteKey(key, Numbers({value}));
}
bool CArchiveWriter::WriteInt2(const char* key, int a, int b) {
    return WriteKey(key, Numbers({a, b}));
}
bool CArchiveWriter::WriteInt3(const char* key, int a, int b, int c) {
    return WriteKey(key, Numbers({a, b, c}));
}
bool CArchiveWriter::WriteInt4(const char* key, int a, int b, int c, int d) {
    return WriteKey(key, Numbers({a, b, c, d}));
}
bool CArchiveWriter::WriteBool(const char* key, bool value) {
    return WriteKey(key, BoolText(value));
}
// The text is tested before it is quoted, so null never reaches Quoted.
bool CArchiveWriter::WriteString(const char* key, const char* text) {
    if (!CanHoldText(text)) return Refuse();
    return WriteKey(key, Quoted(text));
}
bool CArchiveWriter::WriteUIntBool(const char* key, unsigned value, bool flag) {
    return WriteKey(key, Numbers({value}) + " " + BoolText(flag));
}
bool CArchiveWriter::WriteUIntString(const char* key, unsigned value, const char* text) {
    if (!CanHoldText(text)) return Refuse();
    return WriteKey(key, Numbers({value}) + " " + Quoted(text));
}

// Quotes aren't escaped in the file, and ParseValues ends a string at the next quote, so a text
// holding one couldn't be read back. An empty text is fine, null is not.
bool CArchiveWriter::CanHoldText(const char* text) {
    return text && !std::strchr(text, '"') && !HasBreakOrComment(text);
}

// Finishes the save: flush, close, then rename. The picture is renamed first, so the new save
// takes its name only once its picture is in place. False means the save was given up, or that
// none was open.
bool CArchiveWriter::Close() {
    if (!g_Writer.m_Open) return false;
    bool ok = !g_Writer.m_Failed && g_Writer.m_File.Flush();
    // Closes even after an earlier failure, since the file has to be shut before Abandon removes
    // it.
    ok = g_Writer.m_File.Close() && ok;
    if (ok && !g_Writer.m_ThumbPath.empty()) {
        ok = RenameOnRoot(g_Writer.m_Root, Temporary(g_Writer.m_ThumbPath), g_Writer.m_ThumbPath);
    }
    ok = ok && RenameOnRoot(g_Writer.m_Root, Temporary(g_Writer.m_SavePath), g_Writer.m_SavePath);
    // m_Open is still true here, which is what makes Abandon delete the remaining temporary files.
    if (!ok) {
        Abandon();
        return false;
    }
    g_Writer.m_Open = false;
    g_Writer.m_ThumbPath.clear();
    return true;
}

void CArchiveWriter::CloseIfOpen() {
    Abandon();
}

bool CArchiveWriter::IsOpen() {
    return g_Writer.m_Open;
}

CArchiveReader::CArchiveReader(const char* path) : CTextReader(path) {}

CArchiveReader::~CArchiveReader() = default;

// The line buffer is allocated at the first call and reused; the text is copied out, so the
// caller's line outlives the next read.
bool CArchiveReader::NextLine(CString& line) {
    if (m_Line.empty()) m_Line.resize(kArchiveLineSize);
    if (!ReadLine(m_Line.data(), kArchiveLineSize)) return false;
    line = m_Line.data();
    return true;
}

// Goes back to the start of the file and leaves the reader behind the first line. Only the
// beginning of that line is compared, so it may carry more text.
bool CArchiveReader::CheckHeader() {
    m_Position = 0;
    m_LineNumber = 0;
    CString line;
    return NextLine(line) && line.View().starts_with("TOC_ARC_FILE");
}

// Leaves the reader on the line after the heading, where FindKey or NextObject can go on. The name
// must match exactly, case included. With continueSearch the scan starts at the present position,
// which lets a caller walk through several sections of one name.
bool CArchiveReader::FindSection(const char* name, bool continueSearch) {
    if (!name) return false;
    if (!continueSearch) {
        m_Position = 0;
        m_LineNumber = 0;
    }
    CString line;
    while (NextLine(line)) {
        std::string_view text = line.View();
        if (!text.starts_with('[')) continue;
        std::size_t close = text.find(']');
        if (close == std::string_view::npos) continue;
        // For "[Int]" the bracket is found at 4, and the three characters from 1 are compared.
        if (text.substr(1, close - 1) == name) return true;
    }
    return false;
}

// Looks from the present position to the next bracket or brace line, so keys inside or behind a
// nested block aren't found. The first of two equal keys wins, and value is untouched when nothing
// matches. The scan leaves through break and not return, so that PopMark always matches PushMark.
bool CArchiveReader::FindKey(const char* key, CString& value) {
    if (!key) return false;
    PushMark();
    bool found = false;
    CString line;
    while (!found && NextLine(line)) {
        char first = line[0];
        if (first == '[' || first == '{' || first == '}') break;
        CString word;
        CString rest;
        SplitKey(line.c_str(), word, rest);
        if (word == key) {
            value = rest;
            found = true;
        }
    }
    PopMark();
    return found;
}

// After success the strings in values belong to the caller, who hands them to FreeValues with the
// same types.
bool CArchiveReader::FindKeyValues(const char* key, const char* types, CKeywordArg* values,
                                   int& count) {
    count = 0;
    CString value;
    return FindKey(key, value) && ParseValues(value.c_str(), types, values, count);
}

// Searches the section from the start of the file, so lookups may come in whatever order, but a
// position reached earlier is lost.
bool CArchiveReader::ReadValues(const char* section, const char* key, const char* types,
                                CKeywordArg* values, int& count) {
    count = 0;
    return FindSection(section, false) && FindKeyValues(key, types, values, count);
}

// Steps through the keys of one block. True with end clear means a key was read, true with end set
// means the closing brace was passed, and false means a new section or the end of the file came
// first. Nested blocks are skipped whole.
bool CArchiveReader::NextKey(CString& key, CString& value, bool& end) {
    end = false;
    CString line;
    while (NextLine(line)) {
        char first = line[0];
        if (first == '}') {
            end = true;
            return true;
        }
        if (first == '[') return false;
        if (first == '{') {
            if (!SkipBlock()) return false;
            continue;
        }
        SplitKey(line.c_str(), key, value);
        return true;
    }
    return false;
}

// Expects the opening brace to be consumed already, so depth 0 means inside the block to skip. For
// the lines {, }, } the first two raise and lower the depth, and the third ends the block.
bool CArchiveReader::SkipBlock() {
    int depth = 0;
    CString line;
    while (NextLine(line)) {
        char first = line[0];
        if (first == '[') return false;
        if (first == '{') ++depth;
        if (first == '}' && depth-- == 0) return true;
    }
    return false;
}

// Passes over lines up to the next opening brace and then wants a "Class" key in that block, plus
// an "ID" when withId is set. A closing brace or a new section first means there are no more
// objects at this level. Without withId, id stays as it was.
bool CArchiveReader::NextObject(bool withId, CString& className, unsigned& id) {
    CString line;
    bool inside = false;
    while (!inside && NextLine(line)) {
        char first = line[0];
        if (first == '[' || first == '}') return false;
        inside = first == '{';
    }
    if (!inside) return false;
    CKeywordArg values[1];
    int count = 0;
    if (!FindKeyValues("Class", "s", values, count) || count != 1) return false;
    className = values[0].m_pString;
    // className has taken the text by now; the array from ParseValues still has to be released.
    FreeValues(values, "s");
    if (withId) {
        if (!FindKeyValues("ID", "u", values, count) || count != 1) return false;
        id = values[0].m_UInt;
    }
    return true;
}

// Reads one value for each letter of types: s a quoted string, b true or false, d a signed and u
// an unsigned number. Text "7 true" with "ub" gives 7 and 1 and a count of 2. It is all or
// nothing: a failure frees what was read and sets count to 0. Text after the last wanted value is
// ignored.
bool CArchiveReader::ParseValues(const char* text, const char* types, CKeywordArg* values,
                                 int& count) {
    count = 0;
    if (!types || !values) return false;
    std::size_t wanted = std::strlen(types);
    // FreeValues deletes the pointer of each s slot, also those not reached when parsing fails, so
    // the slots must start out as null.
    for (std::size_t i = 0; i < wanted; ++i) values[i].m_Raw = 0;
    const char* cursor = text ? text : "";
    auto fail = [&] {
        FreeValues(values, types);
        count = 0;
        return false;
    };
    for (std::size_t i = 0; i < wanted; ++i) {
        while (*cursor && IsBlank(static_cast<unsigned char>(*cursor))) ++cursor;
        if (!*cursor) return fail();
        if (types[i] == 's') {
            if (*cursor != '"') return fail();
            const char* close = std::strchr(cursor + 1, '"');
            if (!close) return fail();
            std::size_t length = static_cast<std::size_t>(close - cursor - 1);
            values[i].m_pString = new char[length + 1];
            std::memcpy(values[i].m_pString, cursor + 1, length);
            values[i].m_pString[length] = 0;
            // Continues behind the closing quote, so blanks inside the quotes belong to the string
            // and don't separate values.
            cursor = close + 1;
            ++count;
            continue;
        }
        std::string_view token;
        if (!SplitToken(cursor, token)) return fail();
        long long number = 0;
        switch (types[i]) {
        case 'b':
            if (token == "true")
                values[i].m_Int = 1;
            else if (token == "false")
                values[i].m_Int = 0;
            else
                return fail();
            break;
        case 'd':
            if (!ParseDecimal(token, true, -2147483648LL, 2147483647LL, number)) return fail();
            values[i].m_Int = static_cast<std::int32_t>(number);
            break;
        case 'u':
            if (!ParseDecimal(token, false, 0, 4294967295LL, number)) return fail();
            values[i].m_UInt = static_cast<std::uint32_t>(number);
            break;
        default:
            return fail();
        }
        ++count;
    }
    return true;
}

// Cuts at the first blank and drops the whole run of blanks after it. A line without blanks is a
// key with an empty value.
void CArchiveReader::SplitKey(const char* line, CString& key, CString& value) {
    const char* text = line ? line : "";
    const char* blank = FindBlank(text);
    if (!blank) {
        key = text;
        value = "";
        return;
    }
    key.Assign(text, static_cast<int>(blank - text));
    const char* rest = SkipBlanks(blank);
    value = rest ? rest : "";
}

// Clears each slot after deleting, so a second call with the same array does no harm. The types
// must be those used for parsing, as they tell which slots hold pointers.
void CArchiveReader::FreeValues(CKeywordArg* values, const char* types) {
    if (!values || !types) return;
    for (std::size_t i = 0; types[i]; ++i) {
        if (types[i] == 's') delete[] values[i].m_pString;
        values[i].m_Raw = 0;
    }
}

// Also remembers the path, which ReadSaveHeader opens and LoadSaveThumbnail builds on. The path is
// stored once the player's folder is found, even if the save itself turns out to be absent.
bool SaveExists(const char* profilesFolder, unsigned player, unsigned slot, char kind,
                bool autosave) {
    if (!IsKind(kind)) return false;
    if (CVirtualFile::FindRoot(ProfileFolder(profilesFolder, player).c_str(), true) < 0) {
        return false;
    }
    g_Reader.m_SavePath = MakeSavePath(profilesFolder, player, slot, kind, autosave);
    return CVirtualFile::FindRoot(g_Reader.m_SavePath.c_str(), true) >= 0;
}

// Ends the life of the objects behind GetCurrentArchive and LoadSaveThumbnail, so pointers taken
// from them must not be used afterwards. The save path and the last header stay.
void ReleaseSaveReader() {
    g_Reader.m_pReader.reset();
    g_Reader.m_pThumbnail.reset();
    g_Reader.m_ThumbnailTried = false;
}

// The previous reader is destroyed first, and the new one becomes current even when opening fails.
bool OpenArchive(const char* path) {
    g_Reader.m_pReader = std::make_unique<CArchiveReader>(path);
    return g_Reader.m_pReader->Open(nullptr, true);
}

CArchiveReader* GetCurrentArchive() {
    return g_Reader.m_pReader.get();
}

const CSaveHeader& GetSaveHeader() {
    return g_Reader.m_Header;
}

// Fills a local header and publishes it only when complete, so a failed call leaves the old
// GetSaveHeader result in place. Success leaves the reader open for the caller; failure releases
// it.
bool ReadSaveHeader(const char* profilesFolder, unsigned player, unsigned slot, char kind,
                    bool autosave) {
    if (!IsKind(kind)) return false;
    ReleaseSaveReader();
    if (!SaveExists(profilesFolder, player, slot, kind, autosave)) return false;
    CSaveHeader header;
    bool ok = OpenArchive(g_Reader.m_SavePath.c_str()) && g_Reader.m_pReader->CheckHeader();
    CArchiveReader* reader = g_Reader.m_pReader.get();
    auto read = [&](const char* section, const char* key, unsigned* out, const char* types) {
        // Seven slots fit the longest request, the UTC line. Only u types may be passed, since the
        // copy below takes m_UInt and frees no strings.
        CKeywordArg values[7];
        int count = 0;
        bool found = reader->ReadValues(section, key, types, values, count) &&
                     count == static_cast<int>(std::strlen(types));
        for (int i = 0; found && i < count; ++i) out[i] = values[i].m_UInt;
        return found;
    };
    if (ok) {
        ok = read("HEAD", "VERSION", &header.m_Version, "u") &&
             read("HEAD", "USER", &header.m_Player, "u") &&
             read("HEAD", "UTC", header.m_Utc, "uuuuuuu");
        // The result is ignored on purpose: a save without a revision is still valid and keeps the
        // header's default.
        read("HEAD", "REVISION", &header.m_Revision, "u");
        if (autosave)
            header.m_Slot = kAutosaveSlot;
        else
            ok = ok && read("HEAD", "SLOT", &header.m_Slot, "u");
        ok = ok && read("Int", "Side", &header.m_Side, "u") &&
             read("Int", "Quest", &header.m_Quest, "u") &&
             read("Int", "Chapt", &header.m_Chapter, "u");
    }
    if (!ok) {
        ReleaseSaveReader();
        return false;
    }
    CUtcTime utc{header.m_Utc[0], header.m_Utc[1], header.m_Utc[2], header.m_Utc[3],
                 header.m_Utc[4], header.m_Utc[5], header.m_Utc[6]};
    // A date or time that can't be formatted becomes an empty text; the save stays readable.
    if (!FormatLocalDate(utc, header.m_Date, sizeof header.m_Date)) header.m_Date[0] = 0;
    if (!FormatLocalTime(utc, header.m_Time, sizeof header.m_Time)) header.m_Time[0] = 0;
    g_Reader.m_Header = header;
    return true;
}

// Loads at the first request and then returns the same object, which the reader state owns. A null
// result from the loader is remembered too, until ReleaseSaveReader allows another attempt.
CSaveThumbnail* LoadSaveThumbnail() {
    if (!g_Reader.m_ThumbnailTried && g_ThumbnailLoader && !g_Reader.m_SavePath.IsEmpty()) {
        // Takes off the four characters ".SAV", so the loader gets a path without extension.
        CString path = g_Reader.m_SavePath.Left(g_Reader.m_SavePath.GetLength() - 4);
        g_Reader.m_pThumbnail = g_ThumbnailLoader(path.c_str()); // may throw: tried again later
        g_Reader.m_ThumbnailTried = true;
    }
    return g_Reader.m_pThumbnail.get();
}
