// Disc images: the head of a genisoimage image (volume fields, dates, directory records), and images written here
// (tests/support/Iso_Writer.h) around the DV fixtures and a DVD-Video title set: the search and merge of the
// VIDEO_TS files, the title selection, ISO 13346 volumes, and the faulty forms (block sizes, looping directories,
// identifiers past their block, extents inside the descriptors, images nested in images).
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/archive/File_Iso9660.h"
#include "parsers/container/cdxa/File_Cdxa.h"
#include "support/Ifo_Writer.h"
#include "support/Iso_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace iso9660_test {

using namespace trelvox_test;
using orbicle::StreamKind;

// Runs the ISO 9660 parser over a real image head and over images that Iso_Writer builds in
// memory, and checks fields, streams, messages and trace. Tests that expect streams from files
// inside an image call Link_Core first, since those files are analysed by the library core. The
// parser finds the VIDEO_TS files through the directory records, analyses them and merges the
// results into its own streams. The nesting depth and the configuration are shared by the whole
// process, so tests that change them put them back, and several check that the depth has returned
// to 0.
constexpr StreamKind G = StreamKind::General;

using Iso_Run = Container_Run<orbicle::File_Iso9660>;

// The inner analyses are the library core's: an analysis made here links in the object that registers its maker.
void Link_Core() {
    // The object is dropped at once. Its use here is enough to bring in the registration.
    const orbicle::Orbicle_Internal core;
}

TEST(Iso9660, GenisoimageVolume) {
    const Trace_On trace;
    Iso_Run run;
    // The fixture holds only the start of the image. 360448 is 176 sectors of 2,048 bytes, the
    // same sector count that the next test passes to the writer.
    run.Run(Read_Fixture("plain-iso-head.iso"), 360448);
    EXPECT_EQ(run.Field(G, "Format"), "ISO 9660");
    EXPECT_EQ(run.Field(G, "Title"), "TAPE12");
    EXPECT_EQ(run.Field(G, "Publisher"), "P");
    EXPECT_EQ(run.Field(G, "Encoded_Application"), "APP");
    EXPECT_EQ(run.Field(G, "Copyright"), "COPY.TXT");
    // The completion writes the "Z" of UTC times as " UTC".
    EXPECT_EQ(run.Field(G, "Encoded_Date"), "2026-12-15 23:53:20.00 UTC");
    EXPECT_NE(Line_With(run.Trace, "README.TXT;1").find("README.TXT"), std::string::npos) << run.Trace;
}

TEST(Iso9660, WriterMatchesGenisoimage) {
    const std::string image = Read_Fixture("plain-iso-head.iso");
    // README.TXT;1 at sector 25, 7 bytes, in the root directory at sector 23.
    EXPECT_EQ(Iso_Writer::Record(25, 7, false, "README.TXT;1"), image.substr(23 * 2048 + 0x70, 46));
    const std::string primary = Iso_Writer::Primary(Iso_Volume{}, 176, 23);
    // Only the first 32 bytes of these four fields are compared, so other parts of the descriptor,
    // such as its dates, may differ from the real image.
    for (const std::size_t at : {40U, 318U, 574U, 702U}) // title, publisher, application, copyright
        EXPECT_EQ(primary.substr(at, 32), image.substr(16 * 2048 + at, 32)) << at;
}

std::string Image_With_Date(const std::string& digits, std::int8_t zone) {
    // The date is recorded as 16 digits, down to hundredths of a second, followed by a signed zone
    // byte.
    Iso_Volume volume;
    volume.Created = digits;
    volume.Zone = zone;
    return Iso_Writer::Image(volume, {Iso_File("A.TXT;1", "a")});
}

