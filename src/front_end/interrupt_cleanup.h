// Removing an unfinished file when the process is told to end: on POSIX
// systems by any catchable signal whose default action ends a process, on
// Windows by Ctrl-C, Ctrl-Break, the console closing, logoff or shutdown.
// The process then still ends as that signal or event would have ended it.
// On Windows the file is marked for deletion as it is made, which the
// system honours however the process ends; the handler, in place from the
// start, only ends the process with the event's status.
#pragma once

// Installs the handlers; called before any file to remove exists. On POSIX
// systems it also ignores SIGXFSZ, so that a file size limit makes a write
// fail, which the run reports, instead of ending the process.
void install_interrupt_handlers();

// From hold_interrupts to release_interrupts, a signal or event that would
// end the process waits. Held across making and registering a file, it
// leaves no moment when the file exists unknown to the handler; held from
// the final rename on, it lets a finished run end as finished.
void hold_interrupts();
void release_interrupts();

// POSIX systems: from now until forget_on_interrupt, ending the process
// that way removes the file called name, relative to the open folder,
// first; name must stay valid until then. On Windows the file's mark does
// it (windows/output_file.cpp).
void remove_on_interrupt(int folder, const char* name);

// The file has its final name, or is gone: nothing to remove any more. On
// Windows it does nothing.
void forget_on_interrupt();
