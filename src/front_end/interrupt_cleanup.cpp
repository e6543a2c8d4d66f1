#include "interrupt_cleanup.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>

#include "wide_name.h"
#else
#include <csignal>

#include <unistd.h>
#endif

namespace {

// The one thing a handler must reach: the file to remove, or null.
std::atomic<const char*> pending_path{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "a handler may not take a lock");

#ifdef _WIN32

// Runs on a thread of its own, where anything may be called. Returning
// FALSE hands the event on to the default handler, which ends the process
// with the usual status.
BOOL WINAPI on_console_event(DWORD) {
    if (const char* path = pending_path.exchange(nullptr)) {
        DeleteFileW(wide_name(path).c_str()); // the file was opened to allow this
    }
    return FALSE;
}

void install_handlers() {
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

#else

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Only async-signal-safe calls: unlink, signal and raise.
extern "C" void on_ending_signal(int signal_number) {
    if (const char* path = pending_path.exchange(nullptr)) {
        unlink(path);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number); // delivered as the handler returns
}

void install_handlers() {
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    for (const int s : ending_signals) {
        sigaddset(&action.sa_mask, s); // one handler at a time
    }
    for (const int s : ending_signals) {
        struct sigaction before {};
        // A signal ignored from the start (nohup, a shell's background job)
        // stays ignored.
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(s, &action, nullptr);
        }
    }
}

#endif

} // namespace

void remove_on_interrupt(const char* path) {
    static bool installed = false;
    pending_path.store(path);
    if (!installed) {
        install_handlers();
        installed = true;
    }
}

void forget_on_interrupt() {
    pending_path.store(nullptr);
}
