// The essence path: essence records, their sub-parsers, timing and feeding, and the line-based ANC and VBI
// elements.
//
// Each essence track number (the last four key bytes: item type, element count, element type, element number,
// SMPTE ST 379) gets an Mxf_Essence record at its first element, with the sub-parser the factory chooses from the
// track's descriptor or from the key. Every element, or every piece of an open clip, is then fed to that parser
// with the essence's own frame number and timing, which are swapped with the framework's around the element: the
// first essence track (the reference track) drives the framework's frame counter, the others follow it.
#include "parsers/container/mxf/File_Mxf.h"

#include "config/Analysis_Config.h"
#include "parsers/dv/File_DvDif.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/avc/Avc_Profile_Names.h"

#include <algorithm>
#include <cmath>

namespace orbicle {

namespace {

bool Starts_With(const std::map<std::string, vosk::WideString>& infos, const char* name, const char16_t* prefix) {
    const auto found = infos.find(name);
    return found != infos.end() && found->second.starts_with(prefix);
}

void Set_Whole_Blocks(Mxf_Essence& essence, bool whole) {
    for (auto& parser : essence.Parsers)
        if (parser) parser->Blocks_Are_Whole = whole;
}

} // namespace

void File_Mxf::Parse_Essence_Element() {
    // ARRI cameras write their audio under a key of their own; it is read as the generic-container sound element.
    if (Product_Is_Alexa_Mini && Current_Key.Low == 0x0F01030101010100) Current_Key.Low = 0x0D01030115010500;
    const auto track_number = static_cast<std::uint32_t>(Current_Key.Low);
    const auto element_number = static_cast<std::uint8_t>(Current_Key.Low);

    if (Trace_Active) {
        vosk::Unsigned128 generic = Current_Key;
        generic.Low &= ~std::uint64_t(0x0000000000FF00FF); // element count and element number
        const vosk::WideString name = Get_Mxf_UL_Name(generic);
        if (name.empty())
            Label_Element("Unknown stream");
        else
            Label_Element_Wide(name);
    }

    if (!First_Essence_Seen) {
        // The streams of the preface's packages get their time codes before the first frame; rates that
        // descriptors give differently from their tracks are made to agree.
        if (Prefaces.find(Preface_InstanceUID) != Prefaces.end()) Setup_Package_TimeCodes();
        if (Normalize_Descriptor_SampleRates() && Per_File_Config)
            Chunk_Start_Frame = static_cast<std::int64_t>(Per_File_Config->Edit_Range_Start);
        // The first essence element starts frame counting.
        Frame_Count = 0;
        Frame_Number = 0;
        Timing_Current.Reset();
        Timing_Current.DTS = 0;
        First_Essence_Seen = true;
    }

    if (Essence_Skipped) {
        Go_To_Next_Partition();
        return;
    }
    Apply_Pending_Essence_Reset();

    const std::uint64_t value_start = Source_Offset + Buffer_Cursor;
    const std::uint64_t element_start = value_start >= Header_Size ? value_start - Header_Size : 0;
    const std::uint64_t element_end = value_start + Element_Data_Size;
    const bool clip_open = Split_Element_Start != -1;
    const bool is_reference = track_number == First_Essence_TrackNumber;
    const bool second_pass = Probe_End_Offset != -1;
    if (!second_pass && Last_Essence_Element_End != -1)
        Last_Essence_Element_End = static_cast<std::int64_t>(element_end);

    if (Frame_Number_Resync_Pending && is_reference && !clip_open) Frame_Number_Resync_Pending = false;
    if (is_reference) Last_Essence_Offset = static_cast<std::int64_t>(element_start);

    // The essence record of the track number; past the bound of records, elements of new track numbers are only
    // skipped.
    auto found = Essences.find(track_number);
    if (found == Essences.end()) {
        if (Essences.size() >= Mxf_Max_Essence_Tracks) {
            Report_Overflow_Once(Too_Many_Essences_Reported, "Too many essence tracks");
            Skip_Bytes(Element_Data_Size - std::min(Element_Read_Offset, Element_Data_Size), "Data");
            return;
        }
        if (Essences.empty()) System_Item_Before_Essence = SystemItem_Seen;
        found = Essences.emplace(track_number, Mxf_Essence()).first;
        Essence_Order.push_back(track_number);
    }
    Mxf_Essence& essence = found->second;
    if (Essence_TrackNumbers.size() < 256) Essence_TrackNumbers.push_back(track_number);
    if (Content_Package_Items.size() < Mxf_Max_Essence_Tracks) Content_Package_Items.push_back(track_number);

    if (track_number == 0x17010201) {
        const auto size = static_cast<std::int64_t>(Element_Data_Size + Header_Size);
        if (Anc_Element_Size == -1)
            Anc_Element_Size = size;
        else if (Anc_Element_Size != size)
            Anc_Element_Size = -2;
    }

    if (Trace_Active) {
        if (essence.Element_Count < 10)
            ++essence.Element_Count;
        else
            Keep_Element_Only_If_Error();
    }

    // The clip size when a clip is open, else the element size.
    const std::uint64_t clip_or_element_size =
        clip_open ? Split_Element_End - std::min(Split_Element_End, static_cast<std::uint64_t>(Split_Element_Start))
                  : Element_Data_Size;

    if (essence.Parsers.empty()) {
        Mxf_Descriptor* single = Find_Single_Stream_Descriptor(true);
        if (single && Source_Size != No_Value && clip_or_element_size > Source_Size / 2) {
            vosk::WideString& wrapping = single->Infos["Format_Settings_Wrapping"];
            if (wrapping.empty()) wrapping = u"Clip";
        }

        if (!essence.TrackID_Looked_Up) {
            essence.TrackID_Looked_Up = true;
            essence.TrackID = Find_TrackID_By_TrackNumber(track_number);
            if (essence.TrackID == 0xFFFFFFFF && Parse_Speed_Value() >= 1 && Run_Duration_Analysis())
                essence.TrackID = Find_TrackID_By_TrackNumber(track_number);
            if (essence.TrackID == 0xFFFFFFFF && single) {
                // A track of the content storage without a track number carries this essence when the single
                // descriptor links to it.
                const auto preface = Prefaces.find(Preface_InstanceUID);
                const auto storage = preface == Prefaces.end() ? ContentStorages.end()
                                                               : ContentStorages.find(preface->second.ContentStorage);
                if (storage != ContentStorages.end())
                    for (const vosk::Unsigned128& package_uid : storage->second.Packages) {
                        const auto package = Packages.find(package_uid);
                        if (package == Packages.end()) continue;
                        for (const vosk::Unsigned128& track_uid : package->second.Tracks) {
                            const auto track = Tracks.find(track_uid);
                            if (track != Tracks.end() && track->second.TrackID == single->LinkedTrackID &&
                                track->second.TrackNumber == 0) {
                                track->second.TrackNumber = track_number;
                                essence.TrackNumber_Assigned = true;
                            }
                        }
                    }
            }
        }

        Mxf_Descriptor* descriptor = nullptr;
        for (auto& [uid, candidate] : Descriptors)
            if (&candidate == single || (essence.TrackID != 0xFFFFFFFF && candidate.LinkedTrackID == essence.TrackID &&
                                         !Is_Shadowed_SubDescriptor(candidate))) {
                descriptor = &candidate;
                break;
            }

        if (!descriptor) {
            Streams_To_Parse = std::max<std::int64_t>(Streams_To_Parse, 0) + 1;
        } else {
            essence.StreamPos = element_number;
            essence.StreamPos_Initial = element_number;
            if (descriptor->StreamKind == StreamKind::Audio && !descriptor->Infos.count("Format_Settings_Endianness")) {
                vosk::WideString name = Get_Mxf_Coding_Label_Name(descriptor->EssenceCompression);
                if (name.empty()) name = Get_Mxf_Container_Label_Name(descriptor->EssenceContainer);
                if (name.starts_with(u"PCM")) descriptor->Infos["Format_Settings_Endianness"] = u"Little";
            }

            Choose_Essence_Parser_By_Coding(essence, descriptor);
            if (essence.Parsers.empty()) Choose_Essence_Parser_By_Key(essence, descriptor);
            const bool descriptor_frame = (essence.Parsers.size() == 1 || essence.StreamKind == StreamKind::Video) &&
                                          Starts_With(descriptor->Infos, "Format_Settings_Wrapping", u"Frame");
            if (descriptor_frame || Starts_With(essence.Infos, "Format_Settings_Wrapping", u"Frame"))
                Set_Whole_Blocks(essence, true);
            // AVC-Intra essence may come without parameter sets: the code of its built-in ones.
            if (Get_Mxf_Container_Label_Name(descriptor->EssenceContainer) == u"AVC") {
                const auto layout = static_cast<std::uint8_t>(descriptor->Frame_Layout + 1);
                essence.Avc_Intra_Code =
                    Derive_Avc_Intra_FourCC(descriptor->Width, descriptor->Height, layout, 1,
                                            static_cast<std::uint32_t>(std::lround(descriptor->SampleRate)), 0);
            }
        }

        if (essence.Parsers.empty()) {
            Choose_Essence_Parser_By_Key(essence, nullptr);
            if (essence.Parsers.size() == 1 && Starts_With(essence.Infos, "Format_Settings_Wrapping", u"Frame"))
                Set_Whole_Blocks(essence, true);
        }

        if (First_Essence_TrackNumber == 0xFFFFFFFF) {
            First_Essence_TrackNumber = track_number;
            First_Essence_Offset = static_cast<std::int64_t>(element_start);
        }

        if (!Is_Sub_Parser) {
            // An element of another track than the reference one belongs to the frame the reference track
            // already counted.
            const bool behind =
                Frame_Number != No_Value && Frame_Number != 0 && track_number != First_Essence_TrackNumber;
            essence.Frame_Number = Frame_Number == No_Value ? -1 : static_cast<std::int64_t>(Frame_Number - behind);
            essence.Frame_Timing.DTS = Timing_Current.DTS;
            if (behind && essence.Frame_Timing.DTS != No_Value && Timing_Current.Duration != No_Value)
                essence.Frame_Timing.DTS = essence.Frame_Timing.DTS >= Timing_Current.Duration
                                               ? essence.Frame_Timing.DTS - Timing_Current.Duration
                                               : 0;
            double rate = 0;
            if (!Tracks.empty()) rate = Tracks.begin()->second.EditRate;
            if (rate == 0 && !Index_Segments.empty()) rate = Index_Segments.front().IndexEditRate;
            if (rate > 0 && std::isfinite(rate)) {
                essence.Frame_Timing.Duration = static_cast<std::uint64_t>(std::llround(1000000000.0 / rate));
                essence.Timing_Rate = rate;
            }
            if (clip_open && Per_File_Config && Per_File_Config->Get_File_Demux_Unpacketize() && Essences.size() == 1 &&
                !essence.Parsers.empty() && essence.Parsers.front()->Demux_Level_Mask != 2)
                for (auto& parser : essence.Parsers)
                    parser->Demux_Level_Mask = 2;
        }

        Current_Element_Code = essence.TrackID != 0xFFFFFFFF ? essence.TrackID : Current_Key.Low;
        if (essence.Parsers.empty()) {
            if (Streams_To_Parse > 0) --Streams_To_Parse;
        } else {
            for (auto& parser : essence.Parsers) {
                // A parser a maker already started (or the shared ancillary parser) keeps what it was given.
                if (!parser->Is_Sub_Parser) Start_Sub_Parser(parser.get());
                if (parser->Is_Finished() && Streams_To_Parse > 0) --Streams_To_Parse;
            }
        }

        if (element_number == 0)
            Zero_Element_Kinds |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(essence.StreamKind));

        if (Source_Size != No_Value &&
            static_cast<double>(clip_or_element_size) >= 0.98 * static_cast<double>(Source_Size))
            essence.Clip_Size = static_cast<std::int64_t>(clip_or_element_size);

        // The container's estimate of the stream's bit rate, for the parsers that want one.
        if (single) {
            const std::uint64_t size =
                essence.Clip_Size != -1 ? static_cast<std::uint64_t>(essence.Clip_Size) : Source_Size;
            double bit_rate = 0;
            if (single->AverageBytesPerSecond != 0xFFFFFFFF) {
                bit_rate = single->AverageBytesPerSecond * 8.0;
            } else if (size != No_Value) {
                const auto duration = single->Infos.find("Duration");
                const double milliseconds = duration == single->Infos.end() ? 0 : duration->second.Parse_Float64();
                if (milliseconds > 0) bit_rate = static_cast<double>(size) * 8 / (milliseconds / 1000);
            }
            if (bit_rate > 0)
                for (auto& parser : essence.Parsers)
                    if (auto* dv = dynamic_cast<File_DvDif*>(parser.get())) dv->Container_Bit_Rate_Estimate = bit_rate;
        }
    }

