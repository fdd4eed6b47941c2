#pragma once

#include "adventure/bj_info.h"
#include "foundation/named_object.h"

#include <cstdint>
#include <memory>

// An engine message: the kind (1 to 17) is the id, then four argument words. A kind-6 message
// owns its situation record; moving the message moves the record with it.
class CSrvEvtMsg : public CNamedObject {
public:
    CSrvEvtMsg(int kind, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4 = 0)
        : CNamedObject(kind, 0), m_Arg{a1, a2, a3, a4} {}
    int GetKind() const { return GetId(); }
    uint32_t m_Arg[4];
    std::unique_ptr<BJInfo> m_pInfo;
};
