// The chunks of the WAVE family (WAVE, RF64, BW64, Wave64): the format, the 64-bit sizes of ds64 (EBU Tech 3306),
// the sample count of fact, the data chunk and its pieces, the broadcast extension (EBU Tech 3285), and the ADM
// chunks chna, axml and bxml (ITU-R BS.2088, bxml as gzip-compressed axml).
#include "parsers/container/riff/File_Riff.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Stream_Parsers.h"

#include "Byte_Order.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace orbicle {

namespace {

using vosk::Four_CC;

// The key of the one audio stream of a WAVE (or RMP3) file.
constexpr std::uint32_t Wave_Chunk_Stream_Key = 0xFFFFFFFF;

// A data area read in pieces that is shorter than this is not audio worth feeding.
constexpr std::uint64_t Data_Area_Minimum = 100;

// ds64 table entry: chunk id (4) and 64-bit size (8).
constexpr std::uint64_t Ds64_Entry_Size = 12;

// bext: the fixed part ends here (EBU Tech 3285 v2: 256 + 32 + 32 + 10 + 8 + 8 + 2 + 64 + 10 + 180 reserved).
constexpr std::uint64_t Bext_Fixed_Size = 602;
constexpr std::uint16_t Bext_Loudness_Absent = 0x7FFF;
constexpr std::uint8_t Umid_Extended_Length = 0x33; // SMPTE 330M: 0x13 basic (32 bytes), 0x33 extended (64 bytes)

// bxml is needed whole and inflated in memory; both are bounded.
constexpr std::uint64_t Bxml_Whole_Limit = 0x4000000; // 64 MiB of compressed chunk held in the buffer
constexpr std::uint64_t Inflated_Limit = 0x4000000;   // 64 MiB of XML produced
constexpr std::uint64_t Inflate_First_Output = 0x10000;
constexpr int Gzip_Window_Bits = 31; // 15-bit window, gzip header

// An ADM document too large for its parser is read only from this far before the end of its axml chunk.
constexpr std::uint64_t Axml_Tail_Size = 0x1000000;

bool Is_Digit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

// bext OriginationDate written without its leading zeros ("2009-1-5") becomes "2009-01-05"; anything else stays.
vosk::WideString Repair_Bext_Date(const vosk::WideString& date) {
    if (date.size() == 10 || date.size() <= 7 || !Is_Digit(date[0]) || !Is_Digit(date[1]) || !Is_Digit(date[2]) ||
        !Is_Digit(date[3]) || date[4] != u'-' || !Is_Digit(date[5]))
        return date;
    vosk::WideString copy = date;
    if (copy[6] == u'-') copy.insert(5, u"0");
    if (copy.size() == 10 && Is_Digit(copy[8]) && Is_Digit(copy[9])) return copy;
    if (copy.size() == 9 && Is_Digit(copy[8])) {
        copy.insert(8, u"0");
        return copy;
    }
    return date;
}

// bext OriginationTime written without its leading zeros ("12:3:5") becomes "12:03:05"; anything else stays.
vosk::WideString Repair_Bext_Time(const vosk::WideString& time) {
    if (time.size() == 8 || time.size() <= 5 || !Is_Digit(time[0]) || !Is_Digit(time[1]) || time[2] != u':' ||
        !Is_Digit(time[3]))
        return time;
    vosk::WideString copy = time;
    if (copy[4] == u':') copy.insert(3, u"0");
    if (copy.size() == 8 && Is_Digit(copy[6]) && Is_Digit(copy[7])) return copy;
    if (copy.size() == 7 && Is_Digit(copy[6])) {
        copy.insert(6, u"0");
        return copy;
    }
    return time;
}

// 32 upper-case hexadecimal digits of a 16-byte group, most significant first.
void Append_Hex_Group(vosk::WideString& text, const vosk::Unsigned128& group) {
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    for (const std::uint64_t half : {group.High, group.Low})
        for (int shift = 60; shift >= 0; shift -= 4)
            text += Digits[(half >> shift) & 0xF];
}

double Field_Number(File__Analyze& parser, StreamKind kind, const char* name) {
    return parser.Query_Field_By_Name_Ref(kind, 0, name).Parse_Float64();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// fmt, ds64, fact

void File_Riff::Parse_Wave_Format() {
    Current_Element_Code = No_Value;
    Current_Stream_Key = Wave_Chunk_Stream_Key;
    Open_Stream_Count = 1;
    Stream_Record(Wave_Chunk_Stream_Key).Type_Code = Four_CC("auds");
    // The stream format records the stream it creates: none unless this format creates one.
    Last_Stream_Kind = StreamKind::None;
    Last_Stream_Position = No_Value;
    Parse_Stream_Format();
}

void File_Riff::Parse_Ds64() {
    std::uint64_t data_size = 0;
    std::uint64_t sample_count = 0;
    Skip_UInt64_LE("riffSize");
    Read_UInt64_LE(data_size, "dataSize");
    Read_UInt64_LE(sample_count, "sampleCount");
    if (Element_Has_Data_Left()) {
        std::uint32_t table_length = 0;
        Read_UInt32_LE(table_length, "tableLength");
        std::uint64_t count = table_length;
        Clamp_Count_To_Element(count, Element_Data_Size - std::min(Element_Read_Offset, Element_Data_Size),
                               Ds64_Entry_Size, "tableLength");
        Chunk_Sizes_64.resize(static_cast<std::size_t>(count));
        for (auto& [chunk_id, chunk_size] : Chunk_Sizes_64) {
            Read_CharCode4(chunk_id, "tableChunkId");
            Read_UInt64_LE(chunk_size, "tableChunkSize");
        }
    }
    if (!Is_Element_Usable()) return;

    if (data_size != 0 && data_size < Source_Size) {
        Ds64_Data_Size = data_size;
        if (Query_Field_By_Name_Ref(StreamKind::Audio, 0, "StreamSize").empty())
            Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "StreamSize", data_size);
    }
    if (sample_count != 0 && sample_count < Source_Size) {
        Ds64_Sample_Count = sample_count;
        if (Query_Field_By_Name_Ref(StreamKind::Audio, 0, "SamplingCount").empty())
            Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "SamplingCount", sample_count);
    }
    if (Ds64_Data_Size != No_Value && Ds64_Sample_Count != No_Value && Ds64_Data_Size < Source_Size &&
        Ds64_Sample_Count < Source_Size) {
        const std::uint64_t bytes_per_sample = Ds64_Data_Size / Ds64_Sample_Count;
        if (bytes_per_sample < 0x10000) Block_Align = static_cast<std::uint16_t>(bytes_per_sample);
    }
}

