// What the fuzz targets share: how an input is read (the bytes of a source, then a trailer that steers the run),
// how a source is cut into the buffers a reader would hand over, and the consumers of what a run produces (event
// records and fields). The consumers touch every byte they are given, so that a record or a field that points
// outside its memory shows up under the sanitizers and not only in the program that embeds the library.
#pragma once

#include "config/Analysis_Config.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace orbicle {
class File__Analyze;
class File__Base;
class Orbicle_Internal;
} // namespace orbicle

namespace trelvox_fuzz {

// The trailer: the last Trailer_Size bytes of an input that is longer than that. A shorter input is a source with
// an all-zero trailer (one buffer, no option).
//   0      flags (Flag_*; the target says what each bit does)
//   1      target's choice (the parser name of the registry target, the pack code of the DV target)
//   2      seek method (0 to 3 are the methods of the parsers; others are refused by them)
//   3      reserved
//   4..7   seek value, little-endian
//   8..15  four buffer sizes, little-endian 16-bit, used in turn (0: the rest of the source)
inline constexpr std::size_t Trailer_Size = 16;

inline constexpr std::uint8_t Flag_Quick_Parse = 0x01;  // parse speed 0.5 instead of 1
inline constexpr std::uint8_t Flag_No_Analysis = 0x02;  // "File_DvDif_Analysis" off
inline constexpr std::uint8_t Flag_Seek = 0x04;         // a seek request after the second buffer
inline constexpr std::uint8_t Flag_Trace = 0x08;        // element trace on (trace level 1), see Trace_Scope
inline constexpr std::uint8_t Flag_Target_1 = 0x10;     // target's own
inline constexpr std::uint8_t Flag_Target_2 = 0x20;     // target's own
inline constexpr std::uint8_t Flag_Target_3 = 0x40;     // target's own
inline constexpr std::uint8_t Flag_Not_Seekable = 0x80; // the source cannot seek ("File_IsSeekable" off)

struct Fuzz_Plan {
    const std::uint8_t* Source = nullptr;
    std::size_t Source_Size = 0;
    std::uint8_t Flags = 0;
    std::uint8_t Choice = 0;
    std::uint8_t Seek_Method = 0;
    std::uint32_t Seek_Value = 0;
    std::array<std::uint16_t, 4> Buffer_Sizes{};
};

Fuzz_Plan Read_Plan(const std::uint8_t* data, std::size_t size);

// The sizes of the buffers in which a source is handed over, taken in turn from the plan. Small sizes are raised
// so that a source never takes more than Max_Buffers buffers: a reader never hands over a few bytes at a time for
// a whole file, and a one-byte feed of a large input would only measure the cost of appending.
class Buffer_Cutter {
public:
    static constexpr std::size_t Max_Buffers = 2048;
    explicit Buffer_Cutter(const Fuzz_Plan& plan) : Plan(plan) {}
    // The size of the next buffer that starts at the position.
    std::size_t Next(std::size_t position);

private:
    const Fuzz_Plan& Plan;
    std::size_t Turn = 0;
};

// A guard against a parser that keeps asking for bytes it already had: more buffers than a source of this size
// can need ends the process with a message, so that the fuzzer and the replay report it as a fault instead of
// waiting for a time-out.
class Progress_Guard {
public:
    void Count_Buffer();

private:
    std::size_t Buffers = 0;
};

// Feeds one buffer through the callee from a heap block of exactly its size, released right after the call: a
// read past the buffer or a pointer kept into it after the call is caught by AddressSanitizer.
void Feed_Exact_Copy(const std::uint8_t* data, std::size_t size,
                     const std::function<void(const std::uint8_t*, std::size_t)>& feed);

// Hands the plan's source to a parser as a file reader does: the input is opened with the source size, the source
// is fed in the plan's buffers until it ends or the parser finishes, the parser's seek requests are followed (a
// source that cannot seek reads on: the parser skips up to its target) and the input is finalized. A top-level
// parser of a source up to 1 MiB gets most buffers as the read-ahead gives them, in runs that follow each other in
// memory it may hold its tail in, only the bytes fed readable; the others, and every buffer of the other parsers,
// go through Feed_Exact_Copy. After each buffer, after_buffer (when given) gets the number of buffers fed so far.
void Feed_Parser(orbicle::File__Analyze& parser, const Fuzz_Plan& plan, bool seekable,
                 const std::function<void(std::size_t)>& after_buffer = {});

// Hands the plan's source to a parser as a container hands a sub-parser its frames: a parent attached to the
// configuration and the trace starts the parser, after_start (when given) runs, then each of the plan's buffers is
// handed over as the parent's current element at its position (before_each, when given, gets that position first),
// then an empty one, and the parser is finished.
void Feed_Sub_Parser_Frames(orbicle::File__Analyze& parser, const Fuzz_Plan& plan, orbicle::Analysis_Config& config,
                            std::string& trace_text, const std::function<void()>& after_start = {},
                            const std::function<void(std::size_t)>& before_each = {});

// Registers the event consumer on a configuration (option "File_Event_CallBackFunction").
void Register_Event_Consumer(orbicle::Analysis_Config& config);
// The configuration of a DV-reading target: the event consumer, the parse speed (Flag_Quick_Parse), the DV error
// analysis (off with Flag_No_Analysis) and whether the source can seek (not with Flag_Not_Seekable).
void Configure_Dv_Analysis(orbicle::Analysis_Config& config, const Fuzz_Plan& plan);
// The registration text of the event consumer, for the option entries of an analysis or a list.
vosk::WideString Event_Consumer_Registration();

// Reads every field of every stream of the tables the parser filled or was attached to (the columns a parser
// fills).
void Read_All_Fields(const orbicle::File__Base& parser);
// The same through the field queries of an analysis, which also compute the fields that no parser fills.
void Read_All_Fields(orbicle::Orbicle_Internal& analysis);

// Sets the process-wide trace level for the parsers constructed while the object lives, then restores 0. Only
// sources up to Max_Traced_Source bytes are traced: a trace costs tens of times the parse of what it shows, and the
// trace writers meet every kind of element in a few of them; a longer traced source would only slow every input
// that carries the flag, and the fuzzer keeps many of those.
class Trace_Scope {
public:
    static constexpr std::size_t Max_Traced_Source = 160;
    explicit Trace_Scope(const Fuzz_Plan& plan);
    ~Trace_Scope();
    Trace_Scope(const Trace_Scope&) = delete;
    Trace_Scope& operator=(const Trace_Scope&) = delete;

private:
    bool On;
};

// The folder in which a target writes the files of its inputs (the package targets: a side file, its companions
// and essences), made once for the process under the temporary folder (the memory-backed one where the system has
// it and TMPDIR names none), with the sub-folders given relative to it (the first call's name prefix and
// sub-folders hold), and removed when the process exits normally; an empty text when it cannot be made. Making and
// removing a folder for every input took a third of those targets' time.
const std::string& Input_Folder(const char* prefix, std::initializer_list<const char*> sub_folders = {});
// Removes every file that an input wrote (with Write_File) in the folder and its sub-folders, which stay: the next
// input finds the folder as the first did.
void Clear_Input_Folder(const std::string& folder);
// Writes the bytes as the file (replacing it), which Clear_Input_Folder removes.
void Write_File(const std::string& path, const std::uint8_t* data, std::size_t size);
// Gives a file that Write_File wrote a second name (a hard link, replacing what had the name), which
// Clear_Input_Folder removes too: the two names are one file to the library, its device and inode alike. Where the
// folder cannot hold links, the bytes are written again under the name.
void Link_File(const std::string& existing, const std::string& path, const std::uint8_t* data, std::size_t size);

// The set-up that the first input would otherwise pay, done once from LLVMFuzzerInitialize: the process-wide
// configuration with its field definitions, translations and row indexes. The inputs then cost what they parse.
void Prepare_Process();

// Folds bytes into a sink that the optimiser must keep, so that the reads happen.
void Consume(const void* data, std::size_t size);

} // namespace trelvox_fuzz
