/*
 * Reads an effects folder's configuration through the entity script loader and hands the
 * sub-folder names it finds back through the caller's strings.
 */
#include "fx_config.h"

#include <utility>

#include "entities/entity_script.h"
#include "foundation/virtual_file.h"

void ReadEffectFolders(const char* path, CString& mesh, CString& texture, CString& anim,
                       CString& automaton, CString& program) {
    if (CVirtualFile::FindRoot(path) < 0) return;
    CEntityScript script;
    if (!script.Load(path)) return;
    const CEntityScriptEntry* entry = script.GetEntry(kEntityPath, 0);
    if (!entry) return;
    const std::pair<int, CString*> keys[] = {{kKeyMesh, &mesh},
                                             {kKeyTexture, &texture},
                                             {kKeyAnim, &anim},
                                             {kKeyAuto, &automaton},
                                             {kKeyProgram, &program}};
    for (const auto& [keyword, folder] : keys) {
        // Read into a temporary, so a failed lookup cannot disturb the default the caller already
        // put in its string.
        CString value;
        if (script.GetEntryValue(entry, keyword, 0, 0, value)) *folder = value;
    }
}