TEST(Iso9660, Dates) {
    struct Case {
        std::string Digits;
        std::int8_t Zone;
        const char* Date;
    };
    // The zone counts quarter hours: 34 * 15 = 510 minutes is +08:30, and -20 is -05:00. A zone of
    // 100 would be 25 hours, so the date is kept without a zone. Year 0000 means no date was
    // recorded, and the field stays empty.
    const Case cases[] = {
        {"2003040512304567", 34, "2003-04-05 12:30:45.67+08:30"},
        {"2003040512304567", 0, "2003-04-05 12:30:45.67 UTC"},
        {"2003040512304567", 4, "2003-04-05 12:30:45.67+01:00"},
        {"2003040512304567", -20, "2003-04-05 12:30:45.67-05:00"},
        {"2003040512304567", 100, "2003-04-05 12:30:45.67"},
        {"0000040512304567", 4, ""},
    };
    for (const Case& c : cases) {
        Iso_Run run;
        run.Run(Image_With_Date(c.Digits, c.Zone));
        EXPECT_EQ(run.Field(G, "Encoded_Date"), c.Date) << int(c.Zone);
    }
    // Called directly, the formatter ends zone 0 with "Z". The runs above show " UTC" because they
    // go through the completion as well.
    EXPECT_EQ(orbicle::File_Iso9660::Format_Date(u"2003", u"04", u"05", u"12", u"30", u"45", u"67", 0).Encode_Utf8(),
              "2003-04-05 12:30:45.67Z");
}

TEST(Iso9660, BlockSizes) {
    // Zero, a size that is no power of two, and a power of two above the range. Each must give the
    // message and still let the title and the directory be read.
    for (const std::uint16_t size : {0, 3, 4096}) {
        Iso_Volume volume;
        volume.Block_Size = size;
        const Trace_On trace;
        Iso_Run run;
        run.Run(Iso_Writer::Image(volume, {Iso_File("README.TXT;1", "r")}));
        EXPECT_EQ(run.Field(G, "Title"), "TAPE12");
        EXPECT_NE(run.All_Fields().find("is not 512, 1024 or 2048"), std::string::npos) << size;
        // Read with 2,048-byte blocks, the root directory is found.
        EXPECT_NE(run.Trace.find("README.TXT"), std::string::npos) << size;
    }
}

TEST(Iso9660, DirectoriesThatLoopAndLongIdentifiers) {
    // SELF points straight back to the root, and UP does so from one level further down, so both a
    // direct and an indirect loop are covered.
    Iso_Entry self = Iso_Folder("SELF", {});
    self.Location = 18; // the root again
    Iso_Entry up = Iso_Folder("UP", {});
    up.Location = 18;
    Iso_Entry sub = Iso_Folder("SUB", {up, Iso_File("X.TXT;1", "x")});
    const Trace_On trace;
    Iso_Run run;
    run.Run(Iso_Writer::Image(Iso_Volume{}, {self, sub}));
    EXPECT_EQ(run.Field(G, "Format"), "ISO 9660");
    // Four entries lead to a directory, but only two distinct ones exist, the root and SUB. Each
    // is read once, however many records point to it.
    EXPECT_EQ(Count_Of(run.Trace, " Directory (2048 bytes)"), 2U) << run.Trace;
    EXPECT_EQ(Count_Of(run.Trace, "Directory Record - X.TXT"), 1U);

    // Identifiers: UTF-16 big-endian when even and holding a 0 byte, else ISO-8859-1; a version suffix is cut
    // from the recorded name only.
    const Trace_On names_trace;
    Iso_Run names;
    // The first name needs its explicit length of 4, as a plain literal would end at its leading 0
    // byte. The second has 5 bytes, an odd count, so its 0xE9 is read as ISO-8859-1 and comes out
    // as the two UTF-8 bytes C3 A9.
    names.Run(Iso_Writer::Image(
        Iso_Volume{}, {Iso_File(std::string("\0A\0B", 4), "w"), Iso_File("ODD\xE9;", "o"), Iso_File(";1", "s")}));
    EXPECT_NE(names.Trace.find("Directory Record - AB ("), std::string::npos) << names.Trace;
    EXPECT_NE(names.Trace.find("Directory Record - ODD\xC3\xA9; ("), std::string::npos);
    EXPECT_NE(names.Trace.find("Directory Record - ;1 ("), std::string::npos);

    // 44 records of 44 bytes fill the root block but its last 44 bytes; the last record's identifier claims 250.
    std::vector<Iso_Entry> files;
    // A name such as F000.TXT;1 has 10 characters, so its record takes 33 + 10 + 1 = 44 bytes.
    // With the two 34-byte records for the directory and its parent, 68 + 44 * 44 = 2004 bytes are
    // used.
    for (int k = 0; k < 44; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.TXT;1", k);
        files.push_back(Iso_File(name, "f"));
    }
    Iso_Entry wide = Iso_File("LONG.TXT;1", "l");
    // The record itself still fits the block. Its identifier starts at 2004 + 33 = 2037, and 250
    // bytes from there would end at 2287, past the block's 2,048.
    wide.Identifier_Length = 250;
    files.push_back(wide);
    Iso_Run cut;
    cut.Run(Iso_Writer::Image(Iso_Volume{}, files));
    // The bad record is reported without losing what the volume descriptor gave.
    EXPECT_EQ(cut.Field(G, "Title"), "TAPE12");
    EXPECT_NE(cut.All_Fields().find("Length of File Identifier not valid"), std::string::npos) << cut.All_Fields();
}

