// Referenced files: the analyses of the references, the loop over them, progress, events and seeking.
#include "framework/File__References_Resolver.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Event_Sender.h"
#include "config/Piece_Sequence.h"
#include "config/Run_Stop_Scope.h"
#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"
#include "framework/Url_Display_Form.h"

#include "Base64.h"
#include "Os_File.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace orbicle {

namespace {

using vosk::WideString;

constexpr std::uint32_t Status_More_Packets = 0x100;

WideString Flag_Text(bool on) {
    return on ? WideString(u"1") : WideString(u"0");
}

WideString Parse_Decimal(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value);
}

WideString Parse_Rate_Text(double rate) {
    return WideString().Format_Float64(rate, 3);
}

// The name a referenced analysis is known by in the chain of referencing analyses: its canonical form when it is
// a local file.
WideString Chain_Name(const WideString& name) {
    std::string bytes;
    if (name.find(u"://") != WideString::npos || !vosk::Encode_Os_Name(name, bytes)) return name;
    char* resolved = ::realpath(bytes.c_str(), nullptr);
    if (!resolved) return name;
    const std::string path(resolved);
    std::free(resolved);
    return vosk::Decode_Os_Name(path);
}

// What tells two references to one file apart from references to two files: its device and inode (links
// followed), or its URL; empty when the file cannot be asked.
std::string File_Identity(const WideString& name) {
    if (name.find(u"://") != WideString::npos) return "url:" + name.Encode_Utf8();
    std::string bytes;
    struct stat status {};
    if (!vosk::Encode_Os_Name(name, bytes) || ::stat(bytes.c_str(), &status) != 0) return {};
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

} // namespace

std::string Piece_Identity(const Referenced_Source_Piece& piece) {
    if (piece.FileNames.size() != 1) return {};
    std::string identity = File_Identity(piece.FileNames[0]);
    if (identity.empty()) return {};
    // The part of the file: the edit window of the piece's analysis.
    std::uint64_t rate_bits = 0;
    static_assert(sizeof rate_bits == sizeof piece.EditRate);
    std::memcpy(&rate_bits, &piece.EditRate, sizeof rate_bits);
    for (const std::uint64_t value : {piece.Entry_Frame, piece.End_Frame, piece.Duration_Frames, rate_bits}) {
        identity += ':';
        identity += std::to_string(value);
    }
    return identity + piece.Ranges.Identity();
}

std::uint64_t Repeated(std::uint64_t value, const Referenced_Source_Piece& piece) {
    const std::uint64_t plays = piece.Repeat_Count == 0 ? 1 : piece.Repeat_Count;
    if (plays == 1 || value == 0) return value;
    return value > (No_Value - 1) / plays ? No_Value - 1 : value * plays;
}

std::uint64_t Bounded_Count(double value) {
    if (!(value > 0)) return 0;
    if (!(value < 9.2e18)) return No_Value - 1; // llround holds below 2^63
    return static_cast<std::uint64_t>(std::llround(value));
}

void File__References_Resolver::Confine_To_Names(Nested_Analysis& analysis, const vosk::WideStringList& names,
                                                 const Byte_Ranges& parts) const {
    // Parts of one file: their bytes one after the other, as though the file held those alone.
    const bool part = names.size() == 1 && !parts.empty();
    if (!Config->Get_File_TestContinuousFileNames() || names.size() >= 2 || part)
        analysis.Set_Option(u"File_TestContinuousFileNames", u"0");
    analysis.Options().Set_File_Partial_Begin(part ? parts.Option_Text() : WideString());
    analysis.Options().Set_File_Partial_End(WideString());
}

namespace {

// The streams of every kind that the analysis holds.
std::uint64_t Streams_Held(Nested_Analysis& analysis) {
    File__Analyze* parser = analysis.Result_Parser();
    if (!parser) return 0;
    std::uint64_t streams = 0;
    for (std::size_t k = 0; k < StreamKind_Count; ++k)
        streams += parser->Count_Streams(static_cast<StreamKind>(k));
    return streams;
}

// Room in the record for an analysis of streams streams, whose options are user: the kept analyses that only its
// references used, and those that only theirs used and so on, go when that makes room. False when there is none.
bool Make_Room(Referenced_Analyses& record, const Analysis_Config* user, std::uint64_t streams) {
    if (streams > record.Kept_Streams_Limit) return false;
    if (streams <= record.Kept_Streams_Limit - record.Kept_Streams) return true;
    std::multimap<const Analysis_Config*, std::map<std::string, Kept_Analysis>::iterator> by_user;
    for (auto kept = record.Done.begin(); kept != record.Done.end(); ++kept)
        if (kept->second.User) by_user.emplace(kept->second.User, kept);
    std::vector<std::map<std::string, Kept_Analysis>::iterator> reached;
    std::vector<const Analysis_Config*> users{user};
    std::uint64_t freed = 0;
    while (!users.empty()) {
        const Analysis_Config* const next = users.back();
        users.pop_back();
        const auto [first, last] = by_user.equal_range(next);
        for (auto entry = first; entry != last; ++entry) {
            reached.push_back(entry->second);
            freed += entry->second->second.Streams;
            if (entry->second->second.Analysis) users.push_back(&entry->second->second.Analysis->Options());
        }
        by_user.erase(first, last);
    }
    if (streams > record.Kept_Streams_Limit - (record.Kept_Streams - freed)) return false;
    for (const auto& kept : reached) {
        record.Kept_Streams -= kept->second.Streams;
        record.Done.erase(kept);
    }
    return true;
}

std::uint64_t Field_Integer(Nested_Analysis& analysis, StreamKind kind, std::uint64_t position, const char16_t* name) {
    return analysis.Get_Field_By_Name(kind, position, name).Parse_Int64u();
}

// The bytes the analysis stands for: its own file's (or files'), and, for a document that refers to further files
// (a variant playlist and its segments), the total its own resolver counted.
std::uint64_t Analysis_Total_Size(Nested_Analysis& analysis) {
    if (const auto* owner = dynamic_cast<const File__HasReferences*>(analysis.Result_Parser()))
        if (owner->Resolver && owner->Resolver->Initialised && owner->Resolver->Total_Size != No_Value)
            return owner->Resolver->Total_Size;
    return analysis.Options().File_Size;
}

} // namespace

WideString Format_Milliseconds_As_Time(std::uint64_t ms) {
    WideString text(12, u'0');
    const auto digit = [&](std::size_t at, std::uint64_t value) {
        text[at] = static_cast<char16_t>(u'0' + value % 10);
    };
    digit(0, ms / 36000000);
    digit(1, (ms % 36000000) / 3600000);
    text[2] = u':';
    digit(3, (ms % 3600000) / 600000);
    digit(4, (ms % 600000) / 60000);
    text[5] = u':';
    digit(6, (ms % 60000) / 10000);
    digit(7, (ms % 10000) / 1000);
    text[8] = u'.';
    digit(9, (ms % 1000) / 100);
    digit(10, (ms % 100) / 10);
    digit(11, ms % 10);
    return text;
}

std::uint64_t File__References_Resolver::Own_Size() const {
    return Parent && Parent->Source_Size != No_Value ? Parent->Source_Size : 0;
}

