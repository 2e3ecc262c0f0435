// AVI stream data: movi lists, chunk routing to the stream parsers, the next position to read, indexes.
//
// The first pass of an AVI file reads indexes only: the movi lists are passed over (idx1 follows them) or, with
// OpenDML indexes, only their index chunks are visited. The second pass reads the stream chunks and feeds them.
// At a parse speed of 1 it goes back to the first movi list and reads every movi list in file order whatever the
// indexes say, so a damaged index can neither skip nor repeat a frame; the indexes then only give counts, sizes,
// durations and the interleave figures, and only the few entries those figures read are kept.
#include "parsers/container/riff/File_Riff.h"

#include "Byte_Order.h"
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace orbicle {

namespace {

using vosk::Four_CC;

constexpr std::uint16_t Code2(const char (&text)[3]) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[0]) << 8 | static_cast<std::uint8_t>(text[1]));
}

constexpr std::uint32_t Code_JUNK = Four_CC("JUNK");
constexpr std::uint32_t Code_movi = Four_CC("movi");
constexpr std::uint32_t Code_rec = Four_CC("rec ");
constexpr std::uint32_t Code_txts = Four_CC("txts");
constexpr std::uint32_t Code_indx = Four_CC("indx");
constexpr std::uint32_t Code_GAB2 = Four_CC("GAB2");
constexpr std::uint16_t Code_ix = Code2("ix");

constexpr std::uint32_t Key_00 = 0x30300000; // "00"
constexpr std::uint32_t Key_01 = 0x30310000; // "01"
constexpr std::uint32_t Key_Mask = 0xFFFF0000;

// Below parse speed 1 a video stream is dropped after this many chunks, and a standard index keeps this many
// entries for the hops of the second pass.
constexpr std::uint64_t Chunks_Before_Drop = 300;
// Audio streams are not dropped before this many chunks.
constexpr std::uint64_t Audio_Chunks_Before_Drop = 4;
// A GAB2 subtitle chunk is recognised only above this size.
constexpr std::uint64_t Gab2_Minimum_Size = 16;
// At parse speed 1, index entries kept before the first chunk of stream 00 (the preload figure reads them). Real
// files hold a few; a crafted index stops here.
constexpr std::size_t Index_Entries_Kept_Maximum = 0x10000;
// Standard-index chunks announced by indexes of indexes: a real file has one per stream and RIFF form.
constexpr std::size_t Index_Chunk_Positions_Maximum = 0x10000;

float Parse_Speed_Of(const File__Base& parser) {
    return parser.Per_File_Config ? parser.Per_File_Config->Get_File_ParseSpeed()
                                  : Global_Config::Instance().Get_ParseSpeed();
}

// The record of a stream key met in an index or in movi. A stream that no "strl" list declared gets a record that
// is not searched: it has no parser, and it never counts among the searched streams.
Riff_Stream& Record_Of(File_Riff& riff, std::uint32_t key) {
    auto found = riff.Streams.find(key);
    if (found != riff.Streams.end()) return found->second;
    Riff_Stream& stream = riff.Streams[key];
    stream.Searching = false;
    return stream;
}

void Stop_Searching(File_Riff& riff, Riff_Stream& stream) {
    if (!stream.Searching) return;
    stream.Searching = false;
    if (riff.Open_Stream_Count != 0) --riff.Open_Stream_Count;
}

struct Index_Entry_Read {
    std::uint64_t Offset = 0; // of the chunk header
    std::uint32_t Key = 0;
    std::uint64_t Size = 0;
    bool Valid = false;
};

