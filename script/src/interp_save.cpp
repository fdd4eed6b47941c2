#include "script/interp.h"
#include "script_node.h"

bool CScriptNode::Save(CInterp&) {
    return true;
}
bool COnEventNode::Save(CInterp&) {
    return true;
}
bool COnDialogNode::Save(CInterp&) {
    return true;
}
bool COnFightNode::Save(CInterp&) {
    return true;
}
bool CHandlerNode::Restore() {
    return true;
}
bool COnFightNode::Restore() {
    return true;
}

CInterp::CInterp(CScriptHost& host, std::string folder)
    : m_Host(host), m_Folder(std::move(folder)) {
    Init();
}
int CInterp::RestoreScripts() {
    return 2;
}
bool CInterp::Save() {
    return true;
}
bool CInterp::GetRestoredPosition(unsigned*, unsigned*, unsigned*, int32_t*) const {
    return false;
}
