// Playlists ("MPLS"): play items with their stream number tables, each merged with the clip information file it
// names; sub-paths and their sub play items, of which those of type 8 join the clip of a dependent video view to the
// Video stream of the same index; the marks that become chapters; the extension data with sub-path extensions.
#include "parsers/package/bdmv/File_Bdmv.h"

#include "parsers/package/Package_Companion.h"

#include <cstdio>
#include <map>

namespace orbicle {

namespace {

using vosk::WideString;

// "PLAYLIST/00000.mpls": what the clip information path replaces at the end of a playlist's path.
constexpr std::size_t Playlist_Path_Tail = 19;
// Times are counted at 45 kHz.
constexpr std::uint64_t Ticks_Per_Millisecond = 45;

// What is kept of an offset table entry until its block is reached; the start address is the key
// of the map that holds it.
struct Extension_Entry {
    std::uint16_t Id1 = 0;
    std::uint16_t Id2 = 0;
    std::uint32_t Length = 0;
};

// Fields are filled with text, so numbers such as durations and PIDs go through here.
WideString Decimal_Text(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value);
}

} // namespace

// Play items are read before the sub-paths because a dependent view is joined to a Video stream
// that must exist by then. The total duration is reset first, as each play item adds its own part
// to it.
void File_Bdmv::Read_PlayList() {
    Playlist_Duration = 0;
    Skip_UInt16_BE("reserved");
    std::uint16_t play_items = 0, subpaths = 0;
    Read_UInt16_BE(play_items, "number_of_PlayItems");
    Read_UInt16_BE(subpaths, "number_of_SubPaths");
    for (std::uint16_t i = 0; i < play_items && Is_Element_Usable(); ++i)
        Read_PlayItem();
    // Two play items of 450000 and 90000 ticks give 540000 / 45 = 12000 milliseconds. A total of
    // zero writes no field.
    if (Playlist_Duration != 0)
        Fill_Field_By_Name(StreamKind::General, 0, "Duration", Decimal_Text(Playlist_Duration / Ticks_Per_Millisecond));

    for (std::uint16_t i = 0; i < subpaths && Is_Element_Usable(); ++i) {
        Push_Element_Named("SubPath");
        std::uint32_t length = 0;
        Read_UInt32_BE(length, "length");
        const std::uint64_t end = Position() + length;
        Skip_UInt8("Unknown");
        std::uint8_t type = 0;
        Read_UInt8(type, "SubPath_type");
        Skip_UInt16_BE("repeat");
        std::uint16_t items = 0;
        Read_UInt16_BE(items, "number_of_SubPlayItems");
        // The position in the sub-path is passed on because, for type 8, it names the Video stream
        // the item belongs to.
        for (std::uint16_t j = 0; j < items && Is_Element_Usable(); ++j)
            Read_SubPlayItem(type, j);
        Skip_To(end, "unknown");
        Pop_Element();
    }
}

// The order inside matters: the duration is needed by Read_STN, and the stream counts must be
// taken before Read_STN adds streams, so that Merge_Clip can address the ones of this play item.
void File_Bdmv::Read_PlayItem() {
    Push_Element_Named("PlayItem");
    std::uint16_t length = 0;
    Read_UInt16_BE(length, "length");
    const std::uint64_t end = Position() + length;
    WideString clip;
    Read_Text_UTF8(5, clip, "Clip_Information_file_name");
    if (Trace_Active) Trace_ElementInfo_Add_WideString(clip);
    Skip_CharCode4("Clip_codec_identifier");
    Skip_UInt16_BE("unknown");
    Skip_UInt8("Unknown");
    std::uint32_t time_in = 0, time_out = 0;
    Read_UInt32_BE(time_in, "Time (In)");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(static_cast<float>(time_in) / 45000);
    Read_UInt32_BE(time_out, "Time (Out)");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(static_cast<float>(time_out) / 45000);
    Skip_UInt32_BE("UO1");
    Skip_UInt32_BE("UO2");
    Skip_UInt32_BE("An?");
    // An end at or before the beginning counts as zero; the unsigned subtraction would otherwise
    // wrap to a very long time.
    PlayItem_Duration = time_out > time_in ? time_out - time_in : 0;
    Playlist_Duration += PlayItem_Duration;

    // Where this play item's streams of each kind begin.
    std::uint64_t base[StreamKind_Count];
    // If 2 Audio streams exist and this item's table adds 3, the base for Audio is 2 and the
    // clip's Audio streams 0 to 2 are merged into 2 to 4.
    for (std::size_t k = 0; k < StreamKind_Count; ++k)
        base[k] = Count_Streams(static_cast<StreamKind>(k));
    Read_STN();

    // A clip is merged for the first play item that names it; a later one naming it again keeps
    // what its stream number table gave. The size check leaves at least one character before the
    // path tail.
    if (!Merged_Clips.contains(clip) && Source_Name.size() > Playlist_Path_Tail) {
        Merge_Clip(clip, base);
        // Also when it did not open: a later play item does not try it again.
        Merged_Clips.insert(clip);
    }
    Skip_To(end, "unknown");
    Pop_Element();
}