TEST(Iso9660, UdfImages) {
    {
        Iso_Run run;
        // The title is expected without the trailing space it is written with.
        run.Run(Iso_Writer::Udf_Image(1, "DISC TITLE "));
        EXPECT_EQ(run.Field(G, "Format"), "ISO 13346");
        EXPECT_EQ(run.Field(G, "Title"), "DISC TITLE");
    }
    {
        Iso_Run run;
        // With 2 instead of 1 the descriptor is not taken as the primary one. The format is still
        // recognised, but no title is read.
        run.Run(Iso_Writer::Udf_Image(2, "DISC TITLE"));
        EXPECT_EQ(run.Field(G, "Format"), "ISO 13346");
        EXPECT_EQ(run.Field(G, "Title"), "");
    }
    {
        // The 32-byte d-string of the volume identifier: its length is its last byte, not its first (the compression
        // ID, 8).
        Iso_Run run;
        // The name has 16 characters, so taking the leading 8 as its length would cut it short.
        run.Run(Iso_Writer::Udf_Image(1, "MyLongVolumeName"));
        EXPECT_EQ(run.Field(G, "Title"), "MyLongVolumeName");
    }
    {
        // Another descriptor than the primary one at sector 16: not an image.
        std::string image = Iso_Writer::Image(Iso_Volume{}, {});
        // The first byte of a volume descriptor is its type, and 1 marks the primary one.
        image[16 * 2048] = 2;
        Iso_Run run;
        run.Run(image);
        EXPECT_FALSE(run.Parser.Is_Accepted());
    }
}