void File_Riff::Parse_Fact() {
    std::uint32_t samples_count = 0;
    Read_UInt32_LE(samples_count, "SamplesCount");
    if (!Is_Element_Usable()) return;

    const std::uint64_t count = samples_count == 0xFFFFFFFF ? Ds64_Sample_Count : samples_count;
    // 0: the count of a writer that could not seek back to write it, not an empty stream (the data says that).
    if (count == No_Value || count == 0) return;
    const double sampling_rate = Field_Number(*this, StreamKind::Audio, "SamplingRate");
    if (sampling_rate == 0) return;

    // A count that disagrees with the file's duration at the declared bit rate by more than 2 % is not trusted.
    const double bit_rate = Field_Number(*this, StreamKind::Audio, "BitRate");
    if (Source_Size != No_Value && bit_rate != 0) {
        const double file_duration = std::trunc(static_cast<double>(Source_Size) * 8000 / bit_rate);
        const double duration = static_cast<double>(count) * 1000 / sampling_rate;
        if (file_duration > duration * 1.02 || file_duration < duration * 0.98) {
            if (Query_Field_By_Name_Ref(StreamKind::Audio, 0, "Format") == u"PCM") return;
            Clear_Field_By_Name(StreamKind::Audio, 0, "BitRate");
        }
    }
    Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "SamplingCount", count, 10, true);
}

// ---------------------------------------------------------------------------------------------------------------
// data

