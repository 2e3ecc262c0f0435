// The tag mix-in of the audio file parsers: tags at the host's position and the scan of the end of the file.
#include "framework/File__Tags_Helper.h"

#include "config/Analysis_Config.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace orbicle {

namespace {

// A tag is held whole before it is parsed only up to the framework's maximum element size; a larger one is fed
// to its parser in pieces as its bytes arrive, and the Lyrics end-marker search looks no further ahead.
constexpr std::uint64_t Tags_Whole_Tag_Limit = File__Analyze::Default_Maximum_Element_Size;
constexpr std::uint64_t Tags_Id3v1_Size = 128;
constexpr std::uint64_t Tags_Id3v1_Extended_Size = 355;
constexpr std::uint64_t Tags_Id3v1_Window = 160;
constexpr std::uint64_t Tags_Lyrics3_Window = 5100;
constexpr std::uint64_t Tags_Ape_Footer_Size = 32;

bool Tags_Starts_With(const std::uint8_t* bytes, std::string_view text) {
    return std::memcmp(bytes, text.data(), text.size()) == 0;
}

std::uint32_t Tags_Le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Offset of the text in [begin, end), or end - begin when absent.
std::uint64_t Tags_Find(const std::uint8_t* begin, const std::uint8_t* end, std::string_view text) {
    const std::uint8_t* found = std::search(begin, end, reinterpret_cast<const std::uint8_t*>(text.data()),
                                            reinterpret_cast<const std::uint8_t*>(text.data()) + text.size());
    return static_cast<std::uint64_t>(found - begin);
}

} // namespace

bool File__Tags_Helper::Tag_Begins_At(const std::uint8_t* bytes, std::uint64_t available) {
    if (available < 8) return false;
    if (Tags_Starts_With(bytes, "APETAGEX"))
        // A header whose size and version are 0 holds no tag (the tag reader passes over it too).
        return available < 16 || Tags_Le32(bytes + 8) != 0 || Tags_Le32(bytes + 12) != 0;
    return Tags_Starts_With(bytes, "ID3") || Tags_Starts_With(bytes, "LYRICSBE") || Tags_Starts_With(bytes, "TAG");
}

namespace {

// Ends a tag parser's input as its own (the parent's once-per-input flag and trace text stay the parent's).
void Tags_Finish_Parser(File__Analyze& tag) {
    Analysis_Config* config = tag.Per_File_Config;
    const bool finalized = config && config->Finalize_Input_Done;
    std::string* const trace_output = tag.Trace_Output;
    tag.Trace_Output = nullptr;
    if (config) config->Finalize_Input_Done = false;
    tag.Finalize_Input(false);
    if (config) config->Finalize_Input_Done = finalized;
    tag.Trace_Output = trace_output;
}

} // namespace

File__Tags_Helper::~File__Tags_Helper() = default;

std::uint64_t File__Tags_Helper::Host_Position() const {
    return Host_Parser->Source_Offset + Host_Parser->Buffer_Cursor;
}

std::uint64_t File__Tags_Helper::Bytes_Available() const {
    const File__Analyze& host = *Host_Parser;
    return host.Buffer_Cursor < host.Buffer_Length ? host.Buffer_Length - host.Buffer_Cursor : 0;
}

void File__Tags_Helper::Accept(const char* name) {
    Host_Parser->Accept_Parser(name);
}

void File__Tags_Helper::Reject(const char* name) {
    Host_Parser->Reject_Parser(name);
}

std::uint64_t File__Tags_Helper::Prepare_Stream(StreamKind kind) {
    if (Host_Parser->Count_Streams(kind) != 0) return 1;
    return Host_Parser->Create_Stream(kind);
}

// ---------------------------------------------------------------------------------------------------------------
// Tags at the host's position