std::unique_ptr<Nested_Analysis> File__References_Resolver::Create_Sub_Analysis() {
    std::unique_ptr<Nested_Analysis> analysis = Make_Nested_Analysis();
    if (!analysis) return nullptr;
    Referenced_Source& source = *Sources[Source_Current];
    Nested_Analysis& a = *analysis;

    a.Set_Option(u"File_DisplayCaptions", Config->Set_Option(u"File_DisplayCaptions_Get", u""));
    const WideString probe = Config->Get_File_ProbeCaption();
    if (!probe.empty()) a.Set_Option(u"File_ProbeCaption", probe);
    for (const auto& [key, value] : source.Options)
        a.Set_Option(WideString().Decode_Utf8(key), value);
    a.Set_Option(u"File_IsReferenced", u"1");
    a.Set_Option(u"File_FileNameFormat", u"CSV");
    a.Set_Option(u"File_KeepInfo", u"1");
    a.Set_Option(u"File_ID_OnlyRoot", Flag_Text(Config->Get_File_Id_OnlyRoot()));
    a.Set_Option(u"File_DvDif_DisableAudioIfIsInContainer",
                 Flag_Text(Config->Get_File_DvDif_DisableAudioIfIsInContainer()));
    // What the analysis was asked for holds for what it refers to: the parse speed, the DV analysis, the scope.
    a.Set_Option(u"File_ParseSpeed", WideString().Format_Float32(Config->Get_File_ParseSpeed(), 3));
    a.Set_Option(u"File_DvDif_Analysis", Flag_Text(Config->Get_File_DvDif_Analysis()));
    a.Options().Set_File_References_Scope(Config->Get_File_References_Scope());
    if (!source.IsMain && !Main_Seen && (Sources.size() >= 2 || Config->Get_File_MpegTs_ForceMenu()))
        a.Set_Option(u"File_MpegTs_ForceMenu", u"1");
    // An encrypted parent (its General stream tells how) hands its key to what it refers to.
    for (const auto& [option, field] :
         {std::pair{u"File_Encryption_Format", "Encryption_Format"},
          std::pair{u"File_Encryption_Method", "Encryption_Method"},
          std::pair{u"File_Encryption_Mode", "Encryption_Mode"},
          std::pair{u"File_Encryption_Padding", "Encryption_Padding"},
          std::pair{u"File_Encryption_InitializationVector", "Encryption_InitializationVector"}}) {
        const WideString value = Parent->Query_Field_By_Name(StreamKind::General, 0, field);
        if (!value.empty()) a.Set_Option(option, value);
    }
    const std::string key = Config->Get_File_Encryption_Key();
    if (!key.empty()) a.Set_Option(u"File_Encryption_Key", WideString().Decode_Utf8(vosk::Encode_Base64(key)));
    if (Config->Get_File_Encryption_SequenceStart() != 0)
        a.Set_Option(u"File_Encryption_SequenceStart", Parse_Decimal(Config->Get_File_Encryption_SequenceStart()));
    if (Config->Get_File_NextPacket()) a.Set_Option(u"File_NextPacket", u"1");
    if (Config->Get_File_Demux_Interleave()) a.Set_Option(u"File_Demux_Interleave", u"1");
    if (Config->Get_File_IgnoreSequenceFileSize()) a.Set_Option(u"File_IgnoreSequenceFileSize", u"1");
    if (Config->Get_File_Source_List()) a.Set_Option(u"File_Source_List", u"1");
    if (Config->Get_File_Hash() != 0) a.Set_Option(u"File_Hash", Config->Set_Option(u"File_Hash_Get", u""));
    // The referenced analyses share the parent's event-delivery record, which holds the parent's registration.
    a.Options().Shared_Callback = Config->Shared_Callback;
    if (Config->Has_Event_Callback()) {
        const WideString registration = Config->Get_Event_Callback_Text();
        a.Set_Option(u"File_Event_CallBackFunction", registration);
        if (Config->Shared_Callback) Config->Shared_Callback->Set_Event_Callback(registration);
    }
    a.Options().File_Folder = vosk::Get_Path_Directory(Parent->Source_Name);
    // The reference's own analysis reads its first piece (the pieces after it set their own ranges).
    if (source.Pieces.empty())
        Confine_To_Names(a, source.FileNames, source.Ranges);
    else
        Confine_To_Names(a, source.FileNames, source.Pieces[0]->Ranges);
    // The pieces of a sequence (or the first one alone, below full speed) share what they count over it.
    if (source.Pieces.size() >= 2) {
        if (!source.Sequence) source.Sequence = std::make_shared<Piece_Sequence_Record>();
        a.Options().Piece_Sequence = source.Sequence;
    }
    if (!Config->Get_File_TestDirectory()) a.Set_Option(u"File_TestDirectory", u"0");

    // Stream-id path of the events of the reference.
    if (source.IsMain) {
        Main_Seen = true;
    } else {
        WideString table;
        if (Main_Seen) {
            const std::uint64_t id = ((source.StreamID - 1) & 0x00FFFFFFFFFFFFFFull) | 0x7200000000000000ull;
            table = Parse_Decimal(id) + u",16,114";
        } else {
            for (std::uint64_t level = 0; level < Parent->Stream_Id_Count && level < File__Analyze::Stream_Id_Capacity;
                 ++level) {
                if (!table.empty()) table += u"\r\n";
                const bool last = level + 1 == Parent->Stream_Id_Count;
                if (Parent->Stream_Id_Widths[level] == 0)
                    table += u"-1";
                else
                    table += Parse_Decimal(last ? source.StreamID : Parent->Stream_Ids[level]);
                table += u"," + Parse_Decimal(Parent->Stream_Id_Widths[level]) + u"," +
                         Parse_Decimal(Parent->Stream_Id_Formats[level]);
            }
        }
        if (!table.empty()) a.Set_Option(u"File_SubFile_IDs_Set", table);
    }

    if (FrameRate != 0)
        a.Set_Option(u"File_Demux_Rate", Parse_Rate_Text(FrameRate));
    else if (!source.Pieces.empty() && source.Pieces[0]->EditRate != 0)
        a.Set_Option(u"File_Demux_Rate", Parse_Rate_Text(source.Pieces[0]->EditRate));
    if (Config->Get_File_Demux_Unpacketize()) a.Set_Option(u"File_Demux_Unpacketize", u"1");
    if (Config->Get_File_Demux_Avc_Transcode())
        a.Set_Option(u"File_Demux_Avc_Transcode_Iso14496_15_to_Iso14496_10", u"1");
    if (Config->Get_File_Demux_Hevc_Transcode()) a.Set_Option(u"File_Demux_Hevc_Transcode_Iso14496_15_to_AnnexB", u"1");
    a.Set_Option(u"File_Demux_InitData", Config->Get_File_Demux_InitData() ? u"Field" : u"Event");

    // The chain of referencing analyses, for loops and for the nesting bound.
    Analysis_Config& options = a.Options();
    options.Reference_Chain = Config->Reference_Chain;
    options.Reference_Chain.push_back(Chain_Name(Parent->Source_Name));
    return analysis;
}

