// Program chains (the cells that play in turn, grouped into programs: the chapters) and the title set's finishing:
// its first video object analysed and taken over, short chains dropped, durations and delays filled.
#include "parsers/package/dvdv/File_Dvdv.h"

#include "config/Global_Config.h"
#include "parsers/package/Package_Companion.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace orbicle {

namespace {

using vosk::Smpte_Timecode;
using vosk::WideString;

WideString Chain_Number(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value);
}

// Adds a playback time to a running one; a running time not set yet becomes the time added.
void Add_Time(Smpte_Timecode& total, const Smpte_Timecode& time) {
    // A time that could not be read adds nothing, so the running total stays usable and the next
    // valid time goes on from it.
    if (!time.Is_Valid()) return;
    if (!total.Is_Valid()) {
        total = time;
        return;
    }
    total.Add(time);
}

// The stream identifier of the DVD's private stream 1 sub-streams: "189-<sub-stream>".
void Fill_Private_Stream_Id(File__Analyze& parser, StreamKind kind, std::uint64_t position, std::uint32_t value) {
    // The sub-stream number is written in decimal: 0x80 gives "189-128".
    parser.Fill_Field_By_Name(kind, position, "ID", u"189-" + Chain_Number(value));
    parser.Fill_Field_By_Name(kind, position, "ID/String",
                              u"189 (0xBD)-" + File__Analyze::Format_UInt64_DecimalHex(value), true);
}

// The video object of a title set's information file: "VTS_nn_0.IFO" gives "VTS_nn_1.VOB", in the letter case of the
// name's ending ("vts_01_0.ifo" gives "vts_01_1.vob").
std::optional<WideString> Video_Object_Name(const WideString& name) {
    // A name that is only the five-character ending is refused too, as something has to stand
    // before the digit.
    if (name.size() <= 5) return std::nullopt;
    const std::u16string_view ending = std::u16string_view(name).substr(name.size() - 5);
    static constexpr std::u16string_view Upper = u"0.IFO", Lower = u"0.ifo", Object_Upper = u"1.VOB",
                                         Object_Lower = u"1.vob";
    WideString object = name.substr(0, name.size() - 5);
    // Each character picks its own case, so "0.Ifo" becomes "1.Vob". The digit must be 0:
    // "VIDEO_TS.IFO" fails at the "S" before the dot, so the video manager gets no video object.
    for (std::size_t i = 0; i < 5; ++i) {
        if (ending[i] == Upper[i]) {
            object += Object_Upper[i];
        } else if (ending[i] == Lower[i]) {
            object += Object_Lower[i];
        } else {
            return std::nullopt;
        }
    }
    return object;
}

} // namespace

