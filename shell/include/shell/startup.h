#pragma once

#include "foundation/application.h"
#include "foundation/wstring.h"

#include <exception>

// The three entry hooks.
bool OnAppInit(CApplication* application);
void OnAppExit(CApplication* application);
void OnAppException(const std::exception& exception);

bool AppStartup(CApplication* application);
// Releases everything start-up made; safe at any point of start-up and when run twice.
void AppShutdown();
[[noreturn]] void FatalMessage(int exitCode, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] void FatalMessageW(int exitCode, const CWString& text);
void ShowRuntimeException(const char* text);
void CreateShellProcesses();
void PlayLogoMovies();
void StartVoicesCopy();
// The application object copied at start-up (null before).
CApplication* GetShellApplication();
// Forgets what start-up recorded (tests).
void ResetShellState();

// The start-up catalog's messages.
enum : int { kMsgNoInstall = 100, kMsgNoCdDrive = 101, kMsgInsertDisc = 102, kMsgDvd = 103 };
CWString GetInstallMessage(int id);