// Imports each stream of the clip into the stream of the same kind at the base plus its own index,
// so the match is by order and not by PID. When the clip information does not open, the streams
// from the table stay as they are.
void File_Bdmv::Merge_Clip(const WideString& clip, const std::uint64_t (&base)[StreamKind_Count]) {
    const WideString path =
        Source_Name.substr(0, Source_Name.size() - Playlist_Path_Tail) + u"CLIPINF/" + clip + u".clpi";
    // Passed on to the clip's analysis, where it decides whether Read_Clip_ProgramInfo opens the
    // transport stream as well. The lambda captures it by value.
    const bool targeted = Per_File_Config && Per_File_Config->Get_File_Bdmv_ParseTargetedFile();
    const auto analysis = Open_Companion_Analysis(
        *this, Companion_Name_From_Current_Folder(path), Package_Root(), Companion_Kind::Structure,
        [targeted](Nested_Analysis& nested) { nested.Options().Set_File_Bdmv_ParseTargetedFile(targeted); });
    if (!analysis) return;
    Count_Clip_Size(clip, *analysis);
    for (std::size_t k = 1; k < StreamKind_Count; ++k) {
        const auto kind = static_cast<StreamKind>(k);
        const std::uint64_t streams = analysis->Get_Stream_Count(kind);
        for (std::uint64_t j = 0; j < streams; ++j) {
            bool created = true;
            // The clip can list more streams than the table did. With base 2, index 3 and 4
            // streams present, position 5 needs two more, and the loop creates both. If a stream
            // cannot be created, the rest of this kind is given up.
            while (created && base[k] + j >= Count_Streams(kind))
                created = Create_Stream(kind) != No_Value;
            if (!created) break;
            Import_Stream_Fields_From_Analysis(*analysis, kind, j, base[k] + j);
        }
    }
}

// Adds the size of a clip's transport stream once, even if the clip is reached both as a play item
// and as a dependent view.
void File_Bdmv::Count_Clip_Size(const WideString& clip, Nested_Analysis& analysis) {
    const auto* information = dynamic_cast<const File_Bdmv*>(analysis.Result_Parser());
    // The parser is tested before the insertion, so a clip whose result came from another parser
    // is not marked as counted. The second part is false for a clip that is in the set already.
    if (!information || !Sized_Clips.insert(clip).second) return;
    Clips_Size += information->Clip_Stream_Size;
}