// Reads the chain front to back: header, commands, program map, cell playback, cell position. With
// title_mode false the chain is only traced. With it true, missing audio and sub-picture
// identifiers are filled on the way and a Menu stream is made at the end.
void File_Dvdv::Read_Program_Chain(bool title_mode) {
    // The four table offsets in the header count from this point, not from the start of the
    // element, so it has to be taken before anything is read.
    const std::uint64_t start = Element_Read_Offset;
    Push_Element_Named("PGC");
    Push_Element_Named("Header");
    std::uint8_t programs = 0, cells = 0;
    Skip_UInt16_BE("Unknown");
    Read_UInt8(programs, "number of programs");
    Read_UInt8(cells, "number of cells");
    // This is the chain's own stored duration. It becomes the Menu stream's duration and the
    // record's playback time; the cell times read later only place the chapters.
    const Smpte_Timecode time = Read_Playback_Time("Duration");
    Skip_UInt32_BE("prohibited user ops");

    std::vector<std::uint32_t> audio_list, subtitles_4_3, subtitles_wide, subtitles_letterbox, subtitles_pan_scan;
    Push_Element_Named("Audio Stream Controls");
    for (std::uint32_t i = 0; i < 8; ++i) {
        Push_Element_Named("Audio Stream Control");
        if (Trace_Active) Trace_ElementInfo_Add_UInt32(i);
        bool available = false;
        std::uint32_t number = 0;
        Begin_BitReading();
        Read_Bit_Flag(available, "Stream available");
        Read_Bits_UInt32(7, number, "Stream number");
        End_BitReading();
        Skip_UInt8("Reserved");
        Pop_Element();
        // The test comes after the pop, so leaving this round early still keeps the trace elements
        // balanced. The number goes into the list for menu chains too, but only title chains
        // change streams.
        if (!available || !Is_Element_Usable()) continue;
        audio_list.push_back(number);
        // The first title chain that offers this stream sets its identifier; a later chain finds
        // it filled and leaves it alone.
        if (!title_mode || !Query_Field_By_Name(StreamKind::Audio, i, "ID").empty()) continue;
        bool created = true;
        // A chain may offer a control for which the header made no stream. Empty streams are then
        // added until index i exists: with one stream and i at 3, three are made. A failed
        // creation ends the loop and this control gets no identifier.
        while (created && Count_Streams(StreamKind::Audio) <= i)
            created = Create_Stream(StreamKind::Audio) != No_Value;
        if (!created) continue;
        // The base depends on the format filled by Read_Audio_Attributes. For DTS and stream
        // number 1 the sum is 0x88 + 1 = 137, so the identifier is "189-137".
        const WideString format = Query_Field_By_Name(StreamKind::Audio, i, "Format");
        const std::uint32_t base = format == u"AC-3" ? 0x80 : format == u"DTS" ? 0x88 : format == u"PCM" ? 0xA0 : 0;
        Fill_Private_Stream_Id(*this, StreamKind::Audio, i, base + number);
    }
    Pop_Element();

    Push_Element_Named("Subpicture Stream Controls");
    for (std::uint32_t i = 0; i < 32; ++i) {
        Push_Element_Named("Subpicture Stream Control");
        if (Trace_Active) Trace_ElementInfo_Add_UInt32(i);
        bool available = false;
        std::uint32_t number_4_3 = 0;
        std::uint8_t wide = 0, letterbox = 0, pan_scan = 0;
        Begin_BitReading();
        Read_Bit_Flag(available, "Stream available");
        Read_Bits_UInt32(7, number_4_3, "Stream number for 4/3");
        End_BitReading();
        Read_UInt8(wide, "Stream number for Wide");
        Read_UInt8(letterbox, "Stream number for Letterbox");
        Read_UInt8(pan_scan, "Stream number for Pan&Scan");
        Pop_Element();
        if (!available || !Is_Element_Usable()) continue;
        // The four lists grow together, so the same place in each belongs to the same sub-picture
        // control.
        subtitles_4_3.push_back(number_4_3);
        subtitles_wide.push_back(wide);
        subtitles_letterbox.push_back(letterbox);
        subtitles_pan_scan.push_back(pan_scan);
        if (!title_mode || !Query_Field_By_Name(StreamKind::Text, i, "ID").empty()) continue;
        bool created = true;
        while (created && Count_Streams(StreamKind::Text) <= i)
            created = Create_Stream(StreamKind::Text) != No_Value;
        // Sub-picture sub-streams start at 0x20, and the number for wide display is the one used:
        // 2 gives 0x22, hence "189-34".
        if (created) Fill_Private_Stream_Id(*this, StreamKind::Text, i, 0x20u + wide);
    }
    Pop_Element();

    Skip_UInt16_BE("next PGCN");
    Skip_UInt16_BE("previous PGCN");
    Skip_UInt16_BE("goup PGCN");
    Skip_UInt8("PGC still time - 255=infinite");
    Skip_UInt8("PG playback mode");
    Push_Element_Named("palette");
    for (int i = 0; i < 16; ++i)
        Skip_UInt32_BE("palette (0 - Y - Cr - Cb)");
    Pop_Element();
    std::uint16_t commands = 0, program_map = 0, cell_playback = 0, cell_position = 0;
    Read_UInt16_BE(commands, "offset within PGC to commands");
    Read_UInt16_BE(program_map, "offset within PGC to program map");
    Read_UInt16_BE(cell_playback, "offset within PGC to cell playback information table");
    Read_UInt16_BE(cell_position, "offset within PGC to cell position information table");
    Pop_Element();

    // An offset of 0 means the chain has no such table; the same holds for the three tables after
    // this one.
    if (commands != 0) {
        // The gap is skipped only forwards. When the read position has already reached the offset,
        // reading goes on from where it is, as the subtraction below is unsigned and would wrap.
        if (Element_Read_Offset < start + commands) {
            if (start + commands > Element_Data_Size) {
                // The command table lies beyond the table: nothing more of this chain is read.
                Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
                // Closes the PGC element, since the early return bypasses the pop at the end. No
                // Menu stream is made for such a chain, though identifiers filled from its stream
                // controls stay.
                Pop_Element();
                return;
            }
            Skip_Bytes(start + commands - Element_Read_Offset, "Unknown");
        }
        Push_Element_Named("commands");
        std::uint16_t pre = 0, post = 0, cell = 0;
        Read_UInt16_BE(pre, "Number of pre commands");
        Read_UInt16_BE(post, "Number of post commands");
        Read_UInt16_BE(cell, "Number of cell commands");
        Skip_UInt16_BE("End address relative to command table");
        const struct {
            std::uint16_t Count;
            const char* List;
            const char* Item;
        } lists[] = {{pre, "Pre commands", "Pre command"},
                     {post, "Post commands", "Post command"},
                     {cell, "Cell commands", "Cell command"}};
        for (const auto& list : lists) {
            if (list.Count == 0) continue;
            Push_Element_Named(list.List);
            // The counts are 16-bit values from the disc, so the loop also stops once the element
            // is no longer usable. Each command takes eight bytes.
            for (std::uint16_t i = 0; i < list.Count && Is_Element_Usable(); ++i)
                Skip_Bytes(8, list.Item);
            Pop_Element();
        }
        Pop_Element();
    }

    // Holds, for each program, the number of its first cell, counted from 1.
    std::vector<std::uint8_t> entry_cells;
    if (program_map != 0) {
        if (Element_Read_Offset < start + program_map) Skip_Bytes(start + program_map - Element_Read_Offset, "Unknown");
        Push_Element_Named("program map");
        for (std::uint8_t i = 0; i < programs && Is_Element_Usable(); ++i) {
            Push_Element_Named("Entry");
            std::uint8_t entry = 0;
            Read_UInt8(entry, "Entry cell number");
            Pop_Element();
            // Tested again after the read, so that an entry running past the data is not kept as a
            // cell number.
            if (Is_Element_Usable()) entry_cells.push_back(entry);
        }
        Pop_Element();
    }

    std::vector<Smpte_Timecode> cell_times;
    // The start of the first cell read and the end of the last one. If no cell is read both stay
    // 0, and the chain gets no entry in Pgc_Records.
    std::uint32_t first_sector = 0, last_sector = 0;
    if (cell_playback != 0) {
        if (Element_Read_Offset < start + cell_playback)
            Skip_Bytes(start + cell_playback - Element_Read_Offset, "Unknown");
        Push_Element_Named("cell playback");
        for (std::uint8_t i = 0; i < cells && Is_Element_Usable(); ++i) {
            Push_Element_Named("cell");
            if (Trace_Active) Trace_ElementInfo_Add_UInt8(i);
            std::uint32_t first = 0, last = 0;
            Skip_UInt32_BE("ToDo");
            const Smpte_Timecode cell_time = Read_Playback_Time("Time");
            if (Trace_Active && cell_time.Is_Valid()) Trace_ElementInfo_Add_String(cell_time.Format_Text());
            Read_UInt32_BE(first, "first VOBU start sector");
            Skip_UInt32_BE("first ILVU end sector");
            Skip_UInt32_BE("last VOBU start sector");
            Read_UInt32_BE(last, "last VOBU end sector");
            Pop_Element();
            // The cell is dropped if the data ended inside it; the break follows the pop so that
            // the trace elements stay balanced.
            if (!Is_Element_Usable()) break;
            // An empty list marks the first cell, so this line has to run before the push_back
            // below.
            if (cell_times.empty()) first_sector = first;
            last_sector = last;
            cell_times.push_back(cell_time);
        }
        Pop_Element();
    }

    // The cell positions are only traced; nothing read here is used later.
    if (cell_position != 0) {
        if (Element_Read_Offset < start + cell_position)
            Skip_Bytes(start + cell_position - Element_Read_Offset, "Unknown");
        Push_Element_Named("cell position");
        for (std::uint8_t i = 0; i < cells && Is_Element_Usable(); ++i) {
            Push_Element_Named("cell");
            Skip_UInt16_BE("VOBid");
            Skip_UInt8("reserved");
            Skip_UInt8("Cell id");
            Pop_Element();
        }
        Pop_Element();
    }
    Pop_Element();
    if (!title_mode || !Is_Element_Usable()) return;

    // One Menu stream per title chain: its chapters, duration and rate.
    const std::uint64_t menu = Create_Stream(StreamKind::Menu);
    if (menu == No_Value) return;
    const StreamKind kind = StreamKind::Menu;
    // The first sector is the key because Conclude_Streams adds up the delays in map order, that
    // is by rising sector. A later chain with the same first sector replaces the earlier entry.
    if (last_sector != 0) Pgc_Records[first_sector] = Dvdv_Pgc_Record{menu, time};
    // The chapters are fields named by their start time. The field count taken before and after
    // adding them brackets them, so no other field may be filled between the two.
    Fill_Field_By_Name(kind, menu, "Chapters_Pos_Begin", Chain_Number(Count_Streams(kind, menu)), true);
    Smpte_Timecode chapter_start;
    for (std::size_t j = 0; j < entry_cells.size(); ++j) {
        const std::string name = WideString().Format_Duration_Int64s(chapter_start.Get_Milliseconds()).Encode_Utf8();
        Fill_Field_By_Name(kind, menu, name.c_str(), u"Chapter " + Chain_Number(j + 1));
        // A program ends where the next one begins, and the last one runs to the final cell.
        // Entries 1, 4 and 6 with 7 cells give cells 1 to 3, 4 to 5 and 6 to 7. The 32-bit type
        // lets the end be 256 when there are 255 cells.
        const std::uint32_t end_cell = j + 1 < entry_cells.size() ? entry_cells[j + 1] : std::uint32_t(cells) + 1;
        // Moves the start on by the length of this program, ready for the next chapter's name.
        // Cell numbers count from 1 and come from the disc, so a 0 or a number beyond the cells
        // read is passed over.
        for (std::uint32_t cell = entry_cells[j]; cell < end_cell; ++cell)
            if (cell >= 1 && cell <= cell_times.size()) Add_Time(chapter_start, cell_times[cell - 1]);
    }
    Fill_Field_By_Name(kind, menu, "Chapters_Pos_End", Chain_Number(Count_Streams(kind, menu)), true);

    const std::uint64_t fps = std::uint64_t(time.Frame_Max()) + 1;
    const bool fractional = (time.Flags() & Smpte_Timecode::Flag_Fractional) != 0;
    // In milliseconds, with the frames multiplied before the division so that they are not rounded
    // away. 1:23:45 and frame 12 at 30 gives 5025 * 1000 + 12 * 1000 / 30 = 5025400.
    const std::uint64_t duration = ((std::uint64_t(time.Hours()) * 60 + time.Minutes()) * 60 + time.Seconds()) * 1000 +
                                   std::uint64_t(time.Frames()) * 1000 / fps;
    Fill_Field_By_Name(kind, menu, "Duration", Chain_Number(duration));
    Fill_Field_By_Name_Float(kind, menu, "FrameRate", fractional ? double(fps) / 1.001 : double(fps), 3);
    // A fractional rate is given as an exact ratio: 30 becomes 30000 over 1001, matching the
    // 29.970 of the FrameRate field. A whole rate is given over 1.
    Fill_Field_By_Name(kind, menu, "FrameRate_Num", Chain_Number(fractional ? fps * 1000 : fps), true);
    Fill_Field_By_Name(kind, menu, "FrameRate_Den", fractional ? u"1001" : u"1", true);
    // A negative count is stored as 0; cast to unsigned it would become a huge number.
    const std::int64_t frame_count = time.Get_Frame_Count();
    Fill_Field_By_Name(kind, menu, "FrameCount", Chain_Number(frame_count > 0 ? std::uint64_t(frame_count) : 0));

    const struct {
        const char* Name;
        const std::vector<std::uint32_t>& Values;
    } lists[] = {{"List (Audio)", audio_list},
                 {"List (Subtitles 4/3)", subtitles_4_3},
                 {"List (Subtitles Wide)", subtitles_wide},
                 {"List (Subtitles Letterbox)", subtitles_letterbox},
                 {"List (Subtitles Pan&Scan)", subtitles_pan_scan}};
    for (const auto& list : lists)
        for (const std::uint32_t value : list.Values)
            Fill_Field_By_Name(kind, menu, list.Name, Chain_Number(value));
}