int File__Tags_Helper::Start_Tag() {
    File__Analyze& host = *Host_Parser;
    const std::uint64_t available = Bytes_Available();
    if (available < 8) return host.Is_Sub_Parser ? 0 : 2;
    const std::uint8_t* bytes = host.Buffer_Data + host.Buffer_Cursor;
    const std::uint64_t position = Host_Position();
    const std::uint64_t to_end =
        host.Source_Size != No_Value && host.Source_Size > position ? host.Source_Size - position : No_Value;

    Tag_Kind kind;
    std::uint64_t size = 0;
    bool whole_first = false;   // the whole tag is held before its parser is made
    bool widens_search = false; // the host's search limit grows by the tag's size
    if (Tags_Starts_With(bytes, "ID3") || Tags_Starts_With(bytes, "ea3")) {
        if (available < 10) return 2;
        size =
            ((bytes[6] & 0x7Fu) << 21 | (bytes[7] & 0x7Fu) << 14 | (bytes[8] & 0x7Fu) << 7 | (bytes[9] & 0x7Fu)) + 10;
        kind = Tag_Kind::Id3v2;
        Tag_Title = "Id3v2";
        whole_first = widens_search = true;
    } else if (Tags_Starts_With(bytes, "APETAGEX")) {
        if (available < 16) return 2;
        size = Tags_Le32(bytes + 12);
        if (Tags_Le32(bytes + 8) != 0) size += Tags_Ape_Footer_Size;
        // A header whose size and version are 0 holds no tag: it is not taken for one, so that the host goes on.
        if (size == 0) return 0;
        kind = Tag_Kind::ApeTag;
        Tag_Title = "ApeTag";
        whole_first = widens_search = true;
    } else if (Tags_Starts_With(bytes, "LYRICSBE")) {
        if (available < 16) return 2;
        const std::uint64_t window = std::min(available, Tags_Whole_Tag_Limit);
        const std::uint8_t* end = bytes + window;
        const std::uint64_t v2 = Tags_Find(bytes, end, "LYRICS200");
        const std::uint64_t v1 = Tags_Find(bytes, end, "LYRICSEND");
        if (v2 + 9 <= window) {
            size = v2 + 9;
            kind = Tag_Kind::Lyrics3v2;
            Tag_Title = "Lyrics2";
        } else if (v1 + 9 <= window) {
            size = v1 + 9;
            kind = Tag_Kind::Lyrics3;
            Tag_Title = "Lyrics";
        } else {
            // No end marker: the rest of the file is one block, once the search saw all it may see.
            const bool saw_all = available >= Tags_Whole_Tag_Limit || to_end == No_Value || available >= to_end;
            if (!saw_all) return 2;
            size = to_end == No_Value ? available : to_end;
            kind = Tag_Kind::Unknown;
            Tag_Title = "Problem";
        }
        widens_search = true;
    } else if (Tags_Starts_With(bytes, "TAG+")) {
        size = Tags_Id3v1_Extended_Size;
        kind = Tag_Kind::Id3;
        Tag_Title = "Id3+";
    } else if (Tags_Starts_With(bytes, "TAG")) {
        size = Tags_Id3v1_Size;
        kind = Tag_Kind::Id3;
        Tag_Title = "Id3";
    } else if (position == Lyrics3_Start) {
        size = Lyrics3_Bytes;
        kind = Tag_Kind::Lyrics3;
        Tag_Title = "Lyrics3";
    } else if (position == Lyrics3v2_Start) {
        size = Lyrics3v2_Bytes;
        kind = Tag_Kind::Lyrics3v2;
        Tag_Title = "Lyrics3v2";
    } else if (position == ApeTag_Start) {
        size = ApeTag_Bytes;
        kind = Tag_Kind::ApeTag;
        Tag_Title = "ApeTag";
    } else {
        return 0;
    }
    if (size == 0) return 0;
    // A tag ends with the file at the latest.
    if (to_end != No_Value && size > to_end) size = to_end;
    if (whole_first && size <= Tags_Whole_Tag_Limit && size > available) return 2;

    if (!Trailing_Scan_Complete) Leading_Tags_Bytes += size;
    if (widens_search && host.First_Sync_Offset == No_Value)
        host.Detection_Limit = host.Detection_Limit > No_Value - size ? No_Value : host.Detection_Limit + size;
    Tag_Overwrites = kind == Tag_Kind::Id3v2;
    Active_Tag_Bytes_Left = size;
    // Before the host is accepted, at most Max_Pending_Tags tags are read; the bytes of the others are passed over.
    const bool room = host.Is_Accepted() || Tags_Before_Host < Max_Pending_Tags;
    if (!host.Is_Accepted()) ++Tags_Before_Host;
    if (!room && !Pending_Tags_Full_Reported) {
        Pending_Tags_Full_Reported = true;
        host.Add_Conformance_Message(
            "Tags", "More than " + std::to_string(Max_Pending_Tags) + " tags before the audio, the rest is passed over",
            1, StreamKind::General, 0);
    }
    Active_Tag_Parser = Make_Tag_Parser && room ? Make_Tag_Parser(kind, size) : nullptr;
    if (Active_Tag_Parser) host.Start_Sub_Parser(Active_Tag_Parser.get());
    Tag_Active = true;
    return 1;
}

