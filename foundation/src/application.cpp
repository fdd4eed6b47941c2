/*
 * Starts and ends the program around one shared entry state. HostMain joins the host's arguments
 * into a command line, WinMain stores it and splits it again, and RunApplication passes the
 * resulting table to Run and exits with its code. Run calls the init hook, the scheduler and the
 * exit hook in that order, so hooks have to be set before it starts. The accessors at the end read
 * the same state.
 */
#include "foundation/application.h"

#include "foundation/task.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// What the system would hand the program as its instance handle: never null, one per program.
char ProgramModule;

struct CEntryState {
    CInitHook initHook;
    CExitHook exitHook;
    CExceptionHook exceptionHook;
    void* instance = &ProgramModule;
    void* previousInstance = nullptr;
    std::string commandLine;
    int showCommand = 0;
    CArgumentTable arguments;
    int argumentCount = 0;
    char** argumentTable = nullptr;
    CApplication application;
};

// Built on the first call, so a hook can be set from another file's static initialiser whatever
// the initialisation order.
CEntryState& Entry() {
    static CEntryState state;
    return state;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

void SetInitHook(const CInitHook& hook) {
    Entry().initHook = hook;
}
void SetExitHook(const CExitHook& hook) {
    Entry().exitHook = hook;
}
void SetExceptionHook(const CExceptionHook& hook) {
    Entry().exceptionHook = hook;
}

// The arguments point into m_pBuffer, so the next Split invalidates them. The buffer needs no more
// than length + 1 bytes: each ending zero takes the place of a blank or quote, and the last one
// takes the extra byte.
void CArgumentTable::Split(const char* commandLine) {
    if (!commandLine) commandLine = "";
    const size_t length = std::strlen(commandLine);
    m_pBuffer = std::make_unique<char[]>(length + 1);
    m_Count = 0;
    char* out = m_pBuffer.get();
    const char* in = commandLine;
    while (IsBlank(*in)) ++in;
    // Arguments past the table's size are dropped: nothing reads them.
    while (*in && m_Count < kMaxArguments) {
        char* start = out;
        // A token that opens with a quote ends at the next quote even without a blank after it: "a
        // b"c gives "a b" and "c". Inside an unquoted token quotes are dropped and blanks still
        // separate.
        if (*in == '"') {
            ++in;
            while (*in && *in != '"') *out++ = *in++;
            if (*in == '"') ++in;
        } else {
            while (*in && !IsBlank(*in)) {
                if (*in != '"') *out++ = *in;
                ++in;
            }
        }
        while (IsBlank(*in)) ++in;
        *out++ = 0;
        m_Arguments[m_Count++] = start;
    }
}

int CApplication::Run(int argumentCount, char** arguments) {
    CEntryState& entry = Entry();
    try {
        // Stored before the init hook runs, so that the hook can already ask for the arguments.
        entry.argumentCount = argumentCount;
        entry.argumentTable = arguments;
        if (entry.initHook.IsSet()) entry.initHook.Call(this);
        RunScheduler();
        if (entry.exitHook.IsSet()) entry.exitHook.Call(this);
        return 0;
    } catch (const std::exception& exception) {
        // The exception hook reports the failure and shuts down; the run failed, so say so.
        entry.exceptionHook.Call(exception);
        return 1;
    }
}

void CApplication::RunApplication(int argumentCount, char** arguments) {
    const int code = Run(argumentCount, arguments);
    std::fflush(nullptr);
    std::exit(code);
}

// Control never returns to Run from here, so the exit hook has to be called on this path too.
void CApplication::FatalExit(int exitCode) {
    CEntryState& entry = Entry();
    if (entry.exitHook.IsSet()) entry.exitHook.Call(this);
    std::fflush(nullptr);
    std::exit(exitCode);
}

void WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand) {
    CEntryState& entry = Entry();
    entry.instance = instance;
    entry.previousInstance = previousInstance;
    entry.commandLine = commandLine ? commandLine : "";
    entry.showCommand = showCommand;
    entry.arguments.Split(entry.commandLine.c_str());
    entry.application.RunApplication(entry.arguments.GetCount(), entry.arguments.GetArguments());
}

// The arguments prog, my file and an empty one become prog "my file" "", which Split turns back
// into the same three.
void HostMain(int argc, char** argv) {
    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        if (i) commandLine += ' ';
        const std::string argument = argv[i];
        // A quoted token runs to the next quote, so only arguments without quotes can be wrapped.
        const bool blanks = argument.find_first_of(" \t") != std::string::npos;
        if ((blanks || argument.empty()) && argument.find('"') == std::string::npos)
            commandLine += '"' + argument + '"';
        else
            commandLine += argument;
    }
    WinMain(&ProgramModule, nullptr, commandLine.c_str(), 1);
}

void* GetInstanceHandle() {
    return Entry().instance;
}
const char* GetCommandLineText() {
    return Entry().commandLine.c_str();
}
int GetShowCommand() {
    return Entry().showCommand;
}
int GetArgumentCount() {
    return Entry().argumentCount;
}
char** GetArgumentTable() {
    return Entry().argumentTable;
}
CApplication& GetApplication() {
    return Entry().application;
}
