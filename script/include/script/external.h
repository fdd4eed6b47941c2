#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

class CScriptHost;

// The value of one argument of an external call: the 32-bit value the script sees and, for a
// quoted string, its text (valid during the call). Nothing narrower than a pointer carries text.
struct CExternalArg {
    uint32_t value = 0;
    const char* text = nullptr;
};

// The 18 three-letter domains, by number.
enum EScriptDomain : uint8_t {
    kSys,
    kNar,
    kObj,
    kEvt,
    kDlg,
    kInv,
    kBdc,
    kBje,
    kInt,
    kCam,
    kDoo,
    kCol,
    kVfx,
    kTrg,
    kTim,
    kSnd,
    kFig,
    kDec,
};
constexpr int kDomainCount = 18;
extern const std::array<const char*, kDomainCount> kDomainNames;

enum EExternalKind : uint8_t { kExpression = 0, kCommand = 1 };

// One registration: domain, kind, argument count and the name scripts write.
struct CExternalRow {
    EScriptDomain domain;
    EExternalKind kind;
    uint8_t args;
    const char* name;
};

// Every registration in table order (248 rows, one name of CAM registered twice).
std::span<const CExternalRow> ExternalRegistrations();
// Row index of a registration, or -1 (domain and name compared ignoring case; first row wins).
int FindRegistration(const char* domain, const char* name, EExternalKind kind);

// One registered external. Its handler is the host's: every call goes to
// CScriptHost::CallExternal with the registration's row index.
class CExternal {
public:
    CExternal(int index, const CExternalRow& row) : m_Index(index), m_pRow(&row) {}

    int GetIndex() const { return m_Index; }
    const char* GetName() const { return m_pRow->name; }
    const char* GetDomainName() const { return kDomainNames[m_pRow->domain]; }
    EScriptDomain GetDomain() const { return m_pRow->domain; }
    int GetArgCount() const { return m_pRow->args; }
    bool IsCommand() const { return m_pRow->kind == kCommand; }

    uint32_t Call(CScriptHost& host, int scope, std::span<const CExternalArg> args) const;

private:
    int m_Index;
    const CExternalRow* m_pRow;
};

// The 18 expression lists and the 18 command lists of one interpreter, in registration order.
// They start empty; CInterp::RegisterExternals fills them.
class CExternalRegistry {
public:
    // Appends the external of a registration row at the end of the list of its domain and kind.
    void Append(int index);
    // First external of that domain and kind whose name equals the text, ignoring case.
    const CExternal* Find(int domain, EExternalKind kind, std::string_view name) const;
    const std::vector<const CExternal*>& List(int domain, EExternalKind kind) const {
        return m_Lists[kind][domain];
    }
    int GetCount() const { return static_cast<int>(m_All.size()); }

private:
    std::deque<CExternal> m_All; // the lists point into it
    std::array<std::array<std::vector<const CExternal*>, kDomainCount>, 2> m_Lists;
};
