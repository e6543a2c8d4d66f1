// Removing an unfinished file when the process is told to end: SIGINT,
// SIGTERM, SIGHUP and SIGPIPE, or on Windows Ctrl-C, Ctrl-Break and the
// console closing. The process then still ends as that signal or event
// would have ended it.
#pragma once

// From now until forget_on_interrupt, ending the process that way removes
// path first. path must stay valid until then.
void remove_on_interrupt(const char* path);

// The file has its final name, or is gone: nothing to remove any more.
void forget_on_interrupt();