    // A clip of a track whose sequence lasts more than one edit unit is not one frame.
    if (clip_open)
        for (const auto& [uid, track] : Tracks) {
            if (track.TrackID != essence.TrackID) continue;
            const auto component = Components.find(track.Sequence);
            if (component != Components.end() && component->second.Duration != -1 && component->second.Duration > 1)
                Set_Whole_Blocks(essence, false);
        }

    if (clip_open) essence.Clip_Wrapped = true;
    if (!clip_open || element_end >= Split_Element_End) ++essence.Element_Total;
    if (!clip_open) {
        if (!second_pass) {
            essence.Element_Bytes += Element_Data_Size;
            ++essence.Element_Bytes_Count;
        }
        if (essence.Element_Total <= 1)
            essence.Element_Size = Element_Data_Size;
        else if (essence.Element_Size != Element_Data_Size)
            essence.Element_Size = No_Value;
        if (track_number == First_Essence_TrackNumber && !second_pass) {
            Last_Essence_End = element_end;
            ++Essence_Element_Count;
            // The stretch read in order from the first essence element: what the essence's share of the file is
            // estimated from when the file is not read whole.
            if (Klv_Read_In_Order) {
                essence.Sample_Bytes += Element_Data_Size;
                ++essence.Sample_Count;
                Sample_End = element_end;
            }
        }
    }