void File__References_Resolver::Place_Piece_On_Timeline(Referenced_Source& source, std::size_t i,
                                                        Piece_Durations& durations) {
    Referenced_Source_Piece& piece = *source.Pieces[i];
    Referenced_Source_Piece* next = i + 1 < source.Pieces.size() ? source.Pieces[i + 1].get() : nullptr;
    if (piece.EditRate != 0) {
        if (i == 0) {
            piece.Time_Offset = 0;
            piece.Frame_Offset = 0;
        }
        if (next) {
            std::uint64_t end = piece.End_Frame;
            if (end == No_Value && piece.Duration_Frames != No_Value) end = piece.Entry_Frame + piece.Duration_Frames;
            const std::uint64_t frames =
                Repeated(end != No_Value && end >= piece.Entry_Frame ? end - piece.Entry_Frame : 0, piece);
            const double rate = source.Pieces[0]->EditRate != 0 ? source.Pieces[0]->EditRate : piece.EditRate;
            const std::uint64_t base_time = piece.Time_Offset == No_Value ? 0 : piece.Time_Offset;
            const std::uint64_t base_frame = piece.Frame_Offset == No_Value ? 0 : piece.Frame_Offset;
            next->Time_Offset = Bounded_Count(frames / rate * 1e9 + double(base_time));
            next->Frame_Offset = Bounded_Count(double(base_frame) + double(frames));
        }
        return;
    }
    // Without an edit rate the piece is measured by an analysis of its own, at the lowest parse speed (once per
    // file that the reference's pieces name); the process-wide settings stay as they are.
    const StreamKind kind = source.StreamKind > 0 && source.StreamKind < 7 ? static_cast<StreamKind>(source.StreamKind)
                                                                           : StreamKind::General;
    const auto measure_piece = [&] {
        Piece_Duration measured;
        std::unique_ptr<Nested_Analysis> measure = Make_Nested_Analysis();
        if (!measure) return measured;
        measure->Set_Option(u"File_KeepInfo", u"1");
        measure->Set_Option(u"File_ParseSpeed", u"0");
        measure->Set_Option(u"File_FileNameFormat", u"CSV");
        measure->Options().Reference_Chain = Config->Reference_Chain;
        measure->Options().Reference_Chain.push_back(Chain_Name(Parent->Source_Name));
        Confine_To_Names(*measure, piece.FileNames, piece.Ranges);
        // A piece measured alone: what it counts is its own.
        measure->Options().Piece_Sequence = std::make_shared<Piece_Sequence_Record>();
        measured.Opened = measure->Open_File(piece.FileNames.Join_Text()) != 0;
        if (measured.Opened) {
            measured.Duration = Field_Integer(*measure, kind, 0, u"Duration");
            measured.Frames = Field_Integer(*measure, kind, 0, u"FrameCount");
            measured.Video_Delay = Field_Integer(*measure, StreamKind::Video, 0, u"Delay");
        }
        return measured;
    };
    // The measure has no edit window: what tells two pieces' measures apart is their file (or part of it) alone.
    std::string identity = piece.FileNames.size() == 1 ? File_Identity(piece.FileNames[0]) : std::string();
    if (!identity.empty()) identity += piece.Ranges.Identity();
    Piece_Duration unshared;
    const Piece_Duration* known = nullptr;
    if (identity.empty()) {
        unshared = measure_piece();
        known = &unshared;
    } else {
        auto found = durations.find(identity);
        if (found == durations.end()) found = durations.emplace(identity, measure_piece()).first;
        known = &found->second;
    }
    const Piece_Duration& measured = *known;
    if (!measured.Opened) return;
    const std::uint64_t duration = measured.Duration;
    const std::uint64_t frames = measured.Frames;
    if (i == 0) {
        if (source.StreamKind == static_cast<std::int32_t>(StreamKind::Video) && Video_Delay == 0)
            Video_Delay = measured.Video_Delay * 1000000;
        piece.Time_Offset = Video_Delay;
        piece.Frame_Offset = 0;
    }
    if (next) {
        next->Time_Offset = Bounded_Count(double(Repeated(duration, piece)) * 1000000 +
                                          double(piece.Time_Offset == No_Value ? 0 : piece.Time_Offset));
        next->Frame_Offset = Bounded_Count(double(Repeated(frames, piece)) +
                                           double(piece.Frame_Offset == No_Value ? 0 : piece.Frame_Offset));
    }
}

namespace {

void Set_Edit_Window(Analysis_Config& config, const Referenced_Source_Piece& piece) {
    config.Edit_Range_Start = piece.Entry_Frame;
    if (piece.End_Frame != No_Value)
        config.Edit_Range_End = piece.End_Frame;
    else if (piece.Duration_Frames != No_Value)
        config.Edit_Range_End = piece.Entry_Frame + piece.Duration_Frames;
    else
        config.Edit_Range_End = No_Value;
    config.Edit_Range_Rate = piece.EditRate;
    config.Event_Frame_Offset = piece.Frame_Offset;
    config.Event_Time_Offset = piece.Time_Offset;
}

} // namespace

bool File__References_Resolver::Keeps_Analyses() const {
    if (!Config->Get_File_KeepInfo()) return false;
    return !Config->Get_File_IsReferenced() || Config->Get_File_NextPacket() || !Config->Shared_Callback ||
           Config->Shared_Callback->References.Keep_Analyses;
}

void File__References_Resolver::Forget_Kind(Referenced_Source& source) {
    if (Sources_Of_Kind_Known && source.StreamKind >= 0 &&
        source.StreamKind < static_cast<std::int32_t>(Sources_Of_Kind.size()))
        --Sources_Of_Kind[static_cast<std::size_t>(source.StreamKind)];
    source.StreamKind = Referenced_Source::Kind_Unknown;
    if (Sources_Of_Kind_Known) ++Sources_Of_Kind[Referenced_Source::Kind_Unknown];
}

bool File__References_Resolver::Others_Of_Kind(const Referenced_Source& source, std::int32_t kind) const {
    if (!Sources_Of_Kind_Known || kind < 0 || kind >= static_cast<std::int32_t>(Sources_Of_Kind.size())) return true;
    const std::uint64_t own = source.StreamKind == kind ? 1 : 0;
    return Sources_Of_Kind[static_cast<std::size_t>(kind)] > own;
}

void File__References_Resolver::Close_Current_Source(Referenced_Source& source) {
    if (Sources_Left) --Sources_Left;
    Forget_Kind(source);
    source.StreamPos = No_Value;
    if (source.Analysis) source.Size = Analysis_Total_Size(*source.Analysis);
    source.Analysis.reset();
}

