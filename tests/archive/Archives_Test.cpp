// ZIP, tar, RAR, the whole-file signatures and the minor formats: the fixtures of zip, tar, gzip, bzip2 and xz and
// python's zipfile and tarfile, and headers built here for what no installed tool writes (RAR blocks, ACE headers,
// 7-Zip signatures, tar headers with signed checksums or base-256 sizes, Zip64 records, the minor-format rows).
#include "core/Orbicle_Internal.h"
#include "parsers/archive/File_7z.h"
#include "parsers/archive/File_Ace.h"
#include "parsers/archive/File_Bzip2.h"
#include "parsers/archive/File_Gzip.h"
#include "parsers/archive/File_Other.h"
#include "parsers/archive/File_Rar.h"
#include "parsers/archive/File_Tar.h"
#include "parsers/archive/File_Zip.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace archives_test {

using namespace trelvox_test;
using orbicle::StreamKind;

// Checks the archive parsers by what they report: filled fields, trace lines and the number of
// bytes and buffers they were fed. Inputs are fixtures, patched fixtures or strings put together
// by the small byte builders, and go either to one parser through Container_Run or to the whole
// library through Library_Run. A test that looks at the trace holds a Trace_On while it runs the
// parser. A built tar header needs Set_Checksum after its last change, as the checksum covers the
// block.
constexpr StreamKind G = StreamKind::General;