TEST(Iso9660, UdfVolumesThroughTheAnchor) {
    struct Case {
        const char* Label;
        std::string Image;
        const char* Title;
    };
    std::string no_anchor = Iso_Writer::Udf_Anchored_Image(u"VID", u"LVID");
    // The anchor sits in sector 256. Clearing the low byte of its tag identifier means that it is
    // no longer found as an anchor.
    no_anchor[256 * 2048] = 0;
    std::string moved_anchor = Iso_Writer::Udf_Anchored_Image(u"VID", u"LVID");
    // Byte 12 is the low byte of the tag's little-endian location. Setting it to 1 turns the
    // correct 256 into 257.
    moved_anchor[256 * 2048 + 12] = 1; // the tag's location is not its sector
    std::string anchor_outside = Iso_Writer::Udf_Anchored_Image(u"VID", u"LVID");
    // Bytes 20 to 23 hold the block where the descriptor sequence starts. All ones put it far
    // beyond the image.
    anchor_outside.replace(256 * 2048 + 20, 4, std::string(4, '\xFF'));
    // Partition descriptors up to the end of the sequence's 16 blocks, and a logical volume descriptor after it.
    std::string no_terminator = Iso_Writer::Udf_Anchored_Image(u"VID", u"", 0);
    // The sequence starts at block 96, so its 16 blocks end with 111. Overwriting 97 to 111 leaves
    // the primary descriptor in place and removes the terminator.
    for (std::uint32_t block = 97; block < 112; ++block)
        no_terminator.replace(block * 2048, 16, Iso_Writer::Udf_Tag(5, block));
    // Block 112 is the first one outside the sequence. Reading one block too far would give the
    // title "LATE" instead of "VID".
    no_terminator.replace(112 * 2048, 16, Iso_Writer::Udf_Tag(6, 112));
    no_terminator.replace(112 * 2048 + 84, 128, Iso_Writer::Dstring(u"LATE", 128));
    // The logical volume identifier comes before the primary one, which is used when the logical
    // descriptor is absent or its identifier is empty. An image whose anchor or sequence cannot be
    // used keeps its format and has no title.
    const std::vector<Case> cases = {
        {"logical volume identifier", Iso_Writer::Udf_Anchored_Image(u"MyLongVo", u"MyLongVolumeName"),
         "MyLongVolumeName"},
        {"16-bit characters", Iso_Writer::Udf_Anchored_Image(u"VID", u"Caf\u00E9 \u6771\u4EAC", 16),
         "Caf\u00E9 \u6771\u4EAC"},
        {"primary volume identifier alone", Iso_Writer::Udf_Anchored_Image(u"DISC TITLE  ", u"", 0), "DISC TITLE"},
        {"empty logical volume identifier", Iso_Writer::Udf_Anchored_Image(u"VID", u""), "VID"},
        {"sequence at sector 32", Iso_Writer::Udf_Anchored_Image(u"VID", u"LVID", 8, 32), "LVID"},
        {"sequence past the end", Iso_Writer::Udf_Anchored_Image(u"VID", u"LVID", 8, 257), "VID"},
        {"no anchor", no_anchor, ""},
        {"anchor elsewhere", moved_anchor, ""},
        {"sequence outside the image", anchor_outside, ""},
        {"sequence without terminator", no_terminator, "VID"},
    };
    for (const Case& c : cases) {
        Iso_Run run;
        run.Run(c.Image);
        EXPECT_EQ(run.Field(G, "Format"), "ISO 13346") << c.Label;
        EXPECT_EQ(run.Field(G, "Title"), c.Title) << c.Label << "\n" << run.All_Fields();
    }
    // An anchor and an old image's descriptor at 65,536: the anchor's sequence wins; without an anchor the descriptor
    // at 65,536 is read.
    std::string both = Iso_Writer::Udf_Anchored_Image(u"VID", u"LVID");
    const std::string old_image = Iso_Writer::Udf_Image(1, "OLD");
    // 65536 is the start of sector 32, well before the sequence at sector 96, so the image now
    // holds two complete sources for a title.
    both.replace(65536, 2048, old_image.substr(65536, 2048));
    Iso_Run run;
    run.Run(both);
    EXPECT_EQ(run.Field(G, "Title"), "LVID");
    // The same change as in no_anchor above, but now the descriptor in sector 32 is there to fall
    // back on.
    both[256 * 2048] = 0;
    Iso_Run fallback;
    fallback.Run(both);
    EXPECT_EQ(fallback.Field(G, "Title"), "OLD");
}

Iso_Entry Video_Ts(std::vector<Iso_Entry> files) {
    return Iso_Folder("VIDEO_TS", std::move(files));
}

