// File__Tags_Helper: the mix-in of the audio file parsers whose files carry metadata tags around the audio: ID3v2
// (and its "ea3" form) before it, and any stack of ID3v1 ("TAG", "TAG+"), Lyrics3, Lyrics3 v2 and APE tags after
// it. It finds the tags at the host's position and at the end of the file, hands each to its tag parser, merges the
// tag parsers' General, Audio and Image streams into the host's, moves the host's jumps so that they land before
// the trailing tags, and corrects the host's stream sizes for the tag bytes.
//
// The tag parsers live above the framework: the host gives the factory that makes them (Make_Tag_Parser). A null
// tag parser means that the tag's bytes are counted and passed over, and nothing is filled.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace orbicle {

enum class Tag_Kind : std::uint8_t { Id3v2, Id3, ApeTag, Lyrics3, Lyrics3v2, Unknown };

// total_size: the tag's whole size, which the Lyrics3 parsers need before their first byte.
using Tag_Parser_Factory = std::unique_ptr<File__Analyze> (*)(Tag_Kind kind, std::uint64_t total_size);

class File__Tags_Helper {
public:
    File__Tags_Helper() = default;
    File__Tags_Helper(const File__Tags_Helper&) = delete;
    File__Tags_Helper& operator=(const File__Tags_Helper&) = delete;
    virtual ~File__Tags_Helper();

    void Accept(const char* name);
    void Reject(const char* name);
    // 1 when the host already has a stream of the kind, else the position of the stream created.
    std::uint64_t Prepare_Stream(StreamKind kind);
    // Finds and parses the tags at the host's position; false: more data is needed first.
    bool Parse_Tags();
    // The per-buffer hook of the host (Parse_Whole_Buffer); always true.
    bool Parse_Tags_In_Buffer();
    // Whether a tag signature begins at distance from the host's position (into found); false: cannot tell yet.
    bool Check_Tag_At(bool& found, std::uint64_t distance);
    // Whether a tag begins at the bytes ("ID3", "APETAGEX", "LYRICSBE" or "TAG"; an APE header of size and version
    // 0 is none); false below 8 bytes.
    static bool Tag_Begins_At(const std::uint8_t* bytes, std::uint64_t available);
    // A jump to distance before the end of the audio (the trailing tags are not counted).
    bool Go_To_From_End(std::uint64_t distance, const char* name);
    // The host is done with its own syntax: it goes to the trailing tags, or to the end of the file.
    bool Finish_And_Search_Tags(const char* name);
    // The pending tags' streams join the host's, in the order of the tags (only their General streams when
    // general_only).
    void Merge_Tag_Streams(bool general_only = false);
    void Fill_Stream_Sizes();
    // Scans the end of the file for trailing tags now and comes back to position (a file offset), so that the
    // end of the audio is known from the first frames on; nothing for a sub-parser or a source of unknown size.
    bool Scan_Trailing_Tags_And_Return(std::uint64_t position);
    // A tag is being fed and waits for more of its bytes.
    bool Is_Tag_Active() const { return Tag_Active; }

    File__Analyze* Host_Parser = nullptr;
    Tag_Parser_Factory Make_Tag_Parser = nullptr;

    std::uint64_t Parsed_Tags_Bytes = 0;
    std::uint64_t Leading_Tags_Bytes = 0;
    std::uint64_t Trailing_Tags_Bytes = 0;

    // A tag read before its host was accepted: the filled fields of the streams the host merges (General and
    // Audio stream 0, every Image stream), kept until Merge_Tag_Streams; the tag's parser itself is gone.
    struct Pending_Tag {
        struct Stream {
            StreamKind Kind = StreamKind::General;
            Stream_Value_List Values;
            vosk::WideStringTable Extra_Fields;
        };
        std::vector<Stream> Streams;
        bool Overwrites = false; // an ID3v2 tag: its values replace the host's
    };
    // Tags read while the host is not accepted; later ones are passed over (one message says so), so that a file
    // of tags alone costs the same time and memory whatever their number.
    static constexpr std::size_t Max_Pending_Tags = 1024;

    std::unique_ptr<File__Analyze> Active_Tag_Parser;
    std::vector<Pending_Tag> Pending_Tags;
    std::uint64_t Active_Tag_Bytes_Left = 0;

    std::uint64_t Id3v1_Start = No_Value;
    std::uint64_t Lyrics3_Start = No_Value;
    std::uint64_t Lyrics3v2_Start = No_Value;
    std::uint64_t ApeTag_Start = No_Value;
    std::uint64_t Deferred_Jump_Target = No_Value;
    std::uint64_t Last_Jump_Target = No_Value; // where the last jump went: the same jump again would not progress
    std::uint64_t Jumps_Made = 0;              // jumps asked of the host: a file needs a few, never many
    // The host's count of bytes consumed when the scan of the end left it (taken at the first window the scan
    // reads, once the pass that left has added its bytes): what the scan reads there is not the stream's, and the
    // count goes on from there when the host comes back.
    std::uint64_t Consumed_Before_Scan = No_Value;
    bool Scan_Left_Host = false;
    std::uint64_t Id3v1_Bytes = 0;
    std::uint64_t Lyrics3_Bytes = 0;
    std::uint64_t Lyrics3v2_Bytes = 0;
    std::uint64_t ApeTag_Bytes = 0;
    bool Trailing_Scan_Complete = false;
    bool Deferred_Jump_Active = false;
    bool Deferred_Jump_Exact = false; // the deferred target is not moved back by the trailing tags

private:
    // One pass of the scan of the end of the file; false: it jumped or waits for its window.
    bool Detect_Trailing_Tags();
    bool Go_To(std::uint64_t target, const char* name);
    // Looks for a tag at the host's position and makes it the active one; 0 none there, 1 started, 2 wait.
    int Start_Tag();
    // Feeds the active tag what the buffer holds of it; true when the tag is complete.
    bool Feed_Active_Tag();
    void Complete_Tag_Parser();
    void Import_Tag_Streams(File__Analyze& tag, bool overwrite);
    std::uint64_t Bytes_Available() const;
    std::uint64_t Host_Position() const;

    bool Tag_Active = false; // a tag is being fed (its parser may be null)
    std::uint64_t Tags_Before_Host = 0; // tags met while the host is not accepted, read or passed over
    bool Pending_Tags_Full_Reported = false;
    bool Tag_Overwrites = false;
    const char* Tag_Title = nullptr;
};

} // namespace orbicle
