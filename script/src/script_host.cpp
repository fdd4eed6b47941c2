#include "script/script_host.h"

uint32_t CScriptHost::CallExternal(const CExternal&, int, std::span<const CExternalArg>) {
    return 0;
}
bool CScriptHost::ReadScriptFile(const std::string&, std::string&) {
    return false;
}
bool CScriptHost::BuildScopeObjects(CInterp&, int, const CScriptParser&) {
    return true;
}
void CScriptHost::StartFight(uint32_t, uint32_t) {}
bool CScriptHost::GetCombatResult(uint32_t, uint32_t* count) {
    *count = 0;
    return false;
}
bool CScriptHost::IsOrientDone(uint32_t) {
    return true;
}
bool CScriptHost::IsCommentRunning() {
    return false;
}
bool CScriptHost::FindEvent(uint32_t, uint32_t*, bool*) {
    return false;
}
bool CScriptHost::TestDialog(uint32_t, int, uint32_t, uint32_t*) {
    return false;
}
int32_t CScriptHost::GetCurrentArea() {
    return 0;
}
void CScriptHost::OpenQuest(unsigned, bool, bool) {}
void CScriptHost::EnterArea(uint32_t) {}
void CScriptHost::OpenChapter(unsigned) {}
void CScriptHost::CloseChapter() {}
void CScriptHost::LockPlayer(bool) {}
bool CScriptHost::IsPlayerExitPending() {
    return false;
}
bool CScriptHost::AddStateWatch(CSyncWatcher*, uint32_t) {
    return false;
}
void CScriptHost::RemoveStateWatch(CSyncWatcher*, uint32_t) {}
bool CScriptHost::AddPulseWatch(CSyncWatcher*, uint32_t) {
    return false;
}
void CScriptHost::RemovePulseWatch(CSyncWatcher*, uint32_t) {}
bool CScriptHost::AddGotoWatch(CSyncWatcher*, uint32_t) {
    return false;
}
void CScriptHost::RemoveGotoWatch(CSyncWatcher*, uint32_t) {}
bool CScriptHost::AddFXCallback(CSyncWatcher*) {
    return false;
}
void CScriptHost::RemoveFXCallback(CSyncWatcher*, uint32_t) {}
bool CScriptHost::IsStreamPlaying() {
    return false;
}
