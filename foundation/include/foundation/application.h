#pragma once

#include "foundation/callback.h"

#include <exception>
#include <memory>

class CApplication;

using CInitHook = CCallbackSlot<CApplication*, bool>;
using CExitHook = CCallbackSlot<CApplication*, void>;
using CExceptionHook = CCallbackSlot<const std::exception&, void>;

// The stateless application object handed to the entry hooks.
class CApplication {
public:
    // Runs the program through its hooks and the scheduler, then ends the process.
    [[noreturn]] void RunApplication(int argumentCount, char** arguments);
    // Runs the exit hook, then ends the process with the given code.
    [[noreturn]] void FatalExit(int exitCode);

    // The body of RunApplication without ending the process: returns the exit code.
    int Run(int argumentCount, char** arguments);
};

void SetInitHook(const CInitHook& hook);
void SetExitHook(const CExitHook& hook);
void SetExceptionHook(const CExceptionHook& hook);

// The command line split into arguments: up to kMaxArguments pointers into one buffer owned by
// the table. A token that begins with a double quote runs to the next double quote.
class CArgumentTable {
public:
    static constexpr int kMaxArguments = 256;

    void Split(const char* commandLine);
    int GetCount() const { return m_Count; }
    char** GetArguments() { return m_Arguments; }
    const char* operator[](int index) const { return m_Arguments[index]; }

private:
    std::unique_ptr<char[]> m_pBuffer;
    char* m_Arguments[kMaxArguments] = {};
    int m_Count = 0;
};

// The process entry: keeps the four values, splits the command line and runs the application.
[[noreturn]] void WinMain(void* instance, void* previousInstance, const char* commandLine,
                          int showCommand);
// The host's main(): rebuilds the command-line text from argv (quoting arguments that hold
// blanks) and enters WinMain with it.
[[noreturn]] void HostMain(int argc, char** argv);

// Values the entry keeps for the whole run.
void* GetInstanceHandle();
const char* GetCommandLineText();
int GetShowCommand();
int GetArgumentCount();
char** GetArgumentTable();
CApplication& GetApplication();