TEST(Iso9660, DvFilesAsTitleSet) {
    Link_Core();
    const std::string dv = Read_Fixture("ffmpeg-pal-3.dv");
    const std::string image =
        Iso_Writer::Image(Iso_Volume{}, {Video_Ts({Iso_File("VTS_01_0.IFO;1", dv), Iso_File("VTS_01_1.VOB;1", dv)})});
    // Read before the run, because the configuration is one object for the whole process and the
    // inner analyses work with it too.
    const std::int64_t limit = orbicle::Global_Config::Instance().Get_FormatDetection_MaximumOffset();
    Iso_Run run;
    run.Run(image);
    EXPECT_EQ(run.Field(G, "Format"), "ISO 9660 / DV");
    // The size must be the image's own, not that of a file merged into it.
    EXPECT_EQ(run.Field(G, "FileSize"), std::to_string(image.size()));
    // Both files hold the same DV data, but the title set counts once, with the IFO named as its
    // source.
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1U);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1U);
    EXPECT_EQ(run.Field(StreamKind::Video, "Source"), "VIDEO_TS/VTS_01_0.IFO");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Source"), "VIDEO_TS/VTS_01_0.IFO");
    // The inner analyses' detection limit is their own.
    EXPECT_EQ(orbicle::Global_Config::Instance().Get_FormatDetection_MaximumOffset(), limit);
}

TEST(Iso9660, DvdVideoTitleSet) {
    Link_Core();
    trelvox_test::Ifo_File ifo;
    trelvox_test::Ifo_Chain chain;
    chain.Time.Seconds = 2;
    trelvox_test::Ifo_Cell cell;
    cell.Time.Seconds = 2;
    chain.Cells.push_back(cell);
    // The chain is copied into the file here, so its time and its cell have to be set before this
    // line.
    ifo.Chains.push_back(chain);
    const trelvox_test::Ifo_Bytes ifo_bytes = ifo.Build();
    const std::string image = Iso_Writer::Image(
        Iso_Volume{}, {Video_Ts({Iso_File("VTS_01_0.IFO;1", std::string(ifo_bytes.begin(), ifo_bytes.end())),
                                 Iso_File("VTS_01_1.VOB;1", Read_Fixture("dvd-ac3.vob"))})});
    Iso_Run run;
    run.Run(image);
    EXPECT_EQ(run.Field(G, "Format"), "ISO 9660 / DVD Video");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1U) << run.All_Fields();
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1U);
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "MPEG Video");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "AC-3");
    // The language comes from the information file, so this value and the sampling rate below show
    // that both files reached the same stream.
    EXPECT_EQ(run.Field(StreamKind::Audio, "Language"), "en");
    EXPECT_EQ(run.Field(StreamKind::Video, "Source"), "VIDEO_TS/VTS_01_0.IFO");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Source"), "VIDEO_TS/VTS_01_0.IFO");
    // Fields only the program stream knows, imported from the title set's first VOB.
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000") << run.All_Fields();
}

TEST(Iso9660, TitleSelection) {
    Link_Core();
    // Ten frames make this title set the longer one. It is the one expected to remain when a
    // single set is kept.
    const std::string long_dv = Read_Fixture("pal-clean-10.dv").substr(0, 10 * Pal_Frame);
    const std::string short_dv = Read_Fixture("ffmpeg-pal-3.dv");
    const std::string image = Iso_Writer::Image(
        Iso_Volume{}, {Video_Ts({Iso_File("VTS_01_0.IFO;1", long_dv), Iso_File("VTS_02_0.IFO;1", short_dv)})});
    struct Case {
        std::int64_t Trigger;
        std::size_t Videos;
    };
    // A trigger of -2 keeps one title set, and 100 keeps both. The smallest 64-bit value is an
    // edge case of its own, since its negation does not fit the type, and it must keep both as
    // well.
    const Case cases[] = {{-2, 1}, {100, 2}, {std::numeric_limits<std::int64_t>::min(), 2}};
    auto& config = orbicle::Global_Config::Instance();
    // The trigger is shared by the whole process and is put back after the loop. The checks inside
    // the loop are EXPECT, which carry on after a failure, so the restoring line is still reached.
    const std::int64_t saved = config.Get_Collection_Trigger();
    for (const Case& c : cases) {
        config.Set_Collection_Trigger(c.Trigger);
        Iso_Run run;
        run.Run(image);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), c.Videos) << c.Trigger;
        EXPECT_EQ(run.Field(StreamKind::Video, "Source"), "VIDEO_TS/VTS_01_0.IFO") << c.Trigger;
    }
    config.Set_Collection_Trigger(saved);

    // Files of no duration: all kept.
    const std::string text(40000, 't');
    Iso_Run none;
    none.Run(
        Iso_Writer::Image(Iso_Volume{}, {Video_Ts({Iso_File("VTS_01_0.IFO;1", text), Iso_File("VTS_02_0.IFO;1", text),
                                                   Iso_File("VTS_01_1.VOB;1", short_dv)})}));
    EXPECT_EQ(none.Parser.Count_Streams(StreamKind::Video), 0U);
    // A result of 0 from rfind with position 0 means that the format starts with this text. What
    // follows it is left open.
    EXPECT_EQ(none.Field(G, "Format").rfind("ISO 9660 / ", 0), 0U) << none.Field(G, "Format");
}

