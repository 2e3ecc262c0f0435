// The Matroska element tree: the DocType, synchronisation on the EBML magic, junk between elements, open sizes and
// the Segment of size 0 with its repaired copy, the jump to a late Tracks element and back, repeated Info elements,
// the navigation that never jumps twice to one offset, and hostile sizes and bytes.
#include "config/Analysis_Config.h"
#include "parsers/container/matroska/File_Mk.h"
#include "support/Ebml_Writer.h"
#include "support/File_Bytes.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace mk_tree_test {

namespace {

namespace ew = ebml_writer;
using orbicle::StreamKind;
using Mk_Run = trelvox_test::Container_Run<orbicle::File_Mk>;

// The scale of 1000000 ns makes one timecode tick a millisecond. The title works as a marker: a
// test sees from it which Info element supplied the field.
std::string Title_Info(const std::string& title) {
    return ew::Element(ew::id::Info, ew::Uint(ew::id::TimecodeScale, 1000000) + ew::Text(ew::id::Title, title));
}

// A single track, so a Video stream count of 1 tells a test that the Tracks element was read.
std::string Video_Tracks() {
    ew::Track_Layout track;
    track.Codec_Id = "V_TEST";
    track.Language = "";
    return ew::Element(ew::id::Tracks, ew::Track_Entry(track));
}

std::string One_Block_Cluster() {
    ew::Block_Layout block;
    block.Frames = {"frame"};
    return ew::Cluster(0, ew::Simple_Block(block));
}

// A SeekHead whose entries point at the given offsets of the Segment payload, laid out so that its own size is
// what the offsets assume: the entries are written with 8-byte positions.
std::string Fixed_Seek_Head(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries) {
    std::string seeks;
    // With positions of a fixed width, an entry for offset 0 takes as many bytes as one for a
    // large offset. That breaks the circle in which the offsets depend on the size of the SeekHead
    // that holds them.
    for (const auto& [id, position] : entries)
        seeks += ew::Element(ew::id::Seek,
                             ew::Element(ew::id::SeekId, ew::Id(id)) + ew::Uint(ew::id::SeekPosition, position, 8));
    return ew::Element(ew::id::SeekHead, seeks);
}

// Measures with the ID of Tracks and position 0. The result holds for entries whose ID is as long
// as that of Tracks, four bytes; a shorter ID would make the real SeekHead smaller and shift every
// offset computed from this.
std::size_t Seek_Head_Size(std::size_t entries) {
    return Fixed_Seek_Head(std::vector<std::pair<std::uint32_t, std::uint64_t>>(entries, {ew::id::Tracks, 0})).size();
}

// ---------------------------------------------------------------------------------------------------------------
// DocType

TEST(MkTree, DocTypeDecidesAcceptanceFormatAndBufferSettings) {
    struct Case {
        const char* Doc_Type;
        bool Accepted;
        const char* Format;
        const char* Label;
        bool Raised; // 64 MiB buffer maximum and the buffer-size hint pointer
    };
    // The name must match as a whole: "matroskax" is refused although it begins with a known one.
    // WebM shares the Matroska label but not the raised buffer settings, so Format and Label have
    // to be checked separately.
    const Case cases[] = {
        {"matroska", true, "Matroska", "Matroska", true},
        {"webm", true, "WebM", "Matroska", false},
        {"brinemold", true, "Brinemold", "Brinemold", false},
        {"mp4", false, "", "", false},
        {"matroskax", false, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Doc_Type);
        const std::string file = ew::Ebml_Header(c.Doc_Type) + ew::Segment(Title_Info("T"));
        std::uint64_t hint = 0;
        Mk_Run run;
        run.Config.Set_File_Buffer_Size_Hint_Pointer(&hint);
        // Read before the run, because accepting a "matroska" file changes this member; the other
        // accepted types must leave it at this value.
        const std::uint64_t default_maximum = run.Parser.Maximum_Element_Size;
        run.Run(file);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted);
        // A refused file ends the parser before even a General stream exists, so there are no
        // fields to query and the rest of the checks is skipped.
        if (!c.Accepted) {
            EXPECT_TRUE(run.Parser.Is_Finished());
            EXPECT_EQ(run.Parser.Count_Streams(StreamKind::General), 0u);
            continue;
        }
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), c.Format);
        EXPECT_EQ(run.Parser.Parser_Label, c.Label);
        EXPECT_EQ(run.Parser.Maximum_Element_Size, c.Raised ? 0x4000000u : default_maximum);
        // The parser must hold the very pointer given to the configuration, so addresses are
        // compared and not the value behind them.
        EXPECT_EQ(run.Parser.Buffer_Size_Hint, c.Raised ? &hint : nullptr);
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "T");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation

