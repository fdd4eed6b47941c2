#pragma once

#include "foundation/named_object.h"
#include "foundation/text_reader.h"

// A parsed keyword line kept by the script readers: id = the first argument's value (-1 without
// arguments or when it is a string). Owns its arguments.
class CScriptLine : public CNamedObject {
public:
    // Takes the arguments of CTextReader::ParseKeyword; types points into the keyword table.
    CScriptLine(int count, CKeywordArg* args, const char* types);
    ~CScriptLine() override;

    CKeywordArg GetArg(int index, bool* isString = nullptr) const;
    int GetArgCount() const { return m_Count; }
    const char* GetTypes() const { return m_pTypes; }

private:
    int m_Count;
    CKeywordArg* m_pArgs;
    const char* m_pTypes;
};
