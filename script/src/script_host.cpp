/*
 * Gives the script host's stock answers: apart from reading script files, the methods do nothing
 * and return a fixed result. Since the event, dialog and combat queries return false, no handler
 * that relies on them comes due with this host.
 */
#include "script/script_host.h"

#include "foundation/virtual_file.h"

namespace {

// Far above any story script; a larger file is not one.
constexpr std::int64_t kMaxScriptSize = 64 << 20;

} // namespace

uint32_t CScriptHost::CallExternal(const CExternal&, int, std::span<const CExternalArg>) {
    return 0;
}
// Returns false if the file can't be opened, has a size outside 0 to 67108864 bytes, or can't be
// read. An empty file succeeds without a read. The size limit also keeps the cast to 32 bits
// lossless. After a failed read, text has already been resized, so its content is meaningless.
bool CScriptHost::ReadScriptFile(const std::string& path, std::string& text) {
    CVirtualFile file;
    if (!file.Open(path.c_str(), kVfRead | kVfShareRead)) return false;
    std::int64_t size = file.GetSize();
    if (size < 0 || size > kMaxScriptSize) return false;
    text.assign(static_cast<size_t>(size), '\0');
    return size == 0 || file.Read(text.data(), static_cast<std::uint32_t>(size));
}
bool CScriptHost::BuildScopeObjects(CInterp&, int, const CScriptParser&) {
    return true;
}
void CScriptHost::StartFight(uint32_t, uint32_t) {}
bool CScriptHost::GetCombatResult(uint32_t, uint32_t* count) {
    *count = 0;
    return false;
}
// True here, unlike the neighbouring queries: nothing is reported as still pending.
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
bool CScriptHost::OpenQuest(unsigned, bool, bool) {
    return true;
}
void CScriptHost::EnterArea(uint32_t) {}
void CScriptHost::OpenChapter(unsigned) {}
void CScriptHost::CloseChapter() {}
void CScriptHost::LockPlayer(bool) {}
bool CScriptHost::IsPlayerExitPending() {
    return false;
}
// False tells the caller that no watch was registered.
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