TEST(MkTree, MagicIsFoundAfterJunkAndAcrossBufferEnds) {
    const std::string body = ew::Ebml_Header() + ew::Segment(Title_Info("Found"));
    // The last prefix is made of false starts: 1A 45 DF are three of the four magic bytes, and the
    // closing 1A 45 runs straight into the real magic. A search that skips too far after a failed
    // comparison would miss the true beginning.
    const std::string prefixes[] = {"", std::string(37, 'x'), std::string("\x1A\x45\xDF\x1A\x1A\x45", 6)};
    // Buffers of prefix.size() + 2 bytes end after the second byte of the magic, for example at 39
    // with the prefix of 37, so the parser has to keep a partial match until more data comes.
    for (const std::string& prefix : prefixes)
        for (const std::size_t chunk : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(5),
                                        prefix.size() + 2, std::size_t(0x40000)}) {
            SCOPED_TRACE(prefix.size());
            SCOPED_TRACE(chunk);
            if (chunk == 0) continue;
            Mk_Run run;
            run.Run(prefix + body, orbicle::No_Value, chunk);
            ASSERT_TRUE(run.Parser.Is_Accepted());
            // The offset counts from the beginning of the file, not of the current buffer, so it
            // must be the same for every chunk size.
            EXPECT_EQ(run.Parser.First_Sync_Offset, prefix.size());
            EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Found");
        }
}

