// File__Duplicate: the base of the parsers that can copy part of what they read to an output while they analyse
// (the transport-stream parser, the AVC parser). The caller names the outputs and the parser's orders in the
// per-analysis option "file_duplicate"; each value is handed to the parser once, in the order it was set.
//
// Duplicate_Output_Writer delivers bytes to one output: a buffer of the caller's ("memory://" address ':' size,
// reached only through the programmatic interface) or a file ("file://" path) named by the caller.
#pragma once

#include "framework/File__Analyze.h"

#include "Os_File.h"
#include "WideString.h"

#include <cstdint>
#include <memory>

namespace orbicle {

class Duplicate_Output_Writer {
public:
    static constexpr std::uint32_t Target_None = 0;
    static constexpr std::uint32_t Target_Memory = 1;
    static constexpr std::uint32_t Target_File = 2;

    Duplicate_Output_Writer() = default;
    ~Duplicate_Output_Writer() = default;
    Duplicate_Output_Writer(const Duplicate_Output_Writer&) = delete;
    Duplicate_Output_Writer& operator=(const Duplicate_Output_Writer&) = delete;

    // "memory://" address ':' size, or "file://" path; any other text leaves the writer as it is.
    void Parse_Target(const vosk::WideString& target);
    // A memory target restarts at its beginning when the bytes do not fit after what it holds, and drops a block
    // larger than itself; a file target is opened (append) at the first write. Answers false only when a file
    // target could not be opened at this write, so that the owner can report it once.
    bool Write(const std::uint8_t* data, std::uint64_t length);
    // The bytes written into a memory target since the last take; address, when given, receives its address.
    std::uint64_t Take_Output(std::uint64_t* address = nullptr);
    std::uint64_t Take_Written_Count();

    std::uint32_t Target_Kind = Target_None;
    std::uint64_t Memory_Address = 0;
    std::uint64_t Memory_Used = 0;
    std::uint64_t Memory_Size = 0;
    vosk::WideString File_Path;
    std::unique_ptr<vosk::Os_File> Output_File;
};

class File__Duplicate : public File__Analyze {
public:
    File__Duplicate() = default;
    ~File__Duplicate() override = default;

    // Hands every "file_duplicate" value not yet applied to Apply_Duplicate_Option, in order; true when one of
    // them concerned this parser.
    bool Apply_Configured_Duplicate_Options();
    // True when the value concerned this parser and changed its outputs.
    virtual bool Apply_Duplicate_Option(const vosk::WideString& value) = 0;

protected:
    // Records once per output that a file target cannot be opened; its writes then go nowhere.
    void Report_Unopenable_Output(const Duplicate_Output_Writer& writer);

private:
    bool Applied = false;
    std::uint64_t Next_Option_Index = 0;
};

} // namespace orbicle
