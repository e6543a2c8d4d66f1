/*
 * Sorts errno into a first verdict, which the system's own code may then refine.
 */
#include "input_file.h"

#include <cerrno>

#include "input_file_system.h"

open_failure open_failure_of(int error, unsigned long system_error) {
    open_failure errno_says = open_failure::the_file;
    switch (error) {
    case ENOMEM:
        errno_says = open_failure::out_of_memory;
        break;
    case EMFILE:
    case ENFILE:
        errno_says = open_failure::too_many_open_files;
        break;
    // ENOENT, 0 and any other errno keep the_file, set above.
    default:
        break;
    }
    return refined_by_system_error(errno_says, system_error);
}
