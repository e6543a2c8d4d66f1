// libFuzzer target for the filter. The first 8 bytes of the data choose how
// the rest is cut into blocks; the rest is the text. Every core the
// processor has must give the output of the plain model of the rule, byte
// for byte, in those blocks and in one block, for text of line feeds and
// for CR LF text.
// Every block and its output get a heap buffer of exactly their size, so the
// address sanitizer sees any read or write past them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cores.h"
#include "reference_strip.h"
#include "strip_filter.h"

namespace {

// cuts == 0 asks for one block.
std::string strip_in_exact_buffers(const filter_core& core, const std::uint8_t* text,
                                   std::size_t size, std::uint64_t cuts, bool crlf) {
    strip_state state;
    std::string output;
    for (std::size_t at = 0; at < size;) {
        std::size_t want = size;
        if (cuts != 0) {
            // Block sizes from 1 to 512, small ones as often as large.
            cuts = cuts * 6364136223846793005u + 1442695040888963407u;
            want = 1 + ((cuts >> 33) % ((cuts >> 63) != 0 ? 8 : 512));
        }
        const std::size_t n = want < size - at ? want : size - at;
        std::vector<char> in(text + at, text + at + n);
        std::vector<char> out(crlf ? 2 * n + 1 : n);
        output.append(out.data(), crlf ? core.strip_crlf_block(state, in.data(), n, out.data())
                                       : core.strip_block(state, in.data(), n, out.data()));
        at += n;
    }
    std::vector<char> last(crlf ? 3 : 1);
    output.append(last.data(),
                  crlf ? strip_crlf_end(state, last.data()) : strip_end(state, last.data()));
    return output;
}

} // namespace

// Says which cores run, and which this processor lacks.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (std::size_t i = 0; i < built_core_count; ++i) {
        std::fprintf(stderr, "strip_filter_fuzzer: the %s core %s\n", built_cores[i]->name,
                     fits(*built_cores[i]) ? "runs" : "is skipped: this processor lacks it");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t cuts = 1;
    const std::size_t seed_size = size < 8 ? size : 8;
    std::memcpy(&cuts, data, seed_size);
    cuts |= 1; // never 0, which would mean one block
    const std::uint8_t* text = data + seed_size;
    const std::size_t text_size = size - seed_size;

    const std::string_view bytes(reinterpret_cast<const char*>(text), text_size);
    for (const bool crlf : {false, true}) {
        const std::string model = crlf ? reference_strip_crlf(bytes) : reference_strip(bytes);
        for (std::size_t i = 0; i < built_core_count; ++i) {
            const filter_core& core = *built_cores[i];
            if (fits(core) &&
                (strip_in_exact_buffers(core, text, text_size, 0, crlf) != model ||
                 strip_in_exact_buffers(core, text, text_size, cuts, crlf) != model)) {
                std::abort();
            }
        }
    }
    return 0;
}
