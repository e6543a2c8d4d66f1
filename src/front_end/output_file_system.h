// What each system does its own way for output_file.cpp:
// posix/output_file.cpp and windows/output_file.cpp, the build choosing one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output_file.h"

// Where the folder part of an output name ends: past its last separator.
std::size_t folder_part_length(const char* name);

// What the file calls take before a name in out's folder: nothing where
// they take names relative to the open folder, else the folder part.
const char* folder_prefix(const output_file& out);

// What stands at the output's name, and so how the output is made. Opens
// the folder, and a FIFO or device of the user's own in place.
enum class existing { replace, written_in_place, refused };
existing look_at_output(output_file& out);

// Makes the new file without a name where the system can, with input's
// permission bits less the umask. False, with nothing made, elsewhere.
bool create_unnamed(output_file& out, std::FILE* input);

// Creates the file called temporary (folder_prefix and a name in the
// folder), exclusively and never through a link, with input's permission
// bits less the umask, and opens out.stream on it. Nothing is left behind
// unless it is made.
enum class creation { made, exists, failed };
creation create_named(output_file& out, const char* temporary, std::FILE* input);

// Finds the new file a name in out's folder by trying attempt, with
// context, on random ones, long and then short, written into
// out.temporary_name. False, with it empty, when none could be had.
using creation_attempt = creation (*)(output_file& out, const char* temporary, void* context);
bool name_new_file(output_file& out, creation_attempt attempt, void* context);

// Bits for a temporary name: random ones from the system where it gives
// them cheaply, else mixed_bits of its clock and process id.
std::uint64_t random_bits();

// output_file.cpp's, for random_bits where the system gives no random
// bits: bits that differ from run to run and from call to call, of clock,
// a reading of a clock that only moves forward (0 where none can be read),
// and process, this process's id, mixed with the stack's place and a
// count. A name only has to be one nobody else is using: a name someone
// guesses is only tried and passed over, never written through.
std::uint64_t mixed_bits(std::uint64_t clock, std::uint64_t process);

// Has a signal or event that ends the process remove the new file, made by
// its name, first (interrupt_cleanup.h), until forget_on_interrupt.
void remove_new_file_on_interrupt(const output_file& out);

// Waits until what the stream wrote is on the disk.
bool sync_to_disk(std::FILE* stream);

// Closes the stream and gives the finished file the output's name in one
// step. False when it could not; out.temporary_name, if any, still exists.
bool place_output(output_file& out);

void remove_temporary(const output_file& out);

// Closes the folder, and what descriptor was kept with it.
void close_folder(output_file& out);