// At parse speed 1, the entries of one index chunk that the interleave and preload figures read: every entry
// before the first chunk of stream 00, and the first two chunks of streams 00 and 01. The index kept so far is
// pruned to the same rule, so that it never grows with the file. Answers whether entries were dropped for the
// bound.
template <typename Decode>
bool Keep_Figure_Entries(std::map<std::uint64_t, Riff_Index_Entry>& index, std::uint64_t count, const Decode& decode) {
    // The two smallest offsets of streams 00 and 01 in this chunk.
    std::uint64_t first[2][2] = {{No_Value, No_Value}, {No_Value, No_Value}};
    const auto note = [](std::uint64_t(&two)[2], std::uint64_t offset) {
        if (offset == two[0] || offset == two[1]) return;
        if (offset < two[0]) {
            two[1] = two[0];
            two[0] = offset;
        } else if (offset < two[1]) {
            two[1] = offset;
        }
    };
    for (std::uint64_t i = 0; i < count; ++i) {
        const Index_Entry_Read entry = decode(i);
        if (!entry.Valid) continue;
        if (entry.Key == Key_00) note(first[0], entry.Offset);
        if (entry.Key == Key_01) note(first[1], entry.Offset);
    }
    std::uint64_t video_start = first[0][0];
    for (const auto& [offset, kept] : index)
        if (kept.Stream_Key == Key_00) {
            video_start = std::min(video_start, offset);
            break;
        }

    bool dropped = false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const Index_Entry_Read entry = decode(i);
        if (!entry.Valid) continue;
        const bool figure = (entry.Key == Key_00 && (entry.Offset == first[0][0] || entry.Offset == first[0][1])) ||
                            (entry.Key == Key_01 && (entry.Offset == first[1][0] || entry.Offset == first[1][1]));
        if (!figure && entry.Offset >= video_start) continue;
        const auto found = index.find(entry.Offset);
        if (found != index.end()) {
            found->second = {entry.Key, entry.Size};
            continue;
        }
        if (!figure && index.size() >= Index_Entries_Kept_Maximum) {
            dropped = true;
            continue;
        }
        index.emplace(entry.Offset, Riff_Index_Entry{entry.Key, entry.Size});
    }

    if (video_start == No_Value) return dropped;
    int seen_00 = 0;
    int seen_01 = 0;
    const auto video = index.lower_bound(video_start);
    for (auto it = index.begin(); it != video && seen_01 < 2; ++it)
        if (it->second.Stream_Key == Key_01) ++seen_01;
    for (auto it = video; it != index.end();) {
        const bool keep =
            (it->second.Stream_Key == Key_00 && seen_00++ < 2) || (it->second.Stream_Key == Key_01 && seen_01++ < 2);
        it = keep ? std::next(it) : index.erase(it);
    }
    return dropped;
}

// The kind of stream that the type characters of a chunk id name.
const char* Chunk_Kind_Name(std::uint16_t type) {
    switch (type) {
    case Code2("dc"):
    case Code2("db"):
        return "Video";
    case Code2("wb"):
        return "Audio";
    case Code2("tx"):
    case Code2("sb"):
        return "Text";
    case Code2("__"):
        return "DV";
    default:
        return "Unknown";
    }
}

} // namespace

void File_Riff::Begin_Movi_List() {
    Label_Element("Datas");
    const std::uint64_t payload_start = Source_Offset + Buffer_Cursor;
    const std::uint64_t list_end = Element_Stack[Element_Depth].End_Offset;
    const std::uint64_t payload_size = list_end > payload_start ? list_end - payload_start : 0;

    if (Movi_Total_Size == 0 && !Second_Pass) {
        // The first movi list: the second pass starts again here.
        Movi_Base_Offset = payload_start - 4;
        Save_Resume_Point();
        std::uint32_t searched = 0;
        for (auto& [key, stream] : Streams) {
            if ((stream.Parsers.empty() || !stream.Parsers.front()) && stream.Type_Code != Code_txts)
                stream.Searching = false;
            if (stream.Searching) ++searched;
        }
        // Only streams that a "strl" list declared and that have a parser are searched.
        Open_Stream_Count = static_cast<std::uint8_t>(std::min<std::uint32_t>(searched, 255));
        // A source that cannot go back (standard input, a pipe) is read once: its chunks are fed as they come,
        // and the indexes after them still give their figures.
        if ((Per_File_Config && !Per_File_Config->Get_File_IsSeekable()) || Source_Size == No_Value) Second_Pass = true;
    }

    // The type of the first child tells whether the chunks are grouped in "rec " lists.
    if (payload_size >= 12) {
        const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
        if (held < 12) {
            if (Source_Size == No_Value || payload_start + 12 <= Source_Size) {
                Mark_Element_Waiting();
                return;
            }
        } else if (vosk::Read_UInt32_BE(Buffer_Data + Buffer_Cursor + 8) == Code_rec) {
            Rec_Lists_Present = true;
        }
    }

    if (!Second_Pass)
        Movi_Total_Size = payload_size > No_Value - Movi_Total_Size ? No_Value : Movi_Total_Size + payload_size;

    if ((!Old_Index_Wanted || Second_Pass) && (Open_Stream_Count != 0 || !Index_Chunk_Positions.empty())) {
        Jump_To_Next_Wanted_Chunk();
        return;
    }

    // Passed over whole: the chunks are read in the second pass.
    const std::uint64_t end = Get_Element_End_In_Buffer();
    if (end > Element_Read_Offset) Skip_Bytes(end - Element_Read_Offset, "Data");
}