TEST(Iso9660, ExtentsAndNesting) {
    Link_Core();
    {
        // An IFO extent at sector 0 spanning the image is not analysed.
        Iso_Entry whole = Iso_File("VTS_01_0.IFO;1", "");
        whole.Location = 0;
        // With its start at sector 0, this extent would contain the image itself, and analysing it
        // would find the same IFO entry again.
        whole.Length = 0xFFFFFFFF - 1;
        Iso_Run run;
        run.Run(Iso_Writer::Image(Iso_Volume{}, {Video_Ts({whole})}));
        EXPECT_EQ(run.Field(G, "Format"), "ISO 9660");
        EXPECT_NE(run.All_Fields().find("inside its volume descriptors"), std::string::npos) << run.All_Fields();
    }
    {
        // Twenty images each inside the IFO file of the next: the inner analyses stop at 16 levels.
        std::string image = Read_Fixture("ffmpeg-pal-3.dv").substr(0, Pal_Frame);
        // Each pass puts the image built so far into a new one, so the DV frame ends up twenty
        // levels down.
        for (int level = 0; level < 20; ++level)
            image = Iso_Writer::Image(Iso_Volume{}, {Video_Ts({Iso_File("VTS_01_0.IFO;1", image)})});
        Iso_Run run;
        run.Run(image);
        EXPECT_EQ(run.Field(G, "Format").rfind("ISO 9660 / ISO 9660", 0), 0U);
        // The frame lies below the depth limit, so its video must not appear.
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0U);
        // Every level that was entered must have been left again, including those above the point
        // where the analysis stopped.
        EXPECT_EQ(orbicle::Nested_File_Depth(), 0);
    }
}

