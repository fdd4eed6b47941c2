#pragma once

#include "script/external.h"
#include "script/script_records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInterp;
class CScriptNode;
using CNodeList = std::vector<std::unique_ptr<CScriptNode>>;

// An operand: an integer (constants are already replaced by their values), a variable number, a
// text (evaluates to its handle) or an external call.
class CScriptValue {
public:
    enum EKind : int { kInteger = 1, kVariable = 2, kText = 3, kCall = 4 };

    CScriptValue(int kind, uint32_t value) : m_Kind(kind), m_Value(value) {}
    CScriptValue(std::string text, uint32_t handle)
        : m_Kind(kText), m_Value(handle), m_Text(std::move(text)) {}
    virtual ~CScriptValue() = default;

    virtual uint32_t Evaluate(CInterp& interp, int scope, unsigned line);
    CExternalArg EvaluateArg(CInterp& interp, int scope, unsigned line);

    int m_Kind;
    uint32_t m_Value; // integer, variable number or text handle
    std::string m_Text;
};

class CExternalCall : public CScriptValue {
public:
    explicit CExternalCall(const CExternal& external)
        : CScriptValue(kCall, 0), m_pExternal(&external) {}

    uint32_t Evaluate(CInterp& interp, int scope, unsigned line) override {
        return Execute(interp, scope, line);
    }
    uint32_t Execute(CInterp& interp, int scope, unsigned line);

    const CExternal* m_pExternal;
    std::vector<std::unique_ptr<CScriptValue>> m_Args;
};

// A compiled statement. Kinds: 1 external command, 2 SET family, 3 condition, 4 wait.
class CScriptNode {
public:
    enum EKind : int { kExternal = 1, kSet = 2, kCondition = 3, kWait = 4 };

    CScriptNode(int kind, int scope, unsigned line) : m_Kind(kind), m_Scope(scope), m_Line(line) {}
    virtual ~CScriptNode() = default;
    CScriptNode(const CScriptNode&) = delete;
    CScriptNode& operator=(const CScriptNode&) = delete;

    virtual bool Execute(CInterp& interp);
    // Writes the node's save block, if it has one.
    virtual bool Save(CInterp& interp);

    int m_Kind;
    int m_Scope;
    std::unique_ptr<CScriptValue> m_pFirst;
    std::unique_ptr<CScriptValue> m_pSecond;
    unsigned m_Line;
};

class CSetNode : public CScriptNode {
public:
    enum ECode : int { kSetVar, kAdd, kSub, kMul, kDiv, kEndc, kRun, kOver, kFight, kCpc };

    CSetNode(int code, int scope, unsigned line) : CScriptNode(kSet, scope, line), m_Code(code) {}
    bool Execute(CInterp& interp) override;

    int m_Code;
    const std::string* m_pPath = nullptr; // for the division warning
};

// A condition: an IF clause chain or a handler, with its child block.
class CCondNode : public CScriptNode {
public:
    enum EHandler : int { kIf = 0, kOnEvent = 1, kOnDialog = 2, kOnFight = 5 };

    CCondNode(int handler, int scope, unsigned line)
        : CScriptNode(kCondition, scope, line), m_Handler(handler) {}

    bool Execute(CInterp& interp) override { return Test(interp); }
    virtual void MarkDone() {}
    virtual bool Test(CInterp& interp) = 0;
    // Reads Done and Count back from the current block of the saved game.
    virtual bool Restore() { return true; }

    CNodeList m_Children;
    std::unique_ptr<CCondNode> m_pNext;
    int m_Link = 0; // 1 AND, 0 OR
    bool m_bNot = false;
    int m_Operator = 0;
    int m_Handler;
    bool m_bDone = false;
};

class CIfNode : public CCondNode {
public:
    CIfNode(int scope, unsigned line) : CCondNode(kIf, scope, line) {}
    bool Test(CInterp& interp) override;
};

// The handlers share the PERM and Count logic.
class CHandlerNode : public CCondNode {
public:
    CHandlerNode(int handler, int scope, unsigned line, bool perm)
        : CCondNode(handler, scope, line), m_bPerm(perm) {}
    void MarkDone() override {
        if (!m_bPerm) m_bDone = true;
    }
    bool Restore() override;

    bool m_bPerm;
    uint32_t m_Count = 0;

protected:
    bool Due(uint32_t completions);
};

class COnEventNode : public CHandlerNode {
public:
    COnEventNode(int scope, unsigned line, bool perm) : CHandlerNode(kOnEvent, scope, line, perm) {}
    bool Test(CInterp& interp) override;
    bool Save(CInterp& interp) override;
};

class COnDialogNode : public CHandlerNode {
public:
    COnDialogNode(int scope, unsigned line, bool perm, int topic)
        : CHandlerNode(kOnDialog, scope, line, perm), m_Topic(topic) {}
    bool Test(CInterp& interp) override;
    bool Save(CInterp& interp) override;

    int m_Topic;
};

class COnFightNode : public CHandlerNode {
public:
    COnFightNode(int scope, unsigned line, bool perm) : CHandlerNode(kOnFight, scope, line, perm) {}
    bool Test(CInterp& interp) override;
    bool Save(CInterp& interp) override;
    bool Restore() override;
};

// The compiled scripts of one scope.
struct CScriptProg {
    int number = 0;
    CNodeList nodes;
};

struct CScriptCtr {
    uint32_t id = 0;
    std::vector<CScriptProg> programs;
};

struct CScriptScope {
    std::vector<uint32_t> values;
    uint32_t base = 0;
    bool loaded = false;
    std::string path;
    std::vector<CScriptDecl> constants;
    std::vector<CScriptDecl> variables;
    CNodeList init;
    CNodeList loop;
    CNodeList exit;
    std::vector<std::unique_ptr<CScriptCtr>> ctrs;

    uint32_t Count() const { return static_cast<uint32_t>(values.size()); }
    void Clear();
};