    if (essence.Landing_Check_Pending) {
        essence.Landing_Check_Pending = false;
        if (!clip_open && element_start >= Landing_Unit_End) {
            if (essence.Frame_Number != -1) essence.Frame_Number = static_cast<std::int64_t>(Landing_Next_Frame);
            if (Landing_Next_DTS != No_Value && essence.Frame_Timing.DTS != No_Value)
                essence.Frame_Timing.DTS = Landing_Next_DTS;
        }
    }

    // The essence's own frame number and timing replace the framework's for this element.
    const std::uint64_t saved_frame_number = Frame_Number;
    const Frame_Timing saved_timing = Timing_Current;
    if (!Is_Sub_Parser) {
        Frame_Number = No_Value;
        Timing_Current.Reset();
    }
    Current_Element_Code = essence.TrackID != 0xFFFFFFFF ? essence.TrackID : Current_Key.Low;
    const std::uint8_t content_type = essence.Parsers.empty() || essence.Parsers.front()->Demux_Level_Mask != 2 ? 2 : 4;
    if (!Is_Sub_Parser) {
        Timing_Current = essence.Frame_Timing;
        Frame_Number = essence.Frame_Number < 0 ? No_Value : static_cast<std::uint64_t>(essence.Frame_Number);
    }
    Demux_Frame_Flag = 1;

