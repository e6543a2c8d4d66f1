#include "interrupt_cleanup.h"

#include <atomic>

#include <windows.h>

namespace {

// What the handler and the run share: whether the run holds events, and
// whether an event came that is to end the process.
std::atomic<bool> held{false};
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a handler may not take a lock");

// Ends the process with the status that Windows' own default handler gives
// for each event, Ctrl-C, Ctrl-Break, closing the console, logging off and
// shutting down alike (Wine's gives 0); the unfinished file, marked for
// deletion (output_file.cpp), goes as its handle closes. TerminateProcess,
// not ExitProcess: nothing is left to run, and the clean-up that
// ExitProcess runs in the C runtime may meet a lock the main thread held.
void end_as_the_event_would() {
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
}

// Runs on a thread that Windows starts for the event. Ctrl-C and Ctrl-Break
// that come while the run holds events are left to release_interrupts, and
// the handler returns at once: under Wine a thread that loads a library
// waits for a handler still running, and the run must never wait on its
// own handler. After the other events Windows ends the process once the
// handler returns, so that one waits for the release, or for the run to
// end by itself, which ends this thread too.
BOOL WINAPI on_console_event(DWORD event) {
    ending.store(true);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        if (!held.load()) {
            end_as_the_event_would();
        }
        return TRUE;
    }
    while (held.load()) {
        Sleep(1);
    }
    end_as_the_event_would();
    return TRUE;
}

} // namespace

void install_interrupt_handlers() {
    static bool installed = false;
    if (!installed) {
        SetConsoleCtrlHandler(on_console_event, TRUE);
        installed = true;
    }
}

// An event that came before the hold may be ending the process from its
// own thread: then nothing held may begin.
void hold_interrupts() {
    held.store(true);
    if (ending.load()) {
        end_as_the_event_would();
    }
}

void release_interrupts() {
    held.store(false);
    if (ending.load()) {
        end_as_the_event_would();
    }
}

// The file's mark for deletion removes it however the process ends: there
// is nothing to forget.
void forget_on_interrupt() {}