TEST(MkTree, MagicIsSearchedForInTheFirst64KiBOnly) {
    const std::string body = ew::Ebml_Header() + ew::Segment(Title_Info("Found"));
    // The three sizes put the limit in different places: inside a single large buffer, exactly
    // between two buffers, and within one, since 65536 = 15 * 4099 + 4051.
    for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(0x10000), std::size_t(4099)}) {
        SCOPED_TRACE(chunk);
        Mk_Run longest;
        // The magic begins at offset 65536 here, the last place where it is accepted; one more
        // byte of junk in the second run puts it out of reach.
        longest.Run(std::string(0x10000, 'x') + body, orbicle::No_Value, chunk);
        EXPECT_TRUE(longest.Parser.Is_Accepted());
        EXPECT_EQ(longest.Field(StreamKind::General, "Title"), "Found");
        Mk_Run further;
        further.Run(std::string(0x10001, 'x') + body, orbicle::No_Value, chunk);
        EXPECT_FALSE(further.Parser.Is_Accepted());
        EXPECT_TRUE(further.Parser.Is_Finished());
        // Giving up must be prompt: at most about one buffer beyond the limit may be consumed, or
        // a large file of another format would be read much further for nothing.
        EXPECT_LE(further.Bytes_Fed, 0x10001u + chunk);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Junk between elements

TEST(MkTree, BytesThatCannotBeginAnElementBecomeJunk) {
    struct Case {
        const char* Name;
        std::uint64_t Max_Size_Length;
        std::string Junk;
        std::size_t Junk_Elements;
        bool Invalid;
    };
    // Holds the 16 bytes 00 to 0F. An EBML ID of at most four bytes has one of the upper four bits
    // of its first byte set, so none of these can begin one.
    std::string low_bytes;
    for (char b = 0; b < 0x10; ++b)
        low_bytes += b;
    // A run of such bytes has to be gathered into one junk element: 300 zeros give one, not 300.
    // The lone 05 is reported differently, as invalid.
    const Case cases[] = {
        {"zeros", 8, std::string(300, '\0'), 1, false},
        {"lone 05", 8, "\x05", 1, true},
        {"00 to 0F with EBMLMaxSizeLength 4", 4, low_bytes + low_bytes, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The junk sits between two readable elements, with a Void right behind it. If the parser
        // took a byte too many or too few, it would misread the Void and probably lose the Tracks
        // as well.
        const std::string file = ew::Ebml_Header("matroska", 4, 2, c.Max_Size_Length) +
                                 ew::Segment(Title_Info("Before") + c.Junk + ew::Void(8) + Video_Tracks());
        // With buffers of 7 bytes the 300 zeros are spread over more than 40 of them and must
        // still come out as one junk element.
        for (const std::size_t chunk : {std::size_t(7), std::size_t(0x40000)}) {
            trelvox_test::Trace_On trace;
            Mk_Run run;
            run.Run(file, orbicle::No_Value, chunk);
            ASSERT_TRUE(run.Parser.Is_Accepted());
            // The word is expected twice in the trace for each ordinary junk element, but once for
            // an invalid one, hence the factor.
            EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Junk"), c.Junk_Elements * (c.Invalid ? 1 : 2)) << run.Trace;
            EXPECT_EQ(!trelvox_test::Line_With(run.Trace, "Invalid").empty(), c.Invalid);
            if (c.Invalid) {
                EXPECT_NE(run.Trace.find("NOK"), std::string::npos);
            }
            // What follows the junk is read as elements again.
            EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
            EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Before");
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Open sizes

TEST(MkTree, SegmentOfSizeZeroIsReadAsOpenSized) {
    // Taken literally, a size of 0 would leave the Info and the Tracks outside the Segment. The
    // title and the stream show that they were read as its children, and the file must not be
    // called truncated for it.
    const std::string file = ew::Ebml_Header() + ew::Segment_Of_Size_Zero(Title_Info("Zero") + Video_Tracks());
    Mk_Run run;
    run.Run(file);
    EXPECT_EQ(run.Field(StreamKind::General, "SegmentSizeIsZero"), "Yes");
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Zero");
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
    EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "");
}

TEST(MkTree, SegmentOfSizeZeroIsRepairedInTheFixedCopy) {
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // The size field may be 8, 2 or 1 bytes long, and the repair has to work within the length it
    // finds.
    for (const unsigned size_length : {8u, 2u, 1u}) {
        SCOPED_TRACE(size_length);
        const std::string header = ew::Ebml_Header();
        const std::string file = header + ew::Segment_Of_Size_Zero(Title_Info("Fix"), size_length);
        const std::string name = "zero-" + std::to_string(size_length) + ".mkv";
        const std::string path = folder.Write(name, std::vector<std::uint8_t>(file.begin(), file.end()));
        trelvox_test::Trace_On trace;
        Mk_Run run;
        run.Config.Set_File_TryToFix(true);
        // The run works on a real file because the repaired copy is looked for beside it, under
        // the same path with ".Fixed" added. The configuration is given that path before the run
        // starts.
        run.Config.File_Names.push_back(vosk::WideString().Decode_Utf8(path));
        run.Run_File(path);
        EXPECT_EQ(run.Field(StreamKind::General, "SegmentSizeIsZero"), "Yes");
        EXPECT_NE(run.Trace.find("Fixed"), std::string::npos);

        ASSERT_TRUE(std::ifstream(path + ".Fixed", std::ios::binary));
        const std::string fixed = trelvox_test::Read_File_Bytes(path + ".Fixed");
        // The repair replaces bytes and inserts none, so the offsets behind the size field stay
        // valid.
        ASSERT_EQ(fixed.size(), file.size());
        // The size follows the EBML header and the four bytes of the Segment ID.
        const std::size_t size_field = header.size() + 4;
        // EBML marks an unknown size by setting every value bit and keeping the length marker: 01
        // followed by seven FF for 8 bytes, 7F FF for 2, and FF for 1.
        const std::string expected = size_length == 8   ? std::string("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)
                                     : size_length == 2 ? std::string("\x7F\xFF", 2)
                                                        : std::string("\xFF", 1);
        EXPECT_EQ(fixed.substr(size_field, size_length), expected);
        // Nothing else changed.
        EXPECT_EQ(fixed.substr(0, size_field), file.substr(0, size_field));
        EXPECT_EQ(fixed.substr(size_field + size_length), file.substr(size_field + size_length));
    }
}

TEST(MkTree, OpenSizedClusterEndsWithItsSegment) {
    // After the Segment, a second EBML header at the top level: read only when the Cluster stopped at the end of
    // its Segment (inside the Cluster it would be an unknown element).
    const std::string cluster = ew::Open_Element(ew::id::Cluster, ew::Uint(ew::id::Timecode, 0));
    // The second header carries another DocType than the first, so a Format of WebM can come only
    // from reading it.
    const std::string file =
        ew::Ebml_Header() + ew::Segment(Title_Info("Open") + Video_Tracks() + cluster) + ew::Ebml_Header("webm");
    trelvox_test::Trace_On trace;
    Mk_Run run;
    run.Run(file);
    EXPECT_NE(run.Trace.find("Unlimited"), std::string::npos) << run.Trace;
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "WebM");
    EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "");
}

// ---------------------------------------------------------------------------------------------------------------
// Segment navigation

TEST(MkTree, LateTracksAreReadFirstAndSkippedWhenReachedAgain) {
    const std::string info = Title_Info("Late");
    const std::string cluster = One_Block_Cluster();
    const std::string tracks = Video_Tracks();
    // SeekPosition counts from the start of the Segment's payload, not of the file, so the EBML
    // header and the Segment's own ID and size are not added.
    const std::string seek_head = Fixed_Seek_Head({{ew::id::Tracks, Seek_Head_Size(1) + info.size() + cluster.size()}});
    const std::string file = ew::Ebml_Header() + ew::Segment(seek_head + info + cluster + tracks);
    // The small buffers keep the Tracks out of sight when the Cluster is reached, so they can be
    // found early only by following the SeekHead. Both passes must give the same fields, because
    // tracing may change how elements are read.
    for (const bool traced : {false, true}) {
        SCOPED_TRACE(traced);
        // Tracing lasts as long as this object, so it is created before the run and is gone again
        // when the iteration ends.
        std::optional<trelvox_test::Trace_On> trace;
        if (traced) trace.emplace();
        Mk_Run run;
        run.Run(file, orbicle::No_Value, 16);
        EXPECT_EQ(run.Field(StreamKind::General, "IsStreamable"), "No");
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
        // A second reading of the Tracks element, when the parser gets to it in file order, must
        // not add another stream.
        EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "1");
        if (traced) {
            // The Tracks element once, the Cluster read after it.
            EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "TrackEntry"), 1u) << run.Trace;
            EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "SimpleBlock"), 1u) << run.Trace;
        }
    }
}