bool File__Tags_Helper::Feed_Active_Tag() {
    File__Analyze& host = *Host_Parser;
    const std::uint64_t n = std::min(Active_Tag_Bytes_Left, Bytes_Available());
    if (n != 0) {
        host.Push_Element_Named(Active_Tag_Parser ? Tag_Title : "Data continued");
        if (Active_Tag_Parser) host.Feed_Sub_Parser(Active_Tag_Parser.get(), host.Buffer_Data + host.Buffer_Cursor, n);
        host.Pop_Element();
        host.Buffer_Cursor += n;
        Parsed_Tags_Bytes += n;
        Active_Tag_Bytes_Left -= n;
    }
    return Active_Tag_Bytes_Left == 0 || (Active_Tag_Parser && Active_Tag_Parser->Is_Finished());
}

void File__Tags_Helper::Import_Tag_Streams(File__Analyze& tag, bool overwrite) {
    File__Analyze& host = *Host_Parser;
    tag.Reserved_Hook();
    if (tag.Count_Streams(StreamKind::General) != 0) host.Import_Stream(tag, StreamKind::General, 0, 0, overwrite);
    if (tag.Count_Streams(StreamKind::Audio) != 0) host.Import_Stream(tag, StreamKind::Audio, 0, 0, overwrite);
    const std::uint64_t images = tag.Count_Streams(StreamKind::Image);
    // A cover picture is the tag's, not the host's stream: the host's last stream stays the one it described (a
    // full parse gives that stream the bytes the host read).
    const StreamKind last_kind = host.Last_Stream_Kind;
    const std::uint64_t last_position = host.Last_Stream_Position;
    for (std::uint64_t i = 0; i < images; ++i) {
        const std::uint64_t position = host.Create_Stream(StreamKind::Image);
        if (position != No_Value) host.Import_Stream(tag, StreamKind::Image, i, position, true);
    }
    if (images != 0 && last_kind != StreamKind::None) {
        host.Last_Stream_Kind = last_kind;
        host.Last_Stream_Position = last_position;
    }
}

namespace {

// The filled values of one stream of a tag, for a pending tag.
File__Tags_Helper::Pending_Tag::Stream Tags_Keep_Stream(File__Analyze& tag, StreamKind kind, std::uint64_t position) {
    File__Tags_Helper::Pending_Tag::Stream kept;
    kept.Kind = kind;
    const std::size_t k = static_cast<std::size_t>(kind);
    kept.Values = std::move((*tag.Stream_Values)[k][position]);
    if (tag.Stream_Extra_Fields && position < (*tag.Stream_Extra_Fields)[k].size())
        kept.Extra_Fields = std::move((*tag.Stream_Extra_Fields)[k][position]);
    return kept;
}

// The streams of a pending tag made again in the holder's tables (which the holder owns), in the tag's order.
void Tags_Restore_Streams(File__Analyze& holder, File__Tags_Helper::Pending_Tag& tag) {
    for (std::size_t k = 0; k < StreamKind_Count; ++k) {
        (*holder.Stream_Values)[k].clear();
        (*holder.Stream_Extra_Fields)[k].clear();
    }
    for (File__Tags_Helper::Pending_Tag::Stream& stream : tag.Streams) {
        const std::size_t k = static_cast<std::size_t>(stream.Kind);
        (*holder.Stream_Values)[k].push_back(std::move(stream.Values));
        (*holder.Stream_Extra_Fields)[k].push_back(std::move(stream.Extra_Fields));
    }
    holder.Forget_Extra_Field_Index();
}

} // namespace

