// Removing an unfinished file when the process is told to end: on POSIX
// systems by any catchable signal whose default action ends a process, on
// Windows by Ctrl-C, Ctrl-Break or the console closing. The process then
// still ends as that signal or event would have ended it.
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

// From now until forget_on_interrupt, ending the process that way removes
// the file called name first: on POSIX systems name is relative to the open
// folder, on Windows it is the whole path and folder is unused. name must
// stay valid until then.
void remove_on_interrupt(int folder, const char* name);

// The file has its final name, or is gone: nothing to remove any more.
void forget_on_interrupt();