    const std::uint8_t* const value = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    const std::uint64_t value_size = Getter_Bytes_Left();
    bool value_demuxed = false;
    if (!essence.Parsers.empty() && essence.Avc_Intra_Code != 0) {
        // The first frame of AVC-Intra essence without a sequence parameter set gets the built-in sets in front.
        bool has_sps = false;
        if (essence.Parsers.front()->Is_Accepted()) {
            const std::uint64_t searched = std::min<std::uint64_t>(value_size, 16);
            for (std::uint64_t k = 0; k + 4 <= searched && !has_sps; ++k)
                has_sps = value[k] == 0 && value[k + 1] == 0 && value[k + 2] == 1 && value[k + 3] == 0x67;
        }
        const Avc_Intra_Parameter_Sets sets = Get_Avc_Intra_Parameter_Sets(essence.Avc_Intra_Code);
        if (!has_sps && sets.Size != 0) {
            std::vector<std::uint8_t> frame(sets.Data, sets.Data + sets.Size);
            frame.insert(frame.end(), value, value + value_size);
            Emit_Demux_Event(frame.data(), frame.size(), content_type);
            value_demuxed = true;
            Feed_Sub_Parser(essence.Parsers.front().get(), sets.Data, sets.Size);
        }
        essence.Avc_Intra_Code = 0;
    }
    if (!value_demuxed) Emit_Demux_Event(value, value_size, content_type);