// The tag parser is done (finished, or its bytes are all fed): its streams join the host's now when the host is
// accepted, else its fields wait for the host to merge its pending tags. Bytes of the tag it did not want are
// passed over.
void File__Tags_Helper::Complete_Tag_Parser() {
    File__Analyze& host = *Host_Parser;
    std::unique_ptr<File__Analyze> tag = std::move(Active_Tag_Parser);
    if (!tag->Is_Finished()) Tags_Finish_Parser(*tag);
    if (host.Is_Accepted() && tag->Count_Streams(StreamKind::General) != 0) {
        if (!host.Is_Filled()) host.Run_Fill();
        Import_Tag_Streams(*tag, Tag_Overwrites);
        return;
    }
    // A tag that is not accepted fills nothing, now or later.
    if (!tag->Is_Accepted()) return;
    tag->Reserved_Hook();
    Pending_Tag pending;
    pending.Overwrites = Tag_Overwrites;
    for (const StreamKind kind : {StreamKind::General, StreamKind::Audio})
        if (tag->Count_Streams(kind) != 0) pending.Streams.push_back(Tags_Keep_Stream(*tag, kind, 0));
    for (std::uint64_t i = 0; i < tag->Count_Streams(StreamKind::Image); ++i)
        pending.Streams.push_back(Tags_Keep_Stream(*tag, StreamKind::Image, i));
    Pending_Tags.push_back(std::move(pending));
}

bool File__Tags_Helper::Parse_Tags() {
    if (Deferred_Jump_Active) return true;
    for (;;) {
        if (!Tag_Active) {
            const int started = Start_Tag();
            if (started == 0) return true;
            if (started == 2) return false;
        }
        const bool done = Feed_Active_Tag();
        if (done && Active_Tag_Parser) Complete_Tag_Parser();
        if (Active_Tag_Bytes_Left != 0) return true;
        Tag_Active = false;
    }
}

bool File__Tags_Helper::Parse_Tags_In_Buffer() {
    File__Analyze& host = *Host_Parser;
    if (Tag_Active) {
        Parse_Tags();
        if (Tag_Active) return true;
    } else if (Deferred_Jump_Active) {
        // The host waits for the scan of the end of the file before it reads anything more.
        if (!Go_To(No_Value, "Tags detected") && host.Goto_Offset == No_Value && !host.Is_Finished())
            host.Mark_Element_Waiting();
        return true;
    }
    bool parsed = Parse_Tags();
    if (parsed && Tag_Begins_At(host.Buffer_Data + host.Buffer_Cursor, Bytes_Available())) parsed = Parse_Tags();
    // A tag begins here that the buffer does not hold whole (a large cover picture): the host waits for the rest,
    // else its bytes would be taken for the host's own.
    if (!parsed && !Tag_Active && Tag_Begins_At(host.Buffer_Data + host.Buffer_Cursor, Bytes_Available()) &&
        host.Goto_Offset == No_Value && !host.Is_Finished())
        host.Mark_Element_Waiting();
    return true;
}