void File_Riff::Parse_Movi_Chunk() {
    const std::uint64_t here = Source_Offset + Buffer_Cursor;
    const std::uint64_t element_code = Current_Element_Code;
    const auto code = static_cast<std::uint32_t>(element_code);

    // The pieces of a large chunk read in pieces after its first one go to the stream of that chunk.
    if (Movi_Piece_End != 0 && Kind == Riff_Kind::Avi) {
        if (here < Movi_Piece_End && Second_Pass) {
            Riff_Stream& stream = Record_Of(*this, Movi_Piece_Key);
            const std::uint8_t* data = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
            const std::uint64_t size = Getter_Bytes_Left();
            if (stream.Searching && size != 0)
                for (const auto& parser : stream.Parsers) {
                    if (!parser) continue;
                    Feed_Sub_Parser(parser.get(), data, size);
                    Unsuppress_Element();
                }
            Element_Read_Offset = Element_Data_Size;
            if (Data_End == 0) {
                Movi_Piece_End = 0;
                Jump_To_Next_Wanted_Chunk();
            }
            return;
        }
        Movi_Piece_End = 0;
    }

    if (element_code == Code_JUNK) {
        Skip_Bytes(Getter_Bytes_Left(), "Junk");
        Jump_To_Next_Wanted_Chunk();
        return;
    }

    if (element_code != No_Value) {
        // OpenDML standard indexes: "ix" + stream number, or stream number + "ix".
        std::uint32_t index_key = 0;
        if (code >> 16 == Code_ix)
            index_key = code << 16;
        else if ((code & 0xFFFF) == Code_ix)
            index_key = code & Key_Mask;
        if (index_key != 0) {
            Current_Stream_Key = index_key;
            Parse_Avi_Index();
            Jump_To_Next_Wanted_Chunk();
            return;
        }
    }

    // In the first pass of an AVI file only indexes are read in movi: the stream chunks are fed in the second
    // pass, in file order, and feeding them here too would feed them twice.
    if (Kind == Riff_Kind::Avi && !Second_Pass) {
        Element_Read_Offset = Element_Data_Size;
        Jump_To_Next_Wanted_Chunk();
        return;
    }

    Current_Stream_Key = element_code == No_Value ? 0xFFFFFFFF : code & Key_Mask;
    // An indexed chunk of size 0 (a dropped frame, read as an 8-byte element of code 0xFFFFFFFF when the second
    // pass hops along the index): it feeds nothing but counts in its stream, so that the chunks after it keep
    // their times.
    if (code == 0xFFFFFFFF && element_code != No_Value && Chunk_Index_Cursor != Chunk_Index.end() &&
        Chunk_Index_Cursor->second.Size == 0 && Streams.count(Chunk_Index_Cursor->second.Stream_Key) != 0)
        Current_Stream_Key = Chunk_Index_Cursor->second.Stream_Key;
    Riff_Stream& stream = Record_Of(*this, Current_Stream_Key);
    const auto type = static_cast<std::uint16_t>(code & 0xFFFF);
    // A large chunk read in pieces: the next pieces go to this stream.
    const bool piece_area = Kind == Riff_Kind::Avi && Data_End != 0;
    if (piece_area) {
        Movi_Piece_End = Data_End;
        Movi_Piece_Key = Current_Stream_Key;
    }

    // The time of the chunk from its rank in the stream.
    if (stream.Rate != 0) {
        Timing_Current.DTS = static_cast<std::uint64_t>(static_cast<unsigned __int128>(stream.Chunk_Count) *
                                                        stream.Scale * 1000000000u / stream.Rate);
        Current_Element_Code = ((code >> 24) & 0xF) * 10 + ((code >> 16) & 0xF);
        Frame_Number = stream.Chunk_Count;
        Emit_Demux_Event(Buffer_Data + Buffer_Cursor + Element_Read_Offset, Getter_Bytes_Left(), 0);
        Current_Element_Code = element_code;
        Frame_Number = No_Value;
    } else if (Kind == Riff_Kind::Avi) {
        // No rate: no time, rather than the time of the chunk before.
        Timing_Current.PTS = Timing_Current.DTS = No_Value;
    }
    ++stream.Chunk_Count;

    if (!stream.Searching) {
        Element_Read_Offset = Element_Data_Size;
        Suppress_Element();
        if (!piece_area) Jump_To_Next_Wanted_Chunk();
        return;
    }
    ++stream.Chunks_Fed;

    if (Trace_Level != 0) {
        Trace_ElementInfo_Add_Text(Chunk_Kind_Name(type));
        if (Trace_Level >= 1.0F) Trace_ElementInfo_Add_UInt64(stream.Chunk_Count);
    }

    if (type == Code2("tx")) {
        if (Getter_Bytes_Left() > Gab2_Minimum_Size &&
            vosk::Read_UInt32_BE(Buffer_Data + Buffer_Cursor + Element_Read_Offset) == Code_GAB2) {
            // GAB2 subtitle header; the subtitle file follows it.
            std::uint32_t name_size = 0;
            Skip_CharCode4("GAB2");
            Skip_UInt8("Zero");
            Skip_UInt16_LE("CodePage");
            Read_UInt32_LE(name_size, "Name_Size");
            Skip_Text_UTF16LE(std::min<std::uint64_t>(name_size, Getter_Bytes_Left()), "Name");
            if (Getter_Bytes_Left() >= 6) {
                Skip_UInt16_LE("Four");
                Skip_UInt32_LE("File_Size");
            } else {
                Element_Read_Offset = Element_Data_Size;
            }
        }
        Stop_Searching(*this, stream);
    }

    // Feeding: the rest of the chunk to every parser of the stream, with the chunk's time.
    const std::uint8_t* data = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    const std::uint64_t size = Getter_Bytes_Left();
    if (size != 0) {
        for (std::size_t j = 0; j < stream.Parsers.size();) {
            File__Analyze* parser = stream.Parsers[j].get();
            if (!parser) {
                ++j;
                continue;
            }
            if (Timing_Current.PTS != No_Value) parser->Timing_Pending.PTS = Timing_Current.PTS;
            if (Timing_Current.DTS != No_Value) parser->Timing_Pending.DTS = Timing_Current.DTS;
            Feed_Sub_Parser(parser, data, size);
            Unsuppress_Element();

            bool chosen = false;
            if (stream.Parsers.size() == 1) {
                if (parser->Buffer_Length != 0) stream.Chunks_Are_Frames = false;
            } else if (parser->Is_Accepted()) {
                // Of several candidates, the first that accepts is the stream's parser.
                std::unique_ptr<File__Analyze> kept = std::move(stream.Parsers[j]);
                stream.Parsers.clear();
                stream.Parsers.push_back(std::move(kept));
                chosen = true;
            } else if (parser->Is_Finished()) {
                stream.Parsers.erase(stream.Parsers.begin() + static_cast<std::ptrdiff_t>(j));
                continue;
            }
            if (Per_File_Config && Per_File_Config->Demux_Event_Sent) {
                // The parser sent a frame: the caller gets control back, and the next buffers go to this
                // parser first.
                Whole_Buffer_Parser = parser;
                Element_Read_Offset = Element_Data_Size;
                return;
            }
            if (chosen) break;
            ++j;
        }
    }
    Element_Read_Offset = Element_Data_Size;

    if (piece_area) {
        Unsuppress_Element();
        return;
    }

    // Done test: a stream whose parser has finished is read no more; below parse speed 1, neither is one that
    // gave enough chunks.
    if (type == Code2("__") || type == Code2("db") || type == Code2("dc") || type == Code2("wb")) {
        const File__Analyze* first = nullptr;
        for (const auto& parser : stream.Parsers)
            if (parser) {
                first = parser.get();
                break;
            }
        const bool audio = type == Code2("wb");
        const bool done = !first || first->Is_Finished() ||
                          (stream.Chunk_Count >= Chunks_Before_Drop && Parse_Speed_Of(*this) < 1.0F);
        if (done && (!audio || stream.Chunk_Count >= Audio_Chunks_Before_Drop)) Stop_Searching(*this, stream);
    }

    Jump_To_Next_Wanted_Chunk();
    Unsuppress_Element();
}