// Keeps the low 16 bits and drops the rest, which lets Le32 pass its value in unmasked: 0x0314
// becomes the bytes 14 03.
std::string Le16(std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string Le32(std::uint32_t v) {
    return Le16(v) + Le16(v >> 16);
}
std::string Le64(std::uint64_t v) {
    return Le32(static_cast<std::uint32_t>(v)) + Le32(static_cast<std::uint32_t>(v >> 32));
}

// The library's analysis of bytes written to a scratch file, with options.
struct Library_Run {
    // Writes the bytes to a file and opens it by name, so the library picks the parser itself
    // unless an option forces one. Options are set before the file is opened, because opening runs
    // the analysis.
    explicit Library_Run(const std::string& bytes,
                         const std::vector<std::pair<const char16_t*, const char16_t*>>& options = {}) {
        const std::string path = Folder.Write("input.bin", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        for (const auto& [key, value] : options)
            Analysis.Set_Option(key, value);
        vosk::WideString name;
        name.Decode_Utf8(path);
        Streams = Analysis.Open_File(name);
    }
    std::string Field(StreamKind kind, const char16_t* name, std::uint64_t position = 0) {
        return Analysis.Get_Field_By_Name(kind, position, name).Encode_Utf8();
    }
    // Declared before Analysis and so destroyed after it: the folder outlives the analysis of the
    // file in it.
    Scratch_Folder Folder;
    orbicle::Orbicle_Internal Analysis;
    std::uint64_t Streams = 0;
};

// A line of the trace that holds both parts.
bool Has_Line(const std::string& trace, std::string_view first, std::string_view second) {
    // Tries every occurrence of the first text, as several lines may hold it. The trace is cut at
    // the start of that line, or at 0 when no newline comes before it, and Line_With then picks
    // the line to search for the second text.
    for (std::size_t at = trace.find(first); at != std::string::npos; at = trace.find(first, at + 1))
        if (Line_With(trace.substr(trace.rfind('\n', at) == std::string::npos ? 0 : trace.rfind('\n', at) + 1), first)
                .find(second) != std::string::npos)
            return true;
    return false;
}

// ---- ZIP ----

using Zip_Run = Container_Run<orbicle::File_Zip>;

// The trace must show the end record and the central directory but no local file header, since the
// names and methods are taken from the central directory.
TEST(Zip, NamesArchiveTrace) {
    const Trace_On trace;
    Zip_Run run;
    run.Run(Read_Fixture("names.zip"));
    EXPECT_EQ(run.Field(G, "Format"), "ZIP");
    EXPECT_EQ(Count_Of(run.Trace, "End of central directory"), 2U) << run.Trace;
    EXPECT_EQ(Count_Of(run.Trace, "Central directory ("), 2U) << run.Trace;
    EXPECT_NE(Line_With(run.Trace, "version made by").find("UNIX"), std::string::npos) << run.Trace;
    EXPECT_NE(Line_With(run.Trace, "compression method").find("Deflated"), std::string::npos);
    // C3 A9 is the UTF-8 form of é, so the name has to reach the trace without being converted a
    // second time.
    EXPECT_NE(run.Trace.find("caf\xC3\xA9.txt"), std::string::npos);
    EXPECT_EQ(run.Trace.find("local_file_header"), std::string::npos);
    // The first bytes, the end record, the central directory: nothing else is read.
    EXPECT_EQ(run.Buffers, 3U);
}

// Covers what is enough to accept an archive and what is not, together with archives whose end
// record or directory cannot be followed.
TEST(Zip, EndsAndRejections) {
    {
        const Trace_On trace;
        Zip_Run run;
        run.Run(Read_Fixture("comment.zip"));
        EXPECT_EQ(run.Field(G, "Format"), "ZIP");
        // The format is reported although no end record turns up in the trace: a missing directory
        // does not undo the acceptance.
        EXPECT_EQ(run.Trace.find("End of central directory"), std::string::npos);
    }
    {
        Zip_Run run;
        run.Run(Read_Fixture("empty.zip"));
        // This fixture is refused outright, in contrast to the next case.
        EXPECT_FALSE(run.Parser.Is_Accepted());
    }
    {
        Zip_Run run;
        // The four bytes of a local file header signature are enough to accept the file, even when
        // nothing follows them.
        run.Run(std::string("PK\x03\x04", 4));
        EXPECT_EQ(run.Field(G, "Format"), "ZIP");
        EXPECT_EQ(run.Bytes_Fed, 4U);
    }
    {
        // The Zip64 end record's 32-bit sibling says FFFFFFFF, the offset's place in that record: the walk ends
        // there, and a valid archive gets no error.
        const Trace_On trace;
        Zip_Run run;
        run.Run(Read_Fixture("z64.zip"));
        EXPECT_EQ(run.Field(G, "Format"), "ZIP");
        EXPECT_EQ(run.All_Fields().find("Compliance"), std::string::npos) << run.All_Fields();
        EXPECT_EQ(run.Trace.find("Central directory ("), std::string::npos);
    }
}

// names.zip with a Zip64 end record of the size given and its locator after the central directory.
std::string With_Zip64(std::uint64_t size, std::size_t extensible) {
    std::string zip = Read_Fixture("names.zip");
    // 22 bytes is the length of an end record without a comment, so this holds for names.zip as
    // long as the fixture has none.
    const std::size_t end = zip.size() - 22;
    // The signature and the size field take 12 bytes; the fields after them take 2 + 2 + 4 + 4 + 8
    // + 8 + 8 + 8 = 44, the value an honest size has without extensible data. The size argument is
    // written as given, so that a case can make it lie.
    std::string record = "PK\x06\x06" + Le64(size) + Le16(0x0314) + Le16(45) + Le32(0) + Le32(0) + Le64(2) + Le64(2) +
                         Le64(0) + Le64(0) + std::string(extensible, 'e');
    // The locator's offset is the old place of the end record, because that is where the Zip64
    // record is inserted.
    std::string locator = "PK\x06\x07" + Le32(0) + Le64(end) + Le32(1);
    zip.insert(end, record + locator);
    return zip;
}

TEST(Zip, Zip64Records) {
    {
        const Trace_On trace;
        Zip_Run run;
        run.Run(With_Zip64(44, 0));
        EXPECT_NE(run.Trace.find("Zip64 End of central directory record"), std::string::npos) << run.Trace;
        EXPECT_NE(run.Trace.find("Zip64 end of central directory locator"), std::string::npos);
        // 56 bytes: the 12 before the size and 44 of fields, no extensible data.
        EXPECT_NE(run.Trace.find("Zip64 End of central directory record (56 bytes)"), std::string::npos) << run.Trace;
        EXPECT_EQ(run.All_Fields().find("Compliance"), std::string::npos) << run.All_Fields();
    }
    struct Case {
        std::uint64_t Size;
        const char* Message;
    };
    // 12 is less than the 44 bytes of fixed fields. All ones is the overflow case: 12 added to it
    // in 64 bits wraps round to 11, which would look like a short record inside the file.
    const Case cases[] = {{12, "is smaller than its fields"}, {~std::uint64_t(0), "runs past the end of the file"}};
    for (const Case& c : cases) {
        Zip_Run run;
        run.Run(With_Zip64(c.Size, 0));
        EXPECT_EQ(run.Field(G, "Format"), "ZIP");
        EXPECT_NE(run.All_Fields().find(c.Message), std::string::npos) << run.All_Fields();
        // The limit of twice the file size shows that a lying size does not send the walk back
        // over the same bytes again and again.
        EXPECT_LE(run.Bytes_Fed, 2 * With_Zip64(c.Size, 0).size());
    }
}

TEST(Zip, ExtraDataOfAllOnesAndLocalNames) {
    // An archive extra data record of 2^32 - 1 bytes after the central directory.
    std::string zip = Read_Fixture("names.zip");
    // The record claims 4294967295 bytes and three follow. It lies between the central directory
    // and the end record, where the walk of the directory meets it.
    zip.insert(zip.size() - 22, "PK\x06\x08" + Le32(0xFFFFFFFF) + "abc");
    const Trace_On trace;
    Zip_Run run;
    run.Run(zip);
    EXPECT_EQ(run.Field(G, "Format"), "ZIP");
    EXPECT_NE(Line_With(run.Trace, "Size is wrong").size(), 0U) << run.Trace;
    EXPECT_LE(run.Bytes_Fed, 2 * zip.size());

    // A central name without flag bit 11 holding E9 is code-page text.
    std::string local = Read_Fixture("names.zip");
    const std::size_t at = local.find("caf\xC3\xA9");
    // The search from the end finds the last central header, so the name to patch must belong to
    // the last entry of the fixture.
    const std::size_t central = local.rfind("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    const std::size_t central_name = local.find("caf\xC3\xA9", central);
    // Five bytes replace five bytes, 63 61 66 C3 A9 by 63 61 66 65 E9, so the name length and the
    // offsets in the archive stay right.
    local.replace(central_name, 5, std::string("cafe\xE9", 5));
    // The flags are at offset 8 of a central header, low byte first, so bit 11 is in the byte at
    // offset 9. Clearing it says that the name is not UTF-8.
    local[central + 9] = 0; // flag bit 11 off
    (void)at;
    Zip_Run code_page;
    code_page.Run(local);
    // The single byte E9 is é in the code page, and comes out as C3 A9 in the UTF-8 trace.
    EXPECT_NE(code_page.Trace.find("cafe\xC3\xA9"), std::string::npos) << code_page.Trace;
}

// ---- tar ----

using Tar_Run = Container_Run<orbicle::File_Tar>;

// Walks one small archive block by block, then again with a run argument of 0.5, and last reads a
// v7 archive.
TEST(Tar, UstarWalk) {
    const Trace_On trace;
    Tar_Run run;
    run.Run(Read_Fixture("ustar.tar"));
    EXPECT_EQ(run.Field(G, "Format"), "TAR");
    EXPECT_EQ(Count_Of(run.Trace, "Header ("), 1U) << run.Trace;
    EXPECT_EQ(Count_Of(run.Trace, "Data ("), 2U);
    // The member ends in its second data block: 488 bytes of it are data and 24 are padding, which
    // makes 512. With the full block before, the member is 1000 bytes long.
    EXPECT_TRUE(Has_Line(run.Trace, "File data:", "(488 bytes)")) << run.Trace;
    EXPECT_TRUE(Has_Line(run.Trace, "Padding:", "(24 bytes)"));
    EXPECT_NE(Line_With(run.Trace, "End of archive (1024 bytes)").size(), 0U);

    const Trace_On half;
    Tar_Run quick(0.5F);
    quick.Run(Read_Fixture("ustar.tar"));
    EXPECT_EQ(quick.Field(G, "Format"), "TAR");
    // The shortened walk stops after one data block, so the end of the archive is not reached, yet
    // the format is already filled.
    EXPECT_EQ(Count_Of(quick.Trace, "Data ("), 1U) << quick.Trace;
    EXPECT_EQ(quick.Trace.find("End of archive"), std::string::npos);

    Tar_Run v7;
    v7.Run(Read_Fixture("v7.tar"));
    EXPECT_EQ(v7.Field(G, "Format"), "TAR");
}

TEST(Tar, MemberPaths) {
    // The path is 60 + 1 + 60 + 4 = 125 characters long, more than the 100 bytes of a tar name
    // field, so it has to come from an extension header.
    const std::string long_path = std::string(60, 'd') + "/" + std::string(60, 'n') + ".txt";
    struct Case {
        const char* Fixture;
        std::string Path;
    };
    const Case cases[] = {
        {"gnu-longname.tar", long_path}, {"pax-longname.tar", long_path}, {"pax-global.tar", "global-name.txt"}};
    for (const Case& c : cases) {
        const Trace_On trace;
        Tar_Run run;
        run.Run(Read_Fixture(c.Fixture));
        EXPECT_EQ(run.Field(G, "Format"), "TAR") << c.Fixture;
        // The path is shown on the header of the member that the extension describes; 512 is the
        // size of that header block, not of the file.
        EXPECT_NE(run.Trace.find("Header - " + c.Path + " (512 bytes)"), std::string::npos) << c.Fixture << run.Trace;
    }
}

// A ustar header with its checksum, and whatever the case changes.
std::string Tar_Header(const std::string& name, const std::string& size_field, char type,
                       const std::string& magic = "ustar\0"
                                                  "00") {
    // The block starts as 512 NUL bytes, and each replace puts in as many bytes as it takes out,
    // so the offsets hold. The checksum field at 148 is left empty: a caller finishes with
    // Set_Checksum.
    std::string h(512, '\0');
    h.replace(0, name.size(), name);
    h.replace(100, 8, "0000644", 8);
    h.replace(108, 8, "0000000", 8);
    h.replace(116, 8, "0000000", 8);
    // The field is written at the length given, which allows 11 octal digits followed by the NUL
    // already there, or 12 raw bytes for a base-256 size.
    h.replace(124, size_field.size(), size_field);
    h.replace(136, 12, "00000000000", 12);
    h[156] = type;
    h.replace(257, magic.size(), magic);
    return h;
}

// Adds up the 512 bytes with the checksum field itself counted as eight spaces. The signed form
// differs for bytes from 80 up: E9 counts as 233 unsigned and as -23 signed, a difference of 256.
void Set_Checksum(std::string& h, bool signed_sum) {
    std::int64_t sum = 8 * ' ';
    for (std::size_t k = 0; k < 512; ++k)
        if (k < 148 || k >= 156) sum += signed_sum ? static_cast<std::int8_t>(h[k]) : static_cast<std::uint8_t>(h[k]);
    char text[9];
    // The mask keeps six octal digits, which is what the field and the text buffer have room for,
    // even if a signed sum is negative.
    std::snprintf(text, sizeof text, "%06llo", static_cast<unsigned long long>(sum & 0777777));
    h.replace(148, 6, text, 6);
    // The field ends in a NUL and a space after the six digits, the usual form in tar headers.
    h[154] = '\0';
    h[155] = ' ';
}

std::string Block(char fill, std::size_t size = 512) {
    return std::string(size, fill);
}

// The same member is given checksums and size fields of several forms. Each case says whether the
// parser accepts it and how many data blocks it then walks.
TEST(Tar, HeaderChecks) {
    // The byte E9 in the name makes the signed and the unsigned sum differ; with plain ASCII the
    // two cases would be the same.
    std::string high = Tar_Header("h\xE9.bin", "00000000001", '0');
    std::string signed_only = high;
    Set_Checksum(signed_only, true);
    std::string unsigned_ok = high;
    Set_Checksum(unsigned_ok, false);
    std::string spaces = unsigned_ok;
    // Spaces are the value the field has while the sum is taken, so this is a header whose
    // checksum was never written.
    spaces.replace(148, 8, "        ");
    // A first byte of 80 marks a binary, big-endian size: the last two bytes, 10 00, give 4096.
    // The checksum is set afterwards, as the size field is part of the sum.
    std::string base256 = Tar_Header("b.bin", std::string("\x80\0\0\0\0\0\0\0\0\0\x10\0", 12), '0');
    Set_Checksum(base256, false);
    // 9 is not an octal digit. The checksum is right, so the refusal comes from the size field
    // alone.
    std::string not_octal = Tar_Header("n.bin", "00000000009", '0');
    Set_Checksum(not_octal, false);
    struct Case {
        const char* Label;
        std::string Bytes;
        bool Accepted;
        std::size_t Data_Elements;
    };
    const std::vector<Case> cases = {
        {"signed checksum", signed_only + Block('x') + Block('\0', 1024), true, 1},
        {"unsigned checksum", unsigned_ok + Block('x') + Block('\0', 1024), true, 1},
        {"eight spaces", spaces + Block('x') + Block('\0', 1024), false, 0},
        {"base-256 size", base256 + Block('\0', 1024), true, 0},
        {"non-octal byte", not_octal + Block('x') + Block('\0', 1024), false, 0},
    };
    for (const Case& c : cases) {
        const Trace_On trace;
        Tar_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted) << c.Label;
        EXPECT_EQ(Count_Of(run.Trace, "Data ("), c.Data_Elements) << c.Label << run.Trace;
    }
    {
        // One zero block at the very end.
        const Trace_On trace;
        Tar_Run run;
        // The archive has a single closing block instead of the usual two, and it still counts as
        // the end, with 512 bytes.
        run.Run(unsigned_ok + Block('x') + Block('\0'));
        EXPECT_NE(Line_With(run.Trace, "End of archive (512 bytes)").size(), 0U) << run.Trace;
    }
}

// Builds an extension header and its payload. The length of the records goes into the size field
// in octal and the payload is filled with NULs to whole blocks: 17 bytes give 00000000021 and a
// payload of 512. The checksum is set after the size is patched in.
std::string Pax(char type, const std::string& records) {
    std::string h = Tar_Header("", "", type);
    char size[12];
    std::snprintf(size, sizeof size, "%011o", static_cast<unsigned>(records.size()));
    h.replace(124, 11, size, 11);
    Set_Checksum(h, false);
    std::string payload = records;
    payload.resize((records.size() + 511) / 512 * 512, '\0');
    return h + payload;
}

// A complete member of one byte: a header with its checksum and one data block.
std::string Member(const std::string& name) {
    std::string h = Tar_Header(name, "00000000001", '0');
    Set_Checksum(h, false);
    return h + Block('x');
}

TEST(Tar, ExtendedHeaders) {
    {
        // A malformed record ends the records; the key before it stays.
        const Trace_On trace;
        Tar_Run run;
        // The length in front of a pax record counts the whole record: 3 for "17 ", 5 for "path=",
        // 8 for the name and 1 for the newline make 17. The second record has no number there.
        run.Run(Pax('x', "17 path=kept.txt\nxx bad\n") + Member("plain.bin") + Block('\0', 1024));
        EXPECT_NE(run.Trace.find("(Malformed)"), std::string::npos) << run.Trace;
        EXPECT_NE(run.Trace.find("Header - kept.txt (512 bytes)"), std::string::npos) << run.Trace;
    }
    {
        // A GNU long name wins over a pax path.
        std::string gnu = Tar_Header("././@LongLink", "", 'L');
        // Octal 11 is 9: the eight letters of the name and its NUL. The ten bytes written below
        // and 502 NULs complete the 512-byte block.
        gnu.replace(124, 11, "00000000011", 11);
        Set_Checksum(gnu, false);
        const Trace_On trace;
        Tar_Run run;
        run.Run(Pax('x', "17 path=pax-name\n") + gnu + std::string("gnu-name\0\0", 10) + Block('\0', 502) +
                Member("plain.bin") + Block('\0', 1024));
        EXPECT_NE(run.Trace.find("Header - gnu-name (512 bytes)"), std::string::npos) << run.Trace;
    }
    {
        // An "x" header of 2 MiB is skipped as data with a message.
        const std::string big(2 * 1024 * 1024, 'p');
        Tar_Run run;
        run.Run(Pax('x', big) + Member("after.bin") + Block('\0', 1024));
        EXPECT_EQ(run.Field(G, "Format"), "TAR");
        EXPECT_NE(run.All_Fields().find("is over 1048576 bytes"), std::string::npos) << run.All_Fields();
    }
}

// ---- RAR ----

using Rar_Run = Container_Run<orbicle::File_Rar>;

// The common header of a RAR 4 block is 7 bytes: CRC, type, flags and size. The size counts the
// header and its fields, but not the data that follows. The CRC is left 0, and the tests expect
// these blocks to be read all the same.
std::string Rar_Block(std::uint8_t type, std::uint16_t flags, const std::string& fields) {
    return Le16(0) + std::string(1, static_cast<char>(type)) + Le16(flags) +
           Le16(static_cast<std::uint32_t>(7 + fields.size())) + fields;
}

// Builds a file header with 25 bytes of fixed fields, so "a.txt" makes a block of 7 + 25 + 5 = 37
// bytes. Host 3 is Unix, 1D is 29 for version 2.9 and 33 is the normal method. The caller appends
// the packed data, and gives the 8 bytes of the high sizes when flag 0x0100 is set.
std::string Rar_File(std::uint16_t flags, const std::string& name, std::uint32_t pack_size,
                     const std::string& high = "") {
    return Rar_Block(0x74, flags,
                     Le32(pack_size) + Le32(pack_size) + "\x03" + Le32(0) + Le32(0) + "\x1D\x33" +
                         Le16(static_cast<std::uint32_t>(name.size())) + Le32(0) + high + name);
}

// The marker has the layout of a block: type 72 ("r"), flags 0x1A21 from "!" and 1A, and size 7.
// This is why the trace below expects 6689 and 7. The length is given because the last byte is
// NUL.
const std::string Rar_Marker("Rar!\x1A\x07\x00", 7);

TEST(Rar, BlocksAndNames) {
    const std::string archive = Rar_Marker + Rar_Block(0x73, 0, Le16(0) + Le32(0)) + Rar_File(0, "a.txt", 4) + "data" +
                                Rar_File(0x0200, std::string("b\0\x63\0", 4), 0) + Rar_Block(0x79, 0, "") +
                                Rar_Block(0x70, 0, "") + Rar_Block(0x7B, 0, "");
    const Trace_On trace;
    Rar_Run run;
    run.Run(archive);
    EXPECT_EQ(run.Field(G, "Format"), "RAR");
    EXPECT_NE(run.Trace.find("marker block (7 bytes)"), std::string::npos) << run.Trace;
    EXPECT_NE(Line_With(run.Trace, "HEAD_FLAGS:").find("6689 (0x1A21)"), std::string::npos) << run.Trace;
    EXPECT_NE(Line_With(run.Trace, "HEAD_SIZE:").find("7 (0x0007)"), std::string::npos);
    EXPECT_NE(Line_With(run.Trace, "HOST_OS").find("Unix"), std::string::npos);
    EXPECT_NE(Line_With(run.Trace, "UNP_VER").find("2.9"), std::string::npos);
    EXPECT_NE(Line_With(run.Trace, "METHOD").find("normal compression"), std::string::npos);
    EXPECT_NE(run.Trace.find("old style authenticity informatio ("), std::string::npos);
    // Two file blocks give three name lines. The name of the second block, flagged 0x0200, holds a
    // NUL between its plain part and a second part.
    EXPECT_EQ(Count_Of(run.Trace, "FILE_NAME:"), 3U);
    EXPECT_NE(run.Trace.find("(Empty) (7 bytes)"), std::string::npos);
    EXPECT_NE(run.Trace.find("end of file"), std::string::npos);
}

TEST(Rar, SizesThatLie) {
    {
        // HIGH_PACK_SIZE 1: the block runs 4 GiB on, beyond the file.
        const std::string archive =
            Rar_Marker + Rar_File(0x0100, "big", 4, Le32(1) + Le32(0)) + "data" + Rar_Block(0x7B, 0, "");
        const Trace_On trace;
        Rar_Run run;
        run.Run(archive);
        EXPECT_EQ(run.Field(G, "Format"), "RAR");
        EXPECT_NE(run.All_Fields().find("Data of 4294967300 bytes"), std::string::npos) << run.All_Fields();
        // The walk does not fall back to the end block that lies right after the four real data
        // bytes.
        EXPECT_EQ(run.Trace.find("end of file"), std::string::npos);
    }
    {
        std::string archive = Rar_Marker + Rar_Block(0x73, 0, Le16(0) + Le32(0));
        // The first block starts at byte 7, after the marker, and its size field is at offset 5. A
        // size of 3 is less than the 7 bytes of the header itself, so going on by it would land
        // inside the block.
        archive[7 + 5] = 3; // HEAD_SIZE 3
        Rar_Run run;
        run.Run(archive + std::string(64, 'z'));
        EXPECT_EQ(run.Field(G, "Format"), "RAR");
        EXPECT_NE(run.All_Fields().find("HEAD_SIZE 3 is smaller"), std::string::npos) << run.All_Fields();
    }
}

TEST(Rar, Version5ByItsSignature) {
    // RAR 5: the signature, then a main archive header (CRC32, header size 3, type 1, flags 0, archive flags 0).
    const std::string rar5 = std::string("Rar!\x1A\x07\x01\x00", 8) + Le32(0) + std::string("\x03\x01\x00\x00", 4);
    // Buffers of 3 bytes spread the 8-byte signature over three of them, so the parser has to wait
    // for more data before it decides between the versions.
    for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(3)}) {
        Rar_Run run;
        run.Run(rar5 + std::string(100, 'z'), orbicle::No_Value, chunk);
        EXPECT_EQ(run.Field(G, "Format"), "RAR") << chunk;
        EXPECT_EQ(run.Field(G, "Format_Version"), "Version 5") << chunk;
    }
    Library_Run library(rar5);
    EXPECT_EQ(library.Field(G, u"Format"), "RAR");
    EXPECT_EQ(library.Field(G, u"Format_Version"), "Version 5");
    // RAR 4 has no version field; other bytes after "Rar!" 1A 07 are no RAR archive.
    Rar_Run four;
    four.Run(Rar_Marker + Rar_Block(0x7B, 0, ""));
    EXPECT_EQ(four.Field(G, "Format_Version"), "");
    // Three near misses: a wrong last byte, a wrong version byte, and a signature cut one byte
    // short.
    for (const std::string& other :
         {std::string("Rar!\x1A\x07\x01\x01zzzzzzzz", 16), std::string("Rar!\x1A\x07\x02\x00zzzzzzzz", 16),
          std::string("Rar!\x1A\x07\x01", 7)}) {
        Rar_Run run;
        run.Run(other);
        EXPECT_FALSE(run.Parser.Is_Accepted()) << other.size();
    }
}

