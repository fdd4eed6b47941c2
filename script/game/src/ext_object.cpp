/*
 * Answers the script calls on objects, inventories, doors, collisions, effects, triggers and
 * sounds. The code is one constant table: each row pairs a domain, a kind and a name with a
 * function that reads the script's arguments from CExtCall and passes them on to the engine, the
 * world or the sound system. HandlerTable in game_host.cpp takes the table through ObjectHandlers,
 * matches its rows with the registrations and keeps pointers to them; CallExternal then runs a row
 * by its number. Nothing is remembered here between calls, so whatever a command changes lives
 * behind the services it calls.
 */
#include "adventure/audio_services.h"
#include "adventure/engine.h"
#include "adventure/world_services.h"
#include "ext_handlers.h"

namespace {

// Gives OWNPL and EXISTPL the player's id where OWN and EXIST read argument 0, so their remaining
// arguments move down by one: OWN asks with arguments 0, 2 and 1, OWNPL with the player and
// arguments 1 and 0. The player is asked for at each call and not stored, so a row follows a
// change of player. PUTPL, PUTPLQ and REMPL don't need it, because they go to engine calls that
// are given no owner.
unsigned Player(const CExtCall& c) {
    return static_cast<unsigned>(c.engine.GetPlayer());
}

// The stream slot of the scripts (slot 0 holds the spoken lines).
constexpr int kScriptStreamSlot = 1;

// Each row's body acts and the command answers 0; a value row answers its expression.
#define EXT_COMMAND(domain, name, body)                                                            \
    {                                                                                              \
        domain, kCommand, name, [](const CExtCall& c) {                                            \
            body;                                                                                  \
            return 0u;                                                                             \
        }                                                                                          \
    }
// The return type is written out so that the expression converts to uint32_t; without it, an
// expression of type int or bool would give the lambda a type that doesn't fit the handler's
// function pointer. Neither macro's lambda captures anything, which is what lets it become a plain
// pointer in a constant table. Commas in an argument must stay inside parentheses, as in
// HasAttached(c.I(0), 0), or the preprocessor takes them for further macro arguments. The code and
// list fields keep their default 0.
#define EXT_VALUE(domain, name, expression)                                                        \
    {                                                                                              \
        domain, kExpression, name, [](const CExtCall& c) -> uint32_t { return expression; }        \
    }

// A row is found by domain, kind and name together, so ENMAIND can be both a question and a
// command. Script order and engine order differ in places: OWN, REM and PUT send argument 2 before
// argument 1. LOAD, LOADMAING, LOADMAIND and LOADMAINGD share AddPerso, with kExtNone in the place
// of a hand item that isn't given. Each hand item moves the three yes/no flags up by one: they
// start at argument 3 for LOAD, 4 with one item and 5 with two. A missing argument reads as 0, no
// or an empty text, without an error.
constexpr CExtHandler kObjectHandlers[] = {
    EXT_VALUE(kObj, "ACTIVE", Flag(c.engine.IsPersoActive(c.U(0)))),
    EXT_VALUE(kObj, "LOCKED", Flag(c.world.IsLocked(c.I(0)))),
    EXT_VALUE(kObj, "USRLOCKED", Flag(c.world.IsUserLocked(c.I(0)))),
    EXT_VALUE(kObj, "ENMAING", Flag(c.world.HasAttached(c.I(0), 0))),
    EXT_VALUE(kObj, "ENMAIND", Flag(c.world.HasAttached(c.I(0), 1))),
    EXT_VALUE(kObj, "ENMAIN", Flag(c.world.IsHeld(c.U(0)))),
    EXT_VALUE(kObj, "SURTETE", Flag(c.world.HasAttached(c.I(0), 3))),
    EXT_COMMAND(kObj, "AATARGET", c.engine.SetAATarget(c.U(0), c.U(1))),
    EXT_COMMAND(kObj, "DISABLE", c.engine.DisablePerso(c.U(0))),
    EXT_COMMAND(kObj, "ENABLE", c.engine.EnablePerso(c.U(0))),
    EXT_COMMAND(kObj, "SHOW", c.engine.ShowPerso(c.U(0))),
    EXT_COMMAND(kObj, "HIDE", c.engine.HidePerso(c.U(0))),
    EXT_COMMAND(kObj, "ENMAIND", c.engine.PutInRightHand(c.U(0), c.U(1))),
    EXT_COMMAND(kObj, "SUPMAIND", c.engine.ClearRightHand(c.U(0))),
    EXT_COMMAND(kObj, "ENMAING", c.engine.PutInLeftHand(c.U(0), c.U(1))),
    EXT_COMMAND(kObj, "SUPMAING", c.engine.ClearLeftHand(c.U(0))),
    EXT_COMMAND(kObj, "SURTETE", c.engine.PutOnHead(c.U(0), c.U(1))),
    EXT_COMMAND(kObj, "SUPTETE", c.engine.ClearHead(c.U(0))),
    EXT_COMMAND(kObj, "LOAD",
                c.engine.AddPerso(c.scope, c.U(0), c.U(1), c.U(2), kExtNone, kExtNone, c.Yes(3),
                                  c.Yes(4), c.Yes(5))),
    EXT_COMMAND(kObj, "LOADMAING",
                c.engine.AddPerso(c.scope, c.U(0), c.U(1), c.U(2), c.U(3), kExtNone, c.Yes(4),
                                  c.Yes(5), c.Yes(6))),
    EXT_COMMAND(kObj, "LOADMAIND",
                c.engine.AddPerso(c.scope, c.U(0), c.U(1), c.U(2), kExtNone, c.U(3), c.Yes(4),
                                  c.Yes(5), c.Yes(6))),
    EXT_COMMAND(kObj, "LOADMAINGD",
                c.engine.AddPerso(c.scope, c.U(0), c.U(1), c.U(2), c.U(3), c.U(4), c.Yes(5),
                                  c.Yes(6), c.Yes(7))),
    EXT_COMMAND(kObj, "LOADACCESS", c.engine.LoadAccess(c.scope, c.U(0), c.Yes(1))),
    EXT_COMMAND(kObj, "UNLOAD", c.engine.RemovePerso(c.U(0))),
    EXT_COMMAND(kObj, "UNLOADACCESS", c.engine.UnloadAccess(c.scope, c.U(0))),
    EXT_COMMAND(kObj, "LOCK", c.world.Lock(c.I(0), true)),
    EXT_COMMAND(kObj, "UNLOCK", c.world.Lock(c.I(0), false)),
    EXT_COMMAND(kObj, "USRLOCK", c.world.UserLock(c.I(0), true)),
    EXT_COMMAND(kObj, "USRUNLOCK", c.world.UserLock(c.I(0), false)),
    EXT_COMMAND(kObj, "SENDEVENT", c.engine.SendPulseByName(c.Text(1), c.I(0))),
    EXT_COMMAND(kObj, "ORIENTE", c.world.OrientToObj(c.I(0), c.I(1))),
    EXT_COMMAND(kObj, "MOVETOBOX", c.engine.MoveToBox(c.U(0), c.U(1))),
    EXT_COMMAND(kObj, "MOVETOOBJ", c.engine.MoveToObject(c.I(0), c.I(1))),
    // The distance goes to the object manager as written: it applies its unit scale itself.
    EXT_COMMAND(kObj, "GOTOBOX", c.world.GotoBox(c.I(0), c.U(1), 0, c.Yes(2))),
    EXT_COMMAND(kObj, "GOTOBOXNEAR", c.world.GotoBox(c.I(0), c.U(1), c.U(2), c.Yes(3))),
    EXT_COMMAND(kObj, "GOTOIBOX", c.world.GotoEntryBox(c.I(0), c.U(1), 0, c.Yes(2))),
    EXT_COMMAND(kObj, "GOTOIBOXNEAR", c.world.GotoEntryBox(c.I(0), c.U(1), c.U(2), c.Yes(3))),
    EXT_COMMAND(kObj, "GOTOOBJ", c.world.GotoObj(c.I(0), c.I(1), 0, c.Yes(2))),
    EXT_COMMAND(kObj, "GOTOOBJNEAR", c.world.GotoObj(c.I(0), c.I(1), c.U(2), c.Yes(3))),
    EXT_COMMAND(kObj, "ENABLECOLLIOBJ", c.engine.EnableColliObj(c.U(0))),
    EXT_COMMAND(kObj, "DISABLECOLLIOBJ", c.engine.DisableColliObj(c.U(0))),
    EXT_COMMAND(kObj, "ENABLECOLLIDEC", c.engine.EnableColliDec(c.U(0))),
    EXT_COMMAND(kObj, "DISABLECOLLIDEC", c.engine.DisableColliDec(c.U(0))),
    EXT_COMMAND(kObj, "ENABLECOLLIBOX", c.engine.EnableColliBox(c.U(0))),
    EXT_COMMAND(kObj, "DISABLECOLLIBOX", c.engine.DisableColliBox(c.U(0))),
    EXT_COMMAND(kObj, "ENABLEDECF", c.engine.SetObjDecLink(c.scope, c.U(0), c.U(1), true)),
    EXT_COMMAND(kObj, "DISABLEDECF", c.engine.SetObjDecLink(c.scope, c.U(0), c.U(1), false)),

    EXT_VALUE(kInv, "OWN", Flag(c.engine.OwnsItem(c.U(0), c.U(2), c.U(1)))),
    EXT_VALUE(kInv, "OWNPL", Flag(c.engine.OwnsItem(Player(c), c.U(1), c.U(0)))),
    EXT_VALUE(kInv, "EXIST", Flag(c.engine.HasInventory(c.U(0), c.U(1)))),
    EXT_VALUE(kInv, "EXISTPL", Flag(c.engine.HasInventory(Player(c), c.U(0)))),
    EXT_COMMAND(kInv, "REM", c.engine.RemoveFromInventory(c.U(0), c.U(2), c.U(1))),
    EXT_COMMAND(kInv, "PUTPL", c.engine.GiveToPlayer(c.U(1), c.U(0), false)),
    EXT_COMMAND(kInv, "PUTPLQ", c.engine.GiveToPlayer(c.U(1), c.U(0), true)),
    EXT_COMMAND(kInv, "REMPL", c.engine.TakeFromPlayer(c.U(1), c.U(0))),
    EXT_COMMAND(kInv, "ADD", c.engine.AddInventory(c.U(0), c.U(1))),
    EXT_COMMAND(kInv, "DEL", c.engine.DeleteInventory(c.U(0), c.U(1))),
    EXT_COMMAND(kInv, "PUT", c.engine.PutInInventory(c.U(0), c.U(2), c.U(1))),

    EXT_VALUE(kDoo, "LOCKED", Flag(c.engine.IsDoorLocked(c.U(0), c.U(1)))),
    EXT_COMMAND(kDoo, "LOCK", c.engine.LockDoor(c.scope, c.U(0), c.U(1))),
    EXT_COMMAND(kDoo, "UNLOCK", c.engine.UnlockDoor(c.scope, c.U(0), c.U(1))),
    EXT_COMMAND(kDoo, "OPEN", c.engine.OpenDoor(c.scope, c.U(0), c.U(1), c.Yes(2))),
    EXT_COMMAND(kDoo, "CLOSE", c.engine.CloseDoor(c.scope, c.U(0), c.U(1), c.Yes(2))),

    // Whatever the arguments.
    {kCol, kExpression, "ACTIVE", [](const CExtCall&) { return 1u; }},
    EXT_COMMAND(kCol, "ENABLE", c.engine.SetColliObjLink(c.scope, c.U(0), c.U(1), true)),
    EXT_COMMAND(kCol, "DISABLE", c.engine.SetColliObjLink(c.scope, c.U(0), c.U(1), false)),

    EXT_VALUE(kVfx, "DONE", Flag(c.engine.IsFXDone(c.U(0)))),
    EXT_VALUE(kVfx, "PAUSED", Flag(c.engine.IsFXPaused(c.U(0)))),
    EXT_COMMAND(kVfx, "START", c.engine.StartFX(c.U(0))),
    EXT_COMMAND(kVfx, "STOP", c.engine.StopFX(c.U(0))),
    EXT_COMMAND(kVfx, "PAUSE", c.engine.PauseFX(c.U(0))),
    EXT_COMMAND(kVfx, "RESUME", c.engine.ResumeFX(c.U(0))),
    EXT_COMMAND(kVfx, "LOAD", c.engine.LoadFX(c.scope, c.U(0), c.U(1), c.Yes(2))),
    EXT_COMMAND(kVfx, "LOADBOX", c.engine.LoadFXBox(c.scope, c.U(0), c.U(1), c.U(2), c.Yes(3))),
    EXT_COMMAND(kVfx, "LOADLINK",
                c.engine.LoadLinkFX(c.scope, c.U(0), c.U(1), c.Text(2), c.Yes(3))),
    EXT_COMMAND(kVfx, "UNLOAD", c.engine.UnloadFX(c.U(0))),
    EXT_COMMAND(kVfx, "LOADFLOAT", c.engine.LoadFloatFX(c.scope, c.U(0))),
    EXT_COMMAND(kVfx, "LINK", c.engine.LinkFX(c.U(0), c.U(1), c.Text(2))),
    EXT_COMMAND(kVfx, "UNLINK", c.engine.UnlinkFX(c.U(0), c.U(1))),

    EXT_COMMAND(kTrg, "DISABLESL", c.engine.SetExitLandLink(c.scope, c.U(0), c.U(1), false)),
    EXT_COMMAND(kTrg, "ENABLESL", c.engine.SetExitLandLink(c.scope, c.U(0), c.U(1), true)),
    EXT_COMMAND(kTrg, "DISABLESM", c.engine.SetExitModLink(c.scope, c.U(0), c.U(1), false)),
    EXT_COMMAND(kTrg, "ENABLESM", c.engine.SetExitModLink(c.scope, c.U(0), c.U(1), true)),
    EXT_COMMAND(kTrg, "DISABLEST", c.engine.SetExitTelLink(c.scope, c.U(0), c.U(1), false)),
    EXT_COMMAND(kTrg, "ENABLEST", c.engine.SetExitTelLink(c.scope, c.U(0), c.U(1), true)),
    EXT_COMMAND(kTrg, "DISABLESZ", c.engine.SetExitZILink(c.scope, c.U(0), c.U(1), false)),
    EXT_COMMAND(kTrg, "ENABLESZ", c.engine.SetExitZILink(c.scope, c.U(0), c.U(1), true)),

    EXT_VALUE(kSnd, "STREAMING",
              Flag(c.audio && c.audio->StreamingWorks() &&
                   c.audio->StreamState(kScriptStreamSlot) == CAudioServices::kStreamPlaying)),
    {kSnd, kExpression, "STRVOL",
     [](const CExtCall& c) -> uint32_t {
         // This row is written out because GetStreamVolume fills a variable, while EXT_VALUE takes
         // only an expression. The variable starts at 0 so that it has a defined value whatever
         // the call does with it.
         int volume = 0;
         // A failed read answers 0, so a script can't tell it from a stream whose volume is 0. A
         // negative volume would reach the script as a large number, -1 as 4294967295.
         return c.engine.GetStreamVolume(volume) ? static_cast<uint32_t>(volume) : 0u;
     }},
    EXT_COMMAND(kSnd, "ENABLEDEC", c.engine.SetDecSndLink(c.scope, c.U(0), c.U(1), true)),
    EXT_COMMAND(kSnd, "DISABLEDEC", c.engine.SetDecSndLink(c.scope, c.U(0), c.U(1), false)),
    EXT_COMMAND(kSnd, "LOAD2D", c.engine.LoadSound(c.scope, c.Text(0), c.U(1))),
    EXT_COMMAND(kSnd, "LOAD3D", c.engine.LoadSound3D(c.scope, c.Text(0), c.U(1), c.U(2), c.U(3))),
    EXT_COMMAND(kSnd, "UNLOAD", c.engine.UnloadSound(c.U(0))),
    EXT_COMMAND(kSnd, "PLAY", c.engine.PlaySound(c.U(0), c.I(1), c.Yes(2))),
    EXT_COMMAND(kSnd, "STOP", c.engine.StopSound(c.U(0))),
    // The stream commands take any value but 0 as yes.
    EXT_COMMAND(kSnd, "STREAM2D", c.engine.PlayStream(c.Text(0), c.I(1))),
    EXT_COMMAND(kSnd, "STOPSTR", c.engine.StopStream(c.U(0) != 0)),
    EXT_COMMAND(kSnd, "SETSTRVOL", c.engine.SetStreamVolume(c.I(0), c.U(1) != 0)),
    EXT_COMMAND(kSnd, "RSTSTRVOL", c.engine.RestoreStreamVolume(c.U(0) != 0)),
};

#undef EXT_COMMAND
#undef EXT_VALUE

} // namespace

// The span takes its length from the array, so a new row is seen without a count to update. The
// table has static storage, so the row pointers that HandlerTable keeps stay valid for the whole
// run; rows built on the stack or in a growing vector would leave them dangling.
std::span<const CExtHandler> ObjectHandlers() {
    return kObjectHandlers;
}