void File_Riff::Jump_To_Next_Wanted_Chunk() {
    const std::uint64_t here = Source_Offset + Buffer_Cursor;
    const bool at_list = Element_Depth == 2 && Element_Stack[2].Code == Code_movi;
    std::uint64_t movi_end = Element_Stack[std::min<std::uint64_t>(Element_Depth, 2)].End_Offset;
    if (Source_Size != No_Value) movi_end = std::min(movi_end, Source_Size);
    const std::uint64_t next = at_list ? here : Element_Stack[Element_Depth].End_Offset;
    const auto go_to = [&](std::uint64_t target) {
        if (target != next) Go_To_Position(target);
    };

    // OpenDML standard indexes still to read. Positions behind the next chunk are dropped: hops only go forward,
    // so indexes that point at themselves, at each other or backwards cannot make the reading loop.
    if (!Index_Chunk_Positions.empty()) {
        Index_Chunk_Positions.erase(Index_Chunk_Positions.begin(), Index_Chunk_Positions.lower_bound(next));
        std::uint64_t target = Index_Chunk_Positions.empty() ? No_Value : Index_Chunk_Positions.begin()->first;
        if (Source_Size != No_Value) target = std::min(target, Source_Size);
        go_to(target < movi_end ? target : movi_end);
        return;
    }

    if (Open_Stream_Count == 0) {
        Unsuppress_Element();
        Trace_Banner_Add("movi, Jumping to end of chunk");
        if (Second_Pass) {
            for (auto& [key, stream] : Streams)
                for (const auto& parser : stream.Parsers)
                    if (parser) {
                        Run_Fill_Of(parser.get());
                        parser->Resync_After_Jump();
                    }
            Request_Finish("AVI");
            if (Is_Finished()) return;
        }
        // Nothing of this movi list is wanted (at parse speed 1 the reading goes on after it).
        go_to(movi_end);
        return;
    }

    if (Chunk_Index_Cursor == Chunk_Index.end()) {
        // The chunks are read in file order, in the second pass; in the first pass of an AVI file the rest of the
        // list holds no index to read.
        if (Kind == Riff_Kind::Avi && !Second_Pass) go_to(movi_end);
        return;
    }

    // Hops from one indexed chunk of a searched stream to the next, forward only (below parse speed 1).
    const bool hop = Parse_Speed_Of(*this) < 1.0F;
    if (!at_list) ++Chunk_Index_Cursor;
    while (Chunk_Index_Cursor != Chunk_Index.end() &&
           !(hop && Chunk_Index_Cursor->first >= next &&
             Record_Of(*this, Chunk_Index_Cursor->second.Stream_Key).Searching))
        ++Chunk_Index_Cursor;
    if (Chunk_Index_Cursor == Chunk_Index.end()) {
        Request_Finish("AVI");
        return;
    }
    const std::uint64_t offset = Chunk_Index_Cursor->first;
    go_to(offset < movi_end ? offset : movi_end);
}

