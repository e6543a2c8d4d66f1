#include "output_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "interrupt_cleanup.h"
#include "output_file_system.h"

namespace {

constexpr int creation_tries = 100; // each name a new random one

constexpr char unfinished[] = ".unfinished-";
constexpr int random_letters = 6;

// splitmix64's step: every bit of x stirs every bit of the result.
std::uint64_t mixed(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15u;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

// NAME.unfinished-XXXXXX, plainly this output's and plainly not it; or,
// where the folder or the whole path has no room for that, the short
// .unfinished-XXXXXX: 18 bytes, which any folder takes, and a whole path
// wherever NAME's last part is at least as long. Written into
// out.temporary_name, after folder_prefix.
void make_temporary_name(output_file& out, bool short_form) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    char* at = out.temporary_name;
    const auto append = [&at](const char* text) {
        const std::size_t size = std::strlen(text);
        std::memcpy(at, text, size);
        at += size;
    };
    append(folder_prefix(out));
    if (!short_form) {
        append(out.last_part);
    }
    append(unfinished);
    std::uint64_t bits = random_bits();
    for (int i = 0; i < random_letters; ++i) {
        *at++ = letters[bits % (sizeof letters - 1)];
        bits /= sizeof letters - 1;
    }
    *at = '\0';
}

// The names' storage: name, its folder part, and room for any temporary
// name (folder_prefix is at most the folder part). False when it cannot be
// had.
bool keep_names(output_file& out, const char* name) {
    const std::size_t size = std::strlen(name);
    const std::size_t folder_size = folder_part_length(name);
    const std::size_t temporary_size = size + sizeof unfinished + random_letters;
    out.storage = malloc_bytes(size + 1 + folder_size + 1 + temporary_size);
    if (!out.storage) {
        return false;
    }
    char* const kept = out.storage.get();
    std::memcpy(kept, name, size + 1);
    char* const folder = kept + size + 1;
    std::memcpy(folder, name, folder_size);
    folder[folder_size] = '\0';
    out.name = kept;
    out.last_part = kept + folder_size;
    out.folder = folder;
    out.temporary_name = folder + folder_size + 1;
    out.temporary_name[0] = '\0';
    return true;
}

creation create_as(output_file& out, const char* temporary, void* input) {
    return create_named(out, temporary, static_cast<std::FILE*>(input));
}

} // namespace

std::uint64_t mixed_bits(std::uint64_t clock, std::uint64_t process) {
    static std::uint64_t count = 0;
    const char on_the_stack = 0;
    const auto place = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&on_the_stack));
    return mixed(clock ^ mixed(process) ^ mixed(place) ^ mixed(++count));
}

bool name_new_file(output_file& out, creation_attempt attempt, void* context) {
    bool short_form = false;
    for (int i = 0; i < creation_tries; ++i) {
        make_temporary_name(out, short_form);
        switch (attempt(out, out.temporary_name, context)) {
        case creation::exists:
            continue;
        case creation::failed:
            if (short_form) {
                out.temporary_name[0] = '\0';
                return false;
            }
            short_form = true; // the long name may be what failed
            continue;
        case creation::made:
            return true;
        }
    }
    out.temporary_name[0] = '\0';
    return false;
}

bool open_output(output_file& out, const char* name, std::FILE* input) {
    out = output_file{};
    if (!keep_names(out, name)) {
        out.error = ENOMEM;
        return false;
    }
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
    const bool made = name_new_file(out, create_as, input);
    if (made) {
        remove_new_file_on_interrupt(out);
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
    out.temporary_name[0] = '\0';
    close_folder(out);
    return true; // still held: the run has finished, whatever comes now
}

void abandon_output(output_file& out) {
    if (out.stream != nullptr) {
        std::fclose(out.stream); // the run has failed already
        out.stream = nullptr;
    }
    if (out.temporary_name != nullptr && out.temporary_name[0] != '\0') {
        // Removed before it is forgotten: a signal in between finds it gone.
        remove_temporary(out);
        forget_on_interrupt();
        out.temporary_name[0] = '\0';
    }
    close_folder(out);
}