TEST(MkTree, SecondInfoIsSkippedUnlessItBeginsWithCrc32AtFullSpeed) {
    // A child longer than the second Info is reported only when that Info is read.
    const std::string truncated_child = ew::Element_With_Size(ew::id::Title, 50, "x");
    struct Case {
        const char* Name;
        float Speed;
        bool Crc32;
        bool Read;
    };
    // Neither full speed nor a CRC-32 would be enough alone: the second row has the speed without
    // the checksum and is still skipped.
    const Case cases[] = {
        {"quick", 0.5F, false, false},
        {"full speed", 1.0F, false, false},
        {"full speed, CRC-32 first", 1.0F, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The checksum element has to be the first child, since its presence there is what makes
        // the second Info worth reading.
        const std::string second_payload = (c.Crc32 ? ew::Crc32_Element(truncated_child) : "") + truncated_child;
        const std::string second = ew::Element(ew::id::Info, second_payload);
        const std::string file = ew::Ebml_Header() + ew::Segment(Title_Info("First") + second + Video_Tracks());
        Mk_Run run(c.Speed);
        run.Run(file);
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "First");
        // A skipped Info counts as well, so the counter is 2 in every row and cannot tell whether
        // the element was read; the message about the oversized child does that.
        EXPECT_EQ(run.Parser.Info_Count, 2u);
        EXPECT_EQ(run.All_Fields().find("more than maximal permitted size") != std::string::npos, c.Read);
    }
    // With the trace, the second Info is read; without it, the trace text of the skip is not there to see.
    trelvox_test::Trace_On trace;
    Mk_Run run;
    run.Run(ew::Ebml_Header() + ew::Segment(Title_Info("First") + Title_Info("Second")));
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "First");
    EXPECT_NE(run.Trace.find("Second"), std::string::npos);
}

