// Reader__Base: the interface of the readers that move the bytes of one source (a file or file sequence, a folder
// package, a URL) into the parser of a per-file analysis.
#pragma once

#include "WideString.h"

#include <cstdint>

namespace orbicle {

class Orbicle_Internal;

class Reader__Base {
public:
    // Results of Open_And_Parse and Continue_Parsing.
    static constexpr int Result_Not_Accepted = 0; // the parser did not accept the source
    static constexpr int Result_Done = 1;         // finished, stopped, or nothing more to read
    static constexpr int Result_Packet_Ready = 2; // packet-by-packet mode: a packet is ready, call Continue_Parsing

    Reader__Base() = default;
    Reader__Base(const Reader__Base&) = delete;
    Reader__Base& operator=(const Reader__Base&) = delete;
    // Destruct_And_Free.
    virtual ~Reader__Base() = default;

    // Opens the named source, chooses its parser and feeds it.
    virtual int Open_And_Parse(Orbicle_Internal* analysis, const vosk::WideString& name) = 0;
    // Goes on feeding after a ready packet. The base has nothing to read.
    virtual int Continue_Parsing(Orbicle_Internal* analysis) {
        (void)analysis;
        return Result_Not_Accepted;
    }
    // A seek of the source: method 0 byte offset, 1 hundredths of a percent, 2 time in nanoseconds, 3 frame number.
    // Answers the parser's seek code (1 done, 2 invalid value, 5 invalid identifier, 6 internal error, all ones not
    // supported); the base answers 0.
    virtual std::uint64_t Seek_Source(Orbicle_Internal* analysis, std::uint64_t method, std::uint64_t value,
                                      std::uint64_t id) {
        (void)analysis;
        (void)method;
        (void)value;
        (void)id;
        return 0;
    }
};

} // namespace orbicle