void File_Riff::Parse_Wave_Data() {
    Label_Element("Raw datas");
    Kind = Riff_Kind::Wave;

    const bool in_pieces = Data_End != 0;
    if (in_pieces && (Data_Begin > Data_End || Data_End - Data_Begin < Data_Area_Minimum)) {
        Skip_Bytes(Element_Data_Size - std::min(Element_Read_Offset, Element_Data_Size), "Unknown");
        return;
    }
    Current_Element_Code = No_Value;

    // A data chunk of size 0 read from a source of unknown size (a stream) has no size to tell.
    const std::uint64_t end =
        in_pieces ? std::min(Source_Size, Data_End) : std::min(Source_Size, Element_Stack[Element_Depth].End_Offset);
    if (Is_Element_Usable() && end != No_Value) {
        std::uint64_t size = 0;
        if (in_pieces) {
            size = end > Data_Begin ? end - Data_Begin : 0;
        } else {
            // After what the chunk's handler has read of it (an AIFF "SSND" chunk's offset and block size), as
            // when the chunk is read in pieces: the count of samples does not depend on how the file was read.
            const std::uint64_t position = Source_Offset + Buffer_Cursor + Element_Read_Offset;
            size = end > position + Pad_Bytes ? end - position - Pad_Bytes : 0;
        }
        Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "StreamSize", size, 10, true);
        if (Block_Align != 0 && Query_Field_By_Name_Ref(StreamKind::Audio, 0, "Format") == u"PCM")
            Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "SamplingCount", size / Block_Align, 10, true);

        const double duration = Field_Number(*this, StreamKind::Audio, "Duration");
        const double bit_rate = Field_Number(*this, StreamKind::Audio, "BitRate");
        if (duration != 0) {
            const double measured = static_cast<double>(size) * 8 * 1000 / duration;
            if (bit_rate * 0.95 > measured || measured > bit_rate * 1.05)
                Fill_Field_By_Name_Float(StreamKind::Audio, 0, "BitRate", measured, 10, true);
        } else if (bit_rate != 0) {
            // Inside another parser, the chunk's own size field tells how much of the data the outer file holds.
            std::uint64_t bytes = size;
            if (Is_Sub_Parser && Buffer_Cursor >= 4) {
                const std::uint8_t* field = Buffer_Data + Buffer_Cursor - 4;
                bytes = Big_Endian ? vosk::Read_UInt32_BE(field) : vosk::Read_UInt32_LE(field);
            }
            const double milliseconds = static_cast<double>(bytes) * 8 * 1000 / bit_rate;
            const double general =
                static_cast<double>(Query_Field_By_Name_Ref(StreamKind::General, 0, "Duration").Parse_Int64u(10, 0));
            Fill_Field_By_Name_Float(StreamKind::General, 0, "Duration", general + milliseconds, 0, true);
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "Duration", milliseconds, 0, true);
        }
    }

    if (!in_pieces) Feed_Wave_Data();
}

void File_Riff::Feed_Wave_Data() {
    Current_Element_Code = No_Value;
    const std::uint64_t offset = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    const std::uint64_t size = Element_Data_Size - std::min(Element_Read_Offset, Element_Data_Size);
    if (Avg_Bytes_Per_Sec != 0 && Demux_Rate != 0) {
        // A chunk read whole starts its own data area.
        const std::uint64_t begin = Data_Begin == No_Value || Data_Begin > offset ? offset : Data_Begin;
        const double nanoseconds = static_cast<double>(offset - begin) * 1e9 / Avg_Bytes_Per_Sec;
        const auto time = static_cast<std::uint64_t>(vosk::Round_Float64_To_Int64(nanoseconds, true));
        Timing_Current.PTS = Timing_Current.DTS = time;
        Frame_Number = static_cast<std::uint64_t>(
            vosk::Round_Float64_To_Int64(static_cast<double>(time) / 1e9 * Demux_Rate, true));
    }
    Emit_Demux_Event(Buffer_Data + Buffer_Cursor + std::min(Element_Read_Offset, Element_Data_Size), size);
    Frame_Number = No_Value;
    Parse_Movi_Chunk();
}

void File_Riff::Feed_Rmp3_Data() {
    Current_Element_Code = No_Value;
    const std::uint64_t size = Element_Data_Size - std::min(Element_Read_Offset, Element_Data_Size);
    if (size != 0) Emit_Demux_Event(Buffer_Data + Buffer_Cursor + Element_Read_Offset, size);
    Parse_Movi_Chunk();
}

// ---------------------------------------------------------------------------------------------------------------
// bext