void File_Riff::Parse_Avi_Old_Index() {
    Label_Element("Index (old)");
    if (!Old_Index_Wanted || Movi_Base_Offset == No_Value) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }

    // Whole 16-byte entries present in the chunk: id, flags, offset (from the "movi" type code, or absolute),
    // size.
    const std::uint8_t* entries = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    const std::uint64_t count = Getter_Bytes_Left() / 16;
    if (count != 0 && vosk::Read_UInt32_LE(entries + 8) == Movi_Base_Offset + 4) Movi_Base_Offset = 0;
    const std::uint64_t base = Movi_Base_Offset;
    const auto decode = [&](std::uint64_t i) {
        const std::uint8_t* entry = entries + i * 16;
        Index_Entry_Read read;
        read.Key = vosk::Read_UInt32_BE(entry) & Key_Mask;
        read.Offset = base + vosk::Read_UInt32_LE(entry + 8);
        read.Size = vosk::Read_UInt32_LE(entry + 12);
        read.Valid = true;
        return read;
    };

    std::uint32_t last_key = 0;
    Riff_Stream* last_stream = nullptr;
    for (std::uint64_t i = 0; i < count; ++i) {
        const Index_Entry_Read entry = decode(i);
        if (!last_stream || entry.Key != last_key) {
            last_stream = &Record_Of(*this, entry.Key);
            last_key = entry.Key;
        }
        ++last_stream->Indexed_Chunk_Count;
        last_stream->Indexed_Size += entry.Size;
    }
    if (Parse_Speed_Of(*this) < 1.0F) {
        for (std::uint64_t i = 0; i < count; ++i) {
            const Index_Entry_Read entry = decode(i);
            Chunk_Index[entry.Offset] = {entry.Key, entry.Size};
        }
    } else if (Keep_Figure_Entries(Chunk_Index, count, decode)) {
        Add_Conformance_Message(Make_Conformance_Field_Name(nullptr, "GeneralCompliance"),
                                "Index (old): more than " + std::to_string(Index_Entries_Kept_Maximum) +
                                    " entries before the first video chunk, the rest is not kept",
                                1);
    }
    Skip_Bytes(Getter_Bytes_Left(), count != 0 ? "Entries" : "Data");

    // The first two chunks of streams 00 and 01 in file order tell how the streams are interleaved.
    std::uint64_t seen_00 = 0;
    std::uint64_t seen_01 = 0;
    for (const auto& [offset, entry] : Chunk_Index) {
        if (entry.Stream_Key == Key_00) {
            if (seen_00 == 0 && Interleave_Stream0_First == 0) Interleave_Stream0_First = offset;
            if (seen_00 == 1 && Interleave_Stream0_Second == 0) Interleave_Stream0_Second = offset;
            ++seen_00;
        } else if (entry.Stream_Key == Key_01) {
            if (seen_01 == 0 && Interleave_Stream1_First == 0) Interleave_Stream1_First = offset;
            if (seen_01 == 1 && Interleave_Stream1_Second == 0) Interleave_Stream1_Second = offset;
            ++seen_01;
        }
        if (seen_00 >= 2 && seen_01 >= 2) break;
    }
}

