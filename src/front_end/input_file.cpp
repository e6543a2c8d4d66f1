#include "input_file.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>

#include "windows/wide_name.h"
#endif

namespace {

bool is_folder(std::FILE* f) {
#ifdef _WIN32
    struct _stat64 st {};
    return _fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
#else
    struct stat st {};
    return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

} // namespace

std::FILE* open_input(const std::string& name) {
#ifdef _WIN32
    std::FILE* in = _wfopen(wide_name(name).c_str(), L"rb"); // text_files.cpp translates
#else
    std::FILE* in = std::fopen(name.c_str(), "r");
#endif
    if (in != nullptr && is_folder(in)) {
        std::fclose(in);
        return nullptr;
    }
    return in;
}
