#pragma once
// The statements' printed lines, each in one call to the stream.
#include <cstddef>
#include <cstdio>

// One printed line's bytes to standard output, in one call. The statements run on one
// thread, so glibc's stream needs no lock (a fifth of the call).
inline void write_output(const char* bytes, std::size_t size) {
#ifdef __GLIBC__
    fwrite_unlocked(bytes, 1, size, stdout);
#else
    std::fwrite(bytes, 1, size, stdout);
#endif
}
