// The fixed cost of a run, as users meet it: a source tree is stripped one
// file at a time, one process each. Makes a batch of files shaped like
// program source (from a fixed seed) and a 7-byte file in the current
// folder, then times unbrace on each beside dd bs=128K and cp on the same
// files, the three in turn, round after round, and prints per-run times,
// the median of the per-round ratios, and each command's peak memory on the
// small file (by GNU time). The processes are started straight (posix_spawn), not by a
// shell, whose own start would hide what is measured.
//   batch_bench UNBRACE [FILES [ROUNDS]]     FILES 2000, ROUNDS 11
// Run it in a tmpfs folder (bench/compare_batch.sh does), where reading and
// writing cost no disk; names carry no dot but the extension, as unbrace
// cuts its output name at the first dot.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// splitmix64: the same numbers on every platform and library.
struct random_source {
    std::uint64_t state;

    std::uint64_t next() {
        std::uint64_t x = state += 0x9e3779b97f4a7c15u;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
        return x ^ (x >> 31);
    }

    double uniform() { // in (0, 1)
        return (static_cast<double>(next() >> 11) + 0.5) / 9007199254740992.0;
    }

    bool chance(double p) {
        return uniform() < p;
    }

    std::size_t below(std::size_t n) {
        return static_cast<std::size_t>(next() % n);
    }

    // Log-normal: median times e to the power of sigma times a normal draw.
    std::size_t log_normal(double median, double sigma, std::size_t low, std::size_t high) {
        const double normal =
            std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
        const double x = median * std::exp(sigma * normal);
        return std::clamp(static_cast<std::size_t>(x), low, high);
    }
};

// What a line of code holds between its indentation and its end.
void append_code(random_source& r, std::string& out, std::size_t size) {
    static const char* const words[] = {"int",    "return", "if",  "const", "auto",  "size",
                                        "std",    "value",  "i",   "n",     "count", "data",
                                        "result", "else",   "for", "out",   "in",    "name",
                                        "state",  "0",      "1",   "next",  "p",     "x"};
    static const char* const marks[] = {" ",  " ",    " ",  " = ", "(",   ")",  ", ",
                                        "; ", ".",    "->", " + ", " < ", "::", "[",
                                        "]",  " == ", "\"", "*",   "&"};
    const std::size_t end = out.size() + size;
    while (out.size() < end) {
        out += words[r.below(sizeof words / sizeof *words)];
        out += r.chance(0.5) ? " " : marks[r.below(sizeof marks / sizeof *marks)];
    }
    out.resize(end);
}

// A line's worth of indentation: tabs or groups of four spaces.
void append_indent(random_source& r, std::string& out, bool tabs) {
    const std::size_t depth = r.below(4);
    out.append(tabs ? depth : 4 * depth, tabs ? '\t' : ' ');
}

std::size_t line_length(random_source& r) {
    return r.chance(0.1) ? 0 : r.log_normal(29, 0.62, 1, 300);
}

// One file of program text, about size bytes, ending at depth 0: lines of
// code, a short span on one line in ten or so, most of them within the
// line, some over a few lines and now and then one nested inside another.
std::string program_file(random_source& r, std::size_t size) {
    std::string text;
    const bool tabs = r.chance(0.3);
    while (text.size() < size) {
        const std::size_t length = line_length(r);
        if (length == 0) {
            text += '\n';
            continue;
        }
        append_indent(r, text, tabs);
        if (!r.chance(0.12)) {
            append_code(r, text, length);
        } else if (r.chance(0.88)) {
            // On one line: a body, an initializer, a short note.
            const std::size_t before = r.below(length);
            append_code(r, text, before);
            text += '{';
            append_code(r, text, r.log_normal(26, 0.8, 0, 300));
            text += '}';
            append_code(r, text, length - before);
        } else {
            // Over a few lines, now and then with a span inside.
            append_code(r, text, length / 2);
            text += "{\n";
            const std::size_t lines = r.log_normal(3, 1.3, 1, 300);
            for (std::size_t i = 0; i < lines; ++i) {
                append_indent(r, text, tabs);
                append_code(r, text, line_length(r));
                if (r.chance(0.03)) {
                    text += "{";
                    append_code(r, text, r.log_normal(10, 0.5, 1, 40));
                    text += "}";
                }
                text += '\n';
            }
            append_indent(r, text, tabs);
            text += '}';
            append_code(r, text, r.below(8));
        }
        text += '\n';
    }
    return text;
}

