#pragma once

#include "script/external.h"

#include <cstdint>
#include <span>

class CAEngine;
class CAudioServices;
class CWorldServices;
class SrvEvt;

struct CExtHandler;

// A truth as the scripts' value: 1 or 0.
inline uint32_t Flag(bool value) {
    return value ? 1u : 0u;
}

// What one external call works on: the engine, its server, the world, the sound system, the
// calling script's scope and the argument values.
struct CExtCall {
    CAEngine& engine;
    CWorldServices& world;
    CAudioServices* audio;
    SrvEvt* server;
    unsigned scope;
    std::span<const CExternalArg> args;
    const CExtHandler& handler;

    uint32_t U(size_t i) const { return i < args.size() ? args[i].value : 0; }
    int I(size_t i) const { return static_cast<int>(U(i)); }
    // A yes/no argument is yes only when it is 1.
    bool Yes(size_t i) const { return U(i) == 1; }
    // The text of a quoted argument; an argument that is not a text gives an empty name.
    const char* Text(size_t i) const { return i < args.size() && args[i].text ? args[i].text : ""; }
};

// The handler of one registration, with the two values a family of handlers is told apart by
// (the dialog command code and topic list, a link kind, ...).
struct CExtHandler {
    EScriptDomain domain;
    EExternalKind kind;
    const char* name;
    uint32_t (*call)(const CExtCall& call);
    int code = 0;
    int list = 0;
};

std::span<const CExtHandler> WorldHandlers();  // SYS, NAR, INT, CAM, TIM, DEC
std::span<const CExtHandler> ObjectHandlers(); // OBJ, INV, DOO, COL, VFX, TRG, SND
std::span<const CExtHandler> EventHandlers();  // EVT, DLG, BDC, BJE, FIG

constexpr uint32_t kExtNone = 0x08888888u;
