// The finishing driver: the essence sub-parsers are finished (a DV parser writes its end-of-stream summary there),
// their streams are linked to the tracks or, in a file without tracks, imported as they are; durations are
// corrected from the frames found in a file without footer; then the footer and truncation, the SDTI time code,
// the primary package and the replay of the conformance messages queued for a track.
//
// The steps that describe packages, tracks, locators, descriptive and camera metadata, sound and metadata
// streams and the conformance checks keep their place in the order below; they come with the header metadata.
#include "parsers/container/mxf/File_Mxf.h"

#include "config/Analysis_Config.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orbicle {

namespace {

constexpr StreamKind Stream_Kinds_With_Ids[] = {StreamKind::Video, StreamKind::Audio, StreamKind::Text,
                                                StreamKind::Other, StreamKind::Image, StreamKind::Menu};

bool Packet_Waiting(const Analysis_Config* config) {
    return config && config->Packet_Ready;
}

// The rate the file leaves on average for one video stream: its size less the sizes known of the other streams,
// over the stream's duration (0 when the file's size is unknown). The header and index bytes are still in it.
double Rate_Left_For_Video(File_Mxf& parser, std::uint64_t video, double duration) {
    if (parser.Source_Size == No_Value || duration <= 0) return 0;
    double rest = static_cast<double>(parser.Source_Size);
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other})
        for (std::uint64_t position = 0; position < parser.Count_Streams(kind); ++position)
            if (kind != StreamKind::Video || position != video)
                rest -= parser.Query_Field_By_Name_Ref(kind, position, "StreamSize").Parse_Float64();
    return rest > 0 ? rest * 8000 / duration : 0;
}

// The rate of the file's one video stream from the essence read: the bytes read in order from the first essence
// element that are not its elements' values (the other essences, KLV keys and lengths, fill items and body
// partitions between them) tell what the essence area of the whole file (up to the footer) holds besides the
// stream, over the stream's duration. 0 when the video is not the first essence or too little of it was read.
double Sampled_Video_Rate(File_Mxf& parser, double duration) {
    if (parser.Count_Streams(StreamKind::Video) != 1 || parser.Source_Size == No_Value || duration <= 0 ||
        parser.First_Essence_Offset < 0)
        return 0;
    const auto essence = parser.Essences.find(parser.First_Essence_TrackNumber);
    if (essence == parser.Essences.end() || essence->second.StreamKind != StreamKind::Video ||
        essence->second.Clip_Wrapped || essence->second.Sample_Count < 2)
        return 0;
    const auto first = static_cast<std::uint64_t>(parser.First_Essence_Offset);
    const std::uint64_t area_end =
        parser.First_Footer_Offset != No_Value && parser.First_Footer_Offset <= parser.Source_Size
            ? parser.First_Footer_Offset
            : parser.Source_Size;
    if (parser.Sample_End <= first || area_end < parser.Sample_End ||
        essence->second.Sample_Bytes > parser.Sample_End - first)
        return 0;
    // What surrounds each element (its KLV key and length, the system items and fill items of its edit unit) hardly
    // depends on the element's size: with the stream's frame count known, the bytes around the elements read, per
    // element, are taken off the area once per frame. A share of the bytes would take the small pictures' edit
    // units for the large ones' (ffmpeg's KAG fill of up to 511 bytes a frame).
    const double frames = parser.Query_Field_By_Name_Ref(StreamKind::Video, 0, "FrameCount").Parse_Float64();
    const auto sampled = static_cast<double>(parser.Sample_End - first);
    const auto values = static_cast<double>(essence->second.Sample_Bytes);
    const auto count = static_cast<double>(essence->second.Sample_Count);
    if (frames >= count) {
        const double bytes = static_cast<double>(area_end - first) - (sampled - values) / count * frames;
        if (bytes > 0) return bytes * 8000 / duration;
    }
    return values / sampled * static_cast<double>(area_end - first) * 8000 / duration;
}

} // namespace