// Has to run first in Conclude_Streams, because it fills the Source fields by which the durations
// are grouped there. It does nothing for a sub-parser, for a file marked as referenced, or when
// the name does not give a video object.
void File_Dvdv::Open_Video_Object() {
    if (Is_Sub_Parser || !Per_File_Config || Per_File_Config->Get_File_IsReferenced()) return;
    const std::optional<WideString> object = Video_Object_Name(Source_Name);
    if (!object) return;

    // The languages of the information file hold over the video object's.
    std::vector<WideString> languages[2];
    // The index k ties each kind to its saved languages. They are collected before the import
    // below, as the streams may carry other values after it.
    const StreamKind kinds[2] = {StreamKind::Audio, StreamKind::Text};
    for (int k = 0; k < 2; ++k)
        for (std::uint64_t i = 0; i < Count_Streams(kinds[k]); ++i)
            languages[k].push_back(Query_Field_By_Name(kinds[k], i, "Language"));

    const auto analysis = Open_Companion_Analysis(
        *this, Companion_Name_From_Current_Folder(*object),
        Companion_Name_From_Current_Folder(vosk::Get_Path_Directory(Source_Name)), Companion_Kind::Structure);
    // Without an analysis the streams of the information file stay as they are, and the size and
    // Source fields below are still filled.
    if (analysis) {
        Import_Streams_From_Analysis(*analysis);
        // Languages go back by position: the one saved from Audio stream 0 goes to Audio stream 0.
        // An empty one is left out, so a language found in the video object can stand.
        for (int k = 0; k < 2; ++k)
            for (std::size_t i = 0; i < languages[k].size(); ++i)
                if (!languages[k][i].empty()) Fill_Field_By_Name(kinds[k], i, "Language", languages[k][i], true);
    }

    // The size and the name of the video object, also when the information file is named without its folder (the
    // current one).
    const std::size_t separator = object->find_last_of(u"/\\");
    // No_Value marks an unknown size and must not enter the sum, so it counts as 0, just as a
    // missing analysis does for the video object.
    const std::uint64_t own_size = Source_Size != No_Value ? Source_Size : 0;
    const std::uint64_t object_size =
        analysis ? analysis->Get_Field_By_Name(StreamKind::General, 0, u"FileSize").Parse_Int64u() : 0;
    Fill_Field_By_Name(StreamKind::General, 0, "FileSize", Chain_Number(own_size + object_size), true);
    // The Source field holds the bare file name, so a folder in front of it is cut off here.
    const WideString file_name = separator == WideString::npos ? *object : WideString(object->substr(separator + 1));
    for (std::size_t k = 1; k < StreamKind_Count; ++k)
        for (std::uint64_t i = 0; i < Count_Streams(static_cast<StreamKind>(k)); ++i)
            Fill_Field_By_Name(static_cast<StreamKind>(k), i, "Source", file_name);
}