bool File__References_Resolver::Drop_Parts_Outside(Referenced_Source& source) {
    std::uint64_t dropped = 0;
    WideString file; // the first file that lost parts
    // The parts past the file's end, of a list of one file whose size is known; true when none is left.
    const auto drop = [&](const vosk::WideStringList& names, Byte_Ranges& ranges, const WideString& written) {
        if (names.size() != 1 || ranges.empty()) return false;
        const std::uint64_t size = Named_File_Size(names[0]);
        if (size == No_Value) return false;
        const std::size_t before = ranges.Parts.size();
        std::erase_if(ranges.Parts, [size](const Byte_Range& part) { return part.End > size; });
        if (ranges.Parts.size() == before) return false;
        dropped += before - ranges.Parts.size();
        // Named as every other missing member is: as the reference writes it, not as it was found.
        const WideString name = written.empty() ? Url_Display_Form(names[0]) : written;
        if (file.empty()) file = name;
        for (std::size_t i = ranges.Parts.size(); i < before; ++i)
            Config->Send_Missing_Reference_Event(name);
        return ranges.empty();
    };
    bool nothing_left = false;
    if (source.Pieces.empty()) {
        nothing_left = drop(source.FileNames, source.Ranges, source.Source_Text);
    } else {
        std::erase_if(source.Pieces,
                      [&](const auto& piece) { return drop(piece->FileNames, piece->Ranges, piece->Source_Text); });
        nothing_left = source.Pieces.empty();
        if (!nothing_left && dropped != 0) {
            source.Pieces[0]->Time_Offset = 0;
            source.FileNames.Assign_Items(source.Pieces[0]->FileNames);
        }
    }
    if (dropped == 0) return true;
    const std::string of_file = " of \"" + file.Encode_Utf8() + "\" ";
    Parent->Add_Conformance_Message(
        "References",
        dropped == 1 ? "1 byte range" + of_file + "lies outside the file (or is no range), its segment is missing"
                     : std::to_string(dropped) + " byte ranges" + of_file +
                           "lie outside the file (or are no ranges), their segments are missing",
        1, StreamKind::General, 0);
    source.Missing_Members += dropped;
    if (!nothing_left) return true;
    source.Status |= Referenced_Source::Status_Finished;
    source.FileNames.clear();
    if (source.StreamKind > 0 && source.StreamKind < Referenced_Source::Kind_Unknown && source.StreamPos != No_Value)
        Parent->Fill_Field_By_Name(static_cast<StreamKind>(source.StreamKind), source.StreamPos, "Source_Info",
                                   u"Missing", true);
    return false;
}

bool File__References_Resolver::Open_Current_Source() {
    Referenced_Source& source = *Sources[Source_Current];
    source.Analysis_Size = No_Value;
    if (!Drop_Parts_Outside(source)) return true;
    // The record of the tree: made with the first analysis with references (Opening_Pass), which sets its limit.
    if (!Config->Shared_Callback) {
        Config->Shared_Callback = std::make_shared<Shared_Event_Callback>();
        Config->Shared_Callback->References.Limit = Referenced_Analyses_Limit(*Config);
        Config->Shared_Callback->References.Keep_Analyses =
            Config->Get_File_KeepInfo() || Config->Get_File_NextPacket();
        Owned_Record = Config->Shared_Callback;
    }
    Referenced_Analyses& record = Config->Shared_Callback->References;
    // A file that an earlier reference of the tree analysed is not read again: its analysis is merged once more.
    // Packet by packet, each reference reads its own packets, so nothing is shared there.
    if (!source.IsCircular && source.Pieces.size() <= 1 && source.FileNames.size() == 1 &&
        !Config->Get_File_NextPacket()) {
        source.Identity = File_Identity(source.FileNames[0]);
        if (!source.Identity.empty()) source.Identity += source.Ranges.Identity();
        const auto done = record.Done.find(source.Identity);
        if (!source.Identity.empty() && done != record.Done.end()) {
            source.Analysis = done->second.Analysis;
            source.Reused = true;
            if (done->second.User != Config) done->second.User = nullptr;
            return true;
        }
        // A file analysed in this run whose result could not be kept is not analysed again: its streams were
        // described where it was first reached.
        if (!source.Identity.empty() && record.Not_Kept.contains(source.Identity)) {
            source.Identity.clear();
            source.Status |= Referenced_Source::Status_Finished;
            source.Progress = 10000;
            return true;
        }
    }
    if (!source.IsCircular && record.Count >= record.Limit) {
        ++Left_Out;
        source.Identity.clear();
        source.Status |= Referenced_Source::Status_Finished;
        source.Progress = 10000;
        return true;
    }
    if (!source.IsCircular) ++record.Count;
    source.Analysis = Create_Sub_Analysis();
    if (!source.Analysis) {
        source.Status |= Referenced_Source::Status_Finished;
        return true;
    }

    if (Config->Get_File_ParseSpeed() >= 1) {
        // A composition whose resources name one part of a track file many times analyses that part once: later
        // pieces naming a part that the run analysed have no analysis of their own, and every new one counts
        // towards the limit of referenced analyses. Each piece has its own where each use is read: packet by
        // packet, where each piece reads its own packets; and in the DV analysis, whose frame events, rows and
        // sums go through every use of a file in the composition's order.
        const bool share = !Config->Get_File_NextPacket() && !Config->Get_File_DvDif_Analysis();
        if (share && !source.Pieces.empty()) {
            const std::string identity = Piece_Identity(*source.Pieces[0]);
            if (!identity.empty()) record.Pieces_Done.insert(identity);
        }
        Piece_Durations durations;
        for (std::size_t i = 0; i < source.Pieces.size(); ++i) {
            // A stop request (a Close) ends the work on the references too, whatever their number.
            if (Is_Stop_Requested(*Config)) break;
            Place_Piece_On_Timeline(source, i, durations);
            if (i == 0) continue;
            if (share) {
                const std::string identity = Piece_Identity(*source.Pieces[i]);
                if (!identity.empty() && record.Pieces_Done.contains(identity)) continue;
                if (record.Count >= record.Limit) {
                    ++Left_Out;
                    continue;
                }
                if (!identity.empty()) record.Pieces_Done.insert(identity);
            } else if (record.Count >= record.Limit) {
                ++Left_Out;
                continue;
            }
            ++record.Count;
            const std::uint64_t saved = Source_Current;
            source.Pieces[i]->Analysis = Create_Sub_Analysis();
            Source_Current = saved;
            if (source.Pieces[i]->Analysis) {
                Set_Edit_Window(source.Pieces[i]->Analysis->Options(), *source.Pieces[i]);
                Confine_To_Names(*source.Pieces[i]->Analysis, source.Pieces[i]->FileNames, source.Pieces[i]->Ranges);
                source.Pieces[i]->Analysis->Options().Piece_Sequence = source.Sequence;
            }
        }
        if (!source.Pieces.empty()) Set_Edit_Window(source.Analysis->Options(), *source.Pieces[0]);
    }

    if (source.IsCircular) {
        if (source.StreamKind > 0 && source.StreamKind < Referenced_Source::Kind_Unknown &&
            source.StreamPos != No_Value)
            Parent->Fill_Field_By_Name(static_cast<StreamKind>(source.StreamKind), source.StreamPos, "Source_Info",
                                       u"Circular");
        if (!Keeps_Analyses()) Close_Current_Source(source);
        source.FileNames.clear();
        source.Status |= Referenced_Source::Status_Finished;
        return true;
    }

    Read_Each_File_Once(source);
    Announce_Current_Source();
    if (source.Analysis->Open_File(source.FileNames.Join_Text()) == 0) {
        Config->Send_Missing_Reference_Event(source.Source_Text);
        if (source.StreamKind > 0 && source.StreamKind < Referenced_Source::Kind_Unknown &&
            source.StreamPos != No_Value)
            Parent->Fill_Field_By_Name(static_cast<StreamKind>(source.StreamKind), source.StreamPos, "Source_Info",
                                       u"Missing", true);
        if (!Keeps_Analyses()) Close_Current_Source(source);
        source.Status |= Referenced_Source::Status_Finished;
    }

    if (Config->Get_File_ParseSpeed() >= 1) {
        // Outside packet mode each piece is read whole here, its frames sent: what the merge takes of the later
        // pieces is the sequence's totals, which the latest piece that holds them has, so the others are freed
        // as soon as they are read (a composition of a thousand pieces holds a few analyses at a time), unless
        // the analyses are kept for seeking (File_KeepInfo).
        const bool read_whole = !Config->Get_File_NextPacket() && !Keeps_Analyses();
        std::size_t kept = 0;
        for (std::size_t i = 1; i < source.Pieces.size(); ++i) {
            if (Is_Stop_Requested(*Config)) break;
            std::unique_ptr<Nested_Analysis>& analysis = source.Pieces[i]->Analysis;
            if (!analysis) continue;
            analysis->Open_File(source.Pieces[i]->FileNames.Join_Text());
            if (!read_whole) continue;
            if (!Holds_Sequence_Totals(source, *analysis)) {
                analysis.reset();
                continue;
            }
            if (kept != 0) source.Pieces[kept]->Analysis.reset();
            kept = i;
        }
    }

    return !Config->Get_File_NextPacket();
}

