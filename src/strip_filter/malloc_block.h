// Heap memory as the filter takes it, and the front end, which builds on
// the filter, too: by std::malloc, never by new, as the C++ library's
// nothrow new throws and catches within, which a process short of memory
// may not survive.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

struct free_deleter {
    void operator()(char* p) const {
        std::free(p);
    }
};

// A block had from std::malloc, freed with it when it goes.
using malloc_block = std::unique_ptr<char[], free_deleter>;

// size bytes, or null when they cannot be had.
inline malloc_block malloc_bytes(std::size_t size) {
    return malloc_block(static_cast<char*>(std::malloc(size)));
}