// The steps depend on their order: the video object is taken over first, then short chains are
// removed, then durations are summed from the chains that remain, and last the delays are set from
// the recorded chains.
void File_Dvdv::Conclude_Streams() {
    Open_Video_Object();

    // Each Menu stream stays tied to the chain it was made for, through the removals below.
    const std::uint64_t menus = Count_Streams(StreamKind::Menu);
    // Runs parallel to the Menu streams: entry i is the first sector of the chain behind stream i,
    // or No_Value for a stream without a record.
    std::vector<std::uint64_t> menu_keys(menus, No_Value);
    for (const auto& [key, record] : Pgc_Records)
        if (record.Menu_Position < menus) menu_keys[record.Menu_Position] = key;

    // Short chains go: those below the trigger, or, with a negative trigger, below that share of the longest one.
    std::int64_t trigger = Global_Config::Instance().Get_Collection_Trigger();
    if (trigger < 0) {
        std::uint64_t longest = 0;
        for (std::uint64_t i = 0; i < menus; ++i)
            longest = std::max(longest, Query_Field_By_Name(StreamKind::Menu, i, "Duration").Parse_Int64u());
        // With a trigger of -10 and a longest chain of 5400000 ms, chains below 540000 ms go. The
        // divisor cannot be 0 because this branch needs a negative trigger. A trigger of 0 removes
        // nothing.
        trigger = static_cast<std::int64_t>(longest / static_cast<std::uint64_t>(-trigger));
    }
    // Goes from the last stream to the first, so that a removal does not shift the positions still
    // to be visited.
    for (std::uint64_t i = menus; i-- > 0;) {
        if (Query_Field_By_Name(StreamKind::Menu, i, "Duration").Parse_Int64u() < static_cast<std::uint64_t>(trigger)) {
            Remove_Stream(StreamKind::Menu, i);
            // The key leaves together with its stream; without this, later entries would point at
            // the wrong Menu streams.
            menu_keys.erase(menu_keys.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    // The chains' durations, per video object they play from.
    std::map<WideString, std::uint64_t> sums;
    for (std::uint64_t i = 0; i < Count_Streams(StreamKind::Menu); ++i) {
        const WideString duration = Query_Field_By_Name(StreamKind::Menu, i, "Duration");
        if (!duration.empty()) sums[Query_Field_By_Name(StreamKind::Menu, i, "Source")] += duration.Parse_Int64u();
    }
    if (!sums.empty()) {
        std::uint64_t total = 0;
        for (const auto& [source, sum] : sums)
            total += sum;
        // A stream of these kinds takes the summed duration of the chains whose Source equals its
        // own. Streams from a source without chains keep the duration they have.
        for (std::size_t k = 1; k < 6; ++k) {
            const auto kind = static_cast<StreamKind>(k);
            for (std::uint64_t i = 0; i < Count_Streams(kind); ++i) {
                const auto sum = sums.find(Query_Field_By_Name(kind, i, "Source"));
                if (sum != sums.end()) Fill_Field_By_Name(kind, i, "Duration", Chain_Number(sum->second), true);
            }
        }
        Fill_Field_By_Name(StreamKind::General, 0, "Duration", Chain_Number(total), true);
    }

    // Delays: the time of the chains before, in the order of their first sectors, removed chains included.
    std::map<std::uint64_t, std::uint64_t> menu_of_key;
    // Built after the removals, so it gives the final stream positions. Chains missing from it
    // have lost their stream.
    for (std::size_t i = 0; i < menu_keys.size(); ++i)
        if (menu_keys[i] != No_Value) menu_of_key[menu_keys[i]] = i;
    Smpte_Timecode running;
    for (const auto& [key, record] : Pgc_Records) {
        // With chains of 10 s, 600 s and 900 s in sector order and the first one removed, the
        // second gets a delay of 10000 ms and the third 610000 ms.
        if (const auto menu = menu_of_key.find(key); menu != menu_of_key.end()) {
            const std::int64_t delay = running.Get_Milliseconds();
            Fill_Field_By_Name(StreamKind::Menu, menu->second, "Delay",
                               Chain_Number(delay > 0 ? std::uint64_t(delay) : 0), true);
        }
        // Stands outside the test above, so a removed chain still counts, and after the fill, so a
        // chain's own time is not part of its delay.
        Add_Time(running, record.Playback_Time);
    }

    if (!Source_Name.empty()) Sector_Kinds.clear();
}

} // namespace orbicle
