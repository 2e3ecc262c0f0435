// File__References_Resolver: opens the files that a parser's own file refers to, each with an analysis of its own,
// merges the streams found there into the parser's stream tables, and, when the application reads packet by
// packet, drives those analyses a packet at a time.
//
// The parser describes each referenced file as a Referenced_Source and hands it over with Add_Source; when it
// finishes it calls Open_Sources. The first call tidies the list (IDs, order, channel and language words of
// per-channel audio names), resolves each name against the parser's folder and decides whether it may be opened:
// only regular files inside the package folder (the folder of the parser's file, or the package root the parser
// declares), unless the analysis option "File_References_Scope" allows any local file ("Local") or also URLs
// ("All"). A name that is refused, missing, or already open in the chain of referencing analyses is reported
// (missing-file event, "Source_Info") and never opened; nested referencing stops at Max_Nesting levels.
//
// Files: File__References_Resolver.cpp (records, opening pass), File__References_Resolver_Parse.cpp (the
// referenced analyses, the loop, progress and seeking), File__References_Resolver_Merge.cpp (the merge).
#pragma once

#include "framework/Referenced_Source.h"

#include "WideString.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orbicle {

class Analysis_Config;
class File__Analyze;

class File__References_Resolver {
public:
    // References kept per parser; further ones are dropped with one message.
    static constexpr std::size_t Max_Sources = 4096;
    // Referenced analyses nest at most this deep.
    static constexpr std::size_t Max_Nesting = 16;
    // How far one referenced analysis may run ahead of the slowest in interleaved packet mode (nanoseconds).
    static constexpr std::uint64_t Interleave_Window_Default = 250000000;

    File__References_Resolver(File__Analyze* parent, Analysis_Config* config);
    ~File__References_Resolver();
    File__References_Resolver(const File__References_Resolver&) = delete;
    File__References_Resolver& operator=(const File__References_Resolver&) = delete;

    // Appends the reference, which the resolver owns from then on; false (and the reference dropped) past
    // Max_Sources.
    bool Add_Source(std::unique_ptr<Referenced_Source> source);
    // The first call: the opening pass, then the loop over the references; later calls (packet mode): the loop.
    void Open_Sources();
    // Method 0 byte offset in the total size, 1 ten-thousandths of the content, 2 nanoseconds, 3 frame number.
    // Answers 1 done, 2 refused, -1 failure, 0 unknown method.
    std::int64_t Seek_Sources(std::uint64_t method, std::uint64_t value);
    std::uint64_t Count_Sources() const { return Sources.size(); }

    // ---- Lists of a composition (a playlist whose tracks come once per segment) ----
    // counts: how many references each segment added, in list order, from the reference at first on. With two
    // segments or more, when every segment that holds a kind holds as many references of it as the first one does,
    // the references of the later segments are joined, as further pieces, to the reference of the same kind and
    // rank that came first; the list is then renumbered (IDs 1, 2 ...). Segments that disagree change nothing.
    void Merge_Sources_By_Segment(const std::vector<std::uint64_t>& counts, std::uint64_t first = 0);
    // Every piece file name equal to from becomes to, and the reference keeps from as its "UniqueID" field.
    void Replace_File_Name(const vosk::WideString& from, const vosk::WideString& to);
    // The same for each pair (from, to) in turn, with the result of as many calls of Replace_File_Name, in a time
    // that grows with the number of pairs and names, not with their product (an asset map of every asset of a
    // long composition).
    void Replace_File_Names(const std::vector<std::pair<vosk::WideString, vosk::WideString>>& replacements);
    // Every piece that uses the essence descriptor id gets the field (name, value).
    void Set_Piece_Field_By_Encoding(const std::string& id, const std::string& name, const std::string& value);
    // Set_Piece_Field_By_Encoding for each (id, value) of the map in key order, in one walk over the pieces.
    void Set_Piece_Fields_By_Encoding(const std::map<std::string, std::string>& values, const std::string& name);

    // ---- The confinement of a file that a parser opens by itself (a companion document, a clip's media file) ----
    // True when the local name may be opened. A name in a "file:" URL form is decoded as the opening pass decodes
    // referenced names, and a relative name is taken in base_folder. It may be opened when, after following links,
    // it names a regular file inside the package folder (the folder of the name when package_folder is empty; the
    // current folder for a name without one), or, with a wider references scope, any regular file; a pipe, a
    // device, a folder and a URL never. The name to open (links followed) goes into opened.
    static bool Check_Local_File(const vosk::WideString& name, const vosk::WideString& base_folder,
                                 const vosk::WideString& package_folder, std::uint8_t scope, vosk::WideString& opened);

