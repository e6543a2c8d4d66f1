#include <io.h>
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "ctrl_z.h"
#include "text_files.h"

namespace {

// The output goes to the file from a thread of its own, a stage at a time,
// while the next blocks are read and filtered: under Wine, on 256 MiB, the
// run took 1.05 to 1.09 times a binary copy so, against 1.17 to 1.40
// writing in turn. Stages of 128 KiB cost more in waits than they saved.
constexpr std::size_t stage_size = 1024 * 1024;

// What the reading side and the writer thread share. The writer writes by
// WriteFile, not through the C runtime, so that no lock of the runtime's is
// held by a thread a console event may end.
struct text_files {
    std::FILE* in;
    HANDLE out;
    bool ended = false;     // a Ctrl-Z ended the text
    char* stages[2];        // one filling, the other with the writer
    int filling = 0;        // which
    std::size_t filled = 0; // bytes in it
    // Under lock:
    const char* handed = nullptr; // what the writer is to write, or null when it is idle
    std::size_t handed_size = 0;
    bool failed = false; // a write failed
    bool done = false;   // nothing more comes
    std::mutex lock;
    std::condition_variable changed;
};

// Reads the bytes as they are, up to a Ctrl-Z, after which it reads no
// more; the filter takes CR LF as the line break itself.
std::size_t read_text(void* context, char* into, std::size_t size, bool& failed) {
    text_files& f = *static_cast<text_files*>(context);
    if (f.ended) {
        return 0;
    }
    const std::size_t got = std::fread(into, 1, size, f.in);
    failed = got < size && std::ferror(f.in);
    const std::size_t text = bytes_before_ctrl_z(into, got);
    f.ended = text < got;
    return text;
}

bool write_all(HANDLE out, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD wrote = 0;
        if (!WriteFile(out, data, static_cast<DWORD>(size), &wrote, nullptr) || wrote == 0) {
            return false;
        }
        data += wrote;
        size -= wrote;
    }
    return true;
}

void write_stages(text_files& f) {
    std::unique_lock<std::mutex> hold(f.lock);
    for (;;) {
        f.changed.wait(hold, [&] { return f.handed != nullptr || f.done; });
        if (f.handed == nullptr) {
            return;
        }
        hold.unlock();
        const bool written = write_all(f.out, f.handed, f.handed_size);
        hold.lock();
        f.failed = f.failed || !written;
        f.handed = nullptr;
        f.changed.notify_all();
    }
}

// Waits until the writer is idle, and says whether every write so far went
// through.
bool wait_for_writer(text_files& f, std::unique_lock<std::mutex>& hold) {
    f.changed.wait(hold, [&] { return f.handed == nullptr; });
    return !f.failed;
}

// Gives the filling stage to the writer and fills the other.
bool hand_over(text_files& f) {
    std::unique_lock<std::mutex> hold(f.lock);
    if (!wait_for_writer(f, hold)) {
        return false;
    }
    f.handed = f.stages[f.filling];
    f.handed_size = f.filled;
    f.changed.notify_all();
    f.filling = 1 - f.filling;
    f.filled = 0;
    return true;
}

// For a run that cannot have the thread.
bool write_in_turn(void* context, const char* data, std::size_t size) {
    return write_all(static_cast<text_files*>(context)->out, data, size);
}

bool write_text(void* context, const char* data, std::size_t size) {
    text_files& f = *static_cast<text_files*>(context);
    while (size > 0) {
        const std::size_t n = std::min(size, stage_size - f.filled);
        std::memcpy(f.stages[f.filling] + f.filled, data, n);
        f.filled += n;
        data += n;
        size -= n;
        if (f.filled == stage_size && !hand_over(f)) {
            return false;
        }
    }
    return true;
}

// Writes what is left and stops the writer; true if every write went through.
bool finish_writing(text_files& f, std::thread& writer, bool write_the_rest) {
    bool written = !write_the_rest || f.filled == 0 || hand_over(f);
    {
        std::unique_lock<std::mutex> hold(f.lock);
        written = wait_for_writer(f, hold) && written;
        f.done = true;
        f.changed.notify_all();
    }
    writer.join();
    return written;
}

} // namespace

strip_result strip_text_file(std::FILE* in, std::FILE* out) {
    const std::unique_ptr<char[]> stages(new (std::nothrow) char[2 * stage_size]);
    if (!stages) {
        return strip_result::out_of_memory;
    }
    text_files f;
    f.in = in;
    f.out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    f.stages[0] = stages.get();
    f.stages[1] = stages.get() + stage_size;
    std::thread writer;
    try {
        writer = std::thread(write_stages, std::ref(f));
    } catch (const std::system_error&) {
        return strip_braces(text_streams{&f, read_text, write_in_turn}, line_breaks::crlf);
    }
    const strip_result result =
        strip_braces(text_streams{&f, read_text, write_text}, line_breaks::crlf);
    const bool written = finish_writing(f, writer, result == strip_result::ok);
    return result == strip_result::ok && !written ? strip_result::write_failed : result;
}
