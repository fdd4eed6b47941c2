/*
 * Runs compiled script nodes. Statements act through Execute, conditions answer through Test, and
 * both draw their numbers from operands that read a variable, return a stored value or call the
 * host. Handlers combine a host query with their own Done and Count state to decide whether their
 * block is due.
 */
#include "script_node.h"

#include "foundation/text_reader.h"
#include "script/interp.h"
#include "script/script_host.h"

#include <array>

uint32_t CScriptValue::Evaluate(CInterp& interp, int, unsigned) {
    return m_Kind == kVariable ? interp.GetVar(m_Value) : m_Value;
}

CExternalArg CScriptValue::EvaluateArg(CInterp& interp, int scope, unsigned line) {
    CExternalArg arg;
    arg.value = Evaluate(interp, scope, line);
    // The text is borrowed from this operand, which must outlive the use of the argument.
    if (m_Kind == kText) arg.text = m_Text.c_str();
    return arg;
}

uint32_t CExternalCall::Execute(CInterp& interp, int scope, unsigned line) {
    std::array<CExternalArg, 8> args;
    // At most eight arguments are evaluated and passed; further ones are dropped.
    size_t count = std::min(m_Args.size(), args.size());
    for (size_t i = 0; i < count; ++i) args[i] = m_Args[i]->EvaluateArg(interp, scope, line);
    return m_pExternal->Call(interp.GetHost(), scope, std::span(args.data(), count));
}

bool CScriptNode::Execute(CInterp& interp) {
    if (m_Kind == kExternal && m_pFirst) m_pFirst->Evaluate(interp, m_Scope, m_Line);
    return true;
}

bool CSetNode::Execute(CInterp& interp) {
    switch (m_Code) {
    case kEndc:
        interp.SetChapterEnd();
        return true;
    case kRun:
        interp.SetRequestedCtr(m_pFirst->m_Value);
        return true;
    case kOver:
        interp.SetGameOver(m_pFirst->m_Value);
        return true;
    case kFight:
        interp.GetHost().StartFight(m_pFirst->m_Value, m_pSecond->m_Value);
        return true;
    case kCpc:
        interp.PlayCinematic(m_pFirst->m_Text);
        return true;
    default:
        // The codes handled above have returned; those left are assignments that need both
        // operands.
        break;
    }
    uint32_t target = m_pFirst->m_Value;
    uint32_t value = m_pSecond->Evaluate(interp, m_Scope, m_Line);
    uint32_t current = interp.GetVar(target);
    switch (m_Code) {
    case kSetVar:
        current = value;
        break;
    case kAdd:
        current += value;
        break;
    case kSub:
        // Arithmetic is unsigned and wraps: 3 minus 5 stores 4294967294.
        current -= value;
        break;
    case kMul:
        current *= value;
        break;
    case kDiv:
        if (value == 0) {
            // A script that divides by zero keeps its variable and goes on.
            WarnLineError(m_pPath ? m_pPath->c_str() : "", m_Line, "division par zéro.");
            return true;
        }
        current /= value;
        break;
    default:
        break;
    }
    interp.SetVar(target, current);
    return true;
}

bool CIfNode::Test(CInterp& interp) {
    // The rest of the chain is tested first and may settle the result, in which case this clause's
    // operands aren't evaluated. NOT covers the combined result: with AND, a false rest and NOT
    // set, the answer is true.
    if (m_pNext) {
        bool next = m_pNext->Test(interp);
        if (m_Link == 1 && !next) return m_bNot;
        if (m_Link == 0 && next) return !m_bNot;
    }
    uint32_t left = m_pFirst->Evaluate(interp, m_Scope, m_Line);
    uint32_t right = m_pSecond->Evaluate(interp, m_Scope, m_Line);
    bool result = false;
    switch (m_Operator) {
    case 1:
        result = left == right;
        break;
    case 2:
        result = left != right;
        break;
    case 3:
        result = left > right;
        break;
    case 4:
        result = left < right;
        break;
    case 5:
        result = left >= right;
        break;
    case 6:
        result = left <= right;
        break;
    default:
        break;
    }
    return m_bNot ? !result : result;
}

// For a PERM handler, m_Count is the number of completions already answered. With m_Count 1 and
// completions 3, two calls return true and the third false. A true answer uses up one completion,
// so the Test methods call this last. Other handlers are held back by m_bDone instead.
bool CHandlerNode::Due(uint32_t completions) {
    if (!m_bPerm) return true;
    if (m_Count >= completions) return false;
    ++m_Count;
    return true;
}

bool COnEventNode::Test(CInterp& interp) {
    if (m_bDone) return false;
    uint32_t id = m_pFirst->Evaluate(interp, m_Scope, m_Line);
    uint32_t count = 0;
    bool commentShown = false;
    if (!interp.GetHost().FindEvent(id, &count, &commentShown)) return false;
    // Checked before Due, so that a completion isn't used up while the host reports its comment as
    // shown.
    if (count == 0 || commentShown) return false;
    return Due(count);
}

bool COnDialogNode::Test(CInterp& interp) {
    if (m_bDone) return false;
    uint32_t subject = m_pSecond->Evaluate(interp, m_Scope, m_Line);
    uint32_t id = m_pFirst->Evaluate(interp, m_Scope, m_Line);
    uint32_t count = 0;
    if (!interp.GetHost().TestDialog(id, m_Topic, subject, &count)) return false;
    return Due(count);
}

bool COnFightNode::Test(CInterp& interp) {
    if (m_bDone) return false;
    uint32_t id = m_pFirst->Evaluate(interp, m_Scope, m_Line);
    uint32_t count = 0;
    if (!interp.GetHost().GetCombatResult(id, &count)) return false;
    return Due(count);
}

// The lists own their nodes, so raw pointers into them are invalid afterwards.
void CScriptScope::Clear() {
    ctrs.clear();
    exit.clear();
    loop.clear();
    init.clear();
    values.clear();
    constants.clear();
    variables.clear();
    base = 0;
    loaded = false;
    path.clear();
}
