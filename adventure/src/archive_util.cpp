/*
 * Reads single typed values from the current archive block and walks the blocks nested in it. The
 * value readers leave the caller's variable untouched when they answer false, so a default set
 * beforehand survives a missing key or a wrong number of values.
 */
#include "archive_util.h"

bool ReadArchiveBool(CArchiveReader& reader, const char* key, bool& value) {
    CKeywordArg arg[1];
    int count = 0;
    if (!reader.FindKeyValues(key, "b", arg, count) || count != 1) return false;
    value = arg[0].m_Int == 1;
    return true;
}

bool ReadArchiveUInt(CArchiveReader& reader, const char* key, unsigned& value) {
    CKeywordArg arg[1];
    int count = 0;
    if (!reader.FindKeyValues(key, "u", arg, count) || count != 1) return false;
    value = arg[0].m_UInt;
    return true;
}

bool ReadArchiveInt(CArchiveReader& reader, const char* key, int& value) {
    CKeywordArg arg[1];
    int count = 0;
    if (!reader.FindKeyValues(key, "d", arg, count) || count != 1) return false;
    value = arg[0].m_Int;
    return true;
}

bool ReadArchiveText(CArchiveReader& reader, const char* key, CString& value) {
    CKeywordArg arg[1];
    int count = 0;
    if (!reader.FindKeyValues(key, "s", arg, count) || count != 1) return false;
    value = arg[0].m_pString;
    // The text has to be assigned before this call, which gives up the string held in arg.
    CArchiveReader::FreeValues(arg, "s");
    return true;
}

bool ForEachNestedBlock(CArchiveReader& reader,
                        const std::function<bool(const CString& className)>& visit) {
    for (;;) {
        CString className;
        unsigned id = 0;
        if (!reader.NextObject(false, className, id)) return true;
        reader.PushMark();
        bool ok = visit(className);
        // The pop comes before the test of ok, so pushes and pops stay paired even when the
        // visitor stops the walk.
        reader.PopMark();
        if (!ok || !reader.SkipBlock()) return false;
    }
}

bool EnterBlock(CArchiveReader& reader, const char* className) {
    CString found;
    unsigned id = 0;
    return reader.NextObject(false, found, id) && found == className;
}
