// The finishing of a movie: every track is visited in track-ID order and its sub-parser merged into the track's
// stream (a DV track's Video stream takes the DV parser's fields, its "Errors_Stats" summary included, and the DV
// audio becomes Audio streams "Muxed in Video"); then the General fields of the whole movie.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/Field_Rows.h"
#include "framework/Url_Display_Form.h"
#include "parsers/container/mpeg4/File_Mpeg4_TimeCode.h"
#include "parsers/shared/Field_Coded_Video.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <string>

namespace orbicle {

namespace {

// Holds a stream's fields by value, because the merge removes or overwrites the container's stream
// before its values are used again. Values keeps one entry per table row, empty ones included, so
// an index into it is also a row number.
struct Stream_Snapshot {
    std::vector<vosk::WideString> Values; // by row of the kind's table
    vosk::WideStringTable Extras;         // name, value, ... options
};

Stream_Snapshot Take_Snapshot(File__Analyze& parser, StreamKind kind, std::uint64_t position) {
    Stream_Snapshot snapshot;
    const std::uint64_t defined = Field_Rows::Of(kind).Size();
    for (std::uint64_t row = 0; row < defined; ++row)
        snapshot.Values.push_back(parser.Query_Field_By_Index(kind, position, row));
    const std::size_t k = Index_Of(kind);
    // The extra-field table may not exist, or may be shorter than the stream count. In both cases
    // the snapshot is left with no extras.
    if (parser.Stream_Extra_Fields && position < (*parser.Stream_Extra_Fields)[k].size())
        snapshot.Extras = (*parser.Stream_Extra_Fields)[k][position];
    return snapshot;
}

// Fields of the snapshot that the new stream lacks, and every extra field of the snapshot with its options.
void Fill_From_Snapshot(File__Analyze& parser, StreamKind kind, std::uint64_t position, const Stream_Snapshot& snapshot,
                        const char* except) {
    // Without an exception the row is No_Value, which stands for no row, so nothing is left out.
    const std::uint64_t except_row = except ? Field_Rows::Of(kind).Find(except) : No_Value;
    for (std::uint64_t row = 0; row < snapshot.Values.size(); ++row) {
        if (row == except_row || snapshot.Values[row].empty()) continue;
        if (parser.Query_Field_By_Index_Ref(kind, position, row).empty())
            parser.Fill_Field(kind, position, row, snapshot.Values[row]);
    }
    // Unlike the table fields above, extras are filled without looking for a value already
    // present. An entry is read by place: 0 is the name, 1 the value, 3 the options, and a shorter
    // entry gives an empty value or no options.
    for (const vosk::WideStringList& extra : snapshot.Extras) {
        if (extra.empty()) continue;
        const std::string name = extra[0].Encode_Utf8();
        parser.Fill_Field_By_Name(kind, position, name.c_str(), extra.size() > 1 ? extra[1] : vosk::WideString());
        if (extra.size() > 3 && !extra[3].empty())
            parser.Set_Field_Options(kind, position, name.c_str(), extra[3].Encode_Utf8().c_str());
    }
}

// The items of the container's " / "-separated settings that the merged stream does not hold, appended after the
// stream's own (a fill that does not replace joins them).
void Keep_Container_Settings(File__Analyze& parser, StreamKind kind, std::uint64_t position,
                             const vosk::WideString& container_settings) {
    // With container settings "A / B" and a stream that holds "B", item A is added and B is not,
    // which leaves "B / A". The stream's list is read again for each item, so an item that the
    // container repeats is added once.
    if (container_settings.empty()) return;
    vosk::WideStringList kept;
    kept.Set_Separator(0, u" / ");
    kept.Split_Text(container_settings);
    for (const vosk::WideString& item : kept) {
        vosk::WideStringList merged;
        merged.Set_Separator(0, u" / ");
        merged.Split_Text(parser.Query_Field_By_Name(kind, position, "Format_Settings"));
        if (!item.empty() && merged.Find_Item(item) == vosk::WideStringList::No_Index)
            parser.Fill_Field_By_Name(kind, position, "Format_Settings", item);
    }
}

} // namespace

// Can be entered several times for one movie. It returns early when a demuxed packet is ready for
// the caller, and Demux_Pending and References_Pending record where the next call goes on. Work
// placed before those two checks runs again on each resumed call.
void File_Mpeg4::Conclude_Streams() {
    // A demuxed frame still waiting in the parser of the track read last.
    if (const auto found = Tracks.find(static_cast<std::uint32_t>(Current_Element_Code));
        found != Tracks.end() && found->second.Demux_Pending && !found->second.Parsers.empty()) {
        Frame_Number = No_Value;
        // An empty feed makes the parser hand out the frame it still holds. If that yields a
        // packet, the return below leaves Demux_Pending set, so the next call comes back here. The
        // flag is cleared once no packet comes out.
        Feed_Sub_Parser(found->second.Parsers.front().get(), nullptr, 0);
        if (Per_File_Config && Per_File_Config->Packet_Ready) return;
        found->second.Demux_Pending = false;
    }
    Frame_Number = No_Value;

    // Packet by packet: a call that resumes while the referenced files are read.
    if (References_Pending) {
        // Cleared before the sources are read, so that its value afterwards tells whether this
        // pass sent something. If it did, the caller gets the packet and calls again. If not, the
        // sources are used up and the finishing can end.
        if (Per_File_Config) Per_File_Config->Demux_Event_Sent = false;
        Open_Referenced_Sources();
        if (Per_File_Config && Per_File_Config->Demux_Event_Sent) {
            Per_File_Config->Packet_Ready = true;
            return;
        }
        References_Pending = false;
        // The first pass returned before its own call to this step, so it is made here, once the
        // referenced sources are done.
        Complete_Commercial_Names();
        return;
    }

    Reset_Pending_Fields();
    // This format takes its own path: no track is visited and no sub-parser is merged in this
    // function.
    if (Query_Field_By_Name_Ref(StreamKind::General, 0, "Format") == u"Final Cut EIA-608") {
        Complete_Caption_File();
        return;
    }
    // A pass of its own, so that every time code track is complete before the first track is
    // merged, whatever the order of the IDs.
    for (const auto& [id, track] : Tracks)
        if (track.TimeCode) Complete_TimeCode_Track(id);
    // Image items: working Video streams become Image streams, and the tiles of a grid fold into the grid's.
    Grid_Tile_Sets tile_sets;
    // The tile sets must be known before the loop, which uses them to pass over hidden tiles.
    Find_Hidden_Tiles(tile_sets);
    Prepare_Item_Streams(tile_sets);
    std::map<std::uint32_t, std::uint64_t> item_image_positions;
    std::vector<std::uint64_t> item_video_to_remove;
    for (auto& [id, track] : Tracks) {
        if (track.Stream_Kind == StreamKind::None && !track.Ref_Cdsc_To.empty()) continue;
        if (tile_sets.Skipped_Tiles.count(id) != 0) {
            // The stream is only noted here. Removing it inside the loop would shift the positions
            // held by tracks that are still to be visited.
            if (track.Stream_Kind == StreamKind::Video) item_video_to_remove.push_back(track.Stream_Pos);
            continue;
        }
        Last_Stream_Kind = track.Stream_Kind;
        Last_Stream_Position = track.Stream_Pos;
        Complete_Track_Descriptions(track);
        Complete_Track_Relations(track);
        Complete_Track_Timing(track);
        // This call can change track.Stream_Pos and the positions of other tracks, so a stream
        // position read before it may be out of date after it.
        Merge_Track_Parser(id, track);
        Complete_Track_Geometry(track);
        Complete_Bit_Rate_Mode(track);
        Complete_Track_Configuration(id, track);
        if (track.Is_Item) Make_Item_Image_Stream(id, track, item_image_positions, item_video_to_remove);
        Complete_Renumbered_Track_Id(id, track);
    }
    // Runs after the loop, when no track merge depends on the old Video positions any more. It
    // also comes before external sources are added, because those store stream positions.
    Remove_Item_Video_Streams(item_video_to_remove);
    Complete_Grid_Images(item_image_positions, tile_sets);

    // The vendor named by the media handlers, when they agree.
    if (Handler_Manufacturer != 0 && Handler_Manufacturer != 0xFFFFFFFF) {
        const vosk::WideString vendor = Get_Vendor_Name(Handler_Manufacturer);
        // A vendor "X" with version text "7.0" gives the library "X 7.0". Without a version text
        // the library is the vendor name alone.
        vosk::WideString library = vendor;
        if (!Quicktime_Version_Text.empty()) library += u' ' + Quicktime_Version_Text;
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library", library);
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library_Name", vendor);
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library_Version", Quicktime_Version_Text);
    }
    if (Count_Streams(StreamKind::Video) == 0 && Count_Streams(StreamKind::Audio) != 0)
        Fill_Field_By_Name(StreamKind::General, 0, "InternetMediaType", u"audio/mp4", true);
    // Must come before the test of Resolver, since this call creates the resolver when it meets
    // the first usable external name. The map leads from a source back to its track ID for the
    // messages below.
    const std::map<const Referenced_Source*, std::uint32_t> track_of = Add_External_Media_Sources();
    if (Resolver) {
        Open_Referenced_Sources();
        // A name that resolves outside the folder (a link that leaves it) is refused by the resolver: say which
        // track it belongs to.
        for (const auto& source : Resolver->Sources)
            if (const auto found = track_of.find(source.get()); found != track_of.end() && source->Refused)
                Add_Conformance_Message(Make_Conformance_Field_Name(nullptr, "GeneralCompliance"),
                                        "Track " + std::to_string(found->second) + ": media file \"" +
                                            source->Source_Text.Encode_Utf8() + "\" is not opened",
                                        1);
        // In packet mode the function leaves before the commercial names are completed. The later
        // calls enter through the References_Pending branch at the top, which completes them when
        // the sources have nothing more to send.
        if (Per_File_Config && Per_File_Config->Get_File_NextPacket() && Resolver->Count_Sources() != 0) {
            // The sources are read a packet at a time; the finishing goes on in the calls that follow.
            References_Pending = true;
            Per_File_Config->Packet_Ready = true;
            return;
        }
    }
    Complete_Commercial_Names();
}

// Judges the text of the name alone and does not touch the file system. "media/clip.mov" passes,
// while an empty name, "/clip.mov", "C:clip.mov", "a\b" and "a/../b" are refused. A link that
// leads out of the folder can't be seen here; the resolver deals with it.
bool File_Mpeg4::Is_Movie_Folder_Name(const vosk::WideString& name) {
    if (name.empty() || name.front() == u'/') return false;
    if (name.size() >= 2 && name[1] == u':') return false; // a drive letter
    if (name.find(u"://") != vosk::WideString::npos || Has_File_Scheme(name)) return false;
    for (const char16_t unit : name)
        if (unit == u'\\' || unit < 0x20 || unit == 0x7F) return false;
    // No segment may be "..".
    std::size_t start = 0;
    // Segments are compared whole, so "a..b" passes. For "a/.." the first pass sees "a" (0 to 1)
    // and the second ".." (2 to 4), which is refused. The <= also admits the empty segment after a
    // trailing slash, and comparing from the very end of the string is valid.
    while (start <= name.size()) {
        std::size_t end = name.find(u'/', start);
        if (end == vosk::WideString::npos) end = name.size();
        if (name.compare(start, end - start, u"..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Registers one source for each track that names an external file and returns the track ID of
// every source the resolver took. It reads final stream positions, so it has to run after the
// tracks are merged and the item streams removed.
std::map<const Referenced_Source*, std::uint32_t> File_Mpeg4::Add_External_Media_Sources() {
    // Names stored in a movie stay inside its folder unless the analysis widens the scope of references.
    const bool confined =
        !Per_File_Config || Per_File_Config->Get_File_References_Scope() == Analysis_Config::References_Scope_Package;
    std::map<const Referenced_Source*, std::uint32_t> track_of;
    for (auto& [id, track] : Tracks) {
        if (track.External_File_Name.empty()) continue;
        const StreamKind kind = track.Stream_Kind;
        // A track without a valid stream can still have its file registered. It then gets no link
        // to a stream and no "Source" fields.
        const bool has_stream = kind != StreamKind::None && kind != StreamKind::General &&
                                track.Stream_Pos != No_Value && track.Stream_Pos < Count_Streams(kind);
        // Without a per-file configuration the strict scope applies. With the wider scope this
        // check is skipped and any non-empty name goes on to the resolver.
        if (confined && !Is_Movie_Folder_Name(track.External_File_Name)) {
            // Counted as missing, without asking the file system anything; a URL is named without its password
            // and query.
            const vosk::WideString shown = Url_Display_Form(track.External_File_Name);
            if (Per_File_Config) Per_File_Config->Send_Missing_Reference_Event(shown);
            if (has_stream) {
                Fill_Field_By_Name(kind, track.Stream_Pos, "Source", shown);
                Fill_Field_By_Name(kind, track.Stream_Pos, "Source_Info", u"Missing", true);
            }
            Add_Conformance_Message(Make_Conformance_Field_Name(nullptr, "GeneralCompliance"),
                                    "Track " + std::to_string(id) + ": media file \"" + shown.Encode_Utf8() +
                                        "\" is not opened, its name leaves the folder of the movie or is not a plain "
                                        "relative name",
                                    1);
            // Leaving here keeps the name from the resolver, so no file is opened for it.
            continue;
        }
        // Created on first need. A movie with no usable external name leaves Resolver as it was,
        // and Conclude_Streams skips the reading of sources if it is null.
        if (!Resolver) Create_Resolver(this, Per_File_Config);
        auto source = std::make_unique<Referenced_Source>();
        if (has_stream && Query_Field_By_Name_Ref(kind, track.Stream_Pos, "Format") == u"QuickTime TC") {
            // The external file is read with the time code parser by force, and the settings from
            // the movie's own track go with it. For 25 frames, no drop frame and no negative times
            // the text is "NumberOfFrames;25", "DropFrame;0" and "NegativeTimes;0", one per line.
            source->Options["File_ForceParser"] = u"QuickTimeTC";
            if (track.Parsers.size() == 1)
                if (const auto* time_code = dynamic_cast<const File_Mpeg4_TimeCode*>(track.Parsers.front().get())) {
                    vosk::WideString settings = u"NumberOfFrames;";
                    settings += vosk::Make_WideString_Int64u(time_code->Number_Of_Frames);
                    settings += u"\nDropFrame;";
                    settings += time_code->Drop_Frame ? u"1" : u"0";
                    settings += u"\nNegativeTimes;";
                    settings += time_code->Negative_Times ? u"1" : u"0";
                    source->Options["File_ForceParser_Config"] = settings;
                }
        }
        source->Append_Path(track.External_File_Name);
        if (has_stream) {
            source->StreamKind = static_cast<std::int32_t>(kind);
            source->StreamPos = track.Stream_Pos;
            const vosk::WideString& stream_id = Query_Field_By_Name_Ref(kind, track.Stream_Pos, "ID");
            if (!stream_id.empty()) source->StreamID = stream_id.Parse_Int64u();
            if (kind == StreamKind::Video)
                source->Store_Frame_Rate(Query_Field_By_Name_Ref(kind, track.Stream_Pos, "FrameRate").Parse_Float64());
        }
        // The plain pointer is taken before the move, which empties the unique_ptr. It serves as a
        // map key, and only for a source that Add_Source accepted.
        const Referenced_Source* added = source.get();
        if (Resolver->Add_Source(std::move(source))) track_of[added] = id;
    }
    return track_of;
}

// Finishes the track's single sub-parser, then joins its streams with the container's. Normally
// the container's stream stays and takes the parser's first stream, with further ones inserted
// after it. For grouped channels and the two Final Cut caption formats, the container's stream is
// removed and the parser's streams take its place. Values that the container knows better are
// saved first and written back at the end.
void File_Mpeg4::Merge_Track_Parser(std::uint32_t, Mpeg4_Track& track) {
    // PCM candidates that none accepted: the last is the one.
    if (track.Is_Pcm && !track.Parsers.empty() && !track.Parsers.front()->Is_Accepted()) {
        // The last candidate is moved out before the list is cleared, because clear() would
        // destroy it.
        std::unique_ptr<File__Analyze> last = std::move(track.Parsers.back());
        track.Parsers.clear();
        track.Parsers.push_back(std::move(last));
        track.Parsers.front()->Accept_Parser();
    }
    // With no parser, or with several candidates still open, there is no single result to merge
    // and the container's fields stand.
    if (track.Parsers.size() != 1) return;
    File__Analyze& parser = *track.Parsers.front();
    const float speed =
        Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
    // A track fed to its last sample keeps its parser's state; another one is reset for its finishing.
    const std::uint64_t samples = track.Sample_Sizes.empty() ? track.Sample_Count : track.Sample_Sizes.size();
    // The size table gives the sample count when it is filled, otherwise Sample_Count does. With
    // 250 sizes, a Sample_Index of 250 means the end was reached. A track with zero samples does
    // not count as fed to its end.
    const bool fed_to_end = samples != 0 && track.Sample_Index >= samples;
    if (speed <= 1.0F && !parser.Is_Finished() && !fed_to_end) {
        // The fill comes before the reset, while the parser still has the state built from the
        // samples it was fed.
        Run_Fill_Of(&parser);
        Reset_For_Finishing(parser);
    }
    Finish_Sub_Parser(&parser);

    const StreamKind kind = track.Stream_Kind;
    // A parser on a General track can describe streams of several kinds. Each other track whose
    // kind the parser knows takes the parser's stream 0 of that kind, so two audio tracks would
    // both take audio stream 0.
    if (kind == StreamKind::General) {
        Import_Stream(parser, StreamKind::General, 0, 0, false);
        for (auto& [other_id, other] : Tracks)
            if (other.Stream_Kind != StreamKind::General && other.Stream_Kind != StreamKind::None &&
                parser.Count_Streams(other.Stream_Kind) != 0)
                Import_Stream(parser, other.Stream_Kind, 0, other.Stream_Pos, true);
        return;
    }
    if (kind == StreamKind::None || track.Stream_Pos == No_Value) return;
    std::uint64_t position = track.Stream_Pos;

    // The import below may replace these fields with the parser's, so the container's values are
    // kept here and written back after the merge.
    vosk::WideString saved_rate, saved_rate_num, saved_rate_den, saved_rate_mode, saved_duration, saved_delay;
    if (kind == StreamKind::Video) {
        // The parser's own rate, size and aspect ratios are cleared before the import, so that
        // they can't take the place of the container's.
        if (Query_Field_By_Name_Ref(StreamKind::Video, 0, "CodecID/Hint") == u"DVCPRO HD" &&
            parser.Count_Streams(StreamKind::Video) != 0)
            for (const char* field : {"FrameRate", "Width", "Height", "DisplayAspectRatio", "PixelAspectRatio"})
                parser.Clear_Field_By_Name(StreamKind::Video, 0, field);
        saved_rate = Query_Field_By_Name(StreamKind::Video, position, "FrameRate");
        saved_rate_num = Query_Field_By_Name(StreamKind::Video, position, "FrameRate_Num");
        saved_rate_den = Query_Field_By_Name(StreamKind::Video, position, "FrameRate_Den");
        saved_rate_mode = Query_Field_By_Name(StreamKind::Video, position, "FrameRate_Mode");
        saved_duration = Query_Field_By_Name(StreamKind::Video, position, "Duration");
        saved_delay = Query_Field_By_Name(StreamKind::Video, position, "Delay");
        if (parser.Count_Streams(StreamKind::Video) != 0 &&
            parser.Query_Field_By_Name_Ref(StreamKind::Video, 0, "Format") == u"DV" &&
            Query_Field_By_Name_Ref(StreamKind::Video, position, "Width") == u"1080")
            Clear_Field_By_Name(StreamKind::Video, position, "Width");
    }
    // A caption track's time span is the track's: the decoder's runs from its first pair to its last.
    if (kind == StreamKind::Text) saved_duration = Query_Field_By_Name(StreamKind::Text, position, "Duration");

    const vosk::WideString& grouping = parser.Query_Field_By_Name_Ref(StreamKind::General, 0, "Format");
    const bool expand = (grouping == u"ChannelGrouping" && parser.Count_Streams(StreamKind::Audio) != 0) ||
                        grouping == u"Final Cut EIA-608" || grouping == u"Final Cut CDP";
    const std::uint64_t count = parser.Count_Streams(kind);

    if (!expand) {
        // Read before the import, which may write the parser's ID into the same field. It becomes
        // the prefix of the merged IDs.
        const vosk::WideString container_id = Query_Field_By_Name(kind, position, "ID");
        // What the sample entry's boxes said of the audio (an Auro-Cx layout name, a DTS-UHD representation) is
        // not known to the stream's parser: it stays next to the parser's own settings.
        const vosk::WideString container_settings =
            kind == StreamKind::Audio ? Query_Field_By_Name(kind, position, "Format_Settings") : vosk::WideString();
        // The sample tables give the count and the size of the frames a track presents (an edit list may leave
        // some out). A parser that read every sample counts them all, with the configuration it was given, or
        // without the parts of a sample it skipped: the track's own figures stay.
        vosk::WideString presented_frames, presented_size;
        // The figures of the sample tables fit a stream only when the track holds just that one.
        // With several streams they describe the sum, so they are not kept.
        if (count == 1) {
            presented_frames = Query_Field_By_Name(kind, position, "FrameCount");
            presented_size = Query_Field_By_Name(kind, position, "StreamSize");
        }
        Stream_Snapshot snapshot;
        if (count > 1) {
            // The track's channel count and layout are not those of each stream it was split into.
            if (kind == StreamKind::Audio)
                for (const char* field : {"Channel(s)", "ChannelPositions", "ChannelPositions/String2", "ChannelLayout",
                                          "BitRate", "SamplingRate"})
                    Clear_Field_By_Name(kind, position, field);
            // Size and bit rate belong to the whole track. They are cleared before the snapshot is
            // taken, otherwise every stream split from the track would inherit the total.
            for (const char* field : {"StreamSize", "StreamSize_Encoded", "BitRate", "BitRate_Encoded"})
                Clear_Field_By_Name(kind, position, field);
            snapshot = Take_Snapshot(*this, kind, position);
        }
        // With no parser stream of this kind the loop does nothing, and the container's stream
        // stays as it was.
        for (std::uint64_t i = 0; i < count; ++i) {
            if (i > 0) {
                // The first parser stream goes into the existing stream, the others are inserted
                // behind it, and tracks at or after the insertion point move up by one. With
                // position 1, count 3 and another track at 2, that track goes to 3 and then to 4,
                // behind streams 1 to 3.
                Create_Stream(kind, position + i);
                for (auto& [other_id, other] : Tracks)
                    if (&other != &track && other.Stream_Kind == kind && other.Stream_Pos != No_Value &&
                        other.Stream_Pos >= position + i)
                        ++other.Stream_Pos;
            }
            Import_Stream(parser, kind, i, position + i, true);
            Keep_Container_Settings(*this, kind, position + i, container_settings);
            vosk::WideString own_id = parser.Query_Field_By_Name(kind, i, "ID");
            if (!own_id.empty()) {
                if (own_id.find(u" / ") != vosk::WideString::npos) {
                    // The part before the first dash is put in brackets: "1 / 2-3" becomes "(1 /
                    // 2)-3", and container ID 1 makes it "1-(1 / 2)-3". The closing bracket goes
                    // in first, because the opening one would shift the index of the dash.
                    const std::size_t dash = own_id.find(u'-');
                    own_id.insert(dash == vosk::WideString::npos ? own_id.size() : dash, 1, u')');
                    own_id.insert(0, 1, u'(');
                }
                Fill_Field_By_Name(kind, position + i, "ID", container_id + u'-' + own_id, true);
            }
            if (i > 0)
                Fill_From_Snapshot(*this, kind, position + i, snapshot,
                                   kind == StreamKind::Audio ? "Channel(s)" : nullptr);
        }
        if (!presented_frames.empty()) Fill_Field_By_Name(kind, position, "FrameCount", presented_frames, true);
        if (!presented_size.empty()) Fill_Field_By_Name(kind, position, "StreamSize", presented_size, true);
        // The parser's rating replaces the movie's, while title and recording date below only fill
        // a gap.
        if (!parser.Query_Field_By_Name_Ref(StreamKind::General, 0, "LawRating").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "LawRating",
                               parser.Query_Field_By_Name(StreamKind::General, 0, "LawRating"), true);
        for (const char* field : {"Title", "Recorded_Date"})
            if (!parser.Query_Field_By_Name_Ref(StreamKind::General, 0, field).empty() &&
                Query_Field_By_Name_Ref(StreamKind::General, 0, field).empty())
                Fill_Field_By_Name(StreamKind::General, 0, field,
                                   parser.Query_Field_By_Name(StreamKind::General, 0, field));
    } else {
        // One container stream (or a pair of grouped ones) becomes the parser's streams.
        vosk::WideString size_text = Query_Field_By_Name(kind, position, "StreamSize_Encoded");
        std::uint64_t total = size_text.Parse_Int64u(10, vosk::WideString::Option_Rounded);
        // The encoded size is preferred, and the plain stream size is used when the first is
        // missing or zero. A total that is still 0 means unknown, and no size is written from it.
        if (total == 0)
            total =
                Query_Field_By_Name(kind, position, "StreamSize").Parse_Int64u(10, vosk::WideString::Option_Rounded);
        Clear_Field_By_Name(kind, position, "StreamSize");
        if (kind == StreamKind::Audio) Clear_Field_By_Name(kind, position, "Format_Settings_Sign");
        // Has to follow the clearing of the size, so the new streams don't inherit it, and precede
        // the removal of the stream that it copies.
        const Stream_Snapshot snapshot = Take_Snapshot(*this, kind, position);
        vosk::WideString saved_id;
        std::vector<vosk::WideString> orders;
        std::uint64_t start = position;
        // The grouped pair is this stream and the one just before it. IDs "1" and "2" are joined
        // to "1 / 2", and both stream orders are kept for the new streams.
        if (grouping == u"ChannelGrouping" && position > 0) {
            saved_id =
                Query_Field_By_Name(kind, position - 1, "ID") + u" / " + Query_Field_By_Name(kind, position, "ID");
            if (total != 0)
                total += Query_Field_By_Name(kind, position - 1, "StreamSize")
                             .Parse_Int64u(10, vosk::WideString::Option_Rounded);
            orders.push_back(Query_Field_By_Name(kind, position - 1, "StreamOrder"));
            orders.push_back(Query_Field_By_Name(kind, position, "StreamOrder"));
            // The higher position is removed first, so that the lower one is still valid for the
            // second removal.
            Remove_Stream(kind, position);
            Remove_Stream(kind, position - 1);
            const std::uint64_t added = parser.Count_Streams(StreamKind::Audio);
            // Two streams go and "added" streams come. With position 1 and 8 new streams, a track
            // at 2 moves to 2 + 8 - 2 = 8, behind streams 0 to 7. A track at position - 1 is left
            // alone, as that is where the first new stream goes.
            for (auto& [other_id, other] : Tracks)
                if (&other != &track && other.Stream_Kind == StreamKind::Audio && other.Stream_Pos != No_Value &&
                    other.Stream_Pos > position)
                    other.Stream_Pos = other.Stream_Pos + added - 2;
            start = position - 1;
        } else {
            saved_id = Query_Field_By_Name(kind, position, "ID");
            Remove_Stream(kind, position);
            // One stream goes and "count" streams come: with position 1 and count 2, a track at 2
            // moves to 2 + 2 - 1 = 3.
            for (auto& [other_id, other] : Tracks)
                if (&other != &track && other.Stream_Kind == kind && other.Stream_Pos != No_Value &&
                    other.Stream_Pos > position)
                    other.Stream_Pos = other.Stream_Pos + count - 1;
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            Create_Stream(kind, start + i);
            // Here the container's values go in first and the parser's are imported over them,
            // since the new stream starts empty. "ID" is left out so that the ID read below is the
            // parser's own.
            Fill_From_Snapshot(*this, kind, start + i, snapshot, "ID");
            Import_Stream(parser, kind, i, start + i, true);
            const vosk::WideString own = Query_Field_By_Name(kind, start + i, "ID");
            Fill_Field_By_Name(kind, start + i, "ID", own.empty() ? saved_id : saved_id + u'-' + own, true);
            if (!orders.empty()) {
                // The import may have set an order, and the fills below join rather than replace,
                // so the field is emptied before both container orders are added.
                Clear_Field_By_Name(kind, start + i, "StreamOrder");
                for (const vosk::WideString& order : orders)
                    Fill_Field_By_Name(kind, start + i, "StreamOrder", order);
            }
            // The first stream carries the whole size and the others zero, so a sum over the
            // streams still gives the total: 1000 bytes in three streams are written as 1000, 0
            // and 0.
            if (total != 0)
                Fill_Field_By_Name_UInt64(kind, start + i, "StreamSize_Encoded", i == 0 ? total : 0, 10, true);
        }
        // In the grouped case the streams now begin one position lower, so both the track and the
        // local position are updated before the steps below use them.
        track.Stream_Pos = start;
        position = start;
        if (!parser.Query_Field_By_Name_Ref(StreamKind::General, 0, "LawRating").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "LawRating",
                               parser.Query_Field_By_Name(StreamKind::General, 0, "LawRating"), true);
        if (!parser.Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty() &&
            Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Title",
                               parser.Query_Field_By_Name(StreamKind::General, 0, "Title"));
    }

    if (kind == StreamKind::Video) {
        // The container's timing stays: a DV parser's own frame rate goes to "FrameRate_Original" on import.
        Fill_Field_By_Name(StreamKind::Video, position, "Duration", saved_duration, true);
        if (!saved_rate.empty()) {
            if (saved_rate != Query_Field_By_Name_Ref(StreamKind::Video, position, "FrameRate"))
                Fill_Field_By_Name(StreamKind::Video, position, "FrameRate", saved_rate, true);
            // The parser's numerator and denominator would give its own rate back at the completion.
            Fill_Field_By_Name(StreamKind::Video, position, "FrameRate_Num", saved_rate_num, true);
            Fill_Field_By_Name(StreamKind::Video, position, "FrameRate_Den", saved_rate_den, true);
        }
        if (!saved_rate_mode.empty() &&
            saved_rate_mode != Query_Field_By_Name_Ref(StreamKind::Video, position, "FrameRate_Mode"))
            Fill_Field_By_Name(StreamKind::Video, position, "FrameRate_Mode", saved_rate_mode, true);
        // A track of field samples: the stream's frames are what the file holds.
        if (count == 1) Describe_Field_Coded_Frames(*this, position, parser);
        if (!saved_delay.empty() && saved_delay != Query_Field_By_Name_Ref(StreamKind::Video, position, "Delay")) {
            Fill_Field_By_Name(StreamKind::Video, position, "Delay", saved_delay, true);
            for (const StreamKind carried : {StreamKind::Audio, StreamKind::Text})
                for (std::uint64_t s = 0; s < Count_Streams(carried); ++s) {
                    // The text has to match what more_info below builds for the first Video
                    // stream: position 0 plus 1 gives "Muxed in Video #1". A change to one wording
                    // needs the same change to the other.
                    if (Query_Field_By_Name_Ref(carried, s, "MuxingMode_MoreInfo") != u"Muxed in Video #1") continue;
                    for (const char* field : {"Delay", "Delay_Settings", "Delay_Source", "Delay_Original",
                                              "Delay_Original_Settings", "Delay_Original_Source"})
                        Fill_Field_By_Name(carried, s, field, Query_Field_By_Name(StreamKind::Video, position, field),
                                           true);
                }
        }
    }
    if (kind == StreamKind::Text && !saved_duration.empty())
        Fill_Field_By_Name(StreamKind::Text, position, "Duration", saved_duration, true);
    if (kind == StreamKind::Audio) {
        const vosk::WideString& format = Query_Field_By_Name_Ref(StreamKind::Audio, position, "Format");
        // These are lossy formats with no fixed sample depth of their own, so a bit depth is not
        // reported for them.
        if (format == u"AAC" || format == u"MPEG Audio" || format == u"Vorbis")
            Clear_Field_By_Name(StreamKind::Audio, position, "BitDepth");
    }

    // Audio and captions carried inside the video stream (DV audio, closed captions) become streams of their own.
    if (kind == StreamKind::Video &&
        (parser.Count_Streams(StreamKind::Audio) != 0 || parser.Count_Streams(StreamKind::Text) != 0)) {
        const vosk::WideString muxing = parser.Query_Field_By_Name(StreamKind::General, 0, "Format");
        // Stream positions count from 0 and the shown number from 1, so position 0 is written as
        // #1.
        const vosk::WideString more_info = u"Muxed in Video #" + vosk::Make_WideString_Int64u(position + 1);
        for (const StreamKind carried : {StreamKind::Audio, StreamKind::Text}) {
            for (std::uint64_t i = 0; i < parser.Count_Streams(carried); ++i) {
                Reset_Pending_Fields();
                // No other track's Stream_Pos is adjusted here, unlike for the insertions above,
                // so this relies on the new stream being added after the existing ones of its
                // kind.
                const std::uint64_t target = Create_Stream(carried);
                Import_Stream(parser, carried, i, target, true);
                // A video parser that names no format of its own keeps the carriage its sub-parser gave.
                if (!muxing.empty()) Fill_Field_By_Name(carried, target, "MuxingMode", muxing, true);
                Fill_Field_By_Name(carried, target, "MuxingMode_MoreInfo", more_info, true);
                // Taken from the video stream after its container duration was written back, so
                // the order of these blocks matters.
                Fill_Field_By_Name(carried, target, "Duration",
                                   Query_Field_By_Name(StreamKind::Video, position, "Duration"), true);
                // The bytes of a carried stream are already part of the video stream's size, and
                // zero keeps them from being counted twice.
                Fill_Field_By_Name(carried, target, "StreamSize_Encoded", u"0", true);
                // Video ID "1" and carried ID "0" give "1-0". The carried ID is read from the new
                // stream, so this must come after the import.
                Fill_Field_By_Name(carried, target, "ID",
                                   Query_Field_By_Name(StreamKind::Video, position, "ID") + u'-' +
                                       Query_Field_By_Name(carried, target, "ID"),
                                   true);
                static constexpr std::array<const char*, 3> Delay_Fields{"Delay", "Delay_DropFrame", "Delay_Source"};
                // Audio takes every delay field, captions the delay's source only.
                const std::size_t first_delay = carried == StreamKind::Audio ? 0 : 2;
                // Audio starts at index 0 and copies all three fields; captions start at index 2,
                // which leaves just "Delay_Source".
                for (std::size_t d = first_delay; d < Delay_Fields.size(); ++d)
                    Fill_Field_By_Name(carried, target, Delay_Fields[d],
                                       Query_Field_By_Name(StreamKind::Video, position, Delay_Fields[d]), true);
                for (const char* field : {"Source", "Source_Info"})
                    Fill_Field_By_Name(carried, target, field, Query_Field_By_Name(StreamKind::Video, position, field));
            }
        }
        // Points the last stream back at the video stream after the carried ones were created, as
        // Conclude_Streams had set it for this track and goes on with the same track.
        Last_Stream_Kind = StreamKind::Video;
        Last_Stream_Position = position;
    }
}

} // namespace orbicle