void File_Mxf::Conclude_Streams() {
    // The messages of the finishing belong to no frame.
    const std::uint64_t saved_count = Frame_Count;
    Frame_Count = No_Value;
    Frame_Number = No_Value;

    // Packet by packet: a call that resumes while the referenced files are read, then names the format.
    if (Finish_Reentered) {
        if (Per_File_Config) Per_File_Config->Demux_Event_Sent = false;
        Open_Referenced_Sources();
        if (Per_File_Config && Per_File_Config->Demux_Event_Sent) Per_File_Config->Packet_Ready = true;
        if (!Packet_Waiting(Per_File_Config)) Fill_Commercial_Names();
        Frame_Count = saved_count;
        return;
    }

    Apply_Pending_Essence_Reset();
    // A caption probe moved the position: the essence parsers start again from a clean state, unless the probe
    // read on to the end of the essence from where the first pass stopped (every element reached them, in order).
    if (Caption_Probe_Started && Should_Probe_Captions()) {
        if (!Probe_Reads_Whole_Essence)
            for (auto& [number, essence] : Essences)
                for (auto& parser : essence.Parsers)
                    if (parser) parser->Resync_After_Jump();
        Caption_Probe_Started = false;
    }

    // Essence sub-parsers: candidates left open on an audio track give way to the last one; every parser is run
    // to its end on what it has.
    const float speed = Parse_Speed_Value();
    for (auto& [number, essence] : Essences) {
        if (essence.Parsers.size() >= 2 && essence.StreamKind == StreamKind::Audio) {
            std::unique_ptr<File__Analyze> last = std::move(essence.Parsers.back());
            for (auto& parser : essence.Parsers)
                if (parser && parser.get() == Ancillary_Parser.get()) static_cast<void>(parser.release());
            essence.Parsers.clear();
            essence.Parsers.push_back(std::move(last));
            if (essence.Parsers.front()) {
                essence.Parsers.front()->Accept_Parser();
                essence.Parsers.front()->Run_Fill();
            }
        }
        for (auto& parser : essence.Parsers) {
            if (!parser || parser->Is_Finished()) continue;
            if (speed >= 1.0F) Feed_Sub_Parser(parser.get(), nullptr, 0);
            Finish_Sub_Parser(parser.get());
            if (Packet_Waiting(Per_File_Config)) return;
        }
    }

    // Track numbers and essences without header metadata.
    if (!TrackNumber_Seen) {
        if (!Tracks.empty()) {
            for (auto& [uid, track] : Tracks) {
                const Mxf_Descriptor* descriptor = nullptr;
                for (const auto& [descriptor_uid, candidate] : Descriptors)
                    if (candidate.LinkedTrackID == track.TrackID && !Is_Shadowed_SubDescriptor(candidate)) {
                        descriptor = &candidate;
                        break;
                    }
                if (!descriptor || descriptor->StreamKind == StreamKind::None) continue;
                for (auto& [number, essence] : Essences)
                    if (essence.StreamKind == descriptor->StreamKind && !essence.Linked_From_Package) {
                        track.TrackNumber = number;
                        essence.Linked_From_Package = true;
                        break;
                    }
            }
        } else {
            for (auto& [number, essence] : Essences)
                for (auto& parser : essence.Parsers) {
                    if (!parser) continue;
                    Import_All_Streams(*parser);
                    // Without tracks as well, IAB essence gets its summary at the finishing.
                    if (!Iab_Parser && parser->Count_Streams(StreamKind::Audio) != 0 &&
                        parser->Query_Field_By_Name_Ref(StreamKind::Audio, 0, "Format") == u"IAB")
                        Iab_Parser = parser.get();
                    const vosk::WideString& rating =
                        parser->Query_Field_By_Name_Ref(StreamKind::General, 0, "LawRating");
                    if (!rating.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", rating, true);
                    const vosk::WideString& title = parser->Query_Field_By_Name_Ref(StreamKind::General, 0, "Title");
                    if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
                        Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
                    if (Is_Sub_Parser && Last_Stream_Kind != StreamKind::None &&
                        Query_Field_By_Name_Ref(Last_Stream_Kind, Last_Stream_Position, "MuxingMode").empty())
                        Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "MuxingMode", u"MXF");
                }
        }
    }

    // Durations of a file without footer read whole: the frames found.
    const bool edit_range =
        Per_File_Config && (Per_File_Config->Edit_Range_Start != 0 || Per_File_Config->Edit_Range_End != No_Value);
    const bool packet_by_packet = Per_File_Config && Per_File_Config->Get_File_NextPacket();
    if (speed >= 1.0F && First_Footer_Offset == No_Value && !edit_range && !packet_by_packet) {
        struct Item {
            Mxf_Component* Component;
            double Rate;
            std::uint64_t Count;
        };
        std::vector<Item> items;
        double reference_rate = 0;
        double audio_bytes_per_unit = 0;
        std::uint64_t largest = 0;
        bool has_video = false;
        std::uint64_t stream_descriptors = 0;
        const Mxf_Descriptor* only_descriptor = nullptr;
        for (const auto& [uid, descriptor] : Descriptors)
            if (descriptor.StreamKind != StreamKind::None) {
                ++stream_descriptors;
                only_descriptor = &descriptor;
            }
        for (auto& [uid, track] : Tracks) {
            const auto essence = Essences.find(track.TrackNumber);
            const auto component = Components.find(track.Sequence);
            const double rate =
                track.EditRate_Before_Normalisation != 0 ? track.EditRate_Before_Normalisation : track.EditRate;
            const Mxf_Descriptor* descriptor = nullptr;
            for (const auto& [descriptor_uid, candidate] : Descriptors)
                if (candidate.LinkedTrackID == track.TrackID && !Is_Shadowed_SubDescriptor(candidate)) {
                    descriptor = &candidate;
                    break;
                }
            if (!descriptor && stream_descriptors == 1) descriptor = only_descriptor;
            if (descriptor && descriptor->StreamKind == StreamKind::Video) has_video = true;
            if (essence == Essences.end() || component == Components.end() || !descriptor ||
                component->second.Duration == -1 || rate == 0 ||
                (descriptor->StreamKind != StreamKind::Video && descriptor->StreamKind != StreamKind::Audio))
                continue;
            const auto wrapping = descriptor->Infos.find("Format_Settings_Wrapping");
            std::uint64_t count =
                wrapping != descriptor->Infos.end() && wrapping->second == u"Frame" ? essence->second.Element_Total : 0;
            if (descriptor->StreamKind == StreamKind::Video && essence->second.Parsers.size() == 1 &&
                essence->second.Parsers.front()) {
                // The frames the parser counted, but never more than twice the elements.
                std::uint64_t frames = essence->second.Parsers.front()
                                           ->Query_Field_By_Name_Ref(StreamKind::Video, 0, "FrameCount")
                                           .Parse_Int64u();
                if (essence->second.Elements_Hold_Fields()) frames *= 2;
                if (frames > 2 * count) frames = count;
                if (frames != 0) count = frames;
            }
            if (count == 0) continue;
            if (reference_rate == 0 && descriptor->StreamKind == StreamKind::Video) reference_rate = rate;
            if (descriptor->StreamKind == StreamKind::Audio && descriptor->AverageBytesPerSecond != 0xFFFFFFFF)
                audio_bytes_per_unit += descriptor->AverageBytesPerSecond / rate;
            items.push_back({&component->second, rate, count});
            largest = std::max(largest, count);
        }
        if (has_video || !items.empty()) {
            if (!items.empty() && Essence_Element_Count != 0 && First_Essence_Offset >= 0 &&
                Essence_Element_Count * 2 * audio_bytes_per_unit >
                    static_cast<double>(Last_Essence_End - static_cast<std::uint64_t>(First_Essence_Offset)))
                reference_rate = items.front().Rate;
            if (reference_rate != 0)
                for (Item& item : items)
                    if (static_cast<double>(item.Component->Duration) * reference_rate / item.Rate >
                        static_cast<double>(item.Count) + 0.5) {
                        item.Component->Duration = static_cast<std::int64_t>(
                            std::llround(item.Rate * static_cast<double>(item.Count) / reference_rate));
                        item.Component->Duration_Rescaled = true;
                        Duration_FromEssence = static_cast<double>(largest) / reference_rate;
                    }
        }
    }

    // The package walk describes each track's streams.
    Last_Stream_Kind = StreamKind::None;
    Finish_Preface();

    const vosk::WideString pattern = Get_Mxf_OP_Label_Name(OperationalPattern);
    if (!pattern.empty()) Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", pattern);

    // The time code of the SDTI-CP system items, once.
    if (SDTI_TimeCode.Is_Known_Value()) {
        bool present = false;
        for (std::uint64_t position = 0; position < Count_Streams(StreamKind::Other); ++position)
            if (Query_Field_By_Name_Ref(StreamKind::Other, position, "TimeCode_Source") == u"SDTI") present = true;
        if (!present) {
            Reset_Pending_Fields();
            const std::uint64_t other = Create_Stream(StreamKind::Other);
            Fill_Field_By_Name(StreamKind::Other, other, "Type", u"Time code");
            Fill_Field_By_Name(StreamKind::Other, other, "Format", u"SMPTE TC");
            Fill_Field_By_Name(StreamKind::Other, other, "MuxingMode", u"SDTI");
            Fill_Field_By_Name_String(StreamKind::Other, other, "TimeCode_FirstFrame", SDTI_TimeCode.Format_Text());
            Fill_Field_By_Name_Float(StreamKind::Other, other, "FrameRate", SDTI_TimeCode.Get_Frame_Rate(), 3);
        }
    }

    // System Scheme 1 time codes, one stream per time code of the first array of each element.
    for (const auto& [element, values] : SystemScheme1_Timecodes)
        for (std::size_t k = 0; k < values.size(); ++k) {
            Reset_Pending_Fields();
            const std::uint64_t other = Create_Stream(StreamKind::Other);
            const std::string id = "SystemScheme1-" + std::to_string(element & 0xFF) + '-' + std::to_string(k);
            Fill_Field_By_Name_String(StreamKind::Other, other, "ID", id);
            Fill_Field_By_Name(StreamKind::Other, other, "Type", u"Time code");
            Fill_Field_By_Name(StreamKind::Other, other, "Format", u"SMPTE TC");
            Fill_Field_By_Name(StreamKind::Other, other, "MuxingMode", u"System scheme 1");
            Fill_Field_By_Name_String(StreamKind::Other, other, "TimeCode_FirstFrame", values[k].Format_Text());
        }

    // Referenced essence files named by locators. Packet by packet, they are read a packet at a time and the
    // finishing goes on in the calls that follow.
    Register_Locator_Sources();
    if (Per_File_Config && Per_File_Config->Get_File_NextPacket() && Resolver && Resolver->Count_Sources() != 0) {
        Finish_Reentered = true;
        Per_File_Config->Packet_Ready = true;
        Frame_Count = saved_count;
        return;
    }

    // Footer and truncation.
    const std::uint64_t announced_footer = Partitions.empty() ? 0 : Partitions.front().FooterPartition;
    const bool footer_beyond_end = announced_footer != 0 && Source_Size != No_Value && announced_footer >= Source_Size;
    // A stream of unknown size says nothing of its end when a footer was read from it, or when the reading left it
    // before its end (the quick parse): only a stream read to its end without a footer is cut short.
    const bool stream_left = Source_Size == No_Value && (First_Footer_Offset != No_Value ||
                                                         !(Per_File_Config && Per_File_Config->Finalize_Input_Done));
    if (First_Footer_Offset != No_Value && Source_Size != No_Value && Source_Size >= First_Footer_Offset) {
        Fill_Field_By_Name_UInt64(StreamKind::General, 0, "FooterSize", Source_Size - First_Footer_Offset);
    } else if (!stream_left && (speed > -1.0F || footer_beyond_end)) {
        if (Query_Field_By_Name_Ref(StreamKind::General, 0, "IsTruncated").empty())
            Report_Truncated_File(footer_beyond_end ? announced_footer : No_Value);
    }

    // Stream sizes from constant element sizes, when the file is whole and no range cuts it.
    if (Query_Field_By_Name_Ref(StreamKind::General, 0, "IsTruncated").empty() && !footer_beyond_end && !edit_range)
        for (const Mxf_StreamSize_Candidate& candidate : StreamSize_Candidates)
            if (candidate.StreamPos < Count_Streams(StreamKind::Video) &&
                Query_Field_By_Name_Ref(StreamKind::Video, candidate.StreamPos, "ID") == candidate.ID &&
                Query_Field_By_Name_Ref(StreamKind::Video, candidate.StreamPos, "StreamSize").empty())
                Fill_Field_By_Name_UInt64(StreamKind::Video, candidate.StreamPos, "StreamSize", candidate.StreamSize);

    // Encoded stream sizes.
    for (const StreamKind kind : Stream_Kinds_With_Ids)
        for (std::uint64_t position = 0; position < Count_Streams(kind); ++position) {
            if (!Query_Field_By_Name_Ref(kind, position, "StreamSize_Encoded").empty()) continue;
            const vosk::WideString& bit_rate_text = Query_Field_By_Name_Ref(kind, position, "BitRate_Encoded");
            const vosk::WideString& duration_text = Query_Field_By_Name_Ref(kind, position, "Duration");
            if (bit_rate_text.empty() || duration_text.empty()) continue;
            const double bit_rate = bit_rate_text.Parse_Float64();
            const double duration = duration_text.Parse_Float64();
            if (duration == 0) continue;
            Fill_Field_By_Name_Float(kind, position, "StreamSize_Encoded", duration / 1000 * bit_rate * 0.125, 0);
        }

    // An edit range: the file size is the share of the file the range covers, in edit units of the slowest track.
    if (edit_range && Source_Size != No_Value) {
        std::int64_t shortest = std::numeric_limits<std::int64_t>::max();
        for (const auto& [uid, component] : Components)
            shortest = std::min(shortest, component.Duration);
        double slowest = std::numeric_limits<double>::max();
        for (const auto& [uid, track] : Tracks)
            slowest = std::min(slowest, track.EditRate);
        if (shortest != std::numeric_limits<std::int64_t>::max() && shortest != 0 && shortest != -1 && slowest != 0 &&
            slowest != std::numeric_limits<double>::max()) {
            const double rate = Per_File_Config->Edit_Range_Rate;
            const bool convert = rate != 0 && (rate * 0.9 > slowest || slowest > rate * 1.1);
            const auto to_slowest = [&](std::uint64_t value) {
                return convert ? static_cast<double>(std::llround(static_cast<double>(value) / rate * slowest))
                               : static_cast<double>(value);
            };
            const double start = to_slowest(Per_File_Config->Edit_Range_Start);
            const double end = Per_File_Config->Edit_Range_End == No_Value
                                   ? std::numeric_limits<double>::max()
                                   : to_slowest(Per_File_Config->Edit_Range_End);
            const double units = static_cast<double>(shortest);
            const double covered = std::max(std::min(end, units), start) - start;
            Fill_Field_By_Name_Float(StreamKind::General, 0, "FileSize",
                                     static_cast<double>(Source_Size) / units * covered, 0, true);
        }
    }

    // The primary package: source or material, when the prefaces agree.
    bool primary_source = false;
    bool primary_material = false;
    for (const auto& [preface_uid, preface] : Prefaces) {
        const auto package = Packages.find(preface.PrimaryPackage);
        if (package == Packages.end()) continue;
        (package->second.IsSourcePackage ? primary_source : primary_material) = true;
    }
    if (primary_source != primary_material) {
        Fill_Field_By_Name(StreamKind::General, 0, "PrimaryPackage",
                           primary_source ? u"Source Package" : u"Material Package");
        Set_Field_Options(StreamKind::General, 0, "PrimaryPackage", "N NT");
    }

    // Camera metadata and sound-definition finishing come with their metadata.
    Finish_Camera_Metadata();
    Finish_Acquisition_Metadata();
    Merge_Metadata_Streams();
    Finish_Adm();
    Check_Mxf_RIFF_ADM_SubDescriptors();
    Check_Mxf_MCA_Labels();
    St2067_204_Errors = Check_Mxf_ST2067_204_Audio(St2067_204_Warnings);
    Merge_Object_Audio();
    // The video sizes the essence gave: the completion that the naming runs derives the others from the declared
    // rates, which measure nothing.
    std::vector<bool> size_measured(Count_Streams(StreamKind::Video));
    for (std::uint64_t position = 0; position < size_measured.size(); ++position)
        size_measured[position] = !Query_Field_By_Name_Ref(StreamKind::Video, position, "StreamSize").empty();
    Fill_Commercial_Names();

    // The conformance checks come with their own work; the messages queued for a track are replayed now.
    Check_Mxf_Partitions();
    Check_Mxf_Profiles();
    Flush_Deferred_Conformance();
    Check_Mxf_KLV_And_Header_Metadata();
    Check_Mxf_Index_Table_Segments();
    Check_Mxf_Operational_Pattern();

    // Header and footer time codes: a time-code component read again in a later partition with another start.
    Compare_Header_Footer_TimeCodes();

    // Bit rates of the stream sizes from constant element sizes, exact as they are.
    Suppress_BitRate_Correction = true;
    for (const Mxf_StreamSize_Candidate& candidate : StreamSize_Candidates)
        if (candidate.StreamPos < Count_Streams(StreamKind::Video) &&
            Query_Field_By_Name_Ref(StreamKind::Video, candidate.StreamPos, "ID") == candidate.ID &&
            Query_Field_By_Name_Ref(StreamKind::Video, candidate.StreamPos, "StreamSize").Parse_Int64u() ==
                candidate.StreamSize)
            Fill_Field_By_Name_Float(StreamKind::Video, candidate.StreamPos, "BitRate", candidate.BitRate, 0, true);
    Suppress_BitRate_Correction = false;

    // A descriptor's bit rate is what the writer declared (ffmpeg writes its target, the maximum of a long-GOP
    // variable rate): where the essence's size and duration are known, the measured rate is the stream's, and the
    // declared one its maximum (variable rate) or nominal one. The completion measures it.
    for (const auto& [position, declared] : Declared_Video_BitRates) {
        if (position >= Count_Streams(StreamKind::Video) ||
            Query_Field_By_Name_Ref(StreamKind::Video, position, "BitRate") != declared)
            continue;
        const bool size_known = position < size_measured.size() && size_measured[position];
        const double size =
            size_known ? Query_Field_By_Name_Ref(StreamKind::Video, position, "StreamSize").Parse_Float64() : 0;
        const double duration = Query_Field_By_Name_Ref(StreamKind::Video, position, "Duration").Parse_Float64();
        const double rate = declared.Parse_Float64();
        const bool variable = Query_Field_By_Name_Ref(StreamKind::Video, position, "BitRate_Mode") == u"VBR";
        if (duration <= 0 || rate <= 0) continue;
        double measured = 0, estimated = 0;
        if (size > 0) {
            measured = size * 8000 / duration;
        } else if (variable) {
            // The essence not measured (read in part): no average of a variable stream is declared, so its declared
            // rate goes to the maximum or the nominal one as above, against the rate the essence read gives, else
            // what the file can hold on average (its size less the other streams'), which the completion then
            // estimates the stream's rate from. A size the completion derived from the declared rate goes too.
            estimated = Sampled_Video_Rate(*this, duration);
            measured = estimated > 0 ? estimated : Rate_Left_For_Video(*this, position, duration);
            if (measured <= 0) continue;
            Clear_Field_By_Name(StreamKind::Video, position, "StreamSize");
        } else {
            continue;
        }
        // Rounded sizes and durations: within 1 % the two say the same of a constant rate; a variable stream's
        // declared rate is its encoder's target, which is no measure however close.
        if (!variable && std::fabs(measured - rate) <= rate / 100) continue;
        if (measured == rate) continue;
        // A declared rate below the measured one is no maximum (ffmpeg's default target of 200 kb/s, which its
        // MPEG-2 encoder does not hold to without a -maxrate).
        const char* companion = variable && rate > measured ? "BitRate_Maximum" : "BitRate_Nominal";
        // Cleared first: a companion filled beside an equal "BitRate" is merged back into it.
        Clear_Field_By_Name(StreamKind::Video, position, "BitRate");
        if (Query_Field_By_Name_Ref(StreamKind::Video, position, companion).empty())
            Fill_Field_By_Name(StreamKind::Video, position, companion, declared);
        if (estimated > 0) Fill_Field_By_Name_Float(StreamKind::Video, position, "BitRate", estimated, 0);
    }

    // A lone video essence read in part, of no size and rate of its own yet: its size is the share its elements'
    // values took of the essence read, over the whole essence area. The KLV keys and lengths, fill items, partitions
    // and index tables between its elements are not the stream's, which the file's size less its header would
    // count; the completion measures the rate from the size.
    if (Count_Streams(StreamKind::Video) == 1 && Query_Field_By_Name_Ref(StreamKind::Video, 0, "StreamSize").empty() &&
        Query_Field_By_Name_Ref(StreamKind::Video, 0, "BitRate").empty()) {
        const double duration = Query_Field_By_Name_Ref(StreamKind::Video, 0, "Duration").Parse_Float64();
        const double estimated = Sampled_Video_Rate(*this, duration);
        if (estimated > 0) Fill_Field_By_Name_Float(StreamKind::Video, 0, "StreamSize", estimated * duration / 8000, 0);
    }

    // A constant-rate stream whose rate is known only as the maximum its sequence header gives (D-10 read in part):
    // that is its rate.
    for (std::uint64_t position = 0; position < Count_Streams(StreamKind::Video); ++position) {
        const vosk::WideString maximum = Query_Field_By_Name_Ref(StreamKind::Video, position, "BitRate_Maximum");
        if (maximum.empty() || !Query_Field_By_Name_Ref(StreamKind::Video, position, "BitRate").empty() ||
            Query_Field_By_Name_Ref(StreamKind::Video, position, "BitRate_Mode") != u"CBR")
            continue;
        Clear_Field_By_Name(StreamKind::Video, position, "BitRate_Maximum");
        Fill_Field_By_Name(StreamKind::Video, position, "BitRate", maximum);
    }

    Frame_Count = saved_count;
}

// Each message queued with a TrackID goes to the stream whose "ID" (up to its first "-") is that TrackID, or to no
// stream when none is.
void File_Mxf::Flush_Deferred_Conformance() {
    if (Deferred_Messages.empty()) return;
    const std::uint64_t saved_offset = Source_Offset;
    for (const Mxf_Deferred_Message& message : Deferred_Messages) {
        const std::string id = std::to_string(message.TrackID);
        StreamKind found_kind = StreamKind::None;
        std::uint64_t found_position = No_Value;
        for (const StreamKind kind : Stream_Kinds_With_Ids) {
            for (std::uint64_t position = 0; position < Count_Streams(kind); ++position) {
                std::string text = Query_Field_By_Name_Ref(kind, position, "ID").Encode_Utf8();
                text = text.substr(0, text.find('-'));
                if (text == id) {
                    found_kind = kind;
                    found_position = position;
                    break;
                }
            }
            if (found_kind != StreamKind::None) break;
        }
        Source_Offset = message.Offset;
        Add_Conformance_Message(message.Field, message.Text, 0, found_kind, found_position);
        Flush_Frame_Conformance(true);
    }
    Source_Offset = saved_offset;
    Deferred_Messages.clear();
}

} // namespace orbicle