std::string Le32(std::uint32_t v) {
    // Each cast keeps the low 8 bits of the shifted value, lowest byte first.
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// A CD-XA file whose sectors hold the bytes.
std::string Cdxa(const std::string& user_data) {
    // With 12 bytes of sync, 4 of header, 8 of subheader and 4 at the end, a sector comes to 2,352
    // bytes.
    constexpr std::size_t sector_data = 2324;
    std::string sectors;
    for (std::size_t at = 0; at < user_data.size(); at += sector_data) {
        // The last part may be shorter than a sector's data and is then filled up with zeros, so
        // the sectors all have the same size.
        const std::string part = user_data.substr(at, sector_data);
        sectors += std::string("\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0", 12) + std::string(4, '\1') +
                   std::string(8, '\0') + part + std::string(sector_data - part.size(), '\0') + std::string(4, '\0');
    }
    const auto size = static_cast<std::uint32_t>(sectors.size());
    // The RIFF size counts what follows its own field. That is 36 bytes besides the sectors: 4 for
    // "CDXA", 8 + 16 for the format chunk and 8 for the head of the data chunk.
    return "RIFF" + Le32(size + 36) + "CDXA" + "fmt " + Le32(16) + std::string(6, '\0') + "XA" + Le32(1) + Le32(0) +
           "data" + Le32(size) + sectors;
}

TEST(Iso9660, NestingSharedWithCdxa) {
    Link_Core();
    const std::string dv = Read_Fixture("ffmpeg-pal-3.dv").substr(0, Pal_Frame);
    const std::string image = Iso_Writer::Image(Iso_Volume{}, {Video_Ts({Iso_File("VTS_01_0.IFO;1", dv)})});
    {
        // An image inside the sectors of a CD-XA file.
        Container_Run<orbicle::File_Cdxa> run;
        run.Run(Cdxa(image));
        EXPECT_NE(run.Field(G, "Format").find("ISO 9660"), std::string::npos) << run.Field(G, "Format");
    }
    // Fifteen levels held by whichever parser: the image still analyses its files; sixteen: neither the image nor a
    // CD-XA file opens another level.
    std::vector<std::unique_ptr<orbicle::Nested_File_Scope>> levels;
    // A scope object takes up one level for as long as it lives, which stands in for fifteen files
    // open around the image.
    for (int k = 0; k < 15; ++k)
        levels.push_back(std::make_unique<orbicle::Nested_File_Scope>());
    {
        Iso_Run run;
        run.Run(image);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1U);
    }
    // This is the sixteenth level. The same image that gave a video stream just above must now
    // report the depth instead.
    levels.push_back(std::make_unique<orbicle::Nested_File_Scope>());
    {
        Iso_Run run;
        run.Run(image);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0U);
        EXPECT_NE(run.All_Fields().find("Disc images nest too deep"), std::string::npos) << run.All_Fields();
        Container_Run<orbicle::File_Cdxa> cdxa;
        // The CD-XA parser refuses as well, although no CD-XA file is open, because both parsers
        // count on the same depth.
        cdxa.Run(Cdxa(dv));
        EXPECT_NE(cdxa.All_Fields().find("CD-XA files nest too deep"), std::string::npos) << cdxa.All_Fields();
    }
    // Destroying the scopes gives their levels back. Otherwise later tests in this process would
    // start at depth 16.
    levels.clear();
    EXPECT_EQ(orbicle::Nested_File_Depth(), 0);
}

TEST(Iso9660, CutImages) {
    Link_Core();
    const std::string dv = Read_Fixture("ffmpeg-pal-3.dv").substr(0, Pal_Frame);
    const std::vector<std::string> images = {
        Read_Fixture("plain-iso-head.iso"),
        Iso_Writer::Image(Iso_Volume{}, {Video_Ts({Iso_File("VTS_01_0.IFO;1", dv), Iso_File("VTS_01_1.VOB;1", dv)})}),
        Iso_Writer::Udf_Image(1, "T"), Iso_Writer::Udf_Anchored_Image(u"VID", u"LVID")};
    // The cuts start at 32000, shortly before the first volume descriptor at 16 * 2048 = 32768,
    // and move on in steps of 1,000 bytes. They fall inside descriptors, directories and file data
    // alike. No fields are compared, only that the run ends and the depth is back at 0.
    for (const std::string& image : images)
        for (std::size_t cut = 32000; cut < image.size(); cut += 1000) {
            Iso_Run run;
            run.Run(image.substr(0, cut));
            EXPECT_EQ(orbicle::Nested_File_Depth(), 0);
        }
    // Sizes and locations of all ones.
    Iso_Entry huge = Iso_File("VTS_01_0.IFO;1", dv);
    // The extent starts inside the image and claims far more than is there. The part that exists
    // is still analysed, which is where the DV in the format below comes from.
    huge.Length = 0xFFFFFFFF - 1;
    Iso_Entry far = Iso_File("VTS_02_0.IFO;1", dv);
    // Multiplied by 2,048 this needs 43 bits. In 32 bits the offset would wrap to 0xFFFFF000.
    far.Location = 0xFFFFFFFE;
    Iso_Run run;
    run.Run(Iso_Writer::Image(Iso_Volume{}, {Video_Ts({huge, far})}));
    EXPECT_EQ(run.Field(G, "Format"), "ISO 9660 / DV");
    EXPECT_NE(run.All_Fields().find("outside the image"), std::string::npos) << run.All_Fields();
}

