// PDF documents built here: the header and version, the walk from the end to the cross-reference table and the
// trailer, the objects it names and the XMP of the metadata stream, incremental updates, tables that wait for more
// data, and damaged or hostile documents (cycles, huge or far objects, short tails, files above 4 GiB).
#include "parsers/image/File_Pdf.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace pdf_test {

using orbicle::StreamKind;
using Pdf_Run = trelvox_test::Container_Run<orbicle::File_Pdf>;

namespace {

std::string Xmp_Packet(const std::string& title) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
           "<rdf:li xml:lang=\"x-default\">" +
           title + "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

std::string Metadata_Body(const std::string& title, std::int64_t length_change = 0) {
    const std::string packet = Xmp_Packet(title);
    return "<< /Type /Metadata /Subtype /XML /Length " +
           std::to_string(static_cast<std::int64_t>(packet.size()) + length_change) + " >>\nstream\n" + packet +
           "\nendstream";
}

// A document written object by object; offsets are those of the text, or of the text placed at a base offset.
struct Pdf_Writer {
    std::uint64_t Base = 0;
    std::string Text = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::map<int, std::uint64_t> Offsets;

    std::uint64_t Here() const { return Base + Text.size(); }
    void Object(int number, const std::string& body) {
        Offsets[number] = Here();
        Text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    // A classic table of the objects first to first + count - 1, its trailer and the end of the file.
    std::uint64_t Table(int first, int count, const std::string& trailer) {
        const std::uint64_t at = Here();
        Text += "xref\n" + std::to_string(first) + " " + std::to_string(count) + "\n";
        for (int number = first; number < first + count; ++number) {
            char entry[32];
            const auto found = Offsets.find(number);
            if (found == Offsets.end())
                std::snprintf(entry, sizeof entry, "%010d 65535 f\r\n", 0);
            else
                std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n",
                              static_cast<unsigned long long>(found->second));
            Text += entry;
        }
        Text += "trailer\n<< " + trailer + " >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
        return at;
    }
};

// Catalog 1 naming metadata 3, information dictionary 5 (written before the catalog), one table.
Pdf_Writer Simple_Document(const std::string& title = "Hello") {
    Pdf_Writer pdf;
    pdf.Object(5, "<< /Producer (made here) /Title (info title) >>");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.Object(3, Metadata_Body(title));
    pdf.Table(0, 6, "/Size 6 /Root 1 0 R /Info 5 0 R");
    return pdf;
}

} // namespace

TEST(Pdf, DocumentWithMetadata) {
    const trelvox_test::Trace_On trace;
    Pdf_Run run;
    run.Run(Simple_Document().Text);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "PDF");
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Version"), "1.7");
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "PDF");
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Hello") << run.All_Fields();
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1U);
    // The catalog, then the metadata it names, then the information dictionary, though the file holds them in
    // another order; the pages object is never read.
    const std::size_t catalog = run.Trace.find("- Document Catalog (");
    const std::size_t metadata = run.Trace.find("- Metadata (");
    const std::size_t info = run.Trace.find("- Info (");
    ASSERT_NE(catalog, std::string::npos) << run.Trace;
    EXPECT_LT(catalog, metadata);
    EXPECT_LT(metadata, info);
    EXPECT_NE(run.Trace.find("Comment"), std::string::npos);
}

TEST(Pdf, SmallBuffersWaitForTheWholeTable) {
    // Buffers of 64 bytes: the table of 6 entries (120 bytes) is read again from "xref" once more data is there.
    for (const std::size_t chunk : {7, 64, 1000}) {
        Pdf_Run run;
        run.Run(Simple_Document().Text, orbicle::No_Value, chunk);
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Hello") << chunk;
    }
}

TEST(Pdf, CrossReferenceStreamGivesTheFormatOnly) {
    Pdf_Writer pdf;
    pdf.Object(1, "<< /Type /Catalog /Metadata 3 0 R >>");
    pdf.Object(3, Metadata_Body("Hidden"));
    const std::uint64_t at = pdf.Here();
    pdf.Text += "7 0 obj\n<< /Type /XRef /Size 8 /Root 1 0 R /W [1 2 1] /Length 0 >>\nstream\n\nendstream\nendobj\n";
    pdf.Text += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
    Pdf_Run run;
    run.Run(pdf.Text);
    EXPECT_EQ(run.All_Fields().find("Hidden"), std::string::npos);
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "PDF");
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Version"), "1.7");
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "PDF");
}

