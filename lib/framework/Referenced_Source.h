// The description of one file (or file sequence) that a parser's own file refers to: what the parser knows of it
// (kind, stream, ID, names, options and fields to give it), and what the referenced-files resolver learns while it
// opens, parses and merges it. A sequence of files played one after the other is a list of pieces.
#pragma once

#include "config/Byte_Ranges.h"
#include "config/Stream_Kind.h"
#include "framework/File__Base.h"
#include "framework/Nested_Analysis.h"

#include "WideString.h"
#include "WideStringList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

struct Piece_Sequence_Record;

// One file (or file list) of a sequence.
struct Referenced_Source_Piece {
    Referenced_Source_Piece();
    ~Referenced_Source_Piece();
    Referenced_Source_Piece(const Referenced_Source_Piece&) = delete;
    Referenced_Source_Piece& operator=(const Referenced_Source_Piece&) = delete;

    // Every file name equal to from becomes to; true when a name of the piece is to afterwards.
    bool Replace_File_Name(const vosk::WideString& from, const vosk::WideString& to);
    // Fields[name] = value when the piece uses the essence descriptor id.
    void Set_Field_By_Encoding(const std::string& id, const std::string& name, const std::string& value);

    vosk::WideStringList FileNames;
    // Its first name as the creator wrote it (escapes decoded, a URL in its display form), kept when the names are
    // resolved: what messages about the piece call it.
    vosk::WideString Source_Text;
    std::vector<std::string> Encoding_IDs;     // essence descriptors the piece uses
    std::map<std::string, std::string> Fields; // per-piece stream fields ("Format_Profile")
    double EditRate = 0;                       // edit units per second, 0 unknown
    std::uint64_t Entry_Frame = 0;             // first edit unit used
    std::uint64_t End_Frame = No_Value;        // edit unit after the last one used; all ones: to the end
    std::uint64_t Repeat_Count = 1;            // times the piece plays, one after the other (IMF RepeatCount)
    std::uint64_t Frame_Offset = No_Value;     // first frame within the whole sequence
    std::uint64_t Time_Offset = No_Value;      // start within the sequence, in nanoseconds
    std::unique_ptr<Nested_Analysis> Analysis; // pieces after the first; the first is read by its source's
    std::uint64_t Duration_Frames = No_Value;
    // The parts of its one file that the piece is (a playlist's byte ranges), read one after the other; none: the
    // whole file.
    Byte_Ranges Ranges;
};

struct Referenced_Source {
    // Kinds as numbers (1 Video ... 6 Menu); 7: not known yet, and also what a finished reference is set back to.
    static constexpr std::int32_t Kind_Unknown = 7;
    // Bit of Status that tells that the reference needs no more parsing.
    static constexpr std::uint32_t Status_Finished = 8;

    Referenced_Source();
    // The pieces (each with its own analysis) go first, then the source's analysis.
    ~Referenced_Source();
    Referenced_Source(const Referenced_Source&) = delete;
    Referenced_Source& operator=(const Referenced_Source&) = delete;

    // Appends one name as the creator found it.
    void Append_Path(const vosk::WideString& name);
    // Inserts the piece before index (appends when index is not below the count); the first piece of a source
    // starts at time 0.
    void Insert_Piece(std::unique_ptr<Referenced_Source_Piece> piece, std::uint64_t index = No_Value);
    void Store_Frame_Rate(double rate) { FrameRate = rate; }
    // The pieces' file names equal to from become to; a piece then named to makes from the "UniqueID" field.
    void Replace_File_Name(const vosk::WideString& from, const vosk::WideString& to);
    // The pieces that use the essence descriptor id get the field.
    void Set_Piece_Field_By_Encoding(const std::string& id, const std::string& name, const std::string& value);

    // ---- Set by the creator ----
    std::int32_t StreamKind = Kind_Unknown;
    std::uint64_t StreamPos = No_Value; // existing parent stream that the reference completes
    std::uint64_t StreamID = No_Value;
    std::uint64_t MenuPos = No_Value; // Menu stream the resolver made for the reference
    bool IsMain = false;              // the main content of the parent
    bool Names_Built = false; // the parser made the names itself (from its own place), none was read from the file
    std::map<std::string, vosk::WideString> Options; // given to the reference's analysis before it opens
    std::map<std::string, vosk::WideString> Fields;  // filled into the reference's stream where the file is silent
    // ---- Kept by the resolver ----
    std::uint64_t Progress = 0; // 0 to 10000
    bool IsCircular = false;
    bool Source_List_Done = false;
    std::vector<std::unique_ptr<Referenced_Source_Piece>> Pieces;
    std::uint64_t Piece_Current = 0;
    vosk::WideStringList FileNames; // as the creator found them, then as resolved
    bool Names_From_Pieces = false; // the creator named the files in the pieces only
    // The parts of its one file that a reference without pieces is, as for a piece.
    Byte_Ranges Ranges;
    vosk::WideString Source_Text; // shown in the "Source" field
    double FrameRate = 0;
    std::uint64_t Delay = 0; // start offset in nanoseconds as the creator knows it
    std::uint64_t Size = No_Value;
    bool Size_Counted = false;
    // Shared with the run's record of referenced analyses, so that another reference to the same file reuses it.
    std::shared_ptr<Nested_Analysis> Analysis;
    std::string Identity;                       // the file's device and inode, or its URL; empty: not reusable
    bool Reused = false;                        // the analysis was made for an earlier reference to the same file
    std::uint64_t Named_Size = No_Value;        // the size of the named files, asked once
    std::uint64_t Later_Pieces_Size = No_Value; // the size of the files of the pieces after the first, asked once
    // What its finished analysis stands for, asked once: the loop counts every reference after each step.
    std::uint64_t Analysis_Size = No_Value;
    std::uint32_t Status = 0;
    bool Refused = false;              // resolved only to files that the references scope does not allow
    std::uint64_t Missing_Members = 0; // names of the list that name no file (the others are analysed)
    // Shared by the analyses of the pieces, which read one after the other (config/Piece_Sequence.h).
    std::shared_ptr<Piece_Sequence_Record> Sequence;
};

} // namespace orbicle
