#include "interrupt_cleanup.h"

#include <atomic>

#include <windows.h>

#include "wide_name.h"

namespace {

// What the handler must reach: the file to remove, or null, and whether
// the run has asked it to wait.
std::atomic<const char*> pending_path{nullptr};
std::atomic<bool> held{false};
static_assert(std::atomic<const char*>::is_always_lock_free, "a handler may not take a lock");

// Runs on a thread of its own, where anything may be called. While the run
// holds the events it waits: the run either ends by itself, which ends this
// thread too, or releases them. Returning FALSE then hands the event on to
// the default handler, which ends the process with the usual status.
BOOL WINAPI on_console_event(DWORD) {
    while (held.load()) {
        Sleep(1);
    }
    if (const char* path = pending_path.exchange(nullptr)) {
        DeleteFileW(wide_name(path).c_str()); // the file was opened to allow this
    }
    return FALSE;
}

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

void remove_on_interrupt(int, const char* name) {
    pending_path.store(name);
}

void forget_on_interrupt() {
    pending_path.store(nullptr);
}