bool write_file(const std::string& name, const std::string& text) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

template <class T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The shape of the batch, to set beside real source.
void describe(const std::vector<std::string>& texts) {
    std::vector<std::size_t> sizes;
    std::vector<std::size_t> lines;
    std::size_t total = 0;
    std::size_t inside = 0;
    std::size_t spans = 0;
    for (const std::string& text : texts) {
        sizes.push_back(text.size());
        total += text.size();
        long depth = 0;
        std::size_t line = 0;
        for (const char c : text) {
            if (c == '{' && depth++ == 0) {
                ++spans;
            }
            inside += depth > 0 ? 1 : 0;
            if (c == '}') {
                --depth;
            }
            if (c == '\n') {
                lines.push_back(line);
                line = 0;
            } else {
                ++line;
            }
        }
    }
    std::printf("%zu files, %.1f MB; size median %zu bytes; line median %zu bytes; "
                "%.0f%% of bytes outside spans; %.1f spans per KiB\n\n",
                texts.size(), static_cast<double>(total) / 1e6, median(sizes), median(lines),
                100.0 - 100.0 * static_cast<double>(inside) / static_cast<double>(total),
                static_cast<double>(spans) * 1024.0 / static_cast<double>(total));
}

// The full name of a program found in PATH, so that no run searches it.
std::string in_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    while (at <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, end - at) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        at = end + 1;
    }
    std::fprintf(stderr, "batch_bench: %s not found in PATH\n", program);
    std::exit(2);
}

struct command {
    const char* name;
    std::vector<std::vector<std::string>> runs; // the arguments of each run, one a file
    std::vector<std::string> outputs;           // removed before each batch, untimed
};

std::vector<char*> argv_of(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}

double now_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Starts the program with its output and messages discarded and waits for
// it, and gives the seconds it took; its status must be 0.
double run_one(std::vector<std::string>& args, const posix_spawn_file_actions_t& quiet) {
    std::vector<char*> argv = argv_of(args);
    const double start = now_seconds();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "batch_bench: could not start %s\n", argv[0]);
        std::exit(2);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        std::perror("batch_bench: waitpid");
        std::exit(2);
    }
    const double seconds = now_seconds() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "batch_bench: %s %s failed (status %d)\n", argv[0], argv[1], status);
        std::exit(2);
    }
    return seconds;
}

void remove_outputs(const command& c) {
    for (const std::string& name : c.outputs) {
        unlink(name.c_str());
    }
}

// The time per run of one pass over the command's runs, each output new.
double per_run(command& c, const posix_spawn_file_actions_t& quiet) {
    remove_outputs(c);
    double total = 0;
    for (auto& args : c.runs) {
        total += run_one(args, quiet);
    }
    return total / static_cast<double>(c.runs.size());
}

// The same run again and again, each output removed before the next.
double repeat_run(command& c, std::size_t times, const posix_spawn_file_actions_t& quiet) {
    double total = 0;
    for (std::size_t i = 0; i < times; ++i) {
        remove_outputs(c);
        total += run_one(c.runs[0], quiet);
    }
    return total / static_cast<double>(times);
}

// The command's peak resident memory in KiB, the median of five runs, by
// GNU time: it forks from a small process of its own, where a process this
// one starts, sharing its memory until the program starts, would count
// this one's.
long peak_kib(command& c, const posix_spawn_file_actions_t& quiet) {
    std::vector<long> peaks;
    for (int i = 0; i < 5; ++i) {
        remove_outputs(c);
        std::vector<std::string> args = {"/usr/bin/time", "-f", "%M", "-o", "peak.txt"};
        args.insert(args.end(), c.runs[0].begin(), c.runs[0].end());
        run_one(args, quiet);
        std::FILE* f = std::fopen("peak.txt", "r");
        long kib = 0;
        const bool read = f != nullptr && std::fscanf(f, "%ld", &kib) == 1;
        if (f != nullptr) {
            std::fclose(f);
        }
        if (!read) {
            std::fprintf(stderr, "batch_bench: no peak memory from GNU time\n");
            std::exit(2);
        }
        peaks.push_back(kib);
    }
    unlink("peak.txt");
    return median(peaks);
}