// Reads the stream number table of one play item. Each entry fills a stream with its PID, language
// and the duration of the play item, which Read_PlayItem must have set before the call.
void File_Bdmv::Read_STN() {
    Push_Element_Named("STN");
    std::uint16_t length = 0;
    Read_UInt16_BE(length, "length");
    const std::uint64_t end = Position() + length;
    // A table that claims to end beyond the element is given up as a whole; the element is still
    // popped here to keep the nesting balanced.
    if (end > Element_Data_Size) {
        Skip_Rest_Of_File("Problem");
        Pop_Element();
        return;
    }
    Skip_UInt16_BE("unknown");
    // The seven counts per category are traced but not used: the loop below goes by the bytes left
    // in the table.
    for (const char* name : {"Vi", "Au", "PG", "IG", "sV", "sA", "PIP"})
        Skip_UInt8(name);
    for (int i = 0; i < 5; ++i)
        Skip_UInt8("unknown");

    // Fewer than 16 bytes before the end are not taken for another entry; the skip after the loop
    // passes over them.
    while (Position() + 16 <= end && Is_Element_Usable()) {
        Push_Element();
        Skip_UInt8("type");
        Skip_UInt8("unknown");
        std::uint16_t pid = 0;
        Read_UInt16_BE(pid, "mPID");
        if (Trace_Active) {
            char name[8];
            // A 16-bit PID has at most four hexadecimal digits, so the buffer of 8 has room for it
            // and the terminator. PID 4113 becomes "1011".
            std::snprintf(name, sizeof name, "%X", pid);
            Label_Element(name);
        }
        Skip_UInt16_BE("SPid");
        Skip_UInt16_BE("sCid");
        Skip_UInt16_BE("sPID");
        std::uint8_t attributes = 0;
        Read_UInt8(attributes, "length");
        // Measured from behind the length byte, so the coding type, the attributes and the
        // language all count towards it.
        const std::uint64_t attributes_end = Position() + attributes;
        Read_UInt8(Stream_Coding_Type, "stream_type");
        if (Trace_Active) Trace_ElementInfo_Add_Text(Get_Bdmv_Coding_Type_Name(Stream_Coding_Type));
        switch (Get_Bdmv_Coding_Type_Kind(Stream_Coding_Type)) {
        case StreamKind::Video:
            Read_STN_Video_Attributes();
            break;
        case StreamKind::Audio:
            Read_STN_Audio_Attributes();
            break;
        case StreamKind::Text:
            // This coding type has one more byte in front of the language; without the skip the
            // three letters would be read one byte too early.
            if (Stream_Coding_Type == 0x92) Skip_UInt8("Unknown");
            if (Is_Element_Usable()) {
                const std::uint64_t position = Create_Stream(StreamKind::Text);
                if (position != No_Value)
                    Fill_Field_By_Name(StreamKind::Text, position, "Format",
                                       WideString().Decode_Utf8(Get_Bdmv_Coding_Type_Name(Stream_Coding_Type)));
            }
            break;
        default:
            // No stream belongs to an entry of another kind. Clearing both values keeps its
            // language and duration from landing on the stream of the previous entry.
            Last_Stream_Kind = StreamKind::None;
            Last_Stream_Position = No_Value;
            break;
        }
        WideString language;
        Read_Text_UTF8(3, language, "language");
        Skip_To(attributes_end, "unknown");
        Pop_Element();

        if (Is_Element_Usable() && Last_Stream_Kind != StreamKind::None && Last_Stream_Position != No_Value) {
            const StreamKind kind = Last_Stream_Kind;
            const std::uint64_t position = Last_Stream_Position;
            // A PID of 0 leaves the stream without an ID from this table, while language and
            // duration are still filled.
            if (pid != 0) {
                Fill_Field_By_Name(kind, position, "ID", Decimal_Text(pid), true);
                Fill_Field_By_Name(kind, position, "ID/String", Format_UInt64_DecimalHex(pid), true);
            }
            Fill_Field_By_Name(kind, position, "Language", language);
            Fill_Field_By_Name(kind, position, "Duration", Decimal_Text(PlayItem_Duration / Ticks_Per_Millisecond));
        }
    }
    Skip_To(end, "unknown");
    Pop_Element();
}

// Serves the ordinary sub-paths and the sub-path extensions alike. The times are read for the
// trace; what is used further is the clip name, and only for sub-path type 8.
void File_Bdmv::Read_SubPlayItem(std::uint8_t subpath_type, std::uint16_t index) {
    Push_Element_Named("SubPlayItem");
    std::uint16_t length = 0;
    Read_UInt16_BE(length, "length");
    const std::uint64_t end = Position() + length;
    WideString clip;
    Read_Text_UTF8(5, clip, "Clip_Information_file_name");
    if (Trace_Active) Trace_ElementInfo_Add_WideString(clip);
    Skip_CharCode4("Clip_codec_identifier");
    Skip_UInt32_BE("unknown");
    Skip_UInt8("unknown");
    std::uint32_t time_in = 0, time_out = 0;
    Read_UInt32_BE(time_in, "time (in)");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(static_cast<float>(time_in) / 45000);
    Read_UInt32_BE(time_out, "time (out)");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(static_cast<float>(time_out) / 45000);
    Skip_UInt16_BE("sync PI");
    Skip_UInt32_BE("sync PTS");
    Skip_To(end, "unknown");
    Pop_Element();

    if (Is_Element_Usable() && subpath_type == 8 && Source_Name.size() >= Playlist_Path_Tail)
        Join_Dependent_View(clip, index);
}

