#pragma once

#include <vector>

#include "foundation/named_object.h"
#include "foundation/object_list.h"

// The ids of a list's objects, in list order.
inline std::vector<int> Ids(const CObjectList& list) {
    std::vector<int> ids;
    for (const CNamedObject* node : list) ids.push_back(node->GetId());
    return ids;
}