    // The status queries that the check of referenced local names has made since the program started (on every
    // thread): a name that a listing of its folder shows missing costs none.
    static std::uint64_t Name_Status_Queries();

    // ---- Steps (public for the parsers that drive parts of them and for tests) ----
    // Channel positions and languages from the words of per-channel audio file names.
    static void Derive_Channels_And_Languages(std::vector<std::unique_ptr<Referenced_Source>>& sources);
    std::unique_ptr<Nested_Analysis> Create_Sub_Analysis();
    bool Open_Current_Source();
    void Announce_Current_Source();
    void Parse_Current_Source();
    void Update_Sizes();
    void Distribute_Read_Size();
    void Merge_Current_Source();
    void Merge_Stream();
    void Fill_Source_List();
    void Reset_After_Seek();

    // ---- State ----
    bool Single_Source_Without_ID = false;
    std::uint64_t ID_Max = 0;
    std::vector<std::unique_ptr<Referenced_Source>> Sources;
    std::uint64_t Source_Current = 0;
    bool Pieces_Per_File = false;
    bool Main_Seen = false;
    bool Main_General_Filled = false;
    File__Analyze* Parent = nullptr;
    Analysis_Config* Config = nullptr;
    bool Initialised = false;
    bool Demux_Interleave = false;
    std::uint64_t Sources_Left = 0;
    std::uint64_t Sizes_Pending = 0;
    double FrameRate = 0;
    double Duration_Seconds = 0;
    std::uint32_t Merge_Kind = 0;
    std::uint64_t Merge_Pos_In_Source = 0;
    std::uint64_t Merge_Pos_In_Parent = 0;
    std::uint64_t DTS_Minimal = No_Value;
    std::uint64_t Interleave_Window = No_Value;
    std::uint64_t Last_Announced_ID = No_Value;
    std::uint64_t Video_Delay = 0;
    // The folder that holds the whole package (a P2 card's CONTENTS folder); empty: the parent's own folder.
    vosk::WideString Package_Folder;
    // Total size of the parent and its references, as progress and "FileSize" count it.
    std::uint64_t Total_Size = No_Value;

private:
    // False when the call ends after the pass (packet mode).
    bool Opening_Pass();
    void Resolve_Current_Source();
    void Run_Loop();
    void Close_Current_Source(Referenced_Source& source);
    // The reference's kind becomes unknown (it is merged or closed), the count of each kind kept.
    void Forget_Kind(Referenced_Source& source);
    // Whether a reference other than this one may have the kind: false only when the counts kept while the loop runs
    // say there is none.
    bool Others_Of_Kind(const Referenced_Source& source, std::int32_t kind) const;
    std::array<std::uint64_t, 8> Sources_Of_Kind{}; // by StreamKind, Kind_Unknown (7) included
    bool Sources_Of_Kind_Known = false;
    void Read_Each_File_Once(Referenced_Source& source);
    // The sizes of the named local files; for a list of one file read in parts, the size of those parts.
    std::uint64_t Named_Files_Size(const vosk::WideStringList& names, const Byte_Ranges& parts = Byte_Ranges());
    // The size of one named local file, asked once; No_Value for a URL or a file whose size cannot be read.
    std::uint64_t Named_File_Size(const vosk::WideString& name);
    // The sizes asked of the files that lists of one name named.
    std::map<vosk::WideString, std::uint64_t> Single_File_Sizes;
    // What the reference adds to the total size, and to the bytes done for the progress (its progress taken from
    // its analysis first).
    std::uint64_t Size_Term(Referenced_Source& source, bool ignore);
    double Progress_Term(Referenced_Source& source);
    std::uint64_t Later_Pieces_Size(Referenced_Source& source);
    // The bytes the reference's analysis stands for (it has one).
    std::uint64_t Source_Analysis_Size(Referenced_Source& source) const;
    void Report_Missing(Referenced_Source& source);
    // The reference's names came from its pieces, each naming several files (a playlist's time lines): each piece
    // takes back its own names as resolved (those of missing files left out), and the reference names the first
    // piece's files.
    static void Share_Names_Among_Pieces(Referenced_Source& source, const vosk::WideStringList& resolved,
                                         const std::vector<std::size_t>& missing);
    // Some of the reference's names (the indexes given) name no file: the others are analysed.
    void Report_Missing_Members(Referenced_Source& source, const std::vector<std::size_t>& missing);
    void Report_Refused(const Referenced_Source& source, const char* why);
    // Byte ranges of the reference (or of its pieces) that its file does not hold name no bytes of it: their
    // segments are missing, as a missing file is, and a piece left with none is no part of the sequence. False when
    // nothing of the reference is left.
    bool Drop_Parts_Outside(Referenced_Source& source);
    bool Current_Timestamp(const Referenced_Source& source, std::uint64_t& time) const;
    bool Too_Far_Ahead(const Referenced_Source& source) const;
    void Measure_Pieces(Referenced_Source& source);
    // An analysis of names of the reference (its own, or a piece's with that piece's byte range) reads the bytes of
    // the range only, and, when the names are a list that the parent's file gave (or the parent reads no numbered
    // sequences), those files only: never the numbered files beside the last one.
    void Confine_To_Names(Nested_Analysis& analysis, const vosk::WideStringList& names, const Byte_Ranges& parts) const;
    // The parts of each file that the pieces measured so far name (whole files as one part to the end).
    using Bytes_Met = std::map<vosk::WideString, std::vector<Byte_Range>>;
    // The bytes of the files (or parts of a file) that the piece names and met does not hold yet, which it then
    // holds: a file, or a part of one, that several pieces name counts once. all_new: every byte the piece names
    // was new.
    std::uint64_t Piece_Size(const Referenced_Source_Piece& piece, Bytes_Met& met, bool* all_new = nullptr);
    // The fields of the merged stream that a parser of the pieces counted over the whole sequence.
    void Take_Sequence_Totals(Referenced_Source& source);
    // The analysis of a piece of the reference holds fields that a parser counted over the sequence so far.
    static bool Holds_Sequence_Totals(const Referenced_Source& source, Nested_Analysis& analysis);
    // The measures of the pieces of the reference being merged, made at its first stream for all its streams: one
    // per part of a file that its pieces name.
    struct Piece_Measure {
        bool Opened = false;
        vosk::WideString File_Size;
        // Duration, FrameCount, StreamSize, BitRate, Format_Profile_FromContainer, Format_Profile, SamplingCount
        // and Format_Settings_GOP of each stream (kind, position) of the reference's analysis.
        std::map<std::pair<std::uint32_t, std::uint64_t>, std::array<vosk::WideString, 8>> Values;
    };
    void Measure_Pieces_Once(Referenced_Source& source);
    std::uint64_t Measured_Source = No_Value;  // the reference whose pieces Piece_Measures describe
    std::vector<Piece_Measure> Piece_Measures; // distinct measures
    std::vector<std::size_t> Measure_Of_Piece; // per piece, its measure in Piece_Measures
    void Send_Step_Event();
    std::uint64_t Own_Size() const;
    bool Obtain_Duration();
    // What the measure of a piece without edit rate gave, by the file it names.
    struct Piece_Duration {
        bool Opened = false;
        std::uint64_t Duration = 0;
        std::uint64_t Frames = 0;
        std::uint64_t Video_Delay = 0;
    };
    using Piece_Durations = std::map<std::string, Piece_Duration>;
    void Place_Piece_On_Timeline(Referenced_Source& source, std::size_t index, Piece_Durations& durations);
    void Move_Positions_Up(std::int32_t kind, std::uint64_t from, const Referenced_Source* except);