// ---- Whole-file signatures ----

TEST(Signatures, WholeFiles) {
    // Whole files go through the library first, to see which format wins, and then single parsers
    // are run alone to check their own limits.
    std::string gzip9 = Read_Fixture("k.gz");
    // Byte 2 of a gzip header is the compression method, 8 for deflate.
    gzip9[2] = 9;
    struct Case {
        const char* Label;
        std::string Bytes;
        const char* Format;
        const char* Profile;
    };
    const std::vector<Case> cases = {
        {"gzip", Read_Fixture("k.gz"), "GZip", "deflate"},
        {"gzip method 9", gzip9, "GZip", "deflate"},
        {"bzip2", Read_Fixture("k.bz2"), "BZip2", ""},
        {"BZh0", "BZh0" + std::string(40, 'z'), "BZip1", ""},
        {"BZx", "BZx9" + std::string(40, 'z'), "BZip1", ""},
        {"BZh alone", "BZh", "", ""},
        {"7-Zip signature", std::string("7z\xBC\xAF\x27\x1C", 6), "7-Zip", ""},
        {"ACE at 0", "**ACE**" + std::string(20, 'a'), "ACE", ""},
        {"ACE at 7", std::string(7, '\x01') + "**ACE**" + std::string(20, 'a'), "ACE", ""},
        {"xz", Read_Fixture("k.xz"), "", ""},
    };
    for (const Case& c : cases) {
        Library_Run run(c.Bytes);
        EXPECT_EQ(run.Field(G, u"Format"), c.Format) << c.Label;
        EXPECT_EQ(run.Field(G, u"Format_Profile"), c.Profile) << c.Label;
    }
    // The signature parsers themselves: bzip2 needs its block-size digit, so "BZh0" and a 3-byte file are refused.
    for (const std::string& bytes : {std::string("BZh0zzzz"), std::string("BZh")}) {
        Container_Run<orbicle::File_Bzip2> run;
        run.Run(bytes);
        EXPECT_FALSE(run.Parser.Is_Accepted()) << bytes;
    }
    Container_Run<orbicle::File_7z> seven;
    seven.Run(std::string("7z\xBC\xAF\x27\x1C", 6));
    EXPECT_EQ(seven.Field(G, "Format"), "7-Zip");
    // Read whole in small buffers: every buffer after the first is consumed unread.
    for (const std::size_t chunk : {std::size_t(3), std::size_t(8)}) {
        // The ACE text starts at offset 7 and ends at 14, so buffers of 3 bytes have to be
        // gathered up to the fifth before it is complete.
        const std::string bytes = std::string(7, '\0') + "**ACE**" + std::string(20, '\0');
        Container_Run<orbicle::File_Ace> split;
        split.Run(bytes, orbicle::No_Value, chunk);
        EXPECT_EQ(split.Field(G, "Format"), "ACE") << chunk;
        Container_Run<orbicle::File_Other> other;
        other.Run("ajkg" + std::string(1, '\2') + std::string(30, 'z'), orbicle::No_Value, chunk);
        // One audio stream, not one for each buffer: the buffers after the decision must not
        // create the stream again.
        EXPECT_EQ(other.Parser.Count_Streams(StreamKind::Audio), 1U) << chunk;
    }
    Container_Run<orbicle::File_Ace> ace;
    // The same text at offset 3 is refused by the parser, as its place counts and not just its
    // presence.
    ace.Run(std::string(3, '\x01') + "**ACE**" + std::string(20, 'a'));
    EXPECT_FALSE(ace.Parser.Is_Accepted());
}