void File_Riff::Parse_Avi_Index() {
    Label_Element("Index");
    if (Second_Pass) {
        // Counted in the first pass already.
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    std::uint16_t longs_per_entry = 0;
    std::uint8_t sub_type = 0;
    std::uint8_t index_type = 0;
    std::uint32_t entries_in_use = 0;
    std::uint32_t chunk_id = 0;
    Read_UInt16_LE(longs_per_entry, "LongsPerEntry");
    Read_UInt8(sub_type, "IndexSubType");
    Read_UInt8(index_type, "IndexType");
    Read_UInt32_LE(entries_in_use, "EntriesInUse");
    Read_CharCode4(chunk_id, "ChunkId");
    if (!Is_Element_Usable()) return;

    if (index_type == 0 && sub_type <= 1) {
        Label_Element("Index of Indexes");
        Parse_Avi_Index_Of_Indexes(entries_in_use, chunk_id);
    } else if (index_type == 1 && sub_type == 0) {
        Label_Element("Standard Index");
        Parse_Avi_Standard_Index(entries_in_use, chunk_id);
    } else if (index_type == 1 && sub_type == 1) {
        Label_Element("Field Index");
        Skip_UInt64_LE("Offset");
        Skip_UInt32_LE("Reserved2");
        std::uint64_t count = entries_in_use;
        Clamp_Count_To_Element(count, Getter_Bytes_Left(), 12, "Entry_Count");
        if (Trace_Active) {
            for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
                Push_Element_Named("Index");
                Skip_UInt32_LE("Offset");
                Skip_UInt32_LE("Size");
                Skip_UInt32_LE("OffsetField2");
                Pop_Element();
            }
        } else {
            Element_Read_Offset += count * 12;
        }
        if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Garbage");
    } else {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    }
}

