/*
 * Answers the script calls of the SYS, NAR, INT, CAM, TIM and DEC domains. A row reads its
 * arguments from CExtCall and calls the engine or the world; a command row then returns 0, while
 * an expression row returns what it learned. WorldHandlers hands the table to HandlerTable in
 * game_host.cpp, which binds the rows to the registrations with the same domain, kind and name. No
 * state is kept here.
 */
#include "adventure/engine.h"
#include "adventure/world_services.h"
#include "ext_handlers.h"

namespace {

// "AREA" answers this decimal number, not the none id, while no area is loaded.
constexpr uint32_t kNoArea = 88888888u;

// CDNUM, COMMENT and the timers' PAUSE each stand here as a question and as a command; the kind
// keeps the two apart in the lookup. CDNUM needs nothing from the engine: the question gives 1 and
// the command does nothing.
constexpr CExtHandler kWorldHandlers[] = {
    {kSys, kExpression, "CDNUM", [](const CExtCall&) { return 1u; }},
    {kSys, kCommand, "CDNUM", [](const CExtCall&) { return 0u; }},

    {kNar, kExpression, "COMMENT",
     [](const CExtCall& c) { return Flag(c.engine.GetTimedLine() != kExtNone); }},
    {kNar, kCommand, "COMMENT",
     [](const CExtCall& c) {
         c.engine.PostSignal(c.U(0));
         return 0u;
     }},

    {kInt, kCommand, "CONTROL",
     [](const CExtCall& c) {
         c.engine.TakeControl(c.U(0));
         return 0u;
     }},
    {kInt, kCommand, "GOZI",
     [](const CExtCall& c) {
         c.world.RequestExitToZI(c.U(0), c.U(1), false);
         return 0u;
     }},
    {kInt, kCommand, "GOLAND",
     [](const CExtCall& c) {
         c.world.RequestExitToLand(c.U(0), c.U(1));
         return 0u;
     }},

    {kCam, kExpression, "LOCKED", [](const CExtCall& c) { return Flag(c.world.IsCameraLocked()); }},
    {kCam, kExpression, "FIXED", [](const CExtCall& c) { return Flag(c.world.IsCameraFixed()); }},
    {kCam, kExpression, "ACTIVE",
     [](const CExtCall& c) { return Flag(c.world.IsCameraActive(c.U(0))); }},
    {kCam, kExpression, "TRIGACTIVE",
     [](const CExtCall& c) { return Flag(c.world.IsCameraTrigActive(c.U(0))); }},
    {kCam, kCommand, "TRACK",
     [](const CExtCall& c) {
         // Read as signed, so a script value of 0xFFFFFFFF arrives as -1.
         c.engine.SetTrackedEntity(c.I(0));
         return 0u;
     }},
    {kCam, kCommand, "LOCK",
     [](const CExtCall& c) {
         c.world.LockCamera();
         return 0u;
     }},
    {kCam, kCommand, "UNLOCK",
     [](const CExtCall& c) {
         c.world.UnlockCamera();
         return 0u;
     }},
    // Registered twice; both rows are this handler.
    {kCam, kCommand, "FIX",
     [](const CExtCall& c) {
         c.world.FixCamera();
         return 0u;
     }},
    {kCam, kCommand, "UNFIX",
     [](const CExtCall& c) {
         c.world.UnfixCamera();
         return 0u;
     }},
    {kCam, kCommand, "FORCE",
     [](const CExtCall& c) {
         // The -1 is fixed and no script can set it, so the yes/no flag is the script's second
         // argument but the call's third.
         c.world.ForceCamera(c.U(0), -1, c.Yes(1));
         return 0u;
     }},
    {kCam, kCommand, "ENABLE",
     [](const CExtCall& c) {
         c.world.EnableCamera(c.U(0), -1);
         return 0u;
     }},
    {kCam, kCommand, "DISABLE",
     [](const CExtCall& c) {
         c.world.DisableCamera(c.U(0), -1);
         return 0u;
     }},
    {kCam, kCommand, "ENABLETRIG",
     [](const CExtCall& c) {
         c.world.EnableCameraTrig(c.U(0), -1);
         return 0u;
     }},
    {kCam, kCommand, "DISABLETRIG",
     [](const CExtCall& c) {
         c.world.DisableCameraTrig(c.U(0), -1);
         return 0u;
     }},
    {kCam, kCommand, "RETARGET",
     [](const CExtCall& c) {
         // Only the value 1 gives true; 2, 0 or no argument at all gives false.
         c.world.RetargetCamera(c.Yes(0));
         return 0u;
     }},

    {kTim, kExpression, "ACTIVE",
     [](const CExtCall& c) { return Flag(c.world.IsTimerActive(c.U(0))); }},
    {kTim, kExpression, "PAUSE",
     [](const CExtCall& c) { return Flag(c.world.IsTimerPaused(c.U(0))); }},
    {kTim, kExpression, "VALUE",
     [](const CExtCall& c) { return static_cast<uint32_t>(c.world.GetTimerValue(c.U(0))); }},
    {kTim, kCommand, "ADD",
     [](const CExtCall& c) {
         c.world.AddTimer(c.U(0));
         return 0u;
     }},
    {kTim, kCommand, "DEL",
     [](const CExtCall& c) {
         c.world.DeleteTimer(c.U(0));
         return 0u;
     }},
    {kTim, kCommand, "START",
     [](const CExtCall& c) {
         c.world.StartTimer(c.U(0));
         return 0u;
     }},
    {kTim, kCommand, "STOP",
     [](const CExtCall& c) {
         c.world.StopTimer(c.U(0));
         return 0u;
     }},
    {kTim, kCommand, "PAUSE",
     [](const CExtCall& c) {
         c.world.PauseTimer(c.U(0), 0);
         return 0u;
     }},
    {kTim, kCommand, "CONT",
     [](const CExtCall& c) {
         c.world.ContinueTimer(c.U(0), 0);
         return 0u;
     }},

    {kDec, kExpression, "AREA",
     [](const CExtCall& c) {
         unsigned area = 0;
         // The fallback is 88888888 in decimal, while kExtNone is 143165576, so a script that
         // tests for "no area" must compare with the first.
         return c.world.GetAreaID(area) ? area : kNoArea;
     }},
    {kDec, kExpression, "AREAZI",
     [](const CExtCall& c) {
         int kind = 0;
         // The && looks at kind only when the world could give one; the 0 it starts with would not
         // match either.
         return Flag(c.world.GetAreaKind(kind) && kind == 3);
     }},
    {kDec, kCommand, "PUSHPARENT",
     [](const CExtCall& c) {
         c.world.SetParentLand(c.U(0));
         return 0u;
     }},
};

} // namespace

// HandlerTable keeps pointers to these rows, so the table must stay in static storage.
std::span<const CExtHandler> WorldHandlers() {
    return kWorldHandlers;
}