TEST(Signatures, OtherRowsOfForcedFiles) {
    // Forced to the minor-format table, gzip and bzip2 meet their rows; "BZh0" meets the older format's.
    struct Case {
        std::string Bytes;
        const char* Format;
    };
    const Case cases[] = {
        {Read_Fixture("k.gz"), "GZip"}, {Read_Fixture("k.bz2"), "BZip2"}, {"BZh0" + std::string(40, 'z'), "BZip1"}};
    for (const Case& c : cases) {
        Library_Run run(c.Bytes, {{u"File_ForceParser", u"Other"}});
        EXPECT_EQ(run.Field(G, u"Format"), c.Format);
    }
}

// ---- Minor formats ----

TEST(Other, Rows) {
    const std::string ssa_line = "[Script Info]";
    std::string ssa;
    // Each character is followed by a NUL, which makes the text UTF-16, low byte first. One case
    // puts the byte order mark FF FE in front of it.
    for (const char c : ssa_line + "\r\nTitle: x\r\n")
        ssa += std::string{c, '\0'};
    std::string sidmon(70, '\0');
    // The text takes bytes 58 to 65, so a file needs 66 bytes to hold it. The case cut to 65 loses
    // the last letter and must not match.
    sidmon.replace(58, 8, "SIDMON I");
    struct Case {
        const char* Label;
        std::string Bytes;
        StreamKind Kind;
        const char* Format;
        const char* Version;
    };
    // An empty format means that the file is refused. "MThd" is accepted with 34 bytes and refused
    // with 15, and "MSCB" is refused when it starts at byte 1.
    const std::vector<Case> cases = {
        {"Sidmon 70", sidmon, G, "Amiga Sidmon", ""},
        {"Sidmon 65", sidmon.substr(0, 65), G, "", ""},
        {"SSA", ssa, StreamKind::Text, "SSA", ""},
        {"SSA with mark", "\xFF\xFE" + ssa, StreamKind::Text, "SSA", ""},
        {"Shorten", "ajkg" + std::string(1, '\2') + std::string(30, 'z'), StreamKind::Audio, "Shorten", "2"},
        {"MIDI", "MThd" + std::string(30, 'z'), G, "MIDI", ""},
        {"cabinet", "MSCF" + std::string(4, '\0') + Le32(200) + std::string(24, '\0'), G, "MS Cabinet", ""},
        {"MSCB at 1", "xMSCB" + std::string(30, 'z'), G, "", ""},
        {"Cheetah", std::string("\xEA\x22\x02", 3) + std::string(30, 'z'), StreamKind::Text, "Cheetah", ""},
        {"15 bytes", "MThd" + std::string(11, 'z'), G, "", ""},
        {"no row", std::string(40, 'q'), G, "", ""},
    };
    for (const Case& c : cases) {
        Container_Run<orbicle::File_Other> run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Field(c.Kind, "Format"), c.Format) << c.Label;
        EXPECT_EQ(run.Field(G, "Format_Version"), c.Version) << c.Label;
        // Acceptance is tied to the expected format: the parser must accept exactly when a row
        // matches.
        EXPECT_EQ(run.Parser.Is_Accepted(), *c.Format != 0) << c.Label;
    }
    // Through the trials: no other parser takes a cabinet file.
    Library_Run cabinet("MSCF" + std::string(4, '\0') + Le32(200) + std::string(200, '\0'));
    EXPECT_EQ(cabinet.Field(G, u"Format"), "MS Cabinet");
}

