// Copies a file through stdio in blocks of 128 KiB, as unbrace reads and
// writes, in binary or in text mode: the yardstick for unbrace.exe under
// Wine (bench/compare_windows.sh).
//   stdio_copy binary|text IN OUT
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: stdio_copy binary|text IN OUT\n", stderr);
        return 2;
    }
    const bool text = std::strcmp(argv[1], "text") == 0;
    std::FILE* in = std::fopen(argv[2], text ? "rt" : "rb");
    std::FILE* out = std::fopen(argv[3], text ? "wt" : "wb");
    if (in == nullptr || out == nullptr) {
        return 1;
    }
    std::vector<char> block(128 * 1024);
    for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), in)) > 0;) {
        if (std::fwrite(block.data(), 1, got, out) != got) {
            return 1;
        }
    }
    return std::ferror(in) != 0 || std::fclose(out) != 0 ? 1 : 0;
}
