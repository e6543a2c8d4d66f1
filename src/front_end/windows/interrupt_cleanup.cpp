#include "interrupt_cleanup.h"

#include <atomic>

#include <windows.h>

namespace {

// Whether the run has asked the handler to wait.
std::atomic<bool> held{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a handler may not take a lock");

// Runs on a thread that Windows starts for the event. While the run holds
// the events it waits: the run either ends by itself, which ends this
// thread too, or releases them. Then it ends the process with the status
// that Windows' own default handler gives for each event, Ctrl-C,
// Ctrl-Break, closing the console, logging off and shutting down alike
// (Wine's gives 0); the unfinished file, marked for deletion
// (output_file.cpp), goes as its handle closes. TerminateProcess, not
// ExitProcess: nothing is left to run, and the clean-up that ExitProcess
// runs in the C runtime may meet a lock the main thread held.
BOOL WINAPI on_console_event(DWORD) {
    while (held.load()) {
        Sleep(1);
    }
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

// In place from the program's start, so that no event before the first
// file is made ends the process with Wine's status 0.
const bool installed_at_start = (install_interrupt_handlers(), true);

} // namespace

void install_interrupt_handlers() {
    static bool installed = false;
    if (!installed) {
        SetConsoleCtrlHandler(on_console_event, TRUE);
        installed = true;
    }
}

void hold_interrupts() {
    held.store(true);
}

void release_interrupts() {
    held.store(false);
}

// The file's mark for deletion removes it however the process ends.
void remove_on_interrupt(int, const char*) {}

void forget_on_interrupt() {}