void File_Riff::Parse_Bext() {
    vosk::WideString description, originator, originator_reference, date, time, history;
    std::uint64_t time_reference = 0;
    std::uint16_t version = 0;
    vosk::Unsigned128 umid[4];
    std::uint16_t loudness[5] = {Bext_Loudness_Absent, Bext_Loudness_Absent, Bext_Loudness_Absent, Bext_Loudness_Absent,
                                 Bext_Loudness_Absent};
    static constexpr const char* Loudness_Names[5] = {"LoudnessValue", "LoudnessRange", "MaxTruePeakLevel",
                                                      "MaxMomentaryLoudness", "MaxShortTermLoudness"};

    Label_Element("Broadcast extension");
    Read_Text_Local(256, description, "Description");
    Read_Text_Local(32, originator, "Originator");
    Read_Text_Local(32, originator_reference, "OriginatorReference");
    Read_Text_Local(10, date, "OriginationDate");
    Read_Text_Local(8, time, "OriginationTime");
    Read_UInt64_LE(time_reference, "TimeReference");
    Read_UInt16_LE(version, "Version");
    if (version >= 1)
        for (vosk::Unsigned128& group : umid)
            Read_UInt128_BE(group, "UMID");
    if (version >= 2)
        for (std::size_t i = 0; i < 5; ++i)
            Read_UInt16_LE(loudness[i], Loudness_Names[i]);
    if (Element_Read_Offset < Bext_Fixed_Size) Skip_Bytes(Bext_Fixed_Size - Element_Read_Offset, "Reserved");
    if (Element_Has_Data_Left()) Read_Text_Local(Element_Data_Size - Element_Read_Offset, history, "History");
    if (!Is_Element_Usable()) return;

    date = Repair_Bext_Date(date);
    time = Repair_Bext_Time(time);

    Fill_Field_By_Name(StreamKind::General, 0, "bext_Present", u"Yes");
    Set_Field_Options(StreamKind::General, 0, "bext_Present", "N NT");
    Fill_Field_By_Name_UInt16(StreamKind::General, 0, "bext_Version", version);
    Set_Field_Options(StreamKind::General, 0, "bext_Version", "N NIY");
    Fill_Field_By_Name(StreamKind::General, 0, "Description", description);
    Fill_Field_By_Name(StreamKind::General, 0, "Producer", originator);
    Fill_Field_By_Name(StreamKind::General, 0, "Producer_Reference", originator_reference);
    vosk::WideString encoded = date + u" " + time;
    encoded.Trim_Char();
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", encoded);
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library_Settings", history);

    Bext_Time_Reference = time_reference;
    if (Sampling_Rate != 0 && time_reference != No_Value) {
        Fill_Field_By_Name_Float(StreamKind::Audio, 0, "Delay",
                                 static_cast<double>(time_reference) * 1000 / Sampling_Rate, 6);
        Fill_Field_By_Name(StreamKind::Audio, 0, "Delay_Source", u"Container (bext)");
    }

    if (version >= 1 && !umid[0].Is_Zero() && !umid[1].Is_Zero()) {
        vosk::WideString text = u"0x";
        Append_Hex_Group(text, umid[0]);
        Append_Hex_Group(text, umid[1]);
        // The length byte follows the 12-byte universal label.
        if (((umid[0].Low >> 24) & 0xFF) == Umid_Extended_Length) {
            Append_Hex_Group(text, umid[2]);
            Append_Hex_Group(text, umid[3]);
        }
        Fill_Field_By_Name(StreamKind::General, 0, "UMID", text);
    }

    if (version >= 2)
        for (std::size_t i = 0; i < 5; ++i)
            if (loudness[i] != Bext_Loudness_Absent)
                Fill_Field_By_Name_Float(StreamKind::Audio, 0, Loudness_Names[i],
                                         static_cast<double>(static_cast<std::int16_t>(loudness[i])) / 100, 2);
}

// ---------------------------------------------------------------------------------------------------------------
// chna, axml, bxml

void File_Riff::Parse_Chna() {
    Label_Element("Channels mapping");
    std::unique_ptr<File__Analyze> table = Make_Adm_Parser();
    std::uint16_t uid_count = 0;
    Skip_UInt16_LE("numTracks");
    Read_UInt16_LE(uid_count, "numUIDs");
    for (std::uint16_t i = 0; i < uid_count && Element_Has_Data_Left() && Is_Element_Usable(); ++i) {
        std::uint16_t track_index = 0;
        std::string uid;
        Push_Element_Named("audioID");
        Read_UInt16_LE(track_index, "trackIndex");
        Read_Bytes_AsString(12, uid, "UID");
        Skip_Text_ISO_8859_1(14, "trackRef");
        Skip_Text_ISO_8859_1(11, "packRef");
        Skip_UInt8("pad");
        Pop_Element();
        if (table && Is_Element_Usable())
            Add_Adm_Chna_Track_Uid(*table, track_index, vosk::WideString().Decode_Utf8(uid));
    }
    if (!Is_Element_Usable()) return;

    if (Axml_Parser) {
        if (table) Copy_Adm_Chna(*Axml_Parser, table.get());
    } else {
        Adm_Parser = std::move(table);
    }
}