bool File__Tags_Helper::Check_Tag_At(bool& found, std::uint64_t distance) {
    File__Analyze& host = *Host_Parser;
    if (Tag_Active) {
        Parse_Tags();
        if (Tag_Active) return false;
    } else if (Deferred_Jump_Active) {
        Go_To(No_Value, "Tags detected");
        return false;
    }
    if (distance == 0 && !Parse_Tags()) return false;
    const std::uint64_t available = Bytes_Available();
    if (available < 8 || available - 8 < distance) return false;
    found = Tag_Begins_At(host.Buffer_Data + host.Buffer_Cursor + distance, available - distance);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// The end of the file

bool File__Tags_Helper::Detect_Trailing_Tags() {
    File__Analyze& host = *Host_Parser;
    Trailing_Scan_Complete = true;
    const std::uint64_t size = host.Source_Size;
    if (size == No_Value) return true;

    // Makes the window [start, end) available: true when the buffer holds it.
    const auto window = [&](std::uint64_t start, std::uint64_t end, const char* name) {
        if (Scan_Left_Host && Consumed_Before_Scan == No_Value) Consumed_Before_Scan = host.Bytes_Consumed_Total;
        const std::uint64_t held_begin = host.Source_Offset;
        const std::uint64_t held_end = host.Source_Offset + host.Buffer_Length;
        if (held_begin <= start && held_end >= end) return true;
        // A window the buffers never come to hold whole would be asked for again and again: after a few tries the
        // scan ends without the tags.
        constexpr std::uint64_t Tags_Window_Tries = 16;
        if (++Jumps_Made > Tags_Window_Tries) {
            Trailing_Scan_Complete = true;
            return false;
        }
        Trailing_Scan_Complete = false;
        if (held_begin != start) {
            Scan_Left_Host = true;
            host.Jump_To_Offset(start, name);
        }
        return false;
    };
    const auto at = [&](std::uint64_t offset) { return host.Buffer_Data + (offset - host.Source_Offset); };
    // A tag larger than the bytes before it is not one: the scan ends without it.
    const auto fits = [&](std::uint64_t tag_size) { return tag_size != 0 && tag_size <= size - Trailing_Tags_Bytes; };
    const auto record = [&](std::uint64_t& start, std::uint64_t& bytes, std::uint64_t tag_size) {
        Trailing_Scan_Complete = false;
        Trailing_Tags_Bytes += tag_size;
        bytes = tag_size;
        start = size - Trailing_Tags_Bytes;
    };

    if (Trailing_Tags_Bytes == 0 && size >= Tags_Id3v1_Size) {
        const std::uint64_t start = size > Tags_Id3v1_Window ? size - Tags_Id3v1_Window : 0;
        if (!window(start, size, "Tags detection")) return false;
        if (Tags_Starts_With(at(size - Tags_Id3v1_Size), "TAG")) record(Id3v1_Start, Id3v1_Bytes, Tags_Id3v1_Size);
    }

    std::uint64_t e = size - Trailing_Tags_Bytes;
    if (Lyrics3_Bytes == 0 && e >= 9) {
        if (!window(e - 9, e, "Tags")) return false;
        if (Tags_Starts_With(at(e - 9), "LYRICSEN")) {
            const std::uint64_t start = e > Tags_Lyrics3_Window ? e - Tags_Lyrics3_Window : 0;
            if (!window(start, e, "Tags")) return false;
            const std::uint64_t from = std::max(start, host.Source_Offset + host.Buffer_Cursor);
            if (from < e) {
                const std::uint64_t found = Tags_Find(at(from), at(e), "LYRICSBEGIN");
                if (found < e - from && fits(e - (from + found))) {
                    record(Lyrics3_Start, Lyrics3_Bytes, e - (from + found));
                    e = size - Trailing_Tags_Bytes;
                }
            }
        }
    }

    if (Lyrics3v2_Bytes == 0 && e >= 15) {
        if (!window(e - 15, e, "Tags")) return false;
        if (Tags_Starts_With(at(e - 9), "LYRICS20")) {
            std::uint32_t value = 0;
            const std::uint8_t* digits = at(e - 15);
            for (int i = 0; i < 6; ++i) {
                if (digits[i] < '0' || digits[i] > '9') {
                    value = 0;
                    break;
                }
                value = value * 10 + (digits[i] - '0');
            }
            const std::uint64_t tag_size = static_cast<std::uint64_t>(value) + 15;
            if (!fits(tag_size)) return true;
            record(Lyrics3v2_Start, Lyrics3v2_Bytes, tag_size);
            e = size - Trailing_Tags_Bytes;
        }
    }

    if (ApeTag_Bytes != 0) return true;
    if (e >= Tags_Ape_Footer_Size) {
        if (!window(e - Tags_Ape_Footer_Size, e, "Tags")) return false;
        const std::uint8_t* footer = at(e - Tags_Ape_Footer_Size);
        if (Tags_Starts_With(footer, "APETAGEX")) {
            std::uint64_t tag_size = Tags_Le32(footer + 12);
            if (Tags_Le32(footer + 8) == 2000) tag_size += Tags_Ape_Footer_Size;
            if (tag_size < Tags_Ape_Footer_Size || !fits(tag_size)) return true;
            record(ApeTag_Start, ApeTag_Bytes, tag_size);
        }
    }
    return true;
}

bool File__Tags_Helper::Go_To(std::uint64_t target, const char* name) {
    File__Analyze& host = *Host_Parser;
    if (host.Is_Sub_Parser) {
        if (target != No_Value) host.Jump_To_Offset(target, name);
        return true;
    }
    if (!Deferred_Jump_Active) {
        Deferred_Jump_Target = target;
        Deferred_Jump_Active = true;
    }
    while (!Trailing_Scan_Complete)
        if (!Detect_Trailing_Tags() && !Trailing_Scan_Complete) return false;
    Deferred_Jump_Active = false;
    const std::uint64_t consumed_before_scan = Consumed_Before_Scan;
    Consumed_Before_Scan = No_Value;
    Scan_Left_Host = false;
    if (Deferred_Jump_Target != No_Value) {
        const std::uint64_t tags = Id3v1_Bytes + Lyrics3_Bytes + Lyrics3v2_Bytes + ApeTag_Bytes;
        std::uint64_t to = Deferred_Jump_Target >= tags ? Deferred_Jump_Target - tags : Deferred_Jump_Target;
        if (Deferred_Jump_Exact) to = Deferred_Jump_Target;
        Deferred_Jump_Exact = false;
        Deferred_Jump_Target = No_Value;
        // The same jump again, or jumps without end between a few places, would read the same bytes again and
        // again: the data ends there instead.
        constexpr std::uint64_t Tags_Jump_Limit = 64;
        if ((to == Last_Jump_Target || ++Jumps_Made > Tags_Jump_Limit) && host.Source_Size != No_Value)
            to = host.Source_Size;
        Last_Jump_Target = to;
        if (consumed_before_scan != No_Value) {
            // Back from the end: the bytes the scan passed there are not counted as the stream's (a full parse
            // takes the stream's size from the count). The pass under way adds its cursor when it ends: the count
            // is set so that it is then the one from before the scan (unsigned arithmetic wraps and comes back).
            host.Bytes_Consumed_Total = consumed_before_scan - std::min(host.Buffer_Cursor, host.Buffer_Length);
        }
        host.Jump_To_Offset(to, name);
    }
    return true;
}

bool File__Tags_Helper::Scan_Trailing_Tags_And_Return(std::uint64_t position) {
    File__Analyze& host = *Host_Parser;
    if (host.Is_Sub_Parser || host.Source_Size == No_Value || Trailing_Scan_Complete || Deferred_Jump_Active)
        return true;
    Deferred_Jump_Target = position;
    Deferred_Jump_Active = true;
    Deferred_Jump_Exact = true;
    return Go_To(position, "Tags detection");
}

bool File__Tags_Helper::Go_To_From_End(std::uint64_t distance, const char* name) {
    File__Analyze& host = *Host_Parser;
    if (host.Source_Size != No_Value && distance <= host.Source_Size) return Go_To(host.Source_Size - distance, name);
    if (name) {
        const std::string text = std::string(name) + ", wants to go to somewhere, but not valid";
        host.Trace_Banner_Add(text.c_str());
    }
    if (distance == 0) return true; // the size is unknown: the host reads on to the end
    return Finish_And_Search_Tags(name);
}

bool File__Tags_Helper::Finish_And_Search_Tags(const char* name) {
    if (name) {
        const std::string text = std::string(name) + ", finished but searching tags";
        Host_Parser->Trace_Banner_Add(text.c_str());
    }
    return Go_To_From_End(0, name);
}

void File__Tags_Helper::Merge_Tag_Streams(bool general_only) {
    if (Pending_Tags.empty()) return;
    // One holder lends its tables to each pending tag in turn, so that the streams are merged as the tag's parser
    // would have given them.
    File__Analyze holder;
    holder.Attach_Analysis(Host_Parser->Per_File_Config, nullptr);
    for (Pending_Tag& tag : Pending_Tags) {
        Tags_Restore_Streams(holder, tag);
        if (general_only)
            Host_Parser->Import_Stream(holder, StreamKind::General, 0, 0, tag.Overwrites);
        else
            Import_Tag_Streams(holder, tag.Overwrites);
    }
    Pending_Tags.clear();
}

void File__Tags_Helper::Fill_Stream_Sizes() {
    File__Analyze& host = *Host_Parser;
    if (host.Is_Sub_Parser) return;
    const std::uint64_t general =
        host.Query_Field_By_Name(StreamKind::General, 0, "StreamSize").Parse_Int64u() + Parsed_Tags_Bytes;
    host.Fill_Field_By_Name_UInt64(StreamKind::General, 0, "StreamSize", general, 10, true);
    if (host.Count_Streams(StreamKind::Audio) != 0 && host.Source_Size != No_Value &&
        host.Query_Field_By_Name(StreamKind::Audio, 0, "StreamSize").empty())
        host.Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "StreamSize",
                                       host.Source_Size > Parsed_Tags_Bytes ? host.Source_Size - Parsed_Tags_Bytes : 0);
}

} // namespace orbicle