bool File__References_Resolver::Holds_Sequence_Totals(const Referenced_Source& source, Nested_Analysis& analysis) {
    File__Analyze* parser = analysis.Result_Parser();
    if (!source.Sequence || !parser) return false;
    for (std::size_t k = 1; k < StreamKind_Count; ++k) {
        const auto kind = static_cast<StreamKind>(k);
        for (std::uint64_t position = 0; position < parser->Count_Streams(kind); ++position)
            for (const std::string& name : source.Sequence->Total_Fields)
                if (!parser->Query_Field_By_Name_Ref(kind, position, name.c_str()).empty()) return true;
    }
    return false;
}

// A list of files read as one (a playlist's segments) that names a file again reads it once, where it is first
// named: a list that names two files in turn a million times costs the two files, not a million reads.
void File__References_Resolver::Read_Each_File_Once(Referenced_Source& source) {
    if (source.FileNames.size() < 2) return;
    std::set<std::string> met;
    vosk::WideStringList kept;
    kept.Set_Separator(0, u",");
    for (const WideString& name : source.FileNames) {
        const std::string identity = File_Identity(name);
        if (identity.empty() || met.insert(identity).second) kept.push_back(name);
    }
    const std::size_t repeated = source.FileNames.size() - kept.size();
    if (repeated == 0) return;
    source.FileNames.Assign_Items(kept);
    Parent->Add_Conformance_Message("References",
                                    std::to_string(repeated) +
                                        " names of a file list name a file named before them: each file is read once",
                                    1, StreamKind::General, 0);
}

void File__References_Resolver::Announce_Current_Source() {
    Referenced_Source& source = *Sources[Source_Current];
    if (Last_Announced_ID == source.StreamID && Last_Announced_ID != No_Value) return;
    WideString name;
    if (source.Analysis) {
        const Analysis_Config& options = source.Analysis->Options();
        if (options.File_Names_Pos >= 1 && options.File_Names_Pos < options.File_Names.size())
            name = options.File_Names[options.File_Names_Pos];
    }
    if (name.empty()) name = source.FileNames.empty() ? source.Source_Text : source.FileNames[0];
    name = Url_Display_Form(name);
    if (source.Analysis)
        source.Analysis->Options().Send_File_Change_Event(name);
    else
        Config->Send_File_Change_Event(name);
    Last_Announced_ID = source.StreamID;
}

bool File__References_Resolver::Current_Timestamp(const Referenced_Source& source, std::uint64_t& time) const {
    Nested_Analysis* analysis = source.Analysis.get();
    const Referenced_Source_Piece* piece = nullptr;
    if (source.Piece_Current < source.Pieces.size()) {
        piece = source.Pieces[source.Piece_Current].get();
        if (source.Piece_Current != 0) analysis = piece->Analysis.get();
    } else if (!source.Pieces.empty()) {
        return false; // past its last piece
    }
    if (!analysis) return false;
    File__Analyze* parser = analysis->Result_Parser();
    std::uint64_t dts = parser ? parser->Timing_Current.DTS : No_Value;
    if (dts == No_Value) {
        dts = 0;
    } else {
        const std::uint64_t offset = analysis->Options().Event_Time_Offset;
        if (offset != No_Value) dts = dts >= offset ? dts - offset : 0;
    }
    if (piece && piece->Time_Offset != No_Value) dts += piece->Time_Offset;
    time = dts;
    return true;
}

bool File__References_Resolver::Too_Far_Ahead(const Referenced_Source& source) const {
    if (Interleave_Window == No_Value || (source.Status & Referenced_Source::Status_Finished) ||
        DTS_Minimal == No_Value)
        return false;
    if (!source.Analysis) return false;
    File__Analyze* own = source.Analysis->Result_Parser();
    if (!own || own->Timing_Current.DTS == No_Value) return false;
    std::uint64_t t = 0;
    if (!Current_Timestamp(source, t)) return false;
    if (source.Piece_Current < source.Pieces.size()) {
        const Referenced_Source_Piece& piece = *source.Pieces[source.Piece_Current];
        if (piece.EditRate != 0 && piece.Entry_Frame != 0) {
            const auto c = static_cast<std::uint64_t>(std::llround(double(piece.Entry_Frame) / piece.EditRate * 1e9));
            t = c < t ? t - c : 0;
        }
    }
    return Interleave_Window + DTS_Minimal < t;
}