TEST(Pdf, MetadataLengthBeyondItsObject) {
    const trelvox_test::Trace_On trace;
    Pdf_Writer pdf;
    pdf.Object(1, "<< /Type /Catalog /Metadata 3 0 R >>");
    pdf.Object(3, Metadata_Body("Hello", 500));
    pdf.Table(0, 4, "/Size 4 /Root 1 0 R");
    Pdf_Run run;
    run.Run(pdf.Text);
    EXPECT_NE(run.Trace.find("Invalid metadata length"), std::string::npos);
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "");
}

TEST(Pdf, IncrementalUpdateShowsTheNewestMetadata) {
    Pdf_Writer pdf = Simple_Document("Old");
    const std::uint64_t first_table = pdf.Text.rfind("\nxref\n") + 1;
    pdf.Object(3, Metadata_Body("New"));
    pdf.Table(3, 1, "/Size 6 /Root 1 0 R /Prev " + std::to_string(first_table));
    const trelvox_test::Trace_On trace;
    Pdf_Run run;
    run.Run(pdf.Text);
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "New") << run.Trace;
}

// An incremental update writes one subsection per run of changed objects; the whole section is read, then its
// trailer and the older table.
TEST(Pdf, SectionOfSeveralSubsections) {
    Pdf_Writer pdf = Simple_Document("Old");
    const std::uint64_t first_table = pdf.Text.rfind("\nxref\n") + 1;
    pdf.Object(3, Metadata_Body("New"));
    pdf.Object(5, "<< /Producer (updated) >>");
    const std::uint64_t at = pdf.Here();
    char entries[128];
    std::snprintf(entries, sizeof entries, "%010d 65535 f \n%010llu 00000 n \n%010llu 00000 n \n", 0,
                  static_cast<unsigned long long>(pdf.Offsets[3]), static_cast<unsigned long long>(pdf.Offsets[5]));
    const std::string text(entries);
    pdf.Text += "xref\n0 1\n" + text.substr(0, 20) + "3 1\n" + text.substr(20, 20) + "5 1 \n" + text.substr(40, 20) +
                "trailer\n<< /Size 6 /Root 1 0 R /Prev " + std::to_string(first_table) + " >>\nstartxref\n" +
                std::to_string(at) + "\n%%EOF\n";
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{64}}) {
        SCOPED_TRACE(chunk);
        const trelvox_test::Trace_On trace;
        Pdf_Run run;
        if (chunk == 0)
            run.Run(pdf.Text);
        else
            run.Run(pdf.Text, orbicle::No_Value, chunk);
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "New") << run.Trace;
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Cross-Reference SubSection ("), 4u) << run.Trace;
        EXPECT_NE(run.Trace.find("Previous Cross-Reference Table is at offset"), std::string::npos);
    }
}