// Feeds like a reader and records every jump the parser asks for.
std::vector<std::uint64_t> Jumps_Of(Mk_Run& run, const std::string& file, std::size_t chunk) {
    // The jumps are kept in the order of the requests, repeats included, so a caller can look for
    // duplicates as well as at the first one.
    std::vector<std::uint64_t> jumps;
    run.Open(file);
    std::uint64_t position = 0;
    std::size_t buffers = 0;
    // The cap turns an endless jump loop into a test failure instead of a hang. Even with chunks
    // of 9 bytes it allows for 90000 bytes, far more than these files hold.
    while (position < file.size() && !run.Parser.Is_Finished() && ++buffers < 10000) {
        const std::size_t size = std::min<std::size_t>(chunk, file.size() - position);
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(file.data()) + position, size);
        position += size;
        // A jump replaces the position just advanced. The parser must also be told where the next
        // buffer comes from, or it would go on counting from the old place and compute wrong
        // offsets. A jump to the end of the file or beyond ends the loop.
        if (run.Parser.Goto_Offset != orbicle::No_Value) {
            jumps.push_back(run.Parser.Goto_Offset);
            position = run.Parser.Goto_Offset;
            run.Parser.Set_Source_Offset(position);
        }
    }
    EXPECT_LT(buffers, 10000u) << "the parser does not progress";
    run.Parser.Finalize_Input();
    return jumps;
}