void File_Riff::Parse_Avi_Standard_Index(std::uint32_t entries_in_use, std::uint32_t chunk_id) {
    std::uint64_t base_offset = 0;
    Read_UInt64_LE(base_offset, "BaseOffset");
    Skip_UInt32_LE("Reserved3");
    if (!Is_Element_Usable()) return;

    const std::uint32_t key = chunk_id & Key_Mask;
    std::uint64_t count = entries_in_use;
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 8, "EntriesInUse");
    const std::uint8_t* entries = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    // The offsets point at the chunks' data, 8 bytes after their headers.
    const auto decode = [&](std::uint64_t i) {
        const std::uint8_t* entry = entries + i * 8;
        const std::uint32_t offset = vosk::Read_UInt32_LE(entry);
        Index_Entry_Read read;
        read.Key = key;
        read.Size = vosk::Read_UInt32_LE(entry + 4) & 0x7FFFFFFF; // bit 31: not a key frame
        read.Valid = base_offset <= No_Value - offset && base_offset + offset >= 8;
        read.Offset = read.Valid ? base_offset + offset - 8 : 0;
        return read;
    };

    Riff_Stream& stream = Record_Of(*this, key);
    std::uint64_t size_sum = 0;
    for (std::uint64_t i = 0; i < count; ++i)
        size_sum += decode(i).Size;
    stream.Indexed_Chunk_Count += count;
    stream.Indexed_Size += size_sum;

    if (Parse_Speed_Of(*this) < 1.0F) {
        for (std::uint64_t i = 0; i < count && i < Chunks_Before_Drop; ++i) {
            const Index_Entry_Read entry = decode(i);
            if (entry.Valid) Chunk_Index[entry.Offset] = {entry.Key, entry.Size};
        }
    } else if (Keep_Figure_Entries(Chunk_Index, count, decode)) {
        Add_Conformance_Message(Make_Conformance_Field_Name(nullptr, "GeneralCompliance"),
                                "Standard Index: more than " + std::to_string(Index_Entries_Kept_Maximum) +
                                    " entries before the first video chunk, the rest is not kept",
                                1);
    }

    // Interleave figures: the first chunk, and the chunk a tenth of the way in.
    if (count != 0 && (key == Key_00 || key == Key_01)) {
        std::uint64_t& first = key == Key_00 ? Interleave_Stream0_First : Interleave_Stream1_First;
        std::uint64_t& second = key == Key_00 ? Interleave_Stream0_Second : Interleave_Stream1_Second;
        const Index_Entry_Read entry_0 = decode(0);
        if (first == 0 && entry_0.Valid) first = entry_0.Offset;
        const std::uint64_t tenth = entries_in_use / 10;
        if (tenth < count) {
            const Index_Entry_Read entry = decode(tenth);
            if (second == 0 && entry.Valid) second = entry.Offset;
        }
    }

    Element_Read_Offset += count * 8;
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Garbage");
}

void File_Riff::Parse_Avi_Index_Of_Indexes(std::uint32_t entries_in_use, std::uint32_t chunk_id) {
    Skip_UInt32_LE("Reserved0");
    Skip_UInt32_LE("Reserved1");
    Skip_UInt32_LE("Reserved2");
    if (!Is_Element_Usable()) return;

    std::uint64_t count = entries_in_use;
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 16, "Entry_Count");
    // The "indx" of a stream list belongs to the stream being declared.
    Riff_Stream& stream = static_cast<std::uint32_t>(Current_Element_Code) == Code_indx
                              ? Stream_Record(Current_Stream_Key)
                              : Record_Of(*this, Current_Stream_Key);
    // Index chunks lie after the index that announces them: one at or before the end of this chunk (itself, or
    // one read already) would make the reading go back.
    const std::uint64_t chunk_end = Element_Stack[Element_Depth].End_Offset;
    std::uint64_t backwards = 0;
    bool dropped = false;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t offset = 0;
        std::uint32_t duration = 0;
        if (Trace_Active) Push_Element_Named("Index of Indexes");
        Read_UInt64_LE(offset, "Offset");
        Skip_UInt32_LE("Size");
        Read_UInt32_LE(duration, "Duration");
        if (Trace_Active) Pop_Element();
        stream.Indexed_Duration += duration;
        // Only chunks inside the file can be read.
        if (Source_Size != No_Value && offset >= Source_Size) continue;
        if (offset < chunk_end) {
            ++backwards;
            continue;
        }
        if (Index_Chunk_Positions.size() >= Index_Chunk_Positions_Maximum &&
            Index_Chunk_Positions.find(offset) == Index_Chunk_Positions.end()) {
            dropped = true;
            continue;
        }
        Index_Chunk_Positions[offset] = chunk_id;
    }
    if (backwards != 0)
        Add_Conformance_Message(Make_Conformance_Field_Name(nullptr, "GeneralCompliance"),
                                "Index of Indexes: " + std::to_string(backwards) +
                                    " entries point at this index or before it, they are not read",
                                0);
    if (dropped)
        Add_Conformance_Message(Make_Conformance_Field_Name(nullptr, "GeneralCompliance"),
                                "Index of Indexes: more than " + std::to_string(Index_Chunk_Positions_Maximum) +
                                    " index chunks, the rest is not read",
                                1);
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Garbage");
    Old_Index_Wanted = false;
}

} // namespace orbicle