// ---- Bad input ----

TEST(Archives, CutInputs) {
    // Cuts each source at many lengths and gives every piece to four parsers, whatever its format.
    // There is no expectation on the result: the test passes if each run comes back, without a
    // crash or an endless loop.
    const std::string rar = Rar_Marker + Rar_Block(0x73, 0, Le16(0) + Le32(0)) + Rar_File(0, "a.txt", 4) + "data" +
                            Rar_File(0x0200, std::string("b\0\x63\0", 4), 0) + Rar_Block(0x7B, 0, "");
    const std::vector<std::string> sources = {Read_Fixture("names.zip"),
                                              Read_Fixture("z64.zip"),
                                              Read_Fixture("ustar.tar"),
                                              Read_Fixture("gnu-longname.tar"),
                                              Read_Fixture("pax-longname.tar"),
                                              Read_Fixture("pax-global.tar"),
                                              Read_Fixture("k.gz"),
                                              rar,
                                              std::string("Rar!\x1A\x07\x01\x00", 8) + std::string(40, 'z')};
    for (const std::string& source : sources) {
        // Every byte of the small ones, every 1000th of the others.
        const std::size_t step = source.size() < 4096 ? 1 : 1000;
        // The first cut is 0, so empty input is covered too, and the whole source is not run here.
        for (std::size_t cut = 0; cut < source.size(); cut += step) {
            const std::string part = source.substr(0, cut);
            Container_Run<orbicle::File_Zip> zip;
            zip.Run(part);
            Container_Run<orbicle::File_Tar> tar;
            tar.Run(part);
            Container_Run<orbicle::File_Rar> rar_run;
            rar_run.Run(part);
            Container_Run<orbicle::File_Other> other;
            other.Run(part);
        }
    }
}

