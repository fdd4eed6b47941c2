/*
 * Supplies the voice copy with its file listing and file copying functions through one shared,
 * replaceable table.
 */
#include "foundation/object_list.h"
#include "platform/system.h"
#include "shell/copy_voices_task.h"

namespace {

bool ListVoiceFiles(const char* folder, std::vector<std::string>& names) {
    std::string pattern = folder ? folder : "";
    // The folder must end in its separator, since none is added here.
    pattern += "*.qms";
    CObjectList list;
    if (!ListFiles(pattern.c_str(), true, list)) return false;
    for (CNamedObject* node : list) names.emplace_back(node->GetName() ? node->GetName() : "");
    list.DeleteAll();
    return true;
}

} // namespace

CVoiceCopyHooks& GetVoiceCopyHooks() {
    static CVoiceCopyHooks hooks{&ListVoiceFiles, &CopyFileNormal};
    return hooks;
}