std::string numbered(std::size_t i, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "f%04zu.%s", i, extension);
    return name;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: batch_bench UNBRACE [FILES [ROUNDS]]\n");
        return 2;
    }
    const std::string unbrace = argv[1];
    const std::size_t file_count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
    const std::size_t rounds = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 11;
    if (file_count == 0 || rounds == 0) {
        std::fprintf(stderr, "batch_bench: FILES and ROUNDS must be above 0\n");
        return 2;
    }

    random_source r{2027};
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < file_count; ++i) {
        texts.push_back(program_file(r, r.log_normal(4180, 0.9, 200, 256 * 1024)));
        if (!write_file(numbered(i, "txt"), texts.back())) {
            std::perror("batch_bench: writing the batch");
            return 2;
        }
    }
    if (!write_file("tiny.txt", "ab{c}d\n")) {
        std::perror("batch_bench: writing tiny.txt");
        return 2;
    }
    describe(texts);

    const std::string dd = in_path("dd");
    const std::string cp = in_path("cp");
    command batch[3] = {{"unbrace", {}, {}}, {"dd", {}, {}}, {"cp", {}, {}}};
    for (std::size_t i = 0; i < file_count; ++i) {
        const std::string in = numbered(i, "txt");
        batch[0].runs.push_back({unbrace, in});
        batch[0].outputs.push_back(numbered(i, "strip"));
        batch[1].runs.push_back({dd, "if=" + in, "of=" + numbered(i, "dd"), "bs=128K"});
        batch[1].outputs.push_back(numbered(i, "dd"));
        batch[2].runs.push_back({cp, in, numbered(i, "cp")});
        batch[2].outputs.push_back(numbered(i, "cp"));
    }
    command tiny[3] = {{"unbrace", {{unbrace, "tiny.txt"}}, {"tiny.strip"}},
                       {"dd", {{dd, "if=tiny.txt", "of=tiny.dd", "bs=128K"}}, {"tiny.dd"}},
                       {"cp", {{cp, "tiny.txt", "tiny.cp"}}, {"tiny.cp"}}};

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);

    // Per round, each command's time per run; the order turns each round,
    // so no command always runs first. Two rounds warm up first.
    std::vector<double> batch_times[3];
    std::vector<double> tiny_times[3];
    const std::size_t tiny_runs = std::max<std::size_t>(file_count / 4, 5);
    for (std::size_t round = 0; round < rounds + 2; ++round) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t c = (round + k) % 3;
            const double b = per_run(batch[c], quiet);
            const double t = repeat_run(tiny[c], tiny_runs, quiet);
            if (round >= 2) {
                batch_times[c].push_back(b);
                tiny_times[c].push_back(t);
            }
        }
    }
    long peaks[3];
    for (std::size_t c = 0; c < 3; ++c) {
        peaks[c] = peak_kib(tiny[c], quiet);
    }
    for (command& c : batch) {
        remove_outputs(c);
    }
    for (command& c : tiny) {
        remove_outputs(c);
    }

    const auto ratio = [&](const std::vector<double>* times, std::size_t a, std::size_t b) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < times[a].size(); ++i) {
            ratios.push_back(times[a][i] / times[b][i]);
        }
        return median(ratios);
    };
    std::printf("| per run (%zu rounds) | dd | cp | unbrace | unbrace ÷ dd | unbrace ÷ cp |\n",
                rounds);
    std::printf("|---|---|---|---|---|---|\n");
    std::printf("| 7-byte file (%zu runs a round) | %.3f ms | %.3f ms | %.3f ms | %.2f | %.2f |\n",
                tiny_runs, 1e3 * median(tiny_times[1]), 1e3 * median(tiny_times[2]),
                1e3 * median(tiny_times[0]), ratio(tiny_times, 0, 1), ratio(tiny_times, 0, 2));
    std::printf("| %zu program files | %.3f ms | %.3f ms | %.3f ms | %.2f | %.2f |\n", file_count,
                1e3 * median(batch_times[1]), 1e3 * median(batch_times[2]),
                1e3 * median(batch_times[0]), ratio(batch_times, 0, 1), ratio(batch_times, 0, 2));
    std::printf("| peak RSS, 7-byte file | %ld KiB | %ld KiB | %ld KiB | %.2f | %.2f |\n", peaks[1],
                peaks[2], peaks[0], static_cast<double>(peaks[0]) / static_cast<double>(peaks[1]),
                static_cast<double>(peaks[0]) / static_cast<double>(peaks[2]));
    posix_spawn_file_actions_destroy(&quiet);
    return 0;
}