TEST(MkTree, SeekHeadLoopsNeverJumpTwiceToOneOffset) {
    const std::string info = Title_Info("Loop");
    const std::string cluster = One_Block_Cluster();
    struct Case {
        const char* Name;
        std::string File;
    };
    std::vector<Case> cases;
    // Tracks said to be at the SeekHead itself, before the first Cluster.
    cases.push_back({"back into the Segment",
                     ew::Ebml_Header() + ew::Segment(Fixed_Seek_Head({{ew::id::Tracks, 0}}) + info + cluster)});
    // Tracks said to be at the first Cluster itself.
    {
        // The first Cluster begins right after the SeekHead and the Info, so their sizes add up to
        // its offset in the payload.
        const std::uint64_t cluster_at = Seek_Head_Size(1) + info.size();
        cases.push_back(
            {"first Cluster",
             ew::Ebml_Header() + ew::Segment(Fixed_Seek_Head({{ew::id::Tracks, cluster_at}}) + info + cluster)});
    }
    // A Segment of size 0 (read to the end of the file) whose SeekHead points at a second Segment after it, whose
    // SeekHead points back at the first.
    {
        const std::string second_payload = Fixed_Seek_Head({{ew::id::Tracks, 0}}) + Title_Info("Two") + cluster;
        const std::string second = ew::Segment(second_payload);
        // Built with position 0 only to learn its size; the real head below has the same length
        // because positions have a fixed width.
        const std::string first_head = Fixed_Seek_Head({{ew::id::Tracks, 0}});
        const std::uint64_t second_at = first_head.size() + info.size() + cluster.size();
        const std::string first_payload = Fixed_Seek_Head({{ew::id::Tracks, second_at}}) + info + cluster;
        cases.push_back({"second Segment", ew::Ebml_Header() + ew::Segment_Of_Size_Zero(first_payload) + second});
    }
    // A Segment of known size whose SeekHead names the Tracks of the next Segment: outside, not followed.
    std::uint64_t first_end = 0;
    {
        const std::string second = ew::Segment(Title_Info("Two") + Video_Tracks());
        const std::string first_payload_head = Fixed_Seek_Head({{ew::id::Tracks, 0}});
        // The first three sizes make up the whole payload of the first Segment, so the offset lies
        // 15 bytes past its end, among the bytes of the second one.
        const std::uint64_t beyond = first_payload_head.size() + info.size() + cluster.size() + 12 + 3;
        const std::string first = ew::Segment(Fixed_Seek_Head({{ew::id::Tracks, beyond}}) + info + cluster);
        // An offset in the file, unlike the positions above: the place where the first Segment
        // ends and the second begins.
        first_end = ew::Ebml_Header().size() + first.size();
        cases.push_back({"next Segment", ew::Ebml_Header() + first + second});
    }
    for (const Case& c : cases)
        for (const std::size_t chunk : {std::size_t(9), std::size_t(0x40000)}) {
            SCOPED_TRACE(c.Name);
            SCOPED_TRACE(chunk);
            Mk_Run run;
            const std::vector<std::uint64_t> jumps = Jumps_Of(run, c.File, chunk);
            const std::set<std::uint64_t> distinct(jumps.begin(), jumps.end());
            // A set drops repeats, so equal sizes mean that no offset was asked for twice. Having
            // no jumps at all also passes.
            EXPECT_EQ(distinct.size(), jumps.size());
            // The first Cluster without Tracks sends the parser to the end of its own Segment.
            if (std::string(c.Name) == "next Segment") {
                // Checked for both chunk sizes: the jump is asked for even when the whole file
                // already lies in one buffer.
                ASSERT_FALSE(jumps.empty());
                EXPECT_EQ(jumps.front(), first_end);
            }
            EXPECT_TRUE(run.Parser.Is_Accepted());
            // In the files with two Segments the second has the title "Two", which must not
            // replace the one found first.
            EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Loop");
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Hostile input

TEST(MkTree, HugeSizesAndRandomBytesEndCleanly) {
    const std::string header = ew::Ebml_Header();
    std::vector<std::string> files;
    // Sizes of 2^56 - 1 (every value bit of 8 bytes set) and just below, at every level.
    const std::string all_ones("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    const std::string just_below("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFE", 8);
    // The two values take different paths: all ones is the EBML mark for an unknown size, while
    // one less is an ordinary size far larger than the file. Each is tried on the Segment, on a
    // Cluster, on text, on a block and on private codec data, mostly with parent and child both
    // oversized.
    for (const std::string& size : {all_ones, just_below}) {
        files.push_back(header + ew::Id(ew::id::Segment) + size + Title_Info("x"));
        files.push_back(header + ew::Segment(ew::Id(ew::id::Cluster) + size + ew::Uint(ew::id::Timecode, 1)));
        files.push_back(header + ew::Segment(ew::Id(ew::id::Info) + size + ew::Id(ew::id::Title) + size + "abc"));
        files.push_back(header + ew::Segment(ew::Id(ew::id::Cluster) + size + ew::Id(ew::id::SimpleBlock) + size));
        files.push_back(header + ew::Segment(ew::Id(ew::id::Tracks) + size + ew::Id(ew::id::TrackEntry) + size +
                                             ew::Id(ew::id::CodecPrivate) + size));
    }
    // Deep nesting of one master inside itself.
    std::string nested = ew::Uint(ew::id::ChapterTimeStart, 1);
    // Each pass wraps the previous result, so the atoms end up 200 levels deep, a strain on any
    // recursion or fixed table of levels.
    for (int level = 0; level < 200; ++level)
        nested = ew::Element(ew::id::ChapterAtom, nested);
    files.push_back(header + ew::Segment(ew::Element(ew::id::Chapters, ew::Element(ew::id::EditionEntry, nested))));
    // Random bytes behind a valid EBML header and a Segment start, and after a damaged header.
    std::mt19937 random(20240611);
    for (int k = 0; k < 150; ++k) {
        std::string bytes(1 + random() % 3000, '\0');
        // About one byte in eight is forced to 1A, the first byte of the EBML magic, so false
        // starts are far more frequent than in evenly spread data.
        for (char& b : bytes)
            b = static_cast<char>(random() % 8 == 0 ? 0x1A : random());
        // The Segment has an unknown size, so the random bytes behind it are read as its children
        // up to the end of the file.
        const std::string segment_start = ew::Id(ew::id::Segment) + all_ones;
        files.push_back(k % 3 == 0   ? header + segment_start + bytes
                        : k % 3 == 1 ? header.substr(0, header.size() / 2) + bytes
                                     : header + bytes);
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        // The index identifies the file: 0 to 9 have the huge sizes, 10 is the nested one, and 11
        // to 160 are random.
        SCOPED_TRACE(k);
        for (const float speed : {0.0F, 1.0F}) {
            Mk_Run run(speed);
            // Files with an even index arrive in one large buffer and the others 13 bytes at a
            // time, so both ways of feeding are covered without doubling the runs.
            run.Run(files[k], orbicle::No_Value, k % 2 == 0 ? 0x40000 : 13);
            // The parser may stop early, but otherwise must have taken in the whole input. The
            // comparison is not for equality because jumping back can feed the same bytes again.
            EXPECT_TRUE(run.Parser.Is_Finished() || run.Bytes_Fed >= files[k].size());
        }
        // This pass has no expectations of its own: it only has to return without a crash or a
        // hang while the trace text is being built from damaged elements.
        trelvox_test::Trace_On trace;
        Mk_Run traced;
        traced.Run(files[k], orbicle::No_Value, 64);
    }
}

} // namespace

} // namespace mk_tree_test