    const auto family = static_cast<std::uint32_t>(Current_Key.Low >> 32);
    const auto item = static_cast<std::uint8_t>(Current_Key.Low >> 24);
    const auto element = static_cast<std::uint8_t>(Current_Key.Low >> 8);
    const bool line_based = family != 0x0E090502 && item == 0x17 && (element == 0x01 || element == 0x02);
    if (!essence.Parsers.empty() && !essence.Parsers.front()->Is_Finished()) {
        if (!line_based) {
            for (std::size_t j = 0; j < essence.Parsers.size();) {
                File__Analyze* parser = essence.Parsers[j].get();
                if (Timing_Current.DTS != No_Value) parser->Timing_Pending.DTS = Timing_Current.DTS;
                if (Timing_Current.PTS != No_Value) parser->Timing_Pending.PTS = Timing_Current.PTS;
                if (Timing_Current.Duration != No_Value) parser->Timing_Pending.Duration = Timing_Current.Duration;
                Feed_Sub_Parser(parser, value, value_size);
                // Frames per element tell fields from frames; the pieces of a clip are cut by the buffer, not by
                // the frames, and tell nothing.
                if (!clip_open) {
                    if (parser->Frames_In_Block == 1)
                        ++essence.One_Frame_Count;
                    else if (parser->Frames_In_Block == 2)
                        ++essence.Two_Frame_Count;
                    else if (parser->Frames_In_Block == 0)
                        ++essence.Zero_Frame_Count;
                }

                if (essence.Parsers.size() > 1) {
                    // Of several candidates, the first that accepts stays alone; one that ends without accepting
                    // leaves. The shared ancillary parser is only let go, never destroyed here.
                    const auto drop = [this](std::unique_ptr<File__Analyze>& entry) {
                        if (entry.get() == Ancillary_Parser.get()) static_cast<void>(entry.release());
                        entry.reset();
                    };
                    if (parser->Is_Accepted()) {
                        std::unique_ptr<File__Analyze> kept = std::move(essence.Parsers[j]);
                        for (auto& other : essence.Parsers)
                            drop(other);
                        essence.Parsers.clear();
                        essence.Parsers.push_back(std::move(kept));
                        break;
                    }
                    if (parser->Is_Finished()) {
                        drop(essence.Parsers[j]);
                        essence.Parsers.erase(essence.Parsers.begin() + static_cast<std::ptrdiff_t>(j));
                        continue;
                    }
                }
                ++j;
            }
            if (!essence.Parsers.empty() && essence.Parsers.front()->Is_Accepted() && !Is_Accepted()) Accept_Parser();
            Element_Read_Offset = Element_Data_Size;
        } else if (value_size != 0) {
            Parse_Ancillary_Lines(essence);
        } else {
            Skip_Bytes(Element_Data_Size - std::min(Element_Read_Offset, Element_Data_Size), "Data");
        }
    } else {
        Skip_Bytes(Element_Data_Size - std::min(Element_Read_Offset, Element_Data_Size), "Data");
    }

    // The essence's timing moves on by one frame, or is taken from its parser once it knows it. A parser finding
    // its way again after a jump knows no time yet: the elements it passes over keep the times of their own edit
    // units, so that the picture it resumes at has its own.
    const Frame_Timing* parsed =
        essence.Parsers.size() == 1 && essence.Parsers.front()->Is_Accepted() && essence.Frame_Number == -1
            ? &essence.Parsers.front()->Timing_Current
            : nullptr;
    if (parsed && parsed->DTS == No_Value && parsed->PTS == No_Value && !clip_open) {
        parsed = nullptr;
        if (essence.Frame_Timing.Duration == No_Value && essence.Timing_Rate > 0)
            essence.Frame_Timing.Duration =
                static_cast<std::uint64_t>(std::llround(1000000000.0 / essence.Timing_Rate));
    }
    if (parsed) {
        essence.Frame_Timing.DTS = parsed->DTS;
        essence.Frame_Timing.PTS = parsed->PTS;
        essence.Frame_Timing.Duration = parsed->Duration;
    } else if (clip_open) {
        essence.Frame_Number = -1;
        essence.Frame_Timing.Reset();
        essence.Timing_Rate = 0;
    } else {
        if (essence.Frame_Number != -1) ++essence.Frame_Number;
        if (essence.Frame_Timing.Duration != No_Value) {
            if (essence.Frame_Timing.DTS != No_Value) essence.Frame_Timing.DTS += essence.Frame_Timing.Duration;
            if (essence.Frame_Timing.PTS != No_Value) essence.Frame_Timing.PTS += essence.Frame_Timing.Duration;
        }
    }

    if (!essence.Filled && essence.Parsers.size() == 1 && essence.Parsers.front()->Is_Filled()) {
        essence.Filled = true;
        if (Streams_To_Parse > 0) --Streams_To_Parse;
        if (Is_Sub_Parser && Parse_Speed_Value() < 1) {
            Run_Fill();
            Resync_After_Jump();
            if (line_based) Request_Finish();
        }
    }