void File__References_Resolver::Parse_Current_Source() {
    Referenced_Source& source = *Sources[Source_Current];
    if (!source.Analysis && !source.FileNames.empty() && !(source.Status & Referenced_Source::Status_Finished))
        if (!Open_Current_Source()) return;
    if (!source.Analysis) return;
    if (Too_Far_Ahead(source)) return;

    if (Config->Has_Event_Callback() && !(source.Status & Referenced_Source::Status_Finished) && !source.Reused) {
        Announce_Current_Source();
        if (source.Piece_Current == 0) {
            source.Status = source.Analysis->Parse_Next_Packet();
            if (source.Status & Status_More_Packets) {
                if (!source.Size_Counted && Analysis_Total_Size(*source.Analysis) != No_Value) {
                    source.Size_Counted = true;
                    if (Sizes_Pending && --Sizes_Pending == 0) Distribute_Read_Size();
                }
                Config->Demux_Event_Sent = true;
                return;
            }
            source.Piece_Current = 1;
            // Outside packet mode the later pieces were read whole when they were opened: their frames were
            // delivered then and are not read a second time.
            if (Config->Get_File_ParseSpeed() < 1 || !Config->Get_File_NextPacket())
                source.Piece_Current = source.Pieces.size();
            else if (source.Pieces.size() > 1 && source.Pieces[1]->Analysis)
                source.Pieces[1]->Analysis->Set_Option(u"File_Seek", u"0");
        }
        if (Config->Get_File_ParseSpeed() < 1) source.Piece_Current = source.Pieces.size();
        while (source.Piece_Current < source.Pieces.size()) {
            Referenced_Source_Piece& piece = *source.Pieces[source.Piece_Current];
            if (piece.Analysis) {
                const std::uint32_t status = piece.Analysis->Parse_Next_Packet();
                if (status & Status_More_Packets) {
                    Config->Demux_Event_Sent = true;
                    return;
                }
            }
            ++source.Piece_Current;
            if (source.Piece_Current < source.Pieces.size() && source.Pieces[source.Piece_Current]->Analysis)
                source.Pieces[source.Piece_Current]->Analysis->Set_Option(u"File_Seek", u"0");
        }
        if (Sources_Left) --Sources_Left;
    }
    source.Status |= Referenced_Source::Status_Finished;

    // Only a finished analysis is offered to later references, so that none ever sees one half read; one that
    // would take the streams kept past their bound is not, and a later reference analyses its file again. Offered
    // before it is merged: the analyses it makes go then, before the merge makes the parent's streams.
    if (!source.Identity.empty() && !source.Reused && source.Analysis && Config->Shared_Callback) {
        Referenced_Analyses& record = Config->Shared_Callback->References;
        const std::uint64_t streams = Streams_Held(*source.Analysis);
        if (!Make_Room(record, &source.Analysis->Options(), streams)) {
            ++Not_Kept;
            record.Not_Kept.insert(source.Identity);
        } else if (record.Done.emplace(source.Identity, Kept_Analysis{source.Analysis, streams, Config}).second)
            record.Kept_Streams += streams;
    }
    Merge_Current_Source();

    if (!Keeps_Analyses()) {
        Forget_Kind(source);
        source.StreamPos = No_Value;
        source.Progress = 10000;
        if (source.Pieces.empty()) {
            if (source.Analysis) source.Size = Analysis_Total_Size(*source.Analysis);
        } else if (source.Size == No_Value) {
            Bytes_Met met;
            source.Size = Piece_Size(*source.Pieces[0], met) + Later_Pieces_Size(source);
        }
        source.Analysis.reset();
    }
}

void File__References_Resolver::Distribute_Read_Size() {
    const std::uint64_t read_size = Config->Get_File_Buffer_Read_Size();
    std::uint64_t sum = 0;
    for (const auto& source : Sources)
        if (source->Analysis && Analysis_Total_Size(*source->Analysis) != No_Value)
            sum += Analysis_Total_Size(*source->Analysis);
    if (Sources.empty() || sum == 0) return;
    for (const auto& source : Sources) {
        if (!source->Analysis) continue;
        const std::uint64_t size = Analysis_Total_Size(*source->Analysis);
        const double share = size == No_Value ? 0 : std::round(double(size) / double(sum) * double(read_size));
        std::uint64_t power = 1;
        while (double(power) < share && power < (1ull << 62))
            power <<= 1;
        source->Analysis->Set_Option(u"File_Buffer_Read_Size", Parse_Decimal(power));
    }
}

// The sizes of local named files (a URL counts nothing), each file asked once however often it is named: within
// the list, and, for lists of one file (a master's variants naming the same playlists thousands of times), over
// the references of the resolver.
std::uint64_t File__References_Resolver::Named_Files_Size(const vosk::WideStringList& names, const Byte_Ranges& parts) {
    if (names.size() == 1) {
        const std::uint64_t size = Named_File_Size(names[0]);
        if (size == No_Value) return names[0].find(u"://") != WideString::npos ? 0 : No_Value;
        return parts.empty() ? size : parts.Bytes_Within(size);
    }
    std::map<WideString, std::uint64_t> asked;
    std::uint64_t sum = 0;
    for (const WideString& name : names) {
        if (name.find(u"://") != WideString::npos) continue;
        auto found = asked.find(name);
        if (found == asked.end()) found = asked.emplace(name, vosk::Os_File::Get_Size_Of_Named(name)).first;
        sum += found->second;
    }
    return sum;
}

std::uint64_t File__References_Resolver::Named_File_Size(const WideString& name) {
    if (name.find(u"://") != WideString::npos) return No_Value;
    auto found = Single_File_Sizes.find(name);
    if (found == Single_File_Sizes.end())
        found = Single_File_Sizes.emplace(name, vosk::Os_File::Get_Size_Of_Named(name)).first;
    return found->second;
}

std::uint64_t File__References_Resolver::Piece_Size(const Referenced_Source_Piece& piece, Bytes_Met& met,
                                                    bool* all_new) {
    if (all_new) *all_new = true;
    std::uint64_t sum = 0;
    for (const WideString& name : piece.FileNames) {
        if (name.find(u"://") != WideString::npos) continue;
        const std::uint64_t size = Named_File_Size(name);
        if (size == No_Value) continue;
        std::vector<Byte_Range>& counted = met[name];
        const std::vector<Byte_Range> whole{{0, size}};
        const std::vector<Byte_Range>& parts =
            piece.FileNames.size() == 1 && !piece.Ranges.empty() ? piece.Ranges.Parts : whole;
        for (const Byte_Range& named : parts) {
            const Byte_Range part{std::min(named.Begin, size), std::min(named.End, size)};
            if (part.End <= part.Begin) continue;
            // The bytes of the part that no part counted before holds, then the part joined to those counted
            // (kept in order, none overlapping).
            std::uint64_t seen = 0;
            for (const Byte_Range& before : counted)
                if (before.End > part.Begin && before.Begin < part.End)
                    seen += std::min(before.End, part.End) - std::max(before.Begin, part.Begin);
            sum += part.End - part.Begin - seen;
            if (seen != 0 && all_new) *all_new = false;
            Byte_Range joined = part;
            std::vector<Byte_Range> kept;
            for (const Byte_Range& before : counted) {
                if (before.End < joined.Begin || before.Begin > joined.End) {
                    kept.push_back(before);
                } else {
                    joined.Begin = std::min(joined.Begin, before.Begin);
                    joined.End = std::max(joined.End, before.End);
                }
            }
            kept.insert(std::upper_bound(kept.begin(), kept.end(), joined,
                                         [](const Byte_Range& a, const Byte_Range& b) { return a.Begin < b.Begin; }),
                        joined);
            counted = std::move(kept);
        }
    }
    return sum;
}

// Asked once per reference: the loop updates the sizes after every step of every reference, and a composition may
// name one file in each of a million pieces. A file (or part of one) that an earlier piece names counts once: Periods
// of one initialization segment, time lines of one file's byte ranges.
std::uint64_t File__References_Resolver::Later_Pieces_Size(Referenced_Source& source) {
    if (source.Later_Pieces_Size == No_Value) {
        Bytes_Met met;
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < source.Pieces.size(); ++i) {
            const std::uint64_t size = Piece_Size(*source.Pieces[i], met);
            if (i != 0) sum += size;
        }
        source.Later_Pieces_Size = sum;
    }
    return source.Later_Pieces_Size;
}

// A finished analysis outside packet mode reads nothing more: its size is asked once, not at every step of the
// loop over the references (a playlist naming one variant four thousand times would ask it sixteen million times).
std::uint64_t File__References_Resolver::Source_Analysis_Size(Referenced_Source& source) const {
    if (source.Analysis_Size != No_Value) return source.Analysis_Size;
    const std::uint64_t size = Analysis_Total_Size(*source.Analysis);
    if ((source.Status & Referenced_Source::Status_Finished) && !Config->Get_File_NextPacket())
        source.Analysis_Size = size;
    return size;
}

