#include "interrupt_cleanup.h"

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What a handler must reach: the file to remove, or null.
struct pending_file {
    int folder;
    const char* name;
};
pending_file pending{-1, nullptr};
std::atomic<const pending_file*> pending_removal{nullptr};
static_assert(std::atomic<const pending_file*>::is_always_lock_free,
              "a handler may not take a lock");

sigset_t mask_before_hold; // restored by release_interrupts

// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, which cannot be caught, and SIGXFSZ, which is ignored.
sigset_t ending_signals() {
    static constexpr int fixed[] = {
        SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
        SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
#ifdef SIGPOLL
        SIGPOLL,
#endif
#ifdef SIGPWR
        SIGPWR,
#endif
#ifdef SIGEMT
        SIGEMT,
#endif
#ifdef SIGLOST
        SIGLOST,
#endif
    };
    sigset_t set;
    sigemptyset(&set);
    for (const int s : fixed) {
        sigaddset(&set, s);
    }
#ifdef SIGRTMIN
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        sigaddset(&set, s);
    }
#endif
    return set;
}

// Only async-signal-safe calls: unlinkat, signal and raise.
extern "C" void on_ending_signal(int signal_number) {
    if (const pending_file* file = pending_removal.exchange(nullptr)) {
        unlinkat(file->folder, file->name, 0);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number); // delivered as the handler returns
}

} // namespace

void install_interrupt_handlers() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    action.sa_mask = ending_signals(); // one handler at a time
    // A signal ignored from the start (nohup, a shell's background job)
    // stays ignored: the call that sets the handler also gives the action
    // before, and an ignored one is put back. The signals are held
    // meanwhile, so none is handled in between; one that came is dropped
    // as SIG_IGN returns. Some a debugger or valgrind keeps refuse a
    // handler.
    sigset_t mask_before;
    sigprocmask(SIG_BLOCK, &action.sa_mask, &mask_before);
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction before {};
        if (sigismember(&action.sa_mask, s) == 1 && sigaction(s, &action, &before) == 0 &&
            before.sa_handler == SIG_IGN) {
            sigaction(s, &before, nullptr);
        }
    }
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
}

void hold_interrupts() {
    const sigset_t ending = ending_signals();
    sigprocmask(SIG_BLOCK, &ending, &mask_before_hold);
}

void release_interrupts() {
    sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

void remove_on_interrupt(int folder, const char* name) {
    pending_removal.store(nullptr);
    pending = pending_file{folder, name};
    pending_removal.store(&pending);
}

void forget_on_interrupt() {
    pending_removal.store(nullptr);
}
