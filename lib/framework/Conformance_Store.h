// Per-parser store of conformance messages: what breaks a rule of the format (errors), what deviates from common
// practice (warnings) and what is worth noting (infos), each with the positions where it occurred.
#pragma once

#include "config/Stream_Kind.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orbicle {

class File__Analyze;

inline constexpr std::uint64_t Conformance_Outside_Frame = ~std::uint64_t(0) - 1; // first frame count "conf"

// Where a message occurred, from its first to its last occurrence; all ones = unknown.
struct Conformance_Range {
    std::uint64_t First_Frame_Count = ~std::uint64_t(0);
    std::uint64_t First_Frame_Number = ~std::uint64_t(0);
    std::uint64_t First_Time = ~std::uint64_t(0);
    std::uint64_t First_Byte_Offset = ~std::uint64_t(0);
    std::uint64_t Last_Frame_Count = ~std::uint64_t(0);
    std::uint64_t Last_Frame_Number = ~std::uint64_t(0);
    std::uint64_t Last_Time = ~std::uint64_t(0);
    std::uint64_t Last_Byte_Offset = ~std::uint64_t(0);
};

struct Conformance_Message {
    std::string Field_Name; // "GeneralCompliance", "MXF MxfProfile", ...
    std::string Text;
    std::uint32_t Stream_Kind = 7; // 7: the store's stream
    std::uint64_t Stream_Position = 0;
    std::vector<Conformance_Range> Ranges;

    bool Is_Same_Message(const Conformance_Message& other) const {
        return Is_Same_Message(other.Field_Name, other.Text, other.Stream_Kind, other.Stream_Position);
    }
    bool Is_Same_Message(const std::string& field_name, const std::string& text, std::uint32_t kind,
                         std::uint64_t position) const {
        return Stream_Kind == kind && Stream_Position == position && Field_Name == field_name && Text == text;
    }
};

inline constexpr std::size_t Conformance_Level_Count = 3; // 0 error, 1 warning, 2 info

struct Conformance_Store {
    explicit Conformance_Store(File__Analyze* owner) : Owner(owner) {}

    File__Analyze* Owner;
    // Position of the message being recorded.
    std::uint64_t Frame_Count = ~std::uint64_t(0);
    std::uint64_t Frame_Number = ~std::uint64_t(0);
    std::uint64_t Time = ~std::uint64_t(0);
    std::uint64_t Byte_Offset = ~std::uint64_t(0);
    // Stream that receives the messages without a stream of their own.
    std::uint32_t Stream_Kind = 0;
    std::uint64_t Stream_Position = 0;
    std::vector<Conformance_Message> Merged[Conformance_Level_Count];
    // Messages of the element or frame being parsed, not merged yet.
    std::vector<Conformance_Message> Pending[Conformance_Level_Count];
    bool Warnings_Are_Errors = false;

    // Moves the pending messages into the merged lists: a repeated message extends its last range of frames or
    // opens a new one; the conformance limit caps both the messages per level and the ranges per message.
    void Merge_Pending(bool outside_frame);
    // Writes the merged messages as fields of the owner's streams (a count per level, one field per message)
    // and empties the merged lists.
    void Write_Fields();
};

// Messages collected by a checker before they are attached to streams: (text, stream id) pairs.
struct Conformance_Message_List {
    std::vector<std::pair<std::string, std::string>> Items;
    std::uint8_t Flag = 0;  // the owner's own use
    std::string Current_Id; // attached to the next text added

    // Appends (text, Current_Id) unless a pair of the same id already holds the same text up to its first
    // " (actual "; answers Flag.
    std::uint8_t Add_Unique(const std::string& text);
};

} // namespace orbicle