// Ghostscript's document (its XMP has a second processing instruction before the root and the producer as an
// attribute) and the same after exiftool's incremental update (three subsections, the properties as elements).
TEST(Pdf, GhostscriptDocuments) {
    const struct {
        const char* Name;
        const char* Title;
        const char* Keywords;
        const char* Date = "2026-12-29 19:09:30 UTC";
    } cases[] = {{"gs.pdf", "Untitled", ""},
                 {"gs-update.pdf", "UpdTitle", "K1"},
                 // Rewritten by qpdf, whose trailers hold their dictionary on the keyword's line; once as a
                 // linearized ("fast web view") document, its first-page table at the start.
                 {"gs-update-qpdf.pdf", "UpdTitle", "K1"},
                 {"gs-update-lin.pdf", "UpdTitle", "K1"},
                 // In QDF form, the metadata stream's length is another object's.
                 {"gs-update-qdf.pdf", "UpdTitle", "K1"},
                 // Linearized by Ghostscript: the table at the end has only /Size in its trailer, the first-page
                 // trailer names the catalog and the main table as "/ID[<...><...>]/Prev 3978", the key after the
                 // array without a blank (its Prev was once read as part of the ID, and the catalog's metadata
                 // never found).
                 {"gs-update-gslin.pdf", "UpdTitle", "K1", "2026-12-31 23:41:44 UTC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        orbicle::AnalysisList list;
        ASSERT_EQ(list.Open(vosk::WideString().Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/" + c.Name)), 1U);
        const auto general = [&list](const char* name) {
            return list.Get_Field(0, StreamKind::General, 0, vosk::WideString().Decode_Utf8(name)).Encode_Utf8();
        };
        EXPECT_EQ(general("Format"), "PDF");
        EXPECT_EQ(general("Format_Version"), "1.7");
        EXPECT_EQ(general("Title"), c.Title);
        EXPECT_EQ(general("Keywords"), c.Keywords);
        EXPECT_EQ(general("Encoded_Library"), "GPL Ghostscript 10.00.0");
        EXPECT_EQ(general("Encoded_Application"), "UnknownApplication");
        EXPECT_EQ(general("Encoded_Date"), c.Date);
    }
}

// White space after a keyword is no part of it, and a dictionary or value may follow on the keyword's line.
TEST(Pdf, KeywordsFollowedOnTheirLine) {
    // Each keeps the document's length, so that its offsets stay right.
    const std::vector<std::pair<std::string, std::string>> changes = {
        {"trailer\n<< ", "trailer << "}, {"trailer\n<< ", "trailer\t<< "}, {"startxref\n", "startxref "},
        {"xref\n0 6\n", "xref 0 6\n"},   {" 0 obj\n", " 0 obj "},          {">>\nstream\n", ">>stream \n"},
        {"\nendobj\n", " endobj\n"},     {"\n%%EOF\n", "\n%%EOF "},
    };
    std::string all = Simple_Document().Text;
    for (const auto& [from, to] : changes) {
        SCOPED_TRACE(to);
        std::string text = Simple_Document().Text;
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        for (std::size_t at = all.find(from); at != std::string::npos; at = all.find(from, at + to.size()))
            all.replace(at, from.size(), to);
        ASSERT_NE(text, Simple_Document().Text);
        Pdf_Run run;
        run.Run(text);
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Hello") << text;
    }
    Pdf_Run run;
    run.Run(all);
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Hello") << all;
    // A word that only begins with a keyword is another word.
    std::string other = Simple_Document().Text;
    other.replace(other.rfind("trailer\n"), 8, "trailers");
    Pdf_Run refused;
    refused.Run(other);
    EXPECT_EQ(refused.Field(StreamKind::General, "Title"), "");
}

// Line ends, padding or NUL bytes after "%%EOF" (a transfer's or a writer's) leave the table's offset in the file's
// last 1024 bytes, where it is looked for; beyond them the document shows its version only.
TEST(Pdf, BytesAfterTheEndOfFileMark) {
    const std::string document = trelvox_test::Read_Fixture("gs-update-qpdf.pdf");
    const struct {
        const char* Name;
        std::string Tail;
        const char* Title;
    } cases[] = {
        {"200 line ends and 16 NUL bytes", std::string(200, '\n') + std::string(16, '\0'), "UpdTitle"},
        {"a second mark and spaces", "%%EOF\n" + std::string(900, ' '), "UpdTitle"},
        {"1000 NUL bytes", std::string(1000, '\0'), "UpdTitle"},
        {"2000 NUL bytes", std::string(2000, '\0'), ""},
    };
    for (const auto& c : cases) {
        for (const std::size_t chunk : {16, 0x40000}) {
            Pdf_Run run;
            run.Run(document + c.Tail, orbicle::No_Value, chunk);
            EXPECT_EQ(run.Field(StreamKind::General, "Format_Version"), "1.7") << c.Name;
            EXPECT_EQ(run.Field(StreamKind::General, "Title"), c.Title) << c.Name << " " << chunk;
        }
    }
}

// A metadata stream whose length is an indirect reference runs to the line end before "endstream".
TEST(Pdf, MetadataLengthInAnotherObject) {
    for (const char* line_end : {"\n", "\r\n", "\r", ""}) {
        Pdf_Writer pdf;
        pdf.Object(1, "<< /Type /Catalog /Metadata 3 0 R >>");
        pdf.Object(3, "<< /Type /Metadata /Subtype /XML /Length 4 0 R >>\nstream\n" + Xmp_Packet("Indirect") +
                          line_end + "endstream");
        pdf.Object(4, std::to_string(Xmp_Packet("Indirect").size()));
        pdf.Table(0, 5, "/Size 5 /Root 1 0 R");
        Pdf_Run run;
        run.Run(pdf.Text);
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Indirect") << static_cast<int>(line_end[0]);
    }
}

TEST(Pdf, HeaderNeedsFiveBytes) {
    Pdf_Run run;
    const std::string bytes = "%PDF";
    run.Parser.Open_Input(1000);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_FALSE(run.Parser.Is_Finished());
    Pdf_Run other;
    other.Run("%PNG\r\n\x1A\n and more");
    EXPECT_FALSE(other.Parser.Is_Accepted());
}

// Each ends with what could be read: the feeder fails the test when the parser asks for buffers without end.
TEST(Pdf, HostileStructuresEnd) {
    std::vector<std::pair<const char*, std::string>> cases;
    {
        Pdf_Writer pdf = Simple_Document();
        const std::uint64_t at = pdf.Text.rfind("\nxref\n") + 1;
        pdf.Text.insert(pdf.Text.rfind(" >>\nstartxref"), " /Prev " + std::to_string(at));
        cases.push_back({"a Prev naming its own table", pdf.Text});
    }
    {
        Pdf_Writer pdf;
        pdf.Object(1, "<< /Type /Catalog /Metadata 1 0 R >>");
        pdf.Table(0, 2, "/Size 2 /Root 1 0 R /Info 1 0 R");
        cases.push_back({"a catalog naming itself as metadata", pdf.Text});
    }
    {
        Pdf_Writer pdf;
        pdf.Object(1, "<< /Type /Catalog /Metadata 2 0 R >>");
        pdf.Object(2, "<< /Type /Catalog /Metadata 1 0 R >>");
        pdf.Table(0, 3, "/Size 3 /Root 1 0 R /Root 2 0 R");
        cases.push_back({"two catalogs naming each other", pdf.Text});
    }
    cases.push_back({"a tail too short for the walk", "%PDF-1.7\n%x\nab"});
    cases.push_back({"a startxref beyond the file", "%PDF-1.7\n%x\nstartxref\n99999999999999999999\n%%EOF\n"});
    {
        Pdf_Writer pdf;
        pdf.Text += "xref\n0 4294967295\n";
        pdf.Text += "trailer\n<< /Root 1 0 R >>\nstartxref\n" + std::to_string(pdf.Text.find("xref")) + "\n%%EOF\n";
        cases.push_back({"a count of 4294967295", pdf.Text});
    }
    {
        Pdf_Writer pdf = Simple_Document();
        std::string keys;
        for (int k = 0; k < 10000; ++k)
            keys += "/Key" + std::to_string(k) + " " + std::to_string(k) + "\n";
        pdf.Text.insert(pdf.Text.rfind(" >>\nstartxref"), " " + keys);
        cases.push_back({"a trailer of 10,000 keys", pdf.Text});
    }
    for (const auto& [name, text] : cases) {
        for (const std::size_t chunk : {16, 0x40000}) {
            Pdf_Run run;
            run.Run(text, orbicle::No_Value, chunk);
            EXPECT_EQ(run.Field(StreamKind::General, "Format"), "PDF") << name;
            EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "PDF") << name;
        }
    }
}

TEST(Pdf, ObjectAfterTheLastTableRunsToTheEnd) {
    // The table comes before the objects it lists (a linearized-like layout): the metadata object has no later
    // offset and no later table to end it.
    Pdf_Writer pdf;
    std::string table_part;
    const std::string catalog = "1 0 obj\n<< /Type /Catalog /Metadata 2 0 R >>\nendobj\n";
    const std::string metadata = "2 0 obj\n" + Metadata_Body("Late") + "\nendobj\n";
    const std::uint64_t table_at = pdf.Text.size();
    // Entries are 20 bytes; the table and trailer length is fixed before the objects' offsets are known.
    const std::string trailer = "trailer\n<< /Size 3 /Root 1 0 R >>\n";
    const std::uint64_t objects_at = table_at + 5 + 4 + 3 * 20 + trailer.size();
    char entries[128];
    std::snprintf(entries, sizeof entries, "%010d 65535 f\r\n%010llu 00000 n\r\n%010llu 00000 n\r\n", 0,
                  static_cast<unsigned long long>(objects_at),
                  static_cast<unsigned long long>(objects_at + catalog.size()));
    pdf.Text += "xref\n0 3\n" + std::string(entries) + trailer + catalog + metadata;
    pdf.Text += "startxref\n" + std::to_string(table_at) + "\n%%EOF\n";
    Pdf_Run run;
    run.Run(pdf.Text);
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Late");
}

TEST(Pdf, ObjectAboveTheElementMaximumIsPassedOver) {
    const trelvox_test::Trace_On trace;
    Pdf_Writer pdf;
    pdf.Object(1, "<< /Type /Catalog /Metadata 3 0 R >>" + std::string(17 * 1024 * 1024, ' '));
    pdf.Object(3, Metadata_Body("Hello"));
    pdf.Object(5, "<< /Producer (here) >>");
    pdf.Table(0, 6, "/Size 6 /Root 1 0 R /Info 5 0 R");
    Pdf_Run run;
    run.Run(pdf.Text);
    EXPECT_NE(run.Trace.find("Block is too big"), std::string::npos);
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "");
    EXPECT_NE(run.Trace.find("- Info ("), std::string::npos);
}

// Sparse files: the header at the start, the objects and the table near the end.
TEST(Pdf, LargeFilesAreReadByJumps) {
    const trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    for (const std::uint64_t base : {std::uint64_t(1) << 30, std::uint64_t(5000000000)}) {
        Pdf_Writer tail;
        tail.Base = base;
        tail.Text.clear();
        tail.Object(1, "<< /Type /Catalog /Metadata 3 0 R >>");
        tail.Object(3, Metadata_Body("Far"));
        tail.Table(0, 4, "/Size 4 /Root 1 0 R");
        const std::string path = folder.Path + "/large.pdf";
        {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
            file.seekp(static_cast<std::streamoff>(base));
            file << tail.Text;
        }
        Pdf_Run run;
        run.Run_File(path, 0x10000);
        EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Far") << base;
        EXPECT_LT(run.Bytes_Fed, 1024U * 1024U) << base;
    }
    // A file of NUL bytes after its header (a sparse file never written, or a damaged one): its end holds no table
    // offset, and nothing more is read.
    const std::string path = folder.Path + "/empty.pdf";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        file.seekp(static_cast<std::streamoff>(std::uint64_t(1) << 30));
        file << '\0';
    }
    Pdf_Run run;
    run.Run_File(path, 0x10000);
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Version"), "1.7");
    EXPECT_LT(run.Bytes_Fed, 1024U * 1024U);
}

TEST(Pdf, DocumentThroughTheRegistry) {
    const trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string text = Simple_Document().Text;
    const std::string path = folder.Write("document.pdf", std::vector<std::uint8_t>(text.begin(), text.end()));
    orbicle::AnalysisList list;
    vosk::WideString name;
    name.Decode_Utf8(path);
    ASSERT_EQ(list.Open(name), 1U);
    const auto field = [&](StreamKind kind, const char* label) {
        vosk::WideString wide;
        wide.Decode_Utf8(label);
        return list.Get_Field(0, kind, 0, wide).Encode_Utf8();
    };
    EXPECT_EQ(field(StreamKind::General, "Format"), "PDF");
    EXPECT_EQ(field(StreamKind::General, "Title"), "Hello");
    EXPECT_EQ(field(StreamKind::Text, "Format"), "PDF");
}

} // namespace pdf_test