void File_Riff::Parse_Axml() {
    const bool compressed = Current_Element_Code == Four_CC("bxml");

    // bxml is inflated whole: it waits for its last byte, or is passed over when it could never be held. This
    // comes before the ADM parser is made, so that a chna table already handed to it is not lost while waiting.
    if (compressed && !Is_Element_Complete()) {
        const std::uint64_t distance = Get_Element_End_In_Buffer();
        if (distance > Bxml_Whole_Limit) {
            Skip_Bytes(distance - std::min(Element_Read_Offset, distance), "Data");
            Mark_Data_Untrusted("Block is too big");
            return;
        }
        const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
        Maximum_Element_Size = std::max(Maximum_Element_Size, Header_Size + distance);
        Buffer_Size_Hint = Per_File_Config ? Per_File_Config->Get_File_Buffer_Size_Hint_Pointer() : nullptr;
        if (Buffer_Size_Hint && distance > held) *Buffer_Size_Hint = std::max(*Buffer_Size_Hint, distance - held);
        Mark_Element_Waiting();
        return;
    }

    Axml_Parser = Make_Adm_Parser();
    if (Axml_Parser) {
        Start_Sub_Parser(Axml_Parser.get());
        if (Adm_Parser) {
            Copy_Adm_Chna(*Axml_Parser, Adm_Parser.get());
            Adm_Parser.reset();
        }
        const double duration = Field_Number(*this, StreamKind::Audio, "Duration");
        Set_Adm_Container_Duration(*Axml_Parser, static_cast<float>(duration / 1000));
        Set_Adm_Source_Chunk(*Axml_Parser, compressed ? "bxml" : "axml");
    }

    if (!compressed) {
        Label_Element("AXML");
        // Only an axml chunk read in pieces gives its pieces to the axml handler; one read whole leaves the data
        // handler (and seeking in the data area) in place.
        if (Data_End != 0) Kind = Riff_Kind::Axml;
        if (Axml_Parser) {
            std::uint64_t total = 0;
            if (Data_End != 0) {
                const std::uint64_t end = std::min(Source_Size, Data_End);
                total = end > Data_Begin ? end - Data_Begin : 0;
            } else {
                total = Get_Element_End_In_Buffer();
                total = total > Pad_Bytes ? total - Pad_Bytes : 0;
            }
            Set_Adm_Document_Size(*Axml_Parser, total);
        }
        Feed_Axml_Piece();
        return;
    }

    Label_Element("Compressed AXML");
    std::uint16_t version = 0;
    Read_UInt16_LE(version, "Version");
    if (!Is_Element_Usable()) return;
    const std::uint64_t compressed_size = Element_Data_Size - std::min(Element_Read_Offset, Element_Data_Size);
    if (version != 1) {
        Skip_Bytes(compressed_size, "Data (Unsuported)");
        return;
    }

    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(Getter_Position());
    stream.avail_in = static_cast<uInt>(compressed_size); // at most Bxml_Whole_Limit
    std::vector<std::uint8_t> xml;
    if (inflateInit2(&stream, Gzip_Window_Bits) == Z_OK) {
        xml.resize(Inflate_First_Output);
        stream.next_out = xml.data();
        stream.avail_out = static_cast<uInt>(xml.size());
        for (;;) {
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK || stream.avail_out != 0 || stream.total_out >= Inflated_Limit) break;
            const std::uint64_t produced = stream.total_out;
            xml.resize(static_cast<std::size_t>(std::min(produced * 4, Inflated_Limit)));
            stream.next_out = xml.data() + produced;
            stream.avail_out = static_cast<uInt>(xml.size() - produced);
        }
        xml.resize(static_cast<std::size_t>(stream.total_out));
        inflateEnd(&stream);
    }
    Element_Read_Offset += compressed_size;

    if (Axml_Parser) Feed_Sub_Parser(Axml_Parser.get(), xml.data(), xml.size());
    if (Trace_Active) {
        vosk::WideString text = u"(";
        text += vosk::Make_WideString_Int64u(xml.size());
        text += u" bytes)";
        Trace_Field_Add_WideString("XML data", text);
    }
}

void File_Riff::Feed_Axml_Piece() {
    const std::uint64_t rest = Element_Data_Size - std::min(Element_Read_Offset, Element_Data_Size);
    if (!Axml_Parser) {
        Skip_Bytes(rest, "XML data");
        return;
    }
    Feed_Element_Rest_To_Sub_Parser(Axml_Parser.get());

    if (!Is_Adm_Resume_Pending(*Axml_Parser)) return;
    std::uint64_t end = Data_End;
    if (end == 0) {
        const std::uint64_t left = Get_Element_End_In_Buffer();
        end = Source_Offset + Buffer_Cursor + (left > Pad_Bytes ? left - Pad_Bytes : 0);
    }
    const std::uint64_t position = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    if (end > position && end - position >= Axml_Tail_Size)
        Jump_To_Offset(end - Axml_Tail_Size);
    else
        Clear_Adm_Resume_Pending(*Axml_Parser);
}

} // namespace orbicle