std::uint64_t File__References_Resolver::Size_Term(Referenced_Source& source, bool ignore) {
    // A file that several roads of the package reach counts once, with what it names, at the reference that
    // analysed it.
    if (source.Reused) return 0;
    if (source.Size != No_Value) return source.Size;
    if (source.Analysis && Source_Analysis_Size(source) != No_Value)
        return Source_Analysis_Size(source) + (!ignore && source.Pieces.size() > 1 ? Later_Pieces_Size(source) : 0);
    if (ignore || (source.Status & Referenced_Source::Status_Finished)) return 0;
    if (source.Named_Size == No_Value) {
        Bytes_Met met;
        source.Named_Size = source.Pieces.empty() ? Named_Files_Size(source.FileNames, source.Ranges)
                                                  : Piece_Size(*source.Pieces[0], met) + Later_Pieces_Size(source);
    }
    return source.Named_Size;
}

double File__References_Resolver::Progress_Term(Referenced_Source& source) {
    if (source.Reused) return 0;
    if (!source.Analysis) return source.Size != No_Value ? double(source.Size) : 0;
    const std::uint64_t size = Source_Analysis_Size(source);
    if (source.Progress < 10000) {
        source.Progress = source.Analysis->Get_Progress();
        return source.Progress != 0 && size != No_Value ? double(float(source.Progress) / 10000.0f * float(size)) : 0;
    }
    return size != No_Value ? double(size) : 0;
}

void File__References_Resolver::Update_Sizes() {
    const bool ignore = Config->Get_File_IgnoreSequenceFileSize();
    std::uint64_t total = Own_Size();
    for (const auto& source : Sources)
        total += Size_Term(*source, ignore);
    Total_Size = total;
}

void File__References_Resolver::Send_Step_Event() {
    Event_Record_Header record;
    Parent->Init_Event_Record(&record, Event_Code_Reference_Event, Event_Size_Reference_Event);
    Config->Send_Event(nullptr, &record, Event_Size_Reference_Event, Parent->Source_Name);
}

namespace {

// The parent's new streams are numbered once when the loop returns, not at each merge: a master naming thousands
// of variants would otherwise write the counts and positions of every stream of a kind at each of them.
class Deferred_Stream_Numbers {
public:
    explicit Deferred_Stream_Numbers(File__Analyze& parser)
        : Parser(parser), Outer(parser.Stream_Numbers_Are_Deferred()) {
        Parser.Defer_Stream_Numbers();
    }
    ~Deferred_Stream_Numbers() {
        if (!Outer) Parser.Number_Deferred_Streams();
    }
    Deferred_Stream_Numbers(const Deferred_Stream_Numbers&) = delete;
    Deferred_Stream_Numbers& operator=(const Deferred_Stream_Numbers&) = delete;

private:
    File__Analyze& Parser;
    const bool Outer; // the numbering already waited for a caller of the loop
};

} // namespace

void File__References_Resolver::Run_Loop() {
    const Deferred_Stream_Numbers numbers(*Parent);
    // How many references of each kind there are, kept while the loop runs (only its steps change a kind): a merge
    // then looks through the references for those of its kinds only when there are others.
    Sources_Of_Kind.fill(0);
    for (const auto& source : Sources)
        if (source->StreamKind >= 0 && source->StreamKind < static_cast<std::int32_t>(Sources_Of_Kind.size()))
            ++Sources_Of_Kind[static_cast<std::size_t>(source->StreamKind)];
    Sources_Of_Kind_Known = true;
    struct Forget_On_Return {
        bool& Known;
        ~Forget_On_Return() { Known = false; }
    } const forget{Sources_Of_Kind_Known};
    // Outside packet mode a step changes nothing but its own reference: the bytes done and the sizes of the others
    // are kept, and only the current reference's are asked again (a master naming thousands of variants would
    // otherwise go through all of them at each of them).
    const bool ignore = Config->Get_File_IgnoreSequenceFileSize();
    const bool step_changes_one = !Config->Get_File_NextPacket() && Interleave_Window == No_Value;
    std::vector<double> progress_terms;
    std::vector<std::uint64_t> size_terms;
    double progress_sum = 0;
    std::uint64_t size_sum = 0;
    while (Source_Current < Sources.size()) {
        Referenced_Source& current = *Sources[Source_Current];
        if (!(current.Status & Referenced_Source::Status_Finished)) Parse_Current_Source();

        DTS_Minimal = No_Value;
        double progress_bytes = 0;
        if (!step_changes_one) {
            for (std::size_t i = 0; i < Sources.size(); ++i) {
                Referenced_Source& source = *Sources[i];
                progress_bytes += Progress_Term(source);
                std::uint64_t time = 0;
                if (Interleave_Window != No_Value && Source_Current < Sources.size() &&
                    !(Sources[Source_Current]->Status & Referenced_Source::Status_Finished) &&
                    Current_Timestamp(source, time) && time < DTS_Minimal)
                    DTS_Minimal = time;
            }
            Update_Sizes();
        } else {
            if (progress_terms.size() != Sources.size()) {
                progress_terms.assign(Sources.size(), 0);
                size_terms.assign(Sources.size(), 0);
                progress_sum = 0;
                size_sum = 0;
                for (std::size_t i = 0; i < Sources.size(); ++i) {
                    progress_terms[i] = Progress_Term(*Sources[i]);
                    progress_sum += progress_terms[i];
                    size_terms[i] = Size_Term(*Sources[i], ignore);
                    size_sum += size_terms[i];
                }
            } else {
                progress_sum -= progress_terms[Source_Current];
                progress_terms[Source_Current] = Progress_Term(current);
                progress_sum += progress_terms[Source_Current];
                size_sum -= size_terms[Source_Current];
                size_terms[Source_Current] = Size_Term(current, ignore);
                size_sum += size_terms[Source_Current];
            }
            progress_bytes = progress_sum;
            Total_Size = Own_Size() + size_sum;
        }
        if (Total_Size != 0 && Total_Size != No_Value)
            Config->Set_Read_Progress(static_cast<float>(progress_bytes / double(Total_Size)));

        Send_Step_Event();

        const bool wrap = Config->Get_File_NextPacket() && Sources_Left != 0;
        Referenced_Source& after = *Sources[Source_Current];
        bool input_left = false;
        if (after.Analysis)
            if (File__Analyze* parser = after.Analysis->Result_Parser())
                input_left = parser->Buffer_Cursor < parser->Buffer_Length;
        if (Demux_Interleave && !input_left) {
            ++Source_Current;
            if (Source_Current >= Sources.size() && wrap) Source_Current = 0;
            if (Config->Demux_Event_Sent) return;
        } else {
            if (Config->Demux_Event_Sent) return;
            ++Source_Current;
            if (Source_Current >= Sources.size() && Demux_Interleave && wrap) Source_Current = 0;
        }
    }

    if (Left_Out != 0) {
        Parent->Add_Conformance_Message("References",
                                        std::to_string(Left_Out) + " referenced files are not analysed: the limit of " +
                                            std::to_string(Config->Shared_Callback->References.Limit) +
                                            " referenced analyses (File_References_Limit) was reached",
                                        1, StreamKind::General, 0);
        Left_Out = 0;
    }
    if (Not_Kept != 0) {
        Parent->Add_Conformance_Message(
            "References",
            std::to_string(Not_Kept) + (Not_Kept == 1 ? " referenced result is" : " referenced results are") +
                " not kept for reuse: their size would take the results kept past " +
                std::to_string(Config->Shared_Callback->References.Kept_Streams_Limit) + " streams",
            1, StreamKind::General, 0);
        Not_Kept = 0;
    }
    if (Owned_Record) Owned_Record->References.Clear_Done();

    Update_Sizes();
    if (Config->Get_File_IgnoreSequenceFileSize()) {
        Parent->Clear_Field_By_Name(StreamKind::General, 0, "FileSize");
    } else if (Total_Size != Own_Size()) {
        Parent->Fill_Field_By_Name(StreamKind::General, 0, "FileSize", Parse_Decimal(Total_Size), true);
        Parent->Fill_Field_By_Name(StreamKind::General, 0, "StreamSize", Parse_Decimal(Own_Size()), true);
    }
}