// Combines the first Video stream of the dependent clip with the Video stream at the index.
// Nothing happens if that stream does not exist or was joined before, so a view listed again does
// not add its values twice.
void File_Bdmv::Join_Dependent_View(const WideString& clip, std::uint16_t index) {
    if (index >= Count_Streams(StreamKind::Video) || Joined_Views.contains(index)) return;
    // The result for a clip is kept by its name, also when it did not open or had no Video stream;
    // the default entry with Found unset then prevents another attempt.
    auto known = Dependent_Views.find(clip);
    if (known == Dependent_Views.end()) {
        Dependent_View view;
        const WideString path =
            Source_Name.substr(0, Source_Name.size() - Playlist_Path_Tail) + u"CLIPINF/" + clip + u".clpi";
        const bool targeted = Per_File_Config && Per_File_Config->Get_File_Bdmv_ParseTargetedFile();
        const auto analysis = Open_Companion_Analysis(
            *this, Companion_Name_From_Current_Folder(path), Package_Root(), Companion_Kind::Structure,
            [targeted](Nested_Analysis& nested) { nested.Options().Set_File_Bdmv_ParseTargetedFile(targeted); });
        if (analysis && analysis->Get_Stream_Count(StreamKind::Video) != 0) {
            Count_Clip_Size(clip, *analysis);
            view.Found = true;
            view.Id = analysis->Get_Field_By_Name(StreamKind::Video, 0, u"ID");
            view.Id_Text = analysis->Get_Field_By_Name(StreamKind::Video, 0, u"ID/String");
            view.Format_Profile = analysis->Get_Field_By_Name(StreamKind::Video, 0, u"Format_Profile");
            view.Bit_Rate = analysis->Get_Field_By_Name(StreamKind::Video, 0, u"BitRate");
        }
        known = Dependent_Views.emplace(clip, std::move(view)).first;
    }
    const Dependent_View& view = known->second;
    // Leaves before the index is marked as joined, so another clip can still be joined to this
    // stream later.
    if (!view.Found) return;
    Joined_Views.insert(index);

    const StreamKind video = StreamKind::Video;
    // The present values are read before any is rewritten, since the new texts contain them. The
    // dependent view comes first: IDs 4114 and 4113 give "4114 / 4113".
    const WideString id = Query_Field_By_Name(video, index, "ID");
    const WideString id_text = Query_Field_By_Name(video, index, "ID/String");
    const WideString profile = Query_Field_By_Name(video, index, "Format_Profile");
    const WideString bit_rate = Query_Field_By_Name(video, index, "BitRate");
    const WideString source = Query_Field_By_Name(video, index, "Source");
    Fill_Field_By_Name(video, index, "ID", view.Id + u" / " + id, true);
    Fill_Field_By_Name(video, index, "ID/String", view.Id_Text + u" / " + id_text, true);
    // Without a profile of its own the stream gets none here; bit rate and source follow the same
    // rule.
    if (!profile.empty())
        Fill_Field_By_Name(video, index, "Format_Profile", view.Format_Profile + u" / " + profile, true);
    if (!bit_rate.empty()) {
        // The first number is the rate of both views together, the second that of the base view
        // alone: 8000000 for the dependent and 20000000 for the base give "28000000 / 20000000".
        // The sum is made in 64 bits because two 32-bit values can exceed 32 bits.
        const std::uint64_t sum = std::uint64_t(view.Bit_Rate.Parse_Int32u()) + std::uint64_t(bit_rate.Parse_Int32u());
        Fill_Field_By_Name(video, index, "BitRate", Decimal_Text(sum) + u" / " + bit_rate, true);
    }
    if (!source.empty()) Fill_Field_By_Name(video, index, "Source", clip + u".m2ts / " + source, true);
}

// Each chapter becomes a field of a new Menu stream, with its time as the name and its number as
// the value. The begin and end positions are counts taken before the first and after the last
// chapter, so these steps must stay around the loop. If no stream could be created, the marks are
// still read for the trace.
void File_Bdmv::Read_PlayListMarks() {
    const std::uint64_t menu = Create_Stream(StreamKind::Menu);
    if (menu != No_Value)
        Fill_Field_By_Name(StreamKind::Menu, menu, "Chapters_Pos_Begin",
                           Decimal_Text(Count_Streams(StreamKind::Menu, menu)), true);
    std::uint16_t count = 0;
    Read_UInt16_BE(count, "count");
    std::uint64_t chapter = 1;
    std::uint32_t base_time = 0;
    for (std::uint16_t i = 0; i < count && Is_Element_Usable(); ++i) {
        Push_Element_Named("Mark");
        Skip_UInt8("unknown");
        std::uint8_t type = 0;
        Read_UInt8(type, "type");
        // Both known types share one layout of 12 bytes after the type, the same amount that is
        // skipped for other types, so each mark takes 14 bytes.
        if (type == 1 || type == 2) {
            if (Trace_Active) Trace_FieldInfo_Add_Text(type == 1 ? "entry-mark" : "link point");
            std::uint16_t play_item = 0;
            std::uint32_t time = 0;
            Read_UInt16_BE(play_item, "stream_file_index");
            Read_UInt32_BE(time, "time");
            if (Trace_Active) Trace_FieldInfo_Add_UInt32(time / 45, " milliseconds");
            Skip_UInt16_BE("unknown");
            Skip_UInt32_BE("unknown");
            if (Is_Element_Usable()) {
                // The very first mark sets the zero point, even when it is a link point. If it has
                // another type, the zero point remains 0.
                if (i == 0) base_time = time;
                // Link points and marks of later play items make no chapter and use up no number,
                // so the chapters stay numbered without gaps.
                if (play_item == 0 && type == 1 && menu != No_Value) {
                    const std::uint32_t offset = time - base_time;
                    // A zero point of 27000000 and a time of 40500000 differ by 13500000 ticks, or
                    // 300000 milliseconds: the field is named with the time of five minutes.
                    const std::string name =
                        WideString().Format_Duration_Int64u(offset / Ticks_Per_Millisecond).Encode_Utf8();
                    Fill_Field_By_Name(StreamKind::Menu, menu, name.c_str(), u"Chapter " + Decimal_Text(chapter));
                    ++chapter;
                }
            }
        } else {
            Skip_Bytes(12, "unknwon");
        }
        Pop_Element();
    }
    if (menu != No_Value)
        Fill_Field_By_Name(StreamKind::Menu, menu, "Chapters_Pos_End",
                           Decimal_Text(Count_Streams(StreamKind::Menu, menu)), true);
}