    bool Dropped_Reported = false;
    // References left out once the record's limit was reached.
    std::uint64_t Left_Out = 0;
    // The analyses of the references are kept once merged (see Referenced_Analyses::Keep_Analyses).
    bool Keeps_Analyses() const;
    // Finished analyses not kept for reuse: the streams kept would have passed their bound.
    std::uint64_t Not_Kept = 0;
    // The shared record, when this resolver made it (the outermost of the tree).
    std::shared_ptr<Shared_Event_Callback> Owned_Record;
};

// What tells the parts of files that pieces name apart: the identity of the piece's one file (device and inode, or
// URL), its edit window and its byte range; empty when the piece names several files or its file cannot be asked.
std::string Piece_Identity(const Referenced_Source_Piece& piece);

// A count of one play of the piece (frames, milliseconds) over all its plays; bounded below all ones.
std::uint64_t Repeated(std::uint64_t value, const Referenced_Source_Piece& piece);
// A count computed in floating point, rounded; bounded to 0 ... all ones minus one (all ones: unknown).
std::uint64_t Bounded_Count(double value);

// "HH:MM:SS.mmm" of a duration in milliseconds, hours on two digits.
vosk::WideString Format_Milliseconds_As_Time(std::uint64_t milliseconds);

} // namespace orbicle