bool File__References_Resolver::Obtain_Duration() {
    if (Duration_Seconds != 0) return true;
    WideString name = Parent->Source_Name;
    if (Main_Seen)
        for (const auto& source : Sources)
            if (source->IsMain && !source->FileNames.empty()) name = source->FileNames[0];
    if (!Can_Reopen_Source(name)) return false;
    std::unique_ptr<Nested_Analysis> probe = Make_Nested_Analysis();
    if (!probe) return false;
    probe->Set_Option(u"File_KeepInfo", u"1");
    probe->Set_Option(u"File_ParseSpeed", u"0");
    probe->Options().Reference_Chain = Config->Reference_Chain;
    if (probe->Open_File(name) == 0) return false;
    Duration_Seconds = probe->Get_Field_By_Name(StreamKind::General, 0, u"Duration").Parse_Float64() / 1000.0;
    return true;
}

std::int64_t File__References_Resolver::Seek_Sources(std::uint64_t method, std::uint64_t value) {
    if (method > 3) return 0;
    for (Source_Current = 0; Source_Current < Sources.size(); ++Source_Current) {
        Referenced_Source& source = *Sources[Source_Current];
        if (!source.Analysis && !source.FileNames.empty()) Open_Current_Source();
    }
    Sources_Left = Sources.size();

    const auto finish = [&](std::int64_t result) {
        Source_Current = 0;
        Reset_After_Seek();
        return result;
    };
    const auto reset_status = [&] {
        for (auto& source : Sources)
            source->Status = 0;
    };

    // The piece whose start (read by the accessor) is the last one not after the target.
    const auto choose_piece = [](const Referenced_Source& source, std::uint64_t target, auto start_of) {
        std::size_t chosen = 0;
        for (std::size_t i = 0; i < source.Pieces.size(); ++i)
            if (start_of(*source.Pieces[i]) != No_Value && start_of(*source.Pieces[i]) <= target) chosen = i;
        return chosen;
    };
    const auto offset_ms = [](Nested_Analysis& analysis) {
        const std::uint64_t offset = analysis.Options().Event_Time_Offset;
        return offset == No_Value ? std::uint64_t(0) : offset / 1000000;
    };

    if (method == 0 && value == 0) {
        bool all_empty = true;
        for (auto& source : Sources)
            if (source->Analysis) {
                source->Piece_Current = 0;
                all_empty = source->Analysis->Set_Option(u"File_Seek", u"0").empty() && all_empty;
            }
        reset_status();
        return finish(all_empty ? 1 : -1);
    }

    if (method == 0 || method == 1) {
        Update_Sizes();
        std::uint64_t target_ms = 0;
        if (method == 0) {
            if (Total_Size == No_Value || value > Total_Size) return 2;
            if (!Obtain_Duration()) return -1;
            target_ms = static_cast<std::uint64_t>(double(value) * Duration_Seconds / double(Total_Size) * 1000.0);
        } else {
            if (!Obtain_Duration()) return -1;
            target_ms = static_cast<std::uint64_t>(double(value) * Duration_Seconds / 10.0);
        }
        bool all_empty = true;
        for (auto& source : Sources) {
            if (!source->Analysis) continue;
            const std::uint64_t target_ns = target_ms * 1000000;
            if (source->Pieces.size() < 2 || target_ns < source->Pieces[1]->Time_Offset) {
                source->Piece_Current = 0;
                all_empty = source->Analysis
                                ->Set_Option(u"File_Seek",
                                             Format_Milliseconds_As_Time(target_ms + offset_ms(*source->Analysis)))
                                .empty() &&
                            all_empty;
                continue;
            }
            const std::size_t i =
                choose_piece(*source, target_ns, [](const Referenced_Source_Piece& p) { return p.Time_Offset; });
            Nested_Analysis* analysis = i == 0 ? source->Analysis.get() : source->Pieces[i]->Analysis.get();
            if (!analysis) {
                all_empty = false;
                continue;
            }
            const bool done =
                analysis->Set_Option(u"File_Seek", Format_Milliseconds_As_Time(target_ms + offset_ms(*analysis)))
                    .empty();
            if (done) source->Piece_Current = i;
            all_empty = done && all_empty;
        }
        reset_status();
        if (method == 1) return finish(all_empty ? 1 : 2);
        return finish(all_empty ? 1 : -1);
    }

    for (auto& source : Sources) {
        if (!source->Analysis) continue;
        const bool by_time = method == 2;
        const auto start_of = [by_time](const Referenced_Source_Piece& p) {
            return by_time ? p.Time_Offset : p.Frame_Offset;
        };
        const auto seek_text = [&](Nested_Analysis& analysis, std::uint64_t local) {
            if (by_time) {
                const std::uint64_t offset = analysis.Options().Event_Time_Offset;
                return WideString().Format_Duration_Int64u((local + (offset == No_Value ? 0 : offset)) / 1000000);
            }
            return WideString(WideString(u"Frame=") + Parse_Decimal(local));
        };
        if (source->Pieces.size() < 2 || value < start_of(*source->Pieces[1])) {
            source->Piece_Current = 0;
            if (!source->Analysis->Set_Option(u"File_Seek", seek_text(*source->Analysis, value)).empty()) return 2;
            continue;
        }
        const std::size_t i = choose_piece(*source, value, start_of);
        Nested_Analysis* analysis = i == 0 ? source->Analysis.get() : source->Pieces[i]->Analysis.get();
        if (!analysis) return 2;
        const std::uint64_t local = by_time ? value : value - start_of(*source->Pieces[i]);
        if (!analysis->Set_Option(u"File_Seek", seek_text(*analysis, local)).empty()) return 2;
        source->Piece_Current = i;
    }
    reset_status();
    return finish(1);
}

void File__References_Resolver::Reset_After_Seek() {
    Parent->Resync_After_Jump();
    for (auto& source : Sources) {
        source->Analysis_Size = No_Value;
        if (source->Analysis) source->Analysis->Reset_After_Jump();
    }
    DTS_Minimal = No_Value;
    Config->Demux_Event_Sent = true;
}

} // namespace orbicle
