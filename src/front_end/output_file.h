// The output file, replaced safely: the text goes into a new file in the
// output's folder, which takes the output's name only once it is complete
// and synced. So the output's name holds, at every moment, nothing, the
// earlier output or the new one whole. Where the system allows it (Linux,
// O_TMPFILE), the new file has no name at all until then; elsewhere it is
// NAME.unfinished-XXXXXX, or .unfinished-XXXXXX where that would be too
// long, removed should the run fail or be told to end; on Windows it is
// marked for deletion from the start, so that it goes however the process
// ends. A link someone planted is never followed, and a FIFO or device is
// written in place only when it is the user's own.
#pragma once

#include <cstdio>

#include "malloc_block.h"
#include "output_state.h" // the system's own: posix/ or windows/

// The names are C strings in storage, one block had with std::malloc, never
// a container's that may throw.
struct output_file {
    const char* name = nullptr;      // the name the user gave, and every message uses
    const char* folder = nullptr;    // name's folder part with its last separator, or empty
    const char* last_part = nullptr; // the rest of name
    char* temporary_name = nullptr;  // the new file's name, as the file calls take it; empty
                                     // while it has none, or when written in place
    bool unnamed = false;            // made without a name, named when finished
    bool in_place = false;           // a FIFO or device of the user's own, written as it is
    std::FILE* stream = nullptr;
    int error = 0; // when open_output failed on a call the system refused: its errno
    // What stands at name cannot be replaced, another program has it open
    // (only Windows keeps a file from being replaced so).
    bool held_by_another = false;
    output_state system; // what the system's own file keeps
    malloc_block storage;
};

// True when name leads to the file that input reads, through links or not.
bool is_input_file(std::FILE* input, const char* name);

// Opens a text stream for the output called name: on a new file in its
// folder, with input's permission bits less the umask, or on name itself
// where that is a FIFO or device of the user's own. False, before any work
// and with nothing left behind, when no stream can be had or what stands
// at name cannot be replaced (a folder; another user's file in a sticky
// folder; on Windows a device's name, or a file another program has open,
// held_by_another then set), or name is one its folder cannot hold (too
// long, or refused when looked up); error then holds the errno of the
// call that failed, ENOMEM when the names' storage could not be had, or 0
// when the name itself was refused.
bool open_output(output_file& out, const char* name, std::FILE* input);
// Flushes, syncs and closes the stream, then gives the new file the
// output's name. False, with the new file gone and the output as it was,
// when any step fails; held_by_another set where another program opened
// the output meanwhile. From the rename on, signals that would end the
// process wait: a finished run ends as finished.
bool finish_output(output_file& out);

// Closes the stream and removes the new file: the output stays as it was.
void abandon_output(output_file& out);