TEST(Archives, CountsOfAllOnes) {
    // ZIP lengths of all ones in the central directory and the end record.
    std::string zip = Read_Fixture("names.zip");
    const std::size_t central = zip.find("PK\x01\x02");
    // The name length is at offset 28 of a central header. 65535 takes the entry past the end of
    // this small file.
    zip.replace(central + 28, 2, "\xFF\xFF");
    Container_Run<orbicle::File_Zip> run;
    run.Run(zip);
    EXPECT_EQ(run.Field(G, "Format"), "ZIP");
    EXPECT_NE(run.All_Fields().find("runs past the end of the file"), std::string::npos) << run.All_Fields();
    // The offset of the central directory is at byte 16 of the 22-byte end record, 6 bytes before
    // the end of the file. The value is 2^31 - 1, because all ones in this field would stand for a
    // Zip64 offset.
    zip.replace(zip.size() - 6, 4, "\xFF\xFF\xFF\x7F");
    Container_Run<orbicle::File_Zip> far;
    far.Run(zip);
    EXPECT_NE(far.All_Fields().find("is beyond the file"), std::string::npos) << far.All_Fields();

    // A tar size of 11 sevens (8 GiB) in a short file, and a pax size of 2^64 - 1.
    std::string big = Tar_Header("big.bin", "77777777777", '0');
    Set_Checksum(big, false);
    Container_Run<orbicle::File_Tar> tar;
    tar.Run(big + Block('x', 2048));
    EXPECT_EQ(tar.Field(G, "Format"), "TAR");
    Container_Run<orbicle::File_Tar> pax;
    pax.Run(Pax('x', "30 size=18446744073709551615\n") + Pax('x', "8 a=b\n") + Block('\0', 1024));
    EXPECT_EQ(pax.Field(G, "Format"), "TAR");
}