// Called right after the 4-byte length of the section was read, on which the base depends. The
// table is read first, then the blocks by ascending address.
void File_Bdmv::Read_Playlist_ExtensionData() {
    // Block addresses count from the section's length field.
    const std::uint64_t base = Position() - 4;
    Skip_UInt32_BE("Unknown");
    Skip_Bytes(3, "Unknown");
    Push_Element_Named("Offsets");
    std::uint8_t entries = 0;
    Read_UInt8(entries, "number_of_ext_data_entries");
    std::map<std::uint64_t, Extension_Entry> blocks;
    for (std::uint8_t i = 0; i < entries && Is_Element_Usable(); ++i) {
        Extension_Entry entry;
        std::uint32_t start = 0;
        Read_UInt16_BE(entry.Id1, "ID1");
        Read_UInt16_BE(entry.Id2, "ID2");
        Read_UInt32_BE(start, "Start_Adress");
        Read_UInt32_BE(entry.Length, "Length");
        // An entry cut off by the end of the data is not stored, so no block is looked for at a
        // half-read address.
        if (Is_Element_Usable()) blocks[base + start] = entry;
    }
    Pop_Element();

    for (const auto& [start, entry] : blocks) {
        if (start < Position() || !Is_Element_Usable()) continue;
        Skip_To(start, "unknown");
        Push_Element_Named("Entry");
        // The end comes from the length in the offset table and counts from the start of the
        // block, not from behind the block's own length field.
        const std::uint64_t end = start + entry.Length;
        if (entry.Id1 == 2 && entry.Id2 == 2) {
            Push_Element_Named("SubPath_entries");
            std::uint32_t length = 0;
            Read_UInt32_BE(length, "length");
            const std::uint64_t block_end = Position() + length;
            std::uint16_t declared = 0;
            Read_UInt16_BE(declared, "number_of_SubPath_extensions");
            std::uint64_t extensions = declared;
            // 6 bytes is the least an extension takes: 4 of length, one unknown and one of type.
            // With 20 bytes left, 3 fit at most.
            Clamp_Count_To_Element(extensions, Bytes_Left(), 6, "number_of_SubPath_extensions");
            for (std::uint64_t i = 0; i < extensions && Is_Element_Usable(); ++i) {
                Push_Element_Named("SubPath_extension");
                std::uint32_t extension_length = 0;
                Read_UInt32_BE(extension_length, "length");
                const std::uint64_t extension_end = Position() + extension_length;
                Skip_UInt8("Unknown");
                std::uint8_t type = 0;
                Read_UInt8(type, "SubPath_type");
                // Other types are not read; the padding skip below takes the rest of their
                // declared length.
                if (type == 8) {
                    Skip_Bytes(3, "Unknown");
                    std::uint8_t items = 0;
                    Read_UInt8(items, "number_of_SubPlayItems");
                    // As in an ordinary sub-path, the position of the item names the Video stream
                    // the view is joined to.
                    for (std::uint8_t j = 0; j < items && Is_Element_Usable(); ++j)
                        Read_SubPlayItem(8, j);
                }
                // A content past the declared length makes this skip fail.
                if (Position() != extension_end) Skip_Bytes(extension_end - Position(), "Padding");
                Pop_Element();
            }
            if (Position() != block_end) Skip_Bytes(block_end - Position(), "Padding");
            Pop_Element();
        }
        Skip_To(end, "Unknown");
        Pop_Element();
    }
    Skip_Rest_Of_File("Unknown");
}

} // namespace orbicle