    if (track_number == First_Essence_TrackNumber) {
        Timing_Current = essence.Frame_Timing;
        Frame_Number = essence.Frame_Number < 0 ? No_Value : static_cast<std::uint64_t>(essence.Frame_Number);
    } else {
        Timing_Current = saved_timing;
        Frame_Number = saved_frame_number;
    }
    if (Chunk_Start_Frame != -1 && Chunk_Frame_Count != -1) {
        Chunk_Start_Frame += Chunk_Frame_Count;
        Frame_Number = static_cast<std::uint64_t>(Chunk_Start_Frame);
    }
    if (Chunk_Start_Frame != -1) Frame_Number = No_Value;
}

// ANC and VBI elements (SMPTE ST 436): a line count, then per line its number, wrapping, sample coding and the
// payload array, whose first bytes are the line's samples.
void File_Mxf::Parse_Ancillary_Lines(Mxf_Essence& essence) {
    File__Analyze* parser = essence.Parsers.empty() ? nullptr : essence.Parsers.front().get();
    std::uint16_t lines = 0;
    Read_UInt16_BE(lines, "Number of Lines");
    if (Element_Data_Size < std::uint64_t(lines) * 14) {
        if (parser) parser->Request_Finish();
        Skip_Bytes(Element_Data_Size - std::min(Element_Read_Offset, Element_Data_Size), "Unknown");
        lines = 0;
    }

    for (std::uint16_t line = 0; line < lines && Is_Element_Usable(); ++line) {
        Push_Element_Named("Line");
        std::uint16_t line_number = 0, sample_count = 0;
        std::uint8_t wrapping_type = 0, sample_coding = 0;
        std::uint32_t array_count = 0, array_length = 0;
        Read_UInt16_BE(line_number, "Line Number");
        if (Trace_Level >= 1) Trace_ElementInfo_Add_UInt16(line_number);
        Read_UInt8(wrapping_type, "Wrapping Type");
        Read_UInt8(sample_coding, "Payload Sample Coding");
        Read_UInt16_BE(sample_count, "Payload Sample Count");
        Read_UInt32_BE(array_count, "Payload Array Count");
        Read_UInt32_BE(array_length, "Payload Array Length");
        if (!Is_Element_Usable()) {
            Pop_Element();
            break;
        }

        const std::uint64_t array_size = std::uint64_t(array_count) * array_length;
        const std::uint64_t fed = std::min<std::uint64_t>({sample_count, Getter_Bytes_Left(), array_size});
        if (parser) {
            // The line's settings: a VBI parser slices it, an ancillary-data parser learns its line and video.
            Set_Vbi_Line(*parser, wrapping_type, sample_coding, line_number, line + 1 == lines);
            Set_Ancillary_Line(*parser, line_number, false);
            for (const auto& [uid, descriptor] : Descriptors)
                if (descriptor.StreamKind == StreamKind::Video) {
                    Set_Ancillary_Video_If_Unknown(*parser, descriptor.AspectRatio, descriptor.SampleRate,
                                                   descriptor.Has_B_Pictures);
                    break;
                }
            if (essence.Frame_Number >= 0) parser->Frame_Number = static_cast<std::uint64_t>(essence.Frame_Number);
            if (essence.Frame_Timing.DTS != No_Value) parser->Timing_Pending.DTS = essence.Frame_Timing.DTS;
            if (essence.Frame_Timing.PTS != No_Value) parser->Timing_Pending.PTS = essence.Frame_Timing.PTS;
            if (essence.Frame_Timing.Duration != No_Value)
                parser->Timing_Pending.Duration = essence.Frame_Timing.Duration;
            Feed_Sub_Parser(parser, Buffer_Data + Buffer_Cursor + Element_Read_Offset, fed);
        }
        Element_Read_Offset += fed;
        if (array_size > fed) Skip_Bytes(std::min(array_size - fed, Getter_Bytes_Left()), "Padding");
        Pop_Element();
    }
    if (Element_Read_Offset < Element_Data_Size) Element_Read_Offset = Element_Data_Size;
}

Mxf_Descriptor* File_Mxf::Find_Single_Stream_Descriptor(bool count_linked) {
    Mxf_Descriptor* single = nullptr;
    for (auto& [uid, descriptor] : Descriptors) {
        if (descriptor.StreamKind == StreamKind::None && !(count_linked && descriptor.LinkedTrackID != 0xFFFFFFFF))
            continue;
        if (single) return nullptr;
        single = &descriptor;
    }
    return single;
}

} // namespace orbicle
