// Codec-private records: BITMAPINFOHEADER, WAVEFORMATEX(EXTENSIBLE) and the records handed to a sub-parser.
//
// The two compatibility CodecIDs "A_MS/ACM" and "V_MS/VFW/FOURCC" (the Matroska codec list) store the
// Windows structures of the AVI stream formats: the format tag or the compression code they hold replaces the
// CodecID, looked up in the RIFF codec table, and the sub-parser is chosen again. DV in Matroska takes this road.
#include "parsers/shared/Wave_Speaker_Masks.h"
#include "parsers/container/matroska/File_Mk.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"

#include "Base64.h"
#include "Byte_Order.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace orbicle {

namespace {

// The fixed fields read below add up to this: nine of four bytes and two of two, 36 + 4 = 40.
// Bytes beyond it belong to the codec.
constexpr std::uint64_t Bitmap_Info_Header_Size = 40; // BITMAPINFOHEADER (Windows SDK wingdi.h)

// Format tag of WAVE_FORMAT_EXTENSIBLE (Windows SDK mmreg.h).
constexpr std::uint16_t Tag_Extensible = 0xFFFE;

// KSDATAFORMAT_SUBTYPE_* identifiers built on a format tag: xxxxxxxx-0000-0010-8000-00AA00389B71, read as the 16
// bytes in file order (the tag is the first two, little-endian).
constexpr std::uint64_t Base_Format_High_Mask = 0x0000FFFFFFFFFFFFull;
// Holds what is left of the first eight bytes once the mask has dropped the tag. Tag 0x0001 is
// stored as 01 00 00 00 00 00 10 00, read as 0x0100000000001000, and masked to 0x1000.
constexpr std::uint64_t Base_Format_High = 0x0000000000001000ull;
constexpr std::uint64_t Base_Format_Low = 0x800000AA00389B71ull;

// Columns of the container codec tables and of the general codec table.
constexpr std::size_t Private_Codec_Column_Format = 1;
constexpr std::size_t Codec_Column_ColorSpace = 7;
constexpr std::size_t General_Codec_Column_Name = 1;

// Looks a code up in the RIFF table only, so the same text may mean something else in another
// container's table.
const vosk::WideString& Riff_Codec_Info(StreamKind kind, const vosk::WideString& code, std::size_t column) {
    return Global_Config::Instance().Get_Codec_Info_By_Container(kind, Global_Config::Container_Riff, code, column);
}

// A ProRes track's CodecPrivate is the four-character code of its QuickTime sample entry ("apch"), which alone
// tells the profile: the QuickTime codec table describes it as for a QuickTime track.
void Fill_ProRes_Code_Fields(File__Analyze& mk, std::uint64_t position, const std::uint8_t* code_bytes) {
    // Exactly four bytes are read with no length check here; the caller calls this only for a
    // payload of size 4.
    vosk::WideString code;
    for (int k = 0; k < 4; ++k)
        code += static_cast<char16_t>(code_bytes[k]);
    Global_Config& config = Global_Config::Instance();
    static constexpr std::pair<std::size_t, const char*> Columns[] = {
        {5, "Format_Profile"}, {7, "ColorSpace"}, {8, "ChromaSubsampling"}, {9, "BitDepth"}};
    // Each pair names a table column and the stream field it feeds.
    for (const auto& [column, field] : Columns) {
        const vosk::WideString& value =
            config.Get_Codec_Info_By_Container(StreamKind::Video, Global_Config::Container_Mpeg4, code, column);
        // An empty table cell writes nothing, and a field that already has a value keeps it, so
        // the table only fills gaps.
        if (!value.empty() && mk.Query_Field_By_Name_Ref(StreamKind::Video, position, field).empty())
            mk.Fill_Field_By_Name(StreamKind::Video, position, field, value);
    }
}

// Tests the four bytes from the lowest up, and each must lie between 0x20 and 0x7E, space
// included. A code of 3 fails at its first byte, 0x03. Zero fails too, which is why the caller
// tests for it separately.
bool Is_Printable_Code(std::uint32_t code) {
    for (int shift = 0; shift < 32; shift += 8) {
        const auto byte = static_cast<std::uint8_t>(code >> shift);
        if (byte < 0x20 || byte > 0x7E) return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The element, kept or read

void File_Mk::Read_CodecPrivate_Element() {
    const std::uint64_t size = Getter_Bytes_Left();
    // This comes before the pending copy and the track lookup, so a payload skipped here changes
    // neither.
    if (Info_Count >= 2) {
        Skip_Bytes(size, "Data (not parsed)");
        return;
    }

    // Read once the entry's CodecID has named the codec; until then the bytes are kept.
    bool codec_known = TrackNumber_Current != No_Value && TrackType_Current != No_Value;
    if (codec_known) {
        // The lookup uses find, so an unknown track number adds no entry to Tracks. The stream
        // kind is tested before the CodecID query, because without a stream there is no field to
        // ask for.
        const auto found = Tracks.find(TrackNumber_Current);
        codec_known = found != Tracks.end() && found->second.StreamKind != StreamKind::None &&
                      !Query_Field_By_Name_Ref(found->second.StreamKind, found->second.StreamPos, "CodecID").empty();
    }
    if (!codec_known) {
        // The bytes are copied because the parse buffer moves on before they are used. An empty
        // payload still gives a non-null pointer, so Replay_Pending_CodecPrivate, which tests the
        // pointer and not the size, handles it like any other.
        CodecPrivate_Pending = std::make_unique<std::uint8_t[]>(size);
        if (size) std::memcpy(CodecPrivate_Pending.get(), Getter_Position(), size);
        CodecPrivate_Pending_Size = size;
        Skip_Bytes(size, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_Text("Read after the CodecID");
        return;
    }
    Read_CodecPrivate();
}

// Counterpart of the keeping branch in Read_CodecPrivate_Element, with the same three conditions:
// a known track, a stream, and a filled CodecID. While one of them fails it returns without
// touching the kept bytes, so a later call can still read them.
void File_Mk::Replay_Pending_CodecPrivate() {
    if (!CodecPrivate_Pending || TrackNumber_Current == No_Value || TrackType_Current == No_Value) return;
    const auto found = Tracks.find(TrackNumber_Current);
    if (found == Tracks.end() || found->second.StreamKind == StreamKind::None ||
        Query_Field_By_Name_Ref(found->second.StreamKind, found->second.StreamPos, "CodecID").empty())
        return;

    // The kept bytes are read as if they were the current element.
    const std::unique_ptr<std::uint8_t[]> bytes = std::move(CodecPrivate_Pending);
    // The bytes now belong to this call: the member is null during the read, so they cannot be
    // replayed twice, and they live until the function returns, after Buffer_Data has been pointed
    // back.
    const std::uint64_t size = CodecPrivate_Pending_Size;
    CodecPrivate_Pending_Size = 0;
    // Everything replaced below is saved first, since the element being read when this is called
    // must go on from its own place afterwards.
    const std::uint8_t* const saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length;
    const std::uint64_t saved_cursor = Buffer_Cursor;
    const std::uint64_t saved_read = Element_Read_Offset;
    const std::uint64_t saved_size = Element_Data_Size;
    const Element_Level saved_level = Element_Stack[Element_Depth];

    // Buffer, cursor and element extent must change together, because the read position is their
    // sum. With cursor and offset at 0 and the element as long as the buffer, the getters see just
    // the kept bytes.
    Buffer_Data = bytes.get();
    Buffer_Length = size;
    Buffer_Cursor = 0;
    Element_Read_Offset = 0;
    Element_Data_Size = size;
    Push_Element_Named("CodecPrivate");
    // The flags are set after the push, so the replay starts as a complete, usable element
    // whatever state the enclosing one was in.
    Element_Stack[Element_Depth].Untrusted = false;
    Element_Stack[Element_Depth].Waiting = false;
    Element_Stack[Element_Depth].Extent_Complete = true;
    Read_CodecPrivate();
    Pop_Element();

    // Read_CodecPrivate has several early returns, but all of them come back here, so the saved
    // state is restored on each of those paths.
    Buffer_Data = saved_data;
    Buffer_Length = saved_length;
    Buffer_Cursor = saved_cursor;
    Element_Read_Offset = saved_read;
    Element_Data_Size = saved_size;
    // Only these three flags are taken from the saved level; its other members stay as the replay
    // left them.
    Element_Stack[Element_Depth].Untrusted = saved_level.Untrusted;
    Element_Stack[Element_Depth].Waiting = saved_level.Waiting;
    Element_Stack[Element_Depth].Extent_Complete = saved_level.Extent_Complete;
}

// A track that already has a parser gets the payload as that parser's configuration record.
// Otherwise only the two compatibility CodecIDs are understood, and their readers choose a parser
// from the code inside the record. Those readers index Tracks with the current number, relying on
// the entry having been found here.
void File_Mk::Read_CodecPrivate() {
    const auto found = Tracks.find(TrackNumber_Current);
    if (found == Tracks.end()) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    Mk_Track& track = found->second;
    const std::uint64_t size = Getter_Bytes_Left();

    if (File__Analyze* parser = track.Parser.get()) {
        const std::uint8_t* payload = Getter_Position();
        if (size == 4 && track.StreamKind == StreamKind::Video &&
            Query_Field_By_Name_Ref(StreamKind::Video, track.StreamPos, "Format") == u"ProRes")
            Fill_ProRes_Code_Fields(*this, track.StreamPos, payload);
        // The initialisation bytes go out one way only: as Base64 text in a stream field when the
        // configuration asks for it, otherwise as a demux event.
        if (Per_File_Config && Per_File_Config->Get_File_Demux_InitData()) {
            if (track.StreamKind != StreamKind::None) {
                Fill_Field_By_Name_String(track.StreamKind, track.StreamPos, "Demux_InitBytes",
                                          vosk::Encode_Base64(std::string(reinterpret_cast<const char*>(payload),
                                                                          static_cast<std::size_t>(size))));
                Set_Field_Options(track.StreamKind, track.StreamPos, "Demux_InitBytes", "N NT");
            }
        } else {
            Demux_Level_Mask = 2;
            // The track number stands in for the element code while the event is emitted, then the
            // real code is put back for the rest of the parse.
            const std::uint64_t saved_code = Current_Element_Code;
            Current_Element_Code = TrackNumber_Current;
            Emit_Demux_Event(payload, size, 2);
            Current_Element_Code = saved_code;
        }
        // The steps above only looked at the payload through a pointer; this call is the one that
        // hands it to the parser.
        Feed_Config_Record_To_Sub_Parser(parser, size);
        // A parser that is not finished after its configuration record still needs frames. One
        // that is finished leaves the flag as it was.
        if (!parser->Is_Finished()) track.Parse_Frames = true;
        Unsuppress_Element();
        return;
    }

    // The empty string in one branch makes the whole expression a temporary, which the reference
    // keeps alive to the end of the function.
    const vosk::WideString& codec_id = track.StreamKind == StreamKind::None
                                           ? vosk::WideString()
                                           : Query_Field_By_Name(track.StreamKind, track.StreamPos, "CodecID");
    // The stream kind has to agree with the CodecID: the audio identifier on a video track is
    // skipped as unknown.
    if (track.StreamKind == StreamKind::Audio && codec_id == u"A_MS/ACM")
        Read_CodecPrivate_WaveFormatEx();
    else if (track.StreamKind == StreamKind::Video && codec_id == u"V_MS/VFW/FOURCC")
        Read_CodecPrivate_BitmapInfoHeader();
    else
        Skip_Bytes(size, "Unknown");
}

// ---------------------------------------------------------------------------------------------------------------
// WAVEFORMATEX and WAVE_FORMAT_EXTENSIBLE (Windows SDK mmreg.h)

void File_Mk::Read_CodecPrivate_WaveFormatEx() {
    if (Trace_Active) Trace_ElementInfo_Add_Text("Copy of auds");
    std::uint16_t format_tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samples_per_sec = 0;
    std::uint32_t avg_bytes_per_sec = 0;
    std::uint16_t bits_per_sample = 0;
    // The six fields take 16 bytes in this fixed order, all little-endian.
    Read_UInt16_LE(format_tag, "FormatTag");
    Read_UInt16_LE(channels, "Channels");
    Read_UInt32_LE(samples_per_sec, "SamplesPerSec");
    Read_UInt32_LE(avg_bytes_per_sec, "AvgBytesPerSec");
    Skip_UInt16_LE("BlockAlign");
    Read_UInt16_LE(bits_per_sample, "BitsPerSample");
    AvgBytesPerSec_Current = avg_bytes_per_sec;
    // A record too short for the fixed fields stops here, before any stream field is cleared or
    // replaced.
    if (!Is_Element_Usable()) return;
    const std::uint64_t pos = Tracks[TrackNumber_Current].StreamPos;

    CodecID_Family = Global_Config::Container_Riff;
    // The tag is written in base 16, the form in which it is looked up in the RIFF table.
    CodecID_Current.Format_Int16u(format_tag, 16);
    // A copy, so the fills below use the same code even if the member changes meanwhile.
    const vosk::WideString code = CodecID_Current;
    // The record's code replaces the compatibility CodecID.
    Clear_Field_By_Name(StreamKind::Audio, pos, "CodecID");
    Apply_CodecID_Table(code, StreamKind::Audio, pos, Global_Config::Container_Riff);
    Fill_Field_By_Name(StreamKind::Audio, pos, "Codec", code, true);
    Fill_Field_By_Name(StreamKind::Audio, pos, "Codec/CC", code, true);

    // Zero values say nothing and leave the Matroska values. Five channels are written for 5.1 by some muxers.
    if (channels != 0)
        Fill_Field_By_Name_UInt16(StreamKind::Audio, pos, "Channel(s)", channels == 5 ? 6 : channels, 10, true);
    if (samples_per_sec != 0)
        Fill_Field_By_Name_UInt32(StreamKind::Audio, pos, "SamplingRate", samples_per_sec, 10, true);
    // Widened before the multiplication, since from 536870912 bytes per second on, eight times the
    // value no longer fits 32 bits. 16000 bytes per second gives 128000 bits per second.
    if (avg_bytes_per_sec != 0)
        Fill_Field_By_Name_UInt64(StreamKind::Audio, pos, "BitRate", std::uint64_t(avg_bytes_per_sec) * 8, 10, true);
    // The track's own bit depth comes first in most files; the record's is added when it says something else.
    if (bits_per_sample != 0)
        Fill_Field_By_Name_If_Changed(StreamKind::Audio, pos, "BitDepth",
                                      vosk::WideString().Format_Int16u(bits_per_sample));

    // Called only now because CodecID_Family and CodecID_Current must already hold the record's
    // code for the parser to be chosen from it.
    Create_Track_Parser();
    Tracks[TrackNumber_Current].AvgBytesPerSec = AvgBytesPerSec_Current;

    // The size field is optional: a record of exactly 16 bytes ends before it and is complete.
    if (Getter_Bytes_Left() >= 2) {
        std::uint16_t cb_size = 0;
        Read_UInt16_LE(cb_size, "cbSize");
        // The extension is read as WAVE_FORMAT_EXTENSIBLE only under that tag. For other tags the
        // skip is cut to what is left: a cbSize of 500 with 20 bytes remaining skips 20.
        if (cb_size != 0) {
            if (format_tag == Tag_Extensible)
                Read_CodecPrivate_WaveFormatExtensible(bits_per_sample);
            else
                Skip_Bytes(std::min<std::uint64_t>(cb_size, Getter_Bytes_Left()), "Unknown");
        }
    }
}

void File_Mk::Read_CodecPrivate_WaveFormatExtensible(std::uint16_t bits_per_sample) {
    std::uint16_t valid_bits_per_sample = 0;
    std::uint32_t channel_mask = 0;
    vosk::Unsigned128 sub_format;
    Read_UInt16_LE(valid_bits_per_sample, "ValidBitsPerSample / SamplesPerBlock");
    Read_UInt32_LE(channel_mask, "ChannelMask");
    Read_Guid(sub_format, "SubFormat");
    // If the 22 bytes of the extension are not all there, the fields filled from the outer tag
    // stand.
    if (!Is_Element_Usable()) return;
    const std::uint64_t pos = Tracks[TrackNumber_Current].StreamPos;

    vosk::WideString identifier;
    identifier.Format_Guid(sub_format);
    // Both halves must match before the first two bytes count as a tag. Bytes 55 00 give 0x55 from
    // the top byte and 0x0000 from the next, so tag 0x0055.
    if ((sub_format.High & Base_Format_High_Mask) == Base_Format_High && sub_format.Low == Base_Format_Low) {
        // The real format tag, stored little-endian in the identifier's first two bytes.
        const auto tag = static_cast<std::uint16_t>((sub_format.High >> 56) | ((sub_format.High >> 40) & 0xFF00));
        vosk::WideString codec_id;
        codec_id.Format_Int16u(tag, 16);
        Apply_CodecID_Table(codec_id, StreamKind::Audio, pos, Global_Config::Container_Riff);
        // Written after the table has been applied, so the field ends up with the compatibility
        // name and the full identifier, not the bare tag.
        Fill_Field_By_Name(StreamKind::Audio, pos, "CodecID", vosk::WideString(u"A_MS/ACM / ") + identifier, true);
        Fill_Field_By_Name(
            StreamKind::Audio, pos, "Codec",
            vosk::WideString(Global_Config::Instance().Get_Codec_Info(codec_id, General_Codec_Column_Name)), true);
        // The valid bits are passed on only when they differ from the container size: 24 valid
        // bits in 32 pass 32 and 24, while 24 in 24 pass 24 and 0.
        if (Riff_Codec_Info(StreamKind::Audio, codec_id, Private_Codec_Column_Format) == u"PCM") {
            // A PCM parser describes the samples from these settings alone; it reads no data.
            std::unique_ptr<File__Analyze> pcm = Make_Pcm_Parser(
                identifier, 0, bits_per_sample, valid_bits_per_sample != bits_per_sample ? valid_bits_per_sample : 0);
            if (pcm) {
                Start_Sub_Parser(pcm.get());
                // The empty feed sits between start and finish so that the parser runs its whole
                // cycle; its one audio stream is then merged into this track's.
                Feed_Sub_Parser(pcm.get(), nullptr, 0);
                Finish_Sub_Parser(pcm.get());
                if (pcm->Count_Streams(StreamKind::Audio) != 0) Import_Stream(*pcm, StreamKind::Audio, 0, pos);
            }
        }
    } else {
        // With no tag inside, the identifier's own text is the key for the table.
        Apply_CodecID_Table(identifier, StreamKind::Audio, pos, Global_Config::Container_Riff);
    }

    // Reached for both kinds of identifier, as the channel mask does not depend on the codec.
    Fill_Speaker_Mask_Fields(*this, pos, channel_mask);
}

// ---------------------------------------------------------------------------------------------------------------
// BITMAPINFOHEADER (Windows SDK wingdi.h)

void File_Mk::Read_CodecPrivate_BitmapInfoHeader() {
    if (Trace_Active) Trace_ElementInfo_Add_Text("Copy of vids");
    std::uint32_t size = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bit_count = 0;
    std::uint32_t compression = 0;
    Read_UInt32_LE(size, "Size");
    Read_UInt32_LE(width, "Width");
    Read_UInt32_LE(height, "Height");
    Skip_UInt16_LE("Planes");
    Read_UInt16_LE(bit_count, "BitCount");
    Read_CharCode4(compression, "Compression");
    Skip_UInt32_LE("SizeImage");
    Skip_UInt32_LE("XPelsPerMeter");
    Skip_UInt32_LE("YPelsPerMeter");
    Skip_UInt32_LE("ClrUsed");
    Skip_UInt32_LE("ClrImportant");
    // Nothing has been written to the stream yet, so a truncated structure leaves the Matroska
    // values alone.
    if (!Is_Element_Usable()) return;
    const std::uint64_t pos = Tracks[TrackNumber_Current].StreamPos;

    // Any other code, such as 3, fills no field and creates no parser here; the bytes after the
    // structure are still handled below.
    if (compression == 0 || Is_Printable_Code(compression)) {
        CodecID_Family = Global_Config::Container_Riff;
        CodecID_Current.Format_Code4(compression);
        const vosk::WideString code = CodecID_Current;
        // Zero means uncompressed RGB. There is no code to look up then, so the CodecID stays and
        // the format is written directly.
        if (compression != 0) {
            Clear_Field_By_Name(StreamKind::Video, pos, "CodecID");
            Apply_CodecID_Table(code, StreamKind::Video, pos, Global_Config::Container_Riff);
            Fill_Field_By_Name(StreamKind::Video, pos, "Codec", code, true);
            Fill_Field_By_Name(StreamKind::Video, pos, "Codec/CC", code, true);
        } else {
            Fill_Field_By_Name(StreamKind::Video, pos, "Format", u"RGB", true);
            Fill_Field_By_Name(StreamKind::Video, pos, "Codec", u"RGB", true);
        }
        Fill_Field_By_Name_UInt32(StreamKind::Video, pos, "Width", width, 10, true);
        Fill_Field_By_Name_UInt32(StreamKind::Video, pos, "Height", height, 10, true);

        // Bit depth per component from the bits per pixel, as the colour space of the code tells it.
        const vosk::WideString color_space(Riff_Codec_Info(StreamKind::Video, code, Codec_Column_ColorSpace));
        const vosk::WideString format(Riff_Codec_Info(StreamKind::Video, code, Private_Codec_Column_Format));
        const auto has = [](const vosk::WideString& text, const char16_t* part) {
            return text.find(part) != vosk::WideString::npos;
        };
        // Zero stands for unknown and writes no field. The first matching case wins, so the codes
        // with a depth rule of their own come before the general colour space tests.
        std::uint16_t bit_depth = 0;
        if (bit_count == 32 && code == u"tscc") {
            bit_depth = 8;
        } else if (code == u"DIV3") {
            bit_depth = 8;
        } else if (code == u"DXSB") {
            bit_depth = bit_count;
        } else if (bit_count > 16 && has(color_space, u"RGBA")) {
            // Four components share the pixel: 32 bits give 8 each, 64 give 16. This test must
            // precede the RGB one, because the search is for a part of the text and "RGBA"
            // contains "RGB".
            bit_depth = bit_count / 4;
        } else if (compression == 0 || has(color_space, u"RGB")) {
            // Three components, unless the pixel has 32 bits, which is taken as RGB with alpha: 24
            // bits give 8 each, 48 give 16, and 32 give 8 with the format changed to RGBA. Pixels
            // of 16 bits or fewer are reported as 8.
            if (bit_count == 32) {
                Fill_Field_By_Name(StreamKind::Video, pos, "Format", u"RGBA", true);
                bit_depth = bit_count / 4;
            } else {
                bit_depth = bit_count > 16 ? bit_count / 3 : 8;
            }
        } else if (code == u"VP62" || format == u"H.263" || format == u"VC-1") {
            bit_depth = bit_count / 3;
        }
        if (bit_depth != 0) Fill_Field_By_Name_UInt16(StreamKind::Video, pos, "BitDepth", bit_depth, 10, true);

        // Runs after CodecID_Current has been set, and before the configuration bytes below are
        // handed to the parser it creates.
        Create_Track_Parser();
    }

    // What follows the structure, up to its Size, is the codec's own configuration.
    if (size >= Bitmap_Info_Header_Size && Getter_Bytes_Left() != 0) {
        Push_Element_Named("Private data");
        // Neither operand can be under 40 here: Size was just tested, and the 40 fixed bytes were
        // read from the element. With Size 54 in an element of 60 bytes, 14 go to the parser and
        // the last 6 become padding.
        const std::uint64_t record = std::min<std::uint64_t>(size, Element_Data_Size) - Bitmap_Info_Header_Size;
        Feed_Config_Record_To_Sub_Parser(Tracks[TrackNumber_Current].Parser.get(),
                                         std::min(record, Getter_Bytes_Left()));
        Pop_Element();
    }
    // Also takes everything after the structure when Size is below 40, as no private data is read
    // then.
    if (const std::uint64_t left = Getter_Bytes_Left()) Skip_Bytes(left, "Padding");
}

} // namespace orbicle