// At full parse speed every member's header is read and its data passed over by its size: only the headers' buffers
// are fed, the fields are those of the walk block by block, which a trace still shows.
TEST(Tar, MemberDataIsPassedOverBySize) {
    std::string tar;
    for (const char* name : {"one.bin", "two.bin"}) {
        // Octal 6000001 is 1572865, the 0x180001 bytes written below. The last block holds one
        // byte of data, so 511 NULs fill it up.
        std::string header = Tar_Header(name, "00006000001", '0'); // 1.5 MiB and a byte
        Set_Checksum(header, false);
        tar += header + std::string(0x180001, 'd') + Block('\0', 511);
    }
    tar += Block('\0', 1024);

    // This run comes before the Trace_On of the second half, because a trace makes the parser walk
    // the data blocks instead of passing over them.
    Tar_Run untraced;
    untraced.Run(tar);
    EXPECT_EQ(untraced.Field(G, "Format"), "TAR");
    EXPECT_TRUE(untraced.Parser.Is_Finished());
    // The limit is 1 MiB and the archive has 3148800 bytes, so a parser that read the data of the
    // members would go far beyond it.
    EXPECT_LT(untraced.Bytes_Fed, 4 * 0x40000U);

    const Trace_On trace;
    Tar_Run traced;
    traced.Run(tar);
    EXPECT_EQ(traced.All_Fields(), untraced.All_Fields());
    EXPECT_EQ(Count_Of(traced.Trace, " Header "), 2U);
    // 1572865 bytes take 3072 full blocks and one for the last byte, 3073 for each of the two
    // members.
    EXPECT_EQ(Count_Of(traced.Trace, "Data ("), 2U * 3073U);
    // With the trace on, every byte is fed, and the equal fields above show that passing over the
    // data loses nothing.
    EXPECT_EQ(traced.Bytes_Fed, tar.size());
}

} // namespace archives_test
