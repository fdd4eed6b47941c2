/*
 * Owns the parsed arguments of one script line, frees them on destruction, and takes its id from
 * the first argument unless that is a string.
 */
#include "foundation/script_line.h"

CScriptLine::CScriptLine(int count, CKeywordArg* args, const char* types)
    : CNamedObject(-1, 0), m_Count(args ? count : 0), m_pArgs(args), m_pTypes(types) {
    if (m_Count > 0 && types && types[0] != 's') SetId(m_pArgs[0].m_Int);
}

CScriptLine::~CScriptLine() {
    CTextReader::FreeKeywordArgs(m_Count, m_pArgs, m_pTypes);
}

// An index out of range gives a zeroed argument. A returned string pointer still belongs to this
// line and dies with it.
CKeywordArg CScriptLine::GetArg(int index, bool* isString) const {
    CKeywordArg arg{};
    arg.m_Raw = 0;
    bool string = false;
    if (index >= 0 && index < m_Count) {
        arg = m_pArgs[index];
        string = m_pTypes && m_pTypes[index] == 's';
    }
    if (isString) *isString = string;
    return arg;
}
