// The built command on a tape collection as archivists keep one: folders linked into the archive, links that lead
// back into the folders being read, logs written into the folders they describe and read again by the next run, a
// folder that holds one tape, captures cut inside a frame and names with line ends, in every report form.
#include "Cli_Test_Support.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <string>
#include <vector>

namespace collection_command_test {

using namespace cli_test;

namespace {

// How many times the text holds the part.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The text of every element of that name, in document order.
std::vector<std::string> Element_Texts(const std::string& xml, const char* name) {
    std::vector<std::string> texts;
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.c_str(), xml.size()) != tinyxml2::XML_SUCCESS) return texts;
    std::vector<const tinyxml2::XMLElement*> pending{document.RootElement()};
    while (!pending.empty()) {
        const tinyxml2::XMLElement* element = pending.back();
        pending.pop_back();
        if (!element) continue;
        if (std::string(element->Name()) == name) texts.push_back(element->GetText() ? element->GetText() : "");
        std::vector<const tinyxml2::XMLElement*> children;
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement())
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return texts;
}

} // namespace

TEST(CollectionCommand, FolderShapes) {
    struct Case {
        const char* Name;
        const char* Script;
        int Code;
        std::string Err;
        // Names that the report holds exactly once, and names it does not hold.
        std::vector<std::string> Reported;
        std::vector<std::string> Absent;
    };
    const std::string head = "\n\n"; // the text report's file name is followed by an empty line
    const Case cases[] = {
        {"a linked folder is read like any other",
         "mkdir -p sl/real sl/top && cp X.dv sl/real/t.dv && cp X.dv sl/top/own.dv && ln -s ../real sl/top/linked && "
         "\"$T\" --header sl/top/",
         0,
         "",
         {"sl/top/linked/t.dv" + head, "sl/top/own.dv" + head},
         {}},
        {"a link back to a folder above is told once in its place",
         "mkdir -p lp/sub && cp X.dv lp/sub/a.dv && ln -s .. lp/sub/up && ln -s . lp/self && \"$T\" --header lp",
         0,
         "lp/self: not followed: a loop\nlp/sub/up: not followed: a loop\n",
         {"lp/sub/a.dv" + head, "lp/sub/up: not followed: a loop\n", "lp/self: not followed: a loop\n"},
         {"lp/sub/up/"}},
        {"a link to the folder that holds the one named",
         "mkdir -p sl/real sl/top && cp X.dv sl/real/t.dv && cp X.dv sl/top/own.dv && ln -s ../real sl/top/linked && "
         "ln -s .. sl/top/up && ln -s ../../sl sl/real/back && \"$T\" --header sl/top/",
         0,
         "sl/top/linked/back: not followed: a loop\nsl/top/up: not followed: a loop\n",
         {"sl/top/linked/t.dv" + head, "sl/top/own.dv" + head, "sl/top/up: not followed: a loop\n"},
         {"sl/top/up/"}},
        {"a folder linked twice is read once",
         "mkdir -p tw/real && cp X.dv tw/real/t.dv && ln -s real tw/twin && \"$T\" --header tw",
         0,
         "tw/twin: not followed: read under another name\n",
         {"tw/real/t.dv" + head},
         {"tw/twin/t.dv"}},
        {"a linked folder that is missing is told",
         "mkdir gone && cp X.dv gone/t.dv && ln -s ../nowhere gone/nas && \"$T\" --header gone",
         1,
         "gone/nas: cannot open: No such file or directory\n",
         {"gone/t.dv" + head},
         {}},
        // The log in the folder it describes: the same command again after a tape was added finishes and
        // replaces it, whatever its form (a text log without header reads like any other text).
        {"an XML log inside its folder",
         "mkdir in && cp X.dv in/a.dv && \"$T\" --xml --logfile=in/all.xml in/ > /dev/null && cp X.dv in/b.dv && "
         "\"$T\" --xml --logfile=in/all.xml in/ > out && cmp -s out <(cat in/all.xml; echo) && cat out",
         0,
         "",
         {"<filepath>in/a.dv</filepath>", "<filepath>in/b.dv</filepath>"},
         {"all.xml"}},
        {"a text log inside its folder",
         "mkdir in && cp X.dv in/a.dv && \"$T\" --logfile=in/all.txt in > /dev/null && cp X.dv in/b.dv && "
         "\"$T\" --header --logfile=in/all.txt in > out && cmp -s out <(cat in/all.txt; echo) && cat out",
         0,
         "",
         {"in/a.dv" + head, "in/b.dv" + head},
         {"all.txt"}},
        {"a text log that begins with a failure",
         "mkdir in && echo notes > in/a.txt && cp X.dv in/b.dv && \"$T\" --logfile=in/all.txt in >& /dev/null; "
         "\"$T\" --logfile=in/all.txt in > out; code=$?; cmp -s out <(cat in/all.txt; echo) && cat out && exit $code",
         1,
         "in/a.txt: no DV stream found\n",
         {"in/a.txt: no DV stream found\n"},
         {"all.txt"}},
        {"the log of an interrupted run inside its folder",
         "mkdir in && cp X.dv in/a.dv && \"$T\" --logfile=in/all.txt.interrupted in/a.dv > /dev/null && "
         "\"$T\" --header --logfile=in/all.txt in && test ! -e in/all.txt.interrupted",
         0,
         "",
         {"in/a.dv" + head},
         {"all.txt"}},
        {"a tape named like an interrupted log stays a tape",
         "mkdir in && cp X.dv in/a.dv && cp X.dv in/all.txt.interrupted && "
         "\"$T\" --header --logfile=in/all.txt in && cmp X.dv in/all.txt.interrupted",
         0,
         "",
         {"in/a.dv" + head, "in/all.txt.interrupted" + head},
         {}},
        // A re-run over a collection's logs: one line counts them, the failure stands out.
        {"logs beside their tapes",
         "mkdir box && for i in 1 2 3; do cp X.dv box/t$i.dv && \"$T\" --xml --logfile=box/t$i.xml box/t$i.dv "
         "> /dev/null || exit 9; done; echo notes > box/notes.txt && \"$T\" --header box",
         1,
         "box/notes.txt: no DV stream found\nbox: skipped 3 logs written by trelvox\n",
         {"box/t1.dv" + head, "box/t2.dv" + head, "box/t3.dv" + head},
         {"box/t1.xml"}},
        {"one log beside its tape",
         "mkdir box && cp X.dv box/t.dv && \"$T\" --header --logfile=box/t.txt box/t.dv > /dev/null && "
         "\"$T\" --header box",
         0,
         "box: skipped 1 log written by trelvox\n",
         {"box/t.dv" + head},
         {"box/t.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Damaged_Work_Folder folder;
        ASSERT_FALSE(folder.Path.empty());
        const auto result = Run_Script(folder.Path, c.Script);
        EXPECT_EQ(result.Code, c.Code);
        EXPECT_EQ(result.Err, c.Err);
        for (const std::string& name : c.Reported)
            EXPECT_EQ(Count(result.Out, name), 1u) << name << "\n" << result.Out;
        for (const std::string& name : c.Absent)
            EXPECT_EQ(Count(result.Out, name), 0u) << name << "\n" << result.Out;
    }
}

TEST(CollectionCommand, FinalCutClipsPointAtTheirFilesAndHoldTheirMarkers) {
    Damaged_Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string cwd = std::filesystem::canonical(folder.Path).string();
    // The capture cut 100,000 bytes before its end: the last of its 25 frames is cut inside, and its size holds 24.
    ASSERT_EQ(Run_Script(folder.Path, "mkdir 'Tape 017' two nl && cp X.dv 'Tape 017/t.dv' && cp X.dv two/a.dv && "
                                      "cp X.dv two/b.dv && cp X.dv \"nl/new\"$'\\n'\"line.dv\" && "
                                      "cp X.dv \"nl/cr\"$'\\r'\".dv\" && "
                                      "head -c $(( $(stat -c %s X.dv) - 100000 )) X.dv > cut.dv")
                  .Code,
              0);
    const std::string url = "file://localhost" + cwd + "/";
    struct Case {
        const char* Arguments;
        std::vector<std::string> Urls;
        std::vector<std::string> Durations;
    };
    const Case cases[] = {
        {"--AppleXMLIFv5 'Tape 017/'", {url + "Tape%20017/t.dv"}, {"25"}},
        {"--AppleXMLIFv4 two", {url + "two/a.dv", url + "two/b.dv"}, {"25", "25"}},
        {"--AppleXMLIFv3 cut.dv", {url + "cut.dv"}, {"25"}},
        {"--AppleXMLIFv5 nl", {url + "nl/cr%0D.dv", url + "nl/new%0Aline.dv"}, {"25", "25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const auto result = Run_Command(c.Arguments, folder.Path);
        EXPECT_EQ(result.Code, 0) << result.Err;
        EXPECT_EQ(Element_Texts(result.Out, "pathurl"), c.Urls) << result.Out;
        EXPECT_EQ(Element_Texts(result.Out, "duration"), c.Durations) << result.Out;
        // Every marker lies inside its clip.
        const std::vector<std::string> ins = Element_Texts(result.Out, "in");
        EXPECT_FALSE(ins.empty());
        for (const std::string& in : ins)
            EXPECT_LT(std::stoul(in), 25u) << result.Out;
    }
    // The clip of the cut capture lasts as many frames as the text and the XML report count.
    const auto text = Run_Command("--footer --verbosity=10 cut.dv", folder.Path);
    EXPECT_EQ(report::Frame_Lines(text.Out).size(), 25u);
    EXPECT_NE(text.Out.find("Frame Count: 25"), std::string::npos) << text.Out;
    // (The first count is the file's; those of the summary follow.)
    const std::vector<std::string> counts = Element_Texts(Run_Command("--xml cut.dv", folder.Path).Out, "frames_count");
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts[0], "25");
}

TEST(CollectionCommand, LineEndsInNamesAreShownAsTheirBytes) {
    Damaged_Work_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    ASSERT_EQ(Run_Script(folder.Path, "mkdir nl && cp X.dv \"nl/new\"$'\\n'\"line.dv\" && "
                                      "cp X.dv \"cr\"$'\\r'\".dv\" && cp X.dv \"tab\"$'\\t'\".dv\"")
                  .Code,
              0);
    struct Case {
        const char* Script;
        std::vector<std::string> Shown;
    };
    const Case cases[] = {
        {"\"$T\" --header nl \"cr\"$'\\r'\".dv\" \"tab\"$'\\t'\".dv\"",
         {"nl/new\\x0Aline.dv\n\n", "cr\\x0D.dv\n\n", "tab\\x09.dv\n\n"}},
        {"\"$T\" --xml nl \"cr\"$'\\r'\".dv\"",
         {"<filepath>nl/new\\x0Aline.dv</filepath>", "<filepath>cr\\x0D.dv</filepath>"}},
        {"\"$T\" --applexmlifv5 nl", {"<clip id=\"nl/new\\x0Aline.dv\">", "<name>new\\x0Aline</name>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        const auto result = Run_Script(folder.Path, c.Script);
        EXPECT_EQ(result.Code, 0) << result.Err;
        for (const std::string& shown : c.Shown)
            EXPECT_NE(result.Out.find(shown), std::string::npos) << shown << "\n" << result.Out;
        EXPECT_EQ(result.Out.find(" / "), std::string::npos) << result.Out;
    }
}

} // namespace collection_command_test