TEST(Iso9660, ThroughTheLibrary) {
    const std::string dv = Read_Fixture("ffmpeg-pal-3.dv");
    const std::string image = Iso_Writer::Image(Iso_Volume{}, {Video_Ts({Iso_File("VTS_01_0.IFO;1", dv)})});
    Scratch_Folder folder;
    const std::string path = folder.Write("disc.iso", std::vector<std::uint8_t>(image.begin(), image.end()));
    vosk::WideString name;
    name.Decode_Utf8(path);
    orbicle::Orbicle_Internal analysis;
    // Here the image is found by the library's own choice of parser, not by a parser the test
    // picked.
    ASSERT_EQ(analysis.Open_File(name), 1U);
    EXPECT_EQ(analysis.Get_Field_By_Name(G, 0, u"Format").Encode_Utf8(), "ISO 9660 / DV");
    EXPECT_EQ(analysis.Get_Stream_Count(StreamKind::Video), 1U);
}

// One VIDEO_TS folder gives the same streams inside an image as on its own: the video object's values, the
// information file's languages.
TEST(Iso9660, TitleSetAsInAFolder) {
    Link_Core();
    trelvox_test::Ifo_File ifo;
    trelvox_test::Ifo_Chain chain;
    chain.Time.Seconds = 2;
    trelvox_test::Ifo_Cell cell;
    cell.Time.Seconds = 2;
    chain.Cells.push_back(cell);
    ifo.Chains.push_back(chain);
    const trelvox_test::Ifo_Bytes ifo_bytes = ifo.Build();
    const std::string ifo_text(ifo_bytes.begin(), ifo_bytes.end());
    const std::string vob = Read_Fixture("dvd-ac3.vob");
    Scratch_Folder folder;
    const std::string image = Iso_Writer::Image(
        Iso_Volume{}, {Video_Ts({Iso_File("VTS_01_0.IFO;1", ifo_text), Iso_File("VTS_01_1.VOB;1", vob)})});
    const std::string image_path = folder.Write("disc.iso", std::vector<std::uint8_t>(image.begin(), image.end()));
    const std::string ifo_path = folder.Write("VTS_01_0.IFO", ifo_bytes);
    // Written next to the IFO under its usual name. The test opens only the IFO, so the VOB has to
    // be found from there.
    folder.Write("VTS_01_1.VOB", std::vector<std::uint8_t>(vob.begin(), vob.end()));
    orbicle::Orbicle_Internal in_image, alone;
    ASSERT_EQ(in_image.Open_File(vosk::WideString().Decode_Utf8(image_path)), 1U);
    ASSERT_EQ(alone.Open_File(vosk::WideString().Decode_Utf8(ifo_path)), 1U);
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text}) {
        // Equal counts are required first, since the loops below use the same index for both
        // analyses.
        ASSERT_EQ(in_image.Get_Stream_Count(kind), alone.Get_Stream_Count(kind));
        for (std::uint64_t i = 0; i < alone.Get_Stream_Count(kind); ++i)
            // After the rows of the stream's own place ("Count" to "FirstPacketOrder"); the text report and the
            // names and sizes of the files differ.
            for (std::uint64_t f = 9; f < alone.Get_Stream_Count(kind, i); ++f) {
                // The names come from the analysis of the folder and are looked up in the image's,
                // so the comparison does not depend on both having the field at the same index.
                const vosk::WideString name = alone.Get_Field_By_Index(kind, i, f, orbicle::InfoColumn::Name);
                if (name == u"Source" || name == u"Inform" || name.find(u"StreamSize") != vosk::WideString::npos)
                    continue;
                EXPECT_EQ(in_image.Get_Field_By_Name(kind, i, name).Encode_Utf8(),
                          alone.Get_Field_By_Index(kind, i, f, orbicle::InfoColumn::Value).Encode_Utf8())
                    << name.Encode_Utf8();
            }
    }
}

} // namespace iso9660_test
