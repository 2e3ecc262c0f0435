// Subtitle distribution packets: header, field/line descriptors, teletext lines, footer.
#include "parsers/text/File_Sdp.h"

#include "parsers/text/File_Teletext.h"

#include <algorithm>

namespace orbicle {

namespace {

// Finds packets by chaining their lengths, then cuts each into header, teletext lines and footer.
// Find_Sync places Buffer_Cursor on a packet, Check_Sync tests the next identifier and length, and
// Read_Element_Header leaves in Descriptors what Read_Element_Payload needs to know how many lines
// follow. The lines go in order to a single teletext parser, whose streams Conclude_Streams copies
// into this one. A sub-parser takes its buffer as one packet, while a file relies on the length
// byte.
constexpr std::uint8_t Sdp_Parser_Identifier = 0xFD;
constexpr std::uint8_t Sdp_Stream_Id_Width = 2;
constexpr std::uint8_t Sdp_Smallest_Length = 9; // a length of 8 or less is no packet
constexpr std::size_t Sdp_Packets_To_Chain = 5;
constexpr std::uint64_t Teletext_Line_Size = 45;
// Two identifier bytes, the length, the format code and five descriptors: 2 + 1 + 1 + 5 = 9.
constexpr std::size_t Sdp_Header_Size = 9;

} // namespace

File_Sdp::File_Sdp() {
    Parser_Label = "SDP";
    Stream_Id_Widths[0] = Sdp_Stream_Id_Width;
    Stream_Id_Formats[0] = Sdp_Parser_Identifier;
    Must_Synchronise = true;
    Uses_Container_Timing = true;
    Needs_Time_Stamps = true;
    Set_Trace_Layer(8);
}

File_Sdp::~File_Sdp() = default;

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation

bool File_Sdp::Find_Sync() {
    const std::size_t needed = Is_Sub_Parser ? 1 : Sdp_Packets_To_Chain;
    // Tells whether the buffer reaches the end of the source; only then may a chain shorter than
    // five packets count for a file.
    const bool holds_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    std::uint64_t start = std::min(Buffer_Cursor, Buffer_Length);
    std::uint64_t position = start;
    std::size_t count = 0;
    for (;;) {
        // A chain may end past the bytes held: its last length reaches beyond them.
        if (position > Buffer_Length || Buffer_Length - position < 3) {
            // For example, a file of two 58-byte packets ends at position 116 with count 2. The
            // chain stops exactly at the end of the bytes, and holds_end makes it enough.
            const bool chained =
                count != 0 && ((Is_Sub_Parser && position == Buffer_Length) || (holds_end && position >= Buffer_Length));
            if (!chained) {
                // The cursor stays on the candidate, so the chain is tried again from there when
                // more bytes arrive, and the bytes before it are given up.
                Buffer_Cursor = start;
                return false;
            }
            break;
        }
        const std::uint8_t* p = Buffer_Data + position;
        if (p[0] == 0x51 && p[1] == 0x15 && p[2] >= Sdp_Smallest_Length) {
            ++count;
            position += p[2];
            if (count >= needed) break;
            continue;
        }
        // Not a packet where one was expected: the next candidate is the next 0x51 after the start.
        const std::uint8_t* begin = Buffer_Data + start + 1;
        const std::uint8_t* end = Buffer_Data + Buffer_Length;
        // The search restarts one byte after the failed chain's start, not after the point of
        // failure, since a real packet may begin inside a false one. When no 0x51 is left, start
        // becomes Buffer_Length and the next round returns false.
        start = start + 1 >= Buffer_Length ? Buffer_Length
                                           : static_cast<std::uint64_t>(std::find(begin, end, 0x51) - Buffer_Data);
        position = start;
        count = 0;
    }
    Buffer_Cursor = start;
    if (!Is_Accepted()) Accept_Parser("SDP");
    return true;
}

bool File_Sdp::Check_Sync() {
    // False means too few bytes to decide. A wrong identifier or length still returns true, with
    // In_Sync cleared to tell of the loss.
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 3) return false;
    const std::uint8_t* p = Buffer_Data + Buffer_Cursor;
    // A length shorter than the header would make an element smaller than what its header reads.
    if (p[0] != 0x51 || p[1] != 0x15 || p[2] < Sdp_Smallest_Length) In_Sync = false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Packets

void File_Sdp::Read_Element_Header() {
    if (Getter_Bytes_Left() < Sdp_Header_Size) {
        if (Is_Sub_Parser) {
            Set_Header_Code_Named(0, "Packet");
            Set_Header_Size(Getter_Bytes_Left());
            // The short remainder is taken as header alone. Clearing the descriptors keeps the
            // payload step from expecting lines announced by the previous packet.
            Descriptors.fill(0);
            return;
        }
        Mark_Element_Waiting();
        return;
    }
    std::uint8_t length = 0;
    Skip_UInt16_BE("Identifier");
    Read_UInt8(length, "Length");
    Skip_UInt8("Format Code");
    for (std::uint8_t& descriptor : Descriptors) {
        Read_UInt8(descriptor, "Field/Line");
        if (Trace_Active) {
            if (descriptor == 0)
                Trace_FieldInfo_Add_Text("None");
            else
                Trace_FieldInfo_Add_String("Field " + std::to_string((descriptor >> 7) + 1) + ", line " +
                                           std::to_string(descriptor & 0x1F));
        }
    }
    Set_Header_Code_Named(0, "Packet");
    Set_Header_Size(Is_Sub_Parser ? Buffer_Length - Buffer_Cursor : length);
}

void File_Sdp::Read_Element_Payload() {
    Label_Element("Packet");
    for (const std::uint8_t descriptor : Descriptors) {
        if (descriptor == 0) continue;
        // Three non-zero descriptors ask for 3 * 45 = 135 bytes. The check is made per line, so
        // complete lines ahead of a truncated one have already been fed.
        if (Getter_Bytes_Left() < Teletext_Line_Size) {
            Mark_Data_Untrusted("Truncated teletext field");
            return;
        }
        const std::uint64_t saved = Current_Element_Code;
        Current_Element_Code = No_Value;
        std::unique_ptr<File_Teletext>& teletext = Teletext_Parsers[0];
        if (!teletext) {
            teletext = std::make_unique<File_Teletext>();
            Start_Sub_Parser(teletext.get());
        }
        if (teletext->Needs_Time_Stamps) {
            teletext->Frame_Number = Frame_Number;
            teletext->Timing_Current = Timing_Current;
        }
        Emit_Demux_Event(Getter_Position(), Teletext_Line_Size);
        Feed_Sub_Parser(teletext.get(), Getter_Position(), Teletext_Line_Size);
        Current_Element_Code = saved;
        // The read offset is moved by hand, because the line was handed over by pointer; the next
        // descriptor's line starts right after it.
        Element_Read_Offset += Teletext_Line_Size;
    }
    // A packet may end with its last line; the footer is read only if bytes remain. With one line
    // and the 4-byte footer a packet has 9 + 45 + 4 = 58 bytes.
    if (Getter_Bytes_Left() == 0) return;
    Push_Element_Named("SDP Footer");
    Skip_UInt8("Footer ID");
    Skip_UInt16_BE("Footer Sequence number");
    Skip_UInt8("SDP Cheksum");
    Pop_Element();
    if (Getter_Bytes_Left() != 0 && Is_Element_Usable()) Skip_Bytes(Getter_Bytes_Left(), "Unknown, out of specs");
}

// ---------------------------------------------------------------------------------------------------------------
// Streams

void File_Sdp::Populate_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"SDP");
}

void File_Sdp::Conclude_Streams() {
    for (auto& [key, teletext] : Teletext_Parsers) {
        if (!teletext) continue;
        if (!teletext->Is_Finished()) Finish_Sub_Parser(teletext.get());
        // The stream kinds are walked by their numeric values, so this relies on the order of the
        // enumeration between Video and Menu.
        for (int k = static_cast<int>(StreamKind::Video); k <= static_cast<int>(StreamKind::Menu); ++k) {
            const auto kind = static_cast<StreamKind>(k);
            for (std::uint64_t position = 0; position < teletext->Count_Streams(kind); ++position) {
                // Only missing streams are created, which keeps position the same in both parsers
                // and makes the import below go to its counterpart.
                while (Count_Streams(kind) <= position)
                    Create_Stream(kind);
                Import_Stream(*teletext, kind, position, position);
                Fill_Field_By_Name(kind, position, "ID", teletext->Query_Field_By_Name(kind, position, "ID"), true);
            }
        }
    }
}

void File_Sdp::Handle_Discontinuity() {
    for (auto& [key, teletext] : Teletext_Parsers)
        if (teletext) teletext->Resync_After_Jump();
}

} // namespace orbicle
