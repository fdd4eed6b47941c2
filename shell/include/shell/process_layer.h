#pragma once

#include "foundation/object_list.h"
#include "gfx2d/rect.h"

class CProcess;
class CTask;

// The shell's process layer: the process list (foundation's GetProcessList), the modal stack
// (GetModalList) and the draw list, walked once a frame by the main step.

// Adds a constructed process. Not modal: true when it was added, false when its Begin failed.
// Modal: returns when its modal loop ends, with its modal result. A failed Begin with fatal set
// ends the program with exit code 1.
unsigned char AddProcess(CProcess* process, bool keepActive, bool modal, bool fatal);
// Unlinks the process and deletes its draw entry; the process itself is not deleted.
void RemoveProcess(CProcess* process);
CProcess* FindProcess(const char* name, const CProcess* after = nullptr);
CProcess* FindProcessById(int id, const CProcess* after = nullptr);
CProcess* FindModalProcessById(int id, const CProcess* after = nullptr);
void SetProcessDrawLayer(CProcess* process, int layer);
// Removes and deletes a process that its maker keeps, given with the id it was made with, but
// only while the process list still holds it: the list deletes what it holds when the program
// ends (before the screens that made them go), and a process may end itself, so the maker's
// pointer can be stale by then.
void DeleteKeptProcess(CProcess* process, int id);
// The draw entries: plain named objects with the process's name and id, the layer as key.
CObjectList& GetDrawList();

// The step of the main task, once per scheduler pass.
void AppMainStep(CTask* task);
CTask& GetMainTask();
// Stops the main task and ends the program through the application object.
[[noreturn]] void ShellExit(int exitCode);

void GetMousePosition(CPoint& point);
void SetMouseCursor(int shape);
void SetBusyCursor(bool on);

// Program-wide flags of the shell.
bool GetWindowWasActive();
void SetWindowWasActive(bool on);
bool IsInputInactive();
void SetInputInactive(bool on);
bool IsGameStarted();
void SetGameStarted(bool on);

// Draws a full-screen picture of the Screens folder ("Couv" is the cover); false when it cannot
// be read or there is no screen to draw it on.
bool ShowScreenPicture(const char* name, bool fadeIn);
bool ShowCoverPicture(bool fadeIn);
void FadeScreenToBlack();

// Deletes every process of the process list, the modal stack and the draw list (shutdown and
// tests).
void ClearProcessLayer();
