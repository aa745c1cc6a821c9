#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

// A byte source over a string for the reader's tests: it hands out at most
// chunk bytes per read, and at the string's end reports the end of input,
// or, with fail_at_end, a read error (EIO) in its place. reads counts the
// calls.
struct ChunkSource {
    std::string data;
    std::size_t chunk;
    bool fail_at_end = false;
    std::size_t pos = 0;
    int reads = 0;

    static long read(void* context, char* buffer, std::size_t size) {
        auto& s = *static_cast<ChunkSource*>(context);
        ++s.reads;
        if (s.fail_at_end && s.pos == s.data.size()) {
            errno = EIO;
            return -1;
        }
        const std::size_t n = std::min({size, s.chunk, s.data.size() - s.pos});
        std::memcpy(buffer, s.data.data() + s.pos, n);
        s.pos += n;
        return static_cast<long>(n);
    }
};
