#pragma once

#include "foundation/string.h"

// The sub-folders of an effects folder's "fxauto.cfg": the first value of each key of the first
// "Path" entry; a missing file or key leaves its folder as it is.
void ReadEffectFolders(const char* path, CString& mesh, CString& texture, CString& anim,
                       CString& automaton, CString& program);
