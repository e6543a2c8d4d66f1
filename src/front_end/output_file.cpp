#include "output_file.h"

#include <random>

#include "interrupt_cleanup.h"
#include "output_file_system.h"

namespace {

constexpr int creation_tries = 100; // each name a new random one

// NAME.unfinished-XXXXXX, plainly this output's and plainly not it; or,
// where the folder or the whole path has no room for that, the short
// .unfinished-XXXXXX: 18 bytes, which any folder takes, and a whole path
// wherever NAME's last part is at least as long.
std::string temporary_name_for(const std::string& last_part, bool short_form) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::string temporary = (short_form ? std::string() : last_part) + ".unfinished-";
    for (int i = 0; i < 6; ++i) {
        temporary += letters[random() % (sizeof letters - 1)];
    }
    return temporary;
}

} // namespace

bool name_new_file(output_file& out, const std::function<creation(const std::string&)>& attempt) {
    bool short_form = false;
    for (int i = 0; i < creation_tries; ++i) {
        std::string temporary = in_folder(out, temporary_name_for(out.last_part, short_form));
        switch (attempt(temporary)) {
        case creation::exists:
            continue;
        case creation::failed:
            if (short_form) {
                return false;
            }
            short_form = true; // the long name may be what failed
            continue;
        case creation::made:
            out.temporary_name = std::move(temporary);
            return true;
        }
    }
    return false;
}

bool open_output(output_file& out, const std::string& name, std::FILE* input) {
    out = output_file{};
    out.name = name;
    const std::size_t folder_length = folder_part_length(name);
    out.folder = name.substr(0, folder_length);
    out.last_part = name.substr(folder_length);
    install_interrupt_handlers();
    switch (look_at_output(out)) {
    case existing::refused:
        close_folder(out);
        return false;
    case existing::written_in_place:
        out.in_place = true;
        return true;
    case existing::replace:
        break;
    }
    if (create_unnamed(out, input)) {
        out.unnamed = true;
        return true;
    }
    // Held, so that no signal finds the file made but not yet registered.
    hold_interrupts();
    const bool made = name_new_file(
        out, [&](const std::string& temporary) { return create_named(out, temporary, input); });
    if (made) {
        remove_on_interrupt(out.folder_fd, out.temporary_name.c_str());
    }
    release_interrupts();
    if (!made) {
        close_folder(out);
    }
    return made;
}

bool finish_output(output_file& out) {
    // Synced before the rename, so that after a power cut the name holds the
    // old output or the new one, not an empty file. A FIFO or device written
    // in place has nothing to sync.
    const bool written = std::fflush(out.stream) == 0 && (out.in_place || sync_to_disk(out.stream));
    if (out.in_place) {
        const bool closed = std::fclose(out.stream) == 0;
        out.stream = nullptr;
        close_folder(out);
        return written && closed;
    }
    hold_interrupts();
    if (!written || !place_output(out)) {
        abandon_output(out);
        release_interrupts();
        return false;
    }
    forget_on_interrupt();
    out.temporary_name.clear();
    close_folder(out);
    return true; // still held: the run has finished, whatever comes now
}

void abandon_output(output_file& out) {
    if (out.stream != nullptr) {
        std::fclose(out.stream); // the run has failed already
        out.stream = nullptr;
    }
    if (!out.temporary_name.empty()) {
        // Removed before it is forgotten: a signal in between finds it gone.
        remove_temporary(out);
        forget_on_interrupt();
        out.temporary_name.clear();
    }
    close_folder(out);
}
