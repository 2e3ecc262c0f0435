// The checks of audioBlockFormat elements, of gains and matrix coefficients, and of the value ranges of loudness,
// divergence, screen width, profile lists and exclusion zones, on ADM documents written by the tests; the
// discarding of judged blocks; numbers read the same under a comma-decimal locale.
#include "parsers/audio/adm/Adm_Numbers.h"
#include "parsers/audio/adm/Adm_State.h"
#include "parsers/audio/adm/File_Adm.h"

#include "framework/Foreign_Locale.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace adm_block_checks_test {

using orbicle::StreamKind;
using Adm_Run = trelvox_test::Container_Run<orbicle::File_Adm>;

namespace {

// Wraps the body in an XML declaration and an audioFormatExtended root, so the body has to be a
// run of complete elements that may stand directly under that root. Nothing is escaped: a test
// that wants a malformed value writes it as it should reach the reader.
std::string Document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<audioFormatExtended version=\"ITU-R_BS.2076-2\">\n" + body +
           "</audioFormatExtended>\n";
}

// One audioBlockFormat to be written by Channel. Both strings are pasted in as raw XML, Attributes
// after the identifier inside the start tag and Children between the tags, so a block can leave
// out times, repeat elements or carry values that break a rule.
struct Block {
    std::string Attributes;
    std::string Children;
    int Counter = 0; // 0: the block's position from 1
};

// An audioChannelFormat of a type ("0001" DirectSpeakers, "0002" Matrix, "0003" Objects) and its blocks.
std::string Channel(const std::string& type, const std::string& name, const std::vector<Block>& blocks,
                    const std::string& number = "1001") {
    // The same type and number go into the channel identifier, the type label and, further down,
    // each block identifier. With "0003" and "1001" the channel is AC_00031001 and its first block
    // AB_00031001_00000001, so the two agree by construction. A case that needs them to disagree
    // has to write its XML by hand or edit the text afterwards.
    std::string text = "<audioChannelFormat audioChannelFormatID=\"AC_" + type + number +
                       "\" audioChannelFormatName=\"" + name + "\" typeLabel=\"" + type + "\">\n";
    // Blocks are written in vector order, so the index of a block here is the index the messages
    // use: the second entry is told as audioBlockFormat1 although its identifier counts from 1 and
    // ends in 00000002.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        char counter[16];
        // The counter is eight upper-case hexadecimal digits, so the tenth block ends in 0000000A,
        // which a case below expects to pass without a message. Since a Counter of 0 means "use
        // the position", an identifier ending in 00000000 cannot be written this way.
        std::snprintf(counter, sizeof counter, "%08X", blocks[i].Counter ? blocks[i].Counter : int(i + 1));
        text += "<audioBlockFormat audioBlockFormatID=\"AB_" + type + number + "_" + counter + "\" " +
                blocks[i].Attributes + ">" + blocks[i].Children + "</audioBlockFormat>\n";
    }
    return text + "</audioChannelFormat>\n";
}

// One second starting at zero. A channel that gives these times to several blocks is not
// continuous, because its second block starts at 0 where the first ended at 1 s. Cases that reuse
// them for many blocks therefore also raise continuity messages, which their fragments have to
// leave room for.
const std::string Times = "rtime=\"00:00:00.00000\" duration=\"00:00:01.00000\"";
// An interpolation length of 0 is what the Atmos rule wants in the first block; later blocks are
// expected to carry 0.005208. Repeating this element in a second block therefore raises a message
// of its own, as the case "interpolation reversed" shows.
const std::string Jump = "<jumpPosition interpolationLength=\"0\">1</jumpPosition>";
// The smallest polar position that raises no message about a missing coordinate: one azimuth and
// one elevation, with no distance.
const std::string Polar =
    "<position coordinate=\"azimuth\">10</position><position coordinate=\"elevation\">0</position>";

// The coordinates are passed as text, not as numbers, so that the reader sees the exact spelling.
// That matters where a message quotes the value, such as "1.5" or "-0.36397".
std::string Cartesian(const char* x, const char* y, const char* z) {
    return std::string("<cartesian>1</cartesian><position coordinate=\"X\">") + x +
           "</position><position coordinate=\"Y\">" + y + "</position><position coordinate=\"Z\">" + z + "</position>";
}

// A DirectSpeakers channel of one block with a speaker label and a cartesian position.
std::string Speaker(const char* name, const char* label, const char* x, const char* y, const char* z) {
    // The attributes stay empty on purpose: under the Atmos profile a DirectSpeakers block that
    // has rtime or duration is told for each of them, which would add messages to every speaker
    // case.
    return Channel("0001", name,
                   {{"", std::string("<speakerLabel>") + label + "</speakerLabel>" + Cartesian(x, y, z)}});
}

// An Objects channel of blocks holding the given children after a jump position.
std::string Objects(const std::vector<std::string>& children, const std::string& number = "1001") {
    // Each child string becomes one block with the same Times and Jump, so a list of several
    // children gives several blocks of one channel. Two channels in one document need different
    // numbers, or they would share an identifier.
    std::vector<Block> blocks;
    for (const std::string& child : children)
        blocks.push_back({Times, Jump + child});
    return Channel("0003", "Object", blocks, number);
}

// Every message of the model read from the document, rendered as published with every profile in force: one line
// "E|W|I key = text" each.
std::string Messages_Of(const std::string& body, bool atmos = true) {
    // The text has to outlive the reading below, which gets a bare pointer and a length into it.
    // The state starts fresh for each call, so no message carries over from one case to the next.
    const std::string document = Document(body);
    orbicle::Adm_State state;
    // This flag decides the severity of some messages as well as which are rendered: an identifier
    // naming another channel is an error with it set and a warning without it.
    state.Atmos_Master = atmos ? 1 : 0;
    // The reader cannot know that nothing follows the root: it ends asking for more.
    state.Read_Document(reinterpret_cast<const std::uint8_t*>(document.data()),
                        static_cast<std::uint32_t>(document.size()));
    // One set of lists gathers the messages of all kinds, so the result covers the whole model and
    // a fragment is counted wherever in the model it was raised.
    orbicle::Render_Lists lists;
    for (std::size_t k = 0; k < orbicle::Adm_Kind_Count; ++k) {
        // The counters begin anew for each kind of element, while the keys and texts gathered so
        // far stay in the lists.
        lists.Counters = {};
        for (std::size_t n = 0; n < state.Kinds[k].Items.size(); ++n)
            orbicle::Render_Item_Messages(state, static_cast<orbicle::Adm_Kind>(k), n, orbicle::Adm_Schema[k].Name,
                                          lists, false, true, true);
    }
    std::string all;
    // The slots are errors, warnings and information in this order, and indexing "EWI" turns slot
    // 0, 1 or 2 into its letter. Keys and texts run in parallel, so the same index in both gives
    // one message. The line break closing each message lets a fragment that ends in one prove that
    // nothing follows the text.
    for (std::size_t slot = 0; slot < 3; ++slot)
        for (std::size_t i = 0; i < lists.Keys[slot].size(); ++i)
            all += std::string(1, "EWI"[slot]) + " " + lists.Keys[slot][i] + " = " + lists.Texts[slot][i] + "\n";
    return all;
}

// The search goes on one character after the last hit, not after its end, so overlapping hits
// count too: "aa" is found twice in "aaa". For the "exactly once" check this is the stricter
// reading.
std::size_t Count(const std::string& text, const std::string& fragment) {
    std::size_t count = 0;
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++count;
    return count;
}

// The suffix a message gets from its profile, with the leading space. Adding it to a fragment ties
// the expectation to that profile, which separates two messages that are otherwise worded alike; a
// fragment without it matches under either. It is a plain pointer, so one side of a concatenation
// has to be made a std::string first.
constexpr const char* Atmos = " (additional constraint from Dolby Atmos Master ADM Profile v1.0)";
constexpr const char* AdvSS = " (additional constraint from AdvSS Emission v1)";

// One row of the tables below. The body is a complete set of root children, and the fragments are
// plain substrings of the rendered text, not patterns. Fragments should be long enough to fit a
// single message, since a second hit fails the case just as a missing one does.
struct Case {
    const char* Name;
    std::string Body;
    std::vector<std::string> Present; // fragments of the messages, each found exactly once
    // Fragments that must not occur at all. They show that a value at the limit stays silent, or
    // that one rule does not set off a neighbouring one for the same input.
    std::vector<std::string> Absent;
};

// Each body is read once and all its fragments are searched in the same text. The checks are
// expectations, not assertions, so one failing row does not hide the rest, and the failure prints
// the case name and the full messages.
void Run_Cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const std::string messages = Messages_Of(c.Body);
        for (const std::string& fragment : c.Present)
            EXPECT_EQ(Count(messages, fragment), 1u) << c.Name << ": " << fragment << "\n" << messages;
        for (const std::string& fragment : c.Absent)
            EXPECT_EQ(Count(messages, fragment), 0u) << c.Name << ": " << fragment << "\n" << messages;
    }
}

// Rows on labels, positions, times, identifiers, importance, jumps and extents, all read with the
// Atmos flag set. For speakers, the position picks a label that is compared with the written one:
// "-1" "-1" "0" gives RC_Lrs, which is told against RC_L but accepted for RC_Ls, while "0.5" "0.5"
// "0" fits no speaker and is quoted as "0.50000" "0.50000" "0".
std::vector<Case> Block_Cases() {
    // Two azimuths and one elevation: three position elements where the Atmos rule expects another
    // set. The message that is raised once is checked in the table; the one raised for each
    // azimuth has a test of its own.
    const std::string two_azimuths =
        "<position coordinate=\"azimuth\">10</position><position coordinate=\"azimuth\">20</position>"
        "<position coordinate=\"elevation\">0</position>";
    // The time rows work on sums. A first block from 0 lasting 1 s must be followed by a start at
    // 1 s, so a start at 2 s is told; a first block of 0.005 s followed by a start at 0.005 s is
    // accepted. A duration of 4 ms is told, 5 ms and 0 are not. Identifiers are compared without
    // regard to case: a block AB_0003100A fits a channel AC_0003100a. Cartesian and polar blocks
    // may differ between channels but not within one, hence a single message for the two-channel
    // row.
    return {
        {"speaker label of another channel",
         Channel("0001", "RoomCentricLeft", {{"", "<speakerLabel>RC_R</speakerLabel>" + Cartesian("1", "1", "0")}}),
         {"E audioChannelFormat0 audioBlockFormat0 speakerLabel = speakerLabel element value RC_R is not permitted, "
          "permitted value is RC_L" +
          std::string(Atmos)},
         {"does not match", "is not valid"}},
        {"unknown speaker label",
         Speaker("Left", "M+030", "-1", "1", "0"),
         {"speakerLabel element value M+030 is not permitted" + std::string(Atmos)},
         {"permitted value is RC_"}},
        {"rear position of a surround",
         Speaker("RoomCentricLeftSurround", "RC_Ls", "-1", "-1", "0"),
         {},
         {"does not match", "is not valid", "speakerLabel element value"}},
        {"rear position of a left speaker",
         Speaker("RoomCentricLeft", "RC_L", "-1", "-1", "0"),
         {"position@coordinate=\"X\" \"Y\" \"Z\" element value \"-1\" \"-1\" \"0\" so \"RC_Lrs\" does not match "
          "corresponding speakerLabel element value \"RC_L\"" +
          std::string(Atmos)},
         {}},
        {"fractional position",
         Speaker("RoomCentricLeft", "RC_L", "-1", "-0.36397", "0"),
         {"element value \"-1\" \"-0.36397\" \"0\" so \"RC_Ls\" does not match"},
         {}},
        {"no speaker position",
         Speaker("RoomCentricLeft", "RC_L", "0.5", "0.5", "0"),
         {"element value \"0.50000\" \"0.50000\" \"0\" is not valid" + std::string(Atmos)},
         {}},
        {"direct speakers with times and extra children",
         Channel("0001", "RoomCentricLeft",
                 {{Times, "<speakerLabel>RC_L</speakerLabel><width>0</width>" + Cartesian("-1", "1", "0")}}),
         {"rtime = rtime attribute is present" + std::string(Atmos),
          "duration = duration attribute is present" + std::string(Atmos),
          "GeneralConformance = width subelement is present"},
         {}},
        {"duration of 4 ms",
         Objects({"<gain>1</gain>"}) + Channel("0003", "O",
                                               {{"duration=\"00:00:00.00400\" "
                                                 "rtime=\"00:00:00.00000\"",
                                                 Jump + Polar}},
                                               "1002"),
         {"duration attribute value is not permitted, permitted values are 0 or > 5 ms" + std::string(AdvSS)},
         {}},
        {"durations of 5 ms and 0",
         Channel("0003", "O",
                 {{"rtime=\"00:00:00.00000\" duration=\"00:00:00.00500\"", Jump + Polar},
                  {"rtime=\"00:00:00.00500\" duration=\"00:00:00.00000\"",
                   "<jumpPosition interpolationLength=\"0.005208\">1</jumpPosition>" + Polar}}),
         {},
         {"0 or > 5 ms", "does not match the previous"}},
        {"first block late",
         Channel("0003", "O", {{"rtime=\"00:00:01.00000\" duration=\"00:00:01.00000\"", Jump + Polar}}),
         {"rtime = rtime attribute value is not 0" + std::string(AdvSS)},
         {}},
        {"gap between blocks",
         Channel("0003", "O",
                 {{Times, Jump + Polar},
                  {"rtime=\"00:00:02.00000\" duration=\"00:00:01.00000\"",
                   "<jumpPosition interpolationLength=\"0.005208\">1</jumpPosition>" + Polar}}),
         {"audioBlockFormat1 rtime = rtime attribute value does not match the previous audioBlockFormat"},
         {}},
        {"objects block without times",
         Channel("0003", "O", {{"", Jump + Polar}}),
         {"rtime = rtime attribute is not present" + std::string(Atmos),
          "rtime attribute is not present" + std::string(AdvSS)},
         {}},
        {"fourth block counts 3",
         Channel("0003", "O",
                 {{Times, Jump + Polar}, {Times, Jump + Polar}, {Times, Jump + Polar}, {Times, Jump + Polar, 3}}),
         {"audioBlockFormatID attribute value \"AB_00031001_00000003\" shall be \"AB_00031001_00000004\" in order to "
          "match the audioBlockFormat index"},
         {"\"AB_00031001_00000002\" shall be"}},
        {"tenth block counts in upper case", Objects(std::vector<std::string>(10, Polar)), {}, {"shall be"}},
        {"block of another channel",
         "<audioChannelFormat audioChannelFormatID=\"AC_0003100a\" audioChannelFormatName=\"O\" typeLabel=\"0003\">"
         "<audioBlockFormat audioBlockFormatID=\"AB_0003100A_00000001\" " +
             Times + ">" + Jump + Polar +
             "</audioBlockFormat><audioBlockFormat audioBlockFormatID=\"AB_00031002_00000002\" " + Times + ">" + Jump +
             Polar + "</audioBlockFormat></audioChannelFormat>",
         {"E audioChannelFormat0 audioBlockFormat1 audioBlockFormatID = audioBlockFormatID attribute with yyyyxxxx "
          "value \"00031002\" not same as audioChannelFormatID attribute yyyyxxxx value \"0003100a\"" +
          std::string(Atmos)},
         {"\"0003100A\" not same"}},
        {"importance 0 with a gain",
         Objects({"<gain>0.5</gain><gain>0</gain><importance>0</importance>" + Polar}),
         {"gain0 = gain element value \"0.5\" is not permitted, permitted value is 0 due to importance element value "
          "not 0" +
          std::string(Atmos)},
         {"gain element is not present"}},
        {"importance 0 without gain",
         Objects({"<importance>0</importance>" + Polar}),
         {"gain element is not present" + std::string(Atmos)},
         {"due to importance"}},
        {"importance 0 with gains 0",
         Objects({"<gain>0</gain><importance>0</importance>" + Polar}),
         {},
         {"due to importance", "gain element is not present"}},
        {"importance out of range",
         Objects({"<importance>11</importance>" + Polar}),
         {"importance element value \"11\" is not permitted, permitted values are [0 - 10]"},
         {}},
        {"interpolation on later blocks",
         Channel("0003", "O",
                 {{Times, Jump + Polar},
                  {"rtime=\"00:00:01.00000\" duration=\"00:00:01.00000\"",
                   "<jumpPosition interpolationLength=\"0.005208\">1</jumpPosition>" + Polar}}),
         {},
         {"interpolationLength attribute value"}},
        {"interpolation reversed",
         Channel("0003", "O",
                 {{Times, "<jumpPosition interpolationLength=\"0.005208\">1</jumpPosition>" + Polar},
                  {"rtime=\"00:00:01.00000\" duration=\"00:00:01.00000\"", Jump + Polar}}),
         {"audioBlockFormat0 jumpPosition0 interpolationLength = interpolationLength attribute value \"0.005208\" is "
          "not permitted, permitted value is 0" +
              std::string(Atmos),
          "audioBlockFormat1 jumpPosition0 interpolationLength = interpolationLength attribute value \"0\" is not "
          "permitted, permitted value is 0.005208" +
              std::string(Atmos)},
         {}},
        {"jump without interpolation",
         Channel("0003", "O", {{Times, "<jumpPosition>1</jumpPosition>" + Polar}}),
         {"interpolationLength attribute is not present"},
         {}},
        {"objects block without jump",
         Channel("0003", "O", {{Times, Polar}}),
         {"jumpPosition element is not present" + std::string(Atmos)},
         {}},
        {"polar then cartesian, in two channels",
         Objects({Polar, Cartesian("0", "0", "0")}) + Objects({Cartesian("0", "0", "0")}, "1002"),
         {"cartesian element values are not consistant between audioBlockFormat elements" + std::string(AdvSS)},
         {}},
        {"cartesian with a width only",
         Objects({Cartesian("0", "0", "0") + "<width>0.2</width>"}),
         {"width/height/depth element values are not all present" + std::string(Atmos)},
         {"width element value"}},
        {"cartesian width out of range",
         Objects({Cartesian("0", "0", "0") + "<width>2</width>"}),
         {"width element value \"2\" is not permitted, permitted values are [0,1]"},
         {}},
        {"polar width and depth",
         Objects({Polar + "<width>2</width><height>2</height><depth>2</depth>"}),
         {"depth element value \"2\" is not permitted, permitted values are [0,1]"},
         {"width element value", "not all present", "not same"}},
        {"extents that differ",
         Objects({Polar + "<width>0.5</width><height>0.50</height><depth>0.5</depth>"}),
         {"width/height/depth element values are not same" + std::string(Atmos)},
         {}},
        {"two azimuths", Objects({two_azimuths}), {"position element use polar attributes" + std::string(Atmos)}, {}},
        {"polar range",
         Objects({"<position coordinate=\"azimuth\">190</position><position "
                  "coordinate=\"elevation\">x</position>"}),
         {"position0 GeneralCompliance = position element value \"190\" is not permitted, permitted values are "
          "[-180.000000 - 180.000000]",
          "position1 GeneralCompliance = position element value \"x\" is malformed"},
         {}},
        {"polar without elevation",
         Objects({"<position coordinate=\"azimuth\">0</position><position "
                  "coordinate=\"X\">0</position>"}),
         {"position1 coordinate = coordinate==\"elevation\" element is not present",
          "coordinate = coordinate attribute \"X\" is present"},
         {}},
        {"cartesian range and missing Y",
         Objects({"<cartesian>1</cartesian><position coordinate=\"X\">1.5</position>"}),
         {"coordinate=\"X\" element value \"1.5\" is not permitted, permitted values are [-1,1]",
          "coordinate = coordinate==\"Y\" element is not present"},
         {}},
        {"cartesian values",
         Objects({"<cartesian>01</cartesian>" + Polar, "<cartesian>2</cartesian>" + Polar,
                  "<cartesian>0</cartesian>" + Polar}),
         {"cartesian element value \"01\" is malformed",
          "cartesian element value \"2\" is not permitted, permitted values are 0 or 1",
          "cartesian element value is not 1" + std::string(Atmos)},
         {}},
        {"lock, diffuse and jump values",
         Objects(
             {"<channelLock>2</channelLock><diffuse>0.5</diffuse><diffuse>0,5</diffuse><diffuse>3</diffuse>" + Polar}) +
             Channel("0003", "O", {{Times, "<jumpPosition interpolationLength=\"0\">2</jumpPosition>" + Polar}},
                     "1002"),
         {"channelLock element value 2 is not permitted, permitted value are \"0\" or \"1\"",
          "diffuse element value \"0.5\" is not permitted, permitted values are 0 or 1" + std::string(Atmos),
          "diffuse element value \"0,5\" is malformed",
          "diffuse element value \"3\" is not permitted, permitted values are [0 - 1]",
          "jumpPosition element value 2 is not permitted, permitted value are \"0\" or  \"1\""},
         {}},
    };
}

// Limits are tested just inside and just outside, in both units. For a block gain, 3.16 linear and
// 10 dB pass while 3.2 and 10.5 dB are told, which is one limit written twice: 10 dB is
// 10^(10/20), about 3.162. For a matrix coefficient the limit is 10 linear or 20 dB, again the
// same ratio. There is no lower limit in dB, as -100 shows.
std::vector<Case> Gain_Cases() {
    // The gain element is placed before a polar position in an Objects block, so the block is
    // complete enough for the gain to be the subject of the case.
    const auto block_gain = [](const char* gain) { return Objects({std::string(gain) + Polar}); };
    // The coefficients are wrapped in one matrix of one block without times, in a channel of type
    // 0002. The argument may hold several coefficient elements, which the repeated-channel row
    // uses.
    const auto matrix = [](const std::string& coefficients) {
        return Channel("0002", "M", {{"", "<matrix>" + coefficients + "</matrix>"}});
    };
    // The end of the limit message with its profile. Rows that expect a message put the quoted
    // value and a space before it; rows at or under the limit list it as absent for whatever
    // value.
    const std::string not_permitted = "is not permitted" + std::string(AdvSS);
    // A unit of "DB" is malformed because the case of the letters counts, and the limit is then
    // not applied, although 100 exceeds it in either unit. The gain "1dB" raises two messages that
    // differ in a single word, element against attribute, so both are spelled out. In the last row
    // the first and third coefficient name the same channel, and the message falls on the third,
    // index 2.
    return {
        {"3.2 linear", block_gain("<gain>3.2</gain>"), {"gain = gain element value \"3.2\" " + not_permitted}, {}},
        {"3.16 linear", block_gain("<gain gainUnit=\"linear\">3.16</gain>"), {}, {not_permitted}},
        {"10 dB", block_gain("<gain gainUnit=\"dB\">10</gain>"), {}, {not_permitted}},
        {"10.5 dB", block_gain("<gain gainUnit=\"dB\">10.5</gain>"), {"\"10.5\" " + not_permitted}, {}},
        {"negative", block_gain("<gain gainUnit=\"dB\">-100</gain>"), {}, {not_permitted}},
        {"unit in another case",
         block_gain("<gain gainUnit=\"DB\">100</gain>"),
         {"gain0 gainUnit = gainUnit attribute value \"DB\" is malformed"},
         {not_permitted}},
        {"malformed gain",
         block_gain("<gain>1dB</gain>"),
         {"gain = gain element value \"1dB\" is malformed", "gain = gain attribute value \"1dB\" is malformed"},
         {}},
        {"coefficient 10", matrix("<coefficient gain=\"10\">AC_00011001</coefficient>"), {}, {not_permitted}},
        {"coefficient 10.01",
         matrix("<coefficient gain=\"10.01\">AC_00011001</coefficient>"),
         {"coefficient0 gain = gain attribute value \"10.01\" " + not_permitted},
         {}},
        {"coefficient 20 dB",
         matrix("<coefficient gainUnit=\"dB\" gain=\"20\">AC_00011001</coefficient>"),
         {},
         {not_permitted}},
        {"coefficient 20.5 dB",
         matrix("<coefficient gainUnit=\"dB\" gain=\"20.5\">AC_00011001</coefficient>"),
         {"\"20.5\" " + not_permitted},
         {}},
        {"coefficient malformed",
         matrix("<coefficient gain=\"ten\">AC_00011001</coefficient>"),
         {"coefficient0 gain = gain attribute value \"ten\" is malformed"},
         {}},
        {"repeated input channel",
         matrix("<coefficient>AC_00011001</coefficient><coefficient>AC_00011002</coefficient>"
                "<coefficient>AC_00011001</coefficient>"),
         {"matrix0 coefficient2 = coefficient value \"AC_00011001\" shall be unique"},
         {}},
    };
}

// Rows for values outside the block times and gains. Most come in pairs, a value at or inside its
// range that stays silent and one outside that is told, and some add a value that is no number,
// which is told as malformed.
std::vector<Case> Value_Range_Cases() {
    const auto programme = [](const std::string& children) {
        return "<audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"P\">" + children +
               "</audioProgramme>";
    };
    // The width sits two levels down, in the reference screen of a programme, so the lambda builds
    // on the one above. It holds that one by reference, which is valid as long as it is called
    // within this function.
    const auto screen = [&programme](const char* x) {
        return programme(std::string("<audioProgrammeReferenceScreen><screenWidth X=\"") + x +
                         "\"/></audioProgrammeReferenceScreen>");
    };
    // The attributes are raw text so a row can give one range, two or a malformed one, while the
    // element's own value is separate. Both are judged for themselves: with a range of 200 and a
    // value of "x", the range message and the malformed message both appear.
    const auto divergence = [](const std::string& attributes, const char* value) {
        return Objects({Polar + "<objectDivergence " + attributes + ">" + value + "</objectDivergence>"});
    };
    // One exclusion with a single zone after a polar position. The bounds are raw attribute text,
    // so a row can leave some out or mix the cartesian and polar names.
    const auto zone = [](const std::string& bounds, const char* label) {
        return Objects({Polar + "<zoneExclusion><zone " + bounds + ">" + label + "</zone></zoneExclusion>"});
    };
    // The six bounds that belong to the label ZM4. Bounds and label are judged together: the same
    // bounds under ZM5 or ZM1 are told as not valid, and so is ZM4 with a maxY of 0.8387, so a
    // difference of 0.00001 is not tolerated.
    const std::string zm4 = "minX=\"-1\" maxX=\"1\" minY=\"-1\" maxY=\"0.83871\" minZ=\"-0.499\" maxZ=\"0.499\"";
    // A profile repeated with identical attributes. Each repetition after the first is told, so
    // three copies give messages for index 1 and 2 and none for index 0. A differing profileLevel
    // alone is enough to make two profiles distinct.
    const std::string profile =
        "<profile profileName=\"AdvSS Emission\" profileVersion=\"1\" profileLevel=\"1\">x</profile>";
    const std::string not_valid = "is not valid" + std::string(Atmos);
    // "nan" counts as a well-formed number and is expected to raise no range message. A blank
    // before a number is accepted, a blank after it is not. A zone with two cartesian bounds and
    // four polar ones is not judged as cartesian, whereas two cartesian and one polar make it so,
    // and the four missing bounds are told and quoted as empty strings. A bound of 1.5 is told for
    // its range and the zone is then not also called invalid.
    return {
        {"loudness range only",
         programme("<loudnessMetadata><loudnessRange>3</loudnessRange></loudnessMetadata>"),
         {"E Programme0 loudnessMetadata0 = integratedLoudness is not present" + std::string(AdvSS)},
         {}},
        {"loudness of a content",
         "<audioContent audioContentID=\"ACO_1001\" audioContentName=\"C\"><loudnessMetadata><integratedLoudness>"
         "-23</integratedLoudness></loudnessMetadata><loudnessMetadata><maxTruePeak>-1</maxTruePeak>"
         "</loudnessMetadata></audioContent>",
         {"E Content0 loudnessMetadata1 = integratedLoudness is not present"},
         {"loudnessMetadata0 ="}},
        {"dialogue loudness only",
         programme("<loudnessMetadata><dialogueLoudness>-23</dialogueLoudness></loudnessMetadata>"),
         {},
         {"integratedLoudness is not present"}},
        {"divergence in range", divergence("azimuthRange=\"90\"", "0.3"), {}, {"azimuthRange attribute value"}},
        {"azimuth range 200",
         divergence("azimuthRange=\"200\"", "0.3"),
         {"azimuthRange attribute value \"200\" is not permitted, permitted values are [0,180]"},
         {}},
        {"azimuth range as a word",
         divergence("azimuthRange=\"ten\"", "0.3"),
         {"azimuthRange attribute value \"ten\" is malformed"},
         {"[0,180]"}},
        {"azimuth range nan", divergence("azimuthRange=\"nan\"", "0.3"), {}, {"azimuthRange attribute value"}},
        {"position range",
         divergence("azimuthRange=\"10\" positionRange=\"2\"", "1.5"),
         {"positionRange attribute value \"2\" is not permitted, permitted values are [0,1]",
          "objectDivergence0 GeneralCompliance = objectDivergence element value \"1.5\" is not permitted, permitted "
          "values are [0,1]"},
         {}},
        {"divergence value malformed",
         divergence("azimuthRange=\"200\"", "x"),
         {"objectDivergence element value \"x\" is malformed", "[0,180]"},
         {"values are [0,1]"}},
        {"screen width 2", screen("2"), {}, {"X attribute value"}},
        {"screen width 2.01",
         screen("2.01"),
         {"X = X attribute value \"2.01\" is not permitted, permitted values are [0 - 2]"},
         {}},
        {"screen width with a trailing blank", screen("2 "), {"X attribute value \"2 \" is malformed"}, {}},
        {"screen width with a leading blank", screen(" 2"), {}, {"X attribute value"}},
        {"three identical profiles",
         "<profileList>" + profile + profile + profile + "</profileList>",
         {"profileList0 profile1 GeneralCompliance = profile attributes are identical to a previous profile element" +
              std::string(AdvSS),
          "profileList0 profile2 GeneralCompliance"},
         {}},
        {"profiles differing by text",
         "<profileList><profile profileName=\"A\" profileVersion=\"1\" profileLevel=\"1\">x</profile>"
         "<profile profileName=\"A\" profileVersion=\"1\" profileLevel=\"2\">x</profile></profileList>",
         {},
         {"identical"}},
        {"zone ZM4", zone(zm4, "ZM4"), {}, {"zone0"}},
        {"zone ZM5",
         zone(zm4, "ZM5"),
         {"zoneExclusion0 zone0 GeneralCompliance = zone@minX maxX minY maxY minZ maxZ attributes and element value "
          "\"-1\" \"1\" \"-1\" \"0.83871\" \"-0.499\" \"0.499\" \"ZM5\" " +
          not_valid},
         {}},
        {"zone bound rounded",
         zone("minX=\"-1\" maxX=\"1\" minY=\"-1\" maxY=\"0.8387\" minZ=\"-0.499\" maxZ=\"0.499\"", "ZM4"),
         {not_valid},
         {}},
        {"zone out of range",
         zone("minX=\"-1\" maxX=\"1.5\" minY=\"-1\" maxY=\"0.83871\" minZ=\"-0.499\" maxZ=\"0.499\"", "ZM4"),
         {"zoneExclusion0 zone0 maxX = maxX attribute value \"1.5\" is not permitted, permitted values are [-1,1]"},
         {"is not valid"}},
        {"zone mostly polar",
         zone("minX=\"-1\" maxX=\"1\" minElevation=\"0\" maxElevation=\"1\" minAzimuth=\"0\" maxAzimuth=\"1\"", "x"),
         {},
         {"zone0"}},
        {"zone mostly cartesian",
         zone("minX=\"-1\" maxX=\"1\" minElevation=\"0\"", "ZM4"),
         {"minY attribute is not present", "maxY attribute is not present", "minZ attribute is not present",
          "maxZ attribute is not present", "\"-1\" \"1\" \"\" \"\" \"\" \"\" \"ZM4\" " + not_valid},
         {}},
        {"two exclusions in a block",
         Objects({Polar + "<zoneExclusion><zone " + zm4 + ">ZM4</zone></zoneExclusion><zoneExclusion><zone " + zm4 +
                  ">ZM1</zone></zoneExclusion>"}),
         {"zoneExclusion1 zone0 GeneralCompliance", "\"ZM1\" " + not_valid},
         {"zoneExclusion0 zone0 GeneralCompliance"}},
    };
}

} // namespace

TEST(AdmBlockChecks, BlockMessages) {
    Run_Cases(Block_Cases());
}

// This stands outside the table because the table demands exactly one hit for each fragment. Here
// both azimuth elements are told, so the same text has to occur twice.
TEST(AdmBlockChecks, AzimuthTwiceIsToldTwice) {
    const std::string messages = Messages_Of(
        Objects({"<position coordinate=\"azimuth\">10</position><position coordinate=\"azimuth\">20</position>"
                 "<position coordinate=\"elevation\">0</position>"}));
    EXPECT_EQ(Count(messages, "coordinate@position=\"azimuth\" element is not unique"), 2u) << messages;
}

TEST(AdmBlockChecks, IdentifierOfAnotherChannelIsAWarningOutsideAtmos) {
    // Written out by hand because Channel derives the block identifiers from the channel and could
    // not make the two disagree. The block names channel 00031002 inside channel 00031001.
    const std::string body =
        "<audioChannelFormat audioChannelFormatID=\"AC_00031001\" audioChannelFormatName=\"O\" typeLabel=\"0003\">"
        "<audioBlockFormat audioBlockFormatID=\"AB_00031002_00000001\" " +
        Times + ">" + Jump + Polar + "</audioBlockFormat></audioChannelFormat>";
    const std::string messages = Messages_Of(body, false);
    // The fragment starts with the letter of the severity and ends with the line break, so it
    // proves both that the message is a warning and that no profile suffix follows it.
    EXPECT_EQ(Count(messages, "W audioChannelFormat0 audioBlockFormat0 audioBlockFormatID = audioBlockFormatID "
                              "attribute with yyyyxxxx value \"00031002\" not same as audioChannelFormatID attribute "
                              "yyyyxxxx value \"00031001\"\n"),
              1u)
        << messages;
    // Outside Atmos, the Atmos messages are kept but not rendered.
    EXPECT_EQ(Count(messages, Atmos), 0u) << messages;
}

TEST(AdmBlockChecks, GainAndCoefficientLimits) {
    Run_Cases(Gain_Cases());
}

// The coefficients and output references of a channel are recorded when they differ from those
// recorded before, not for each block. The first half checks what a record holds, the second the
// limit on their number.
TEST(AdmBlockChecks, CoefficientAndOutputRecordsFollowChanges) {
    // The state is returned through a pointer so that two of them can be examined side by side.
    // The document text ends with the lambda, so whatever is read from the state later has to be
    // held by the state itself.
    const auto state_of = [](const std::string& body) {
        auto state = std::make_unique<orbicle::Adm_State>();
        const std::string document = Document(body);
        state->Read_Document(reinterpret_cast<const std::uint8_t*>(document.data()),
                             static_cast<std::uint32_t>(document.size()));
        return state;
    };
    const std::string same = "<matrix><coefficient>AC_00011001</coefficient><coefficient>AC_00011002</coefficient>"
                             "</matrix><outputChannelFormatIDRef>AC_00011001</outputChannelFormatIDRef>";
    const std::string other = "<matrix><coefficient>AC_00011003</coefficient></matrix>"
                              "<outputChannelFormatIDRef>AC_00011003</outputChannelFormatIDRef>";
    // Three equal blocks and one that differs give two records: one for the first block, none for
    // the two repetitions, one for the change.
    const auto state = state_of(Channel("0002", "M", {{"", same}, {"", same}, {"", same}, {"", other}}));
    // The sizes are asserted, not expected, because the checks that follow index into these
    // vectors and would read past the end if they were shorter.
    ASSERT_EQ(state->Coefficient_Records.size(), 1u);
    const auto& records = state->Coefficient_Records[0];
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Block_Index, 0u);
    EXPECT_EQ(records[0].Texts, (std::vector<std::string>{"AC_00011001", "AC_00011002"}));
    // The change comes in the fourth block, yet its record carries index 1. Just the first and the
    // latest block are kept as items, and the index refers to these, not to the position in the
    // document.
    EXPECT_EQ(records[1].Block_Index, 1u);
    EXPECT_EQ(records[1].Texts, std::vector<std::string>{"AC_00011003"});
    ASSERT_EQ(state->Output_Channel_Records.size(), 1u);
    EXPECT_EQ(state->Output_Channel_Records[0].size(), 2u);
    // The lists used while a matrix is being read have to be empty at the end. Coefficients left
    // in them would be taken for those of the next matrix and could be told as repeated.
    EXPECT_TRUE(state->Matrix_Coefficients.empty());
    EXPECT_TRUE(state->Matrix_Coefficient_Set.empty());

    // 300 changes keep 256 records; a repeated input channel is still told after that.
    std::vector<Block> blocks;
    // Identifiers run from AC_00011001 to AC_0001112C, since 0x1001 + 299 is 0x112C. Each differs
    // from the one before, so every block is a change, and each is used for two coefficients, so
    // every block also repeats an input channel.
    for (int i = 0; i < 300; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "AC_0001%04X", 0x1001 + i);
        blocks.push_back({"", std::string("<matrix><coefficient>") + id + "</coefficient><coefficient>" + id +
                                  "</coefficient></matrix><outputChannelFormatIDRef>" + id +
                                  "</outputChannelFormatIDRef>"});
    }
    const auto many = state_of(Channel("0002", "M", blocks));
    // Blocks 257 to 300 change the coefficients as well but add no record, so a long document
    // cannot make these vectors grow without end.
    EXPECT_EQ(many->Coefficient_Records[0].size(), 256u);
    EXPECT_EQ(many->Output_Channel_Records[0].size(), 256u);
    EXPECT_EQ(many->Kinds[orbicle::Kind_audioBlockFormat].Items.size(), 2u);
    const auto& channel = many->Kinds[orbicle::Kind_audioChannelFormat].Items[0];
    std::size_t unique = 0;
    // The errors of an item are held in one list for each profile, so the outer loop goes over the
    // profiles and the inner one over the messages. Adding up the hits makes the check independent
    // of the profile the message belongs to.
    for (const auto& list : channel.Messages[orbicle::Error])
        for (const auto& message : list)
            unique += message.find("shall be unique") != std::string::npos;
    EXPECT_GE(unique, 2u); // both kept blocks; the lists keep nine at most
}

TEST(AdmBlockChecks, ValueRanges) {
    Run_Cases(Value_Range_Cases());
}

// The float and double readers must agree on what is a number, so both get the same texts. The
// decimal reader is stricter and has its own table.
TEST(AdmBlockChecks, NumberGrammar) {
    // The text is put together one character at a time because a string made from a literal would
    // end at the zero byte. With the byte kept, the reader has to refuse "1", zero, "2" and not
    // stop after the 1.
    std::string with_nul = "1";
    with_nul += '\0';
    with_nul += '2';
    // For floats an empty text is well formed but a lone blank is not; a leading blank or plus
    // sign is accepted, a trailing blank is not. A decimal comma is refused, which is what keeps
    // "0,5" from being read as 0 or as a half.
    const std::pair<std::string, bool> floats[] = {{"0.5", true}, {" 2", true},   {"+1", true}, {"-1e2", true},
                                                   {"nan", true}, {"inf", true},  {"", true},   {"0,5", false},
                                                   {"2 ", false}, {"ten", false}, {" ", false}, {with_nul, false}};
    for (const auto& [text, well_formed] : floats) {
        float f = -7;
        double d = -7;
        EXPECT_EQ(orbicle::Adm_Read_Float(text, f), well_formed) << text;
        EXPECT_EQ(orbicle::Adm_Read_Double(text, d), well_formed) << text;
    }
    float half = 0;
    // The table above checks just the verdict, so one value is checked here too. A half is exact
    // in binary, which makes the plain comparison valid.
    ASSERT_TRUE(orbicle::Adm_Read_Float("0.5", half));
    EXPECT_EQ(half, 0.5f);
    // Whole numbers of 32 bits without sign: 4294967295 is 2^32 - 1, the largest that fits, and
    // 4294967296 has to be refused, not wrapped to 0. Leading zeros, signs, blanks and, unlike for
    // floats, the empty text are refused as well.
    const std::pair<const char*, bool> decimals[] = {{"0", true},   {"1", true},    {"4294967295", true},
                                                     {"01", false}, {"+1", false},  {" 1", false},
                                                     {"", false},   {"1.0", false}, {"4294967296", false}};
    for (const auto& [text, well_formed] : decimals) {
        std::uint32_t value = 0;
        EXPECT_EQ(orbicle::Adm_Read_Decimal(text, value), well_formed) << text;
    }
}

TEST(AdmBlockChecks, NumbersReadTheSameUnderACommaLocale) {
    // All the bodies of the three tables go into one document. Identifiers repeat in it and raise
    // messages of their own, which does no harm, since the two readings are compared with each
    // other and not with fixed texts.
    std::string body;
    for (const auto& cases : {Block_Cases(), Gain_Cases(), Value_Range_Cases()})
        for (const Case& c : cases)
            body += c.Body;
    body += Objects({Polar + "<gain>3.2</gain><objectDivergence azimuthRange=\"200\">0,5</objectDivergence>"}, "1FFF");
    // The reference has to be taken before the scope below is opened; taken after it, both
    // readings would run under the same locale and agree even if both were wrong.
    const std::string expected = Messages_Of(body);
    // Makes sure the document does contain a comma number that is refused. This is the value a
    // reader following the locale would accept as a half, so without it the comparison could pass
    // without testing anything.
    ASSERT_NE(Count(expected, "\"0,5\" is malformed"), 0u);
    locale_test::Foreign_Locale_Scope scope;
    EXPECT_EQ(Messages_Of(body), expected);
}

// Reads a long channel through the whole parser in buffers of 4096 bytes and checks that memory
// stays bounded: two block items are kept, the others are judged, counted and dropped, and their
// messages still reach the channel.
TEST(AdmBlockChecks, TenThousandBlocksKeepTwoItems) {
    std::vector<Block> blocks(10000, Block{Times, Jump + Polar});
    std::string body = Channel("0003", "O", blocks);
    // The last block names another channel: its message names the block by its index.
    const std::size_t last = body.rfind("AB_00031001_");
    // The eleven characters replaced are the identifier up to the second underscore, so the
    // counter behind it stays as it was. The block keeps its right count, 00002710 for 10000, and
    // just the channel part becomes wrong.
    body.replace(last, 11, "AB_00031002");
    Adm_Run run;
    run.Run(Document(body), orbicle::No_Value, 4096);
    const orbicle::Adm_State* state = run.Parser.Get_State();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->Kinds[orbicle::Kind_audioBlockFormat].Items.size(), 2u);
    // Two kept blocks with an azimuth and an elevation each make four positions. A larger number
    // would mean that the children of dropped blocks stay behind.
    EXPECT_LE(state->Kinds[orbicle::Kind_position].Items.size(), 4u);
    ASSERT_EQ(state->Dropped_Block_Counts.size(), 1u);
    // Of 10000 blocks two are kept, which leaves 9998.
    EXPECT_EQ(state->Dropped_Block_Counts[0], 9998u);
    // Every later block starts where the one before did, not where it ended: nine messages and the marker.
    const auto& continuity =
        state->Kinds[orbicle::Kind_audioChannelFormat].Items[0].Messages[orbicle::Error][orbicle::AdvSS_Emission];
    // There are 9999 later blocks and each starts at 0 where 1 s was due, so the list would grow
    // with the document if it were not cut. Entries 0 to 8 are messages and entry 9 is the marker
    // "[...]" under the same key.
    ASSERT_EQ(continuity.size(), 10u);
    EXPECT_EQ(continuity[8], ":audioChannelFormat0:audioBlockFormat1:rtime:rtime attribute value does not match the "
                             "previous audioBlockFormat");
    EXPECT_EQ(continuity[9], ":audioChannelFormat0:audioBlockFormat1:rtime:[...]");
    // The dropped blocks are judged with their true position: the last one is told as
    // audioBlockFormat9999. It is found among the warnings because this document is not read as an
    // Atmos master.
    EXPECT_EQ(run.Field(StreamKind::Audio, "ConformanceWarnings audioChannelFormat0 audioBlockFormat9999 "
                                           "audioBlockFormatID"),
              "audioBlockFormatID attribute with yyyyxxxx value \"00031002\" not same as audioChannelFormatID "
              "attribute yyyyxxxx value \"00031001\"")
        << run.All_Fields();
    // General messages of later blocks reach the channel format as block 1.
    const std::string fields = run.All_Fields();
    // The fragment would also match 20, 200 or 2000, so this rules out any key for a block whose
    // index begins with 2. Without the shared index 1, the fields would list thousands of blocks.
    EXPECT_EQ(Count(fields, "audioBlockFormat2"), 0u);
}

// Where a buffer ends must not change the result. The document combines what is easily lost at a
// cut: values out of range, malformed attributes, a change from polar to cartesian, an exclusion
// zone, a repeated coefficient and blocks that are dropped while later ones are still being read.
TEST(AdmBlockChecks, BlocksReadTheSameInAnyPieces) {
    const std::string document =
        Document(Objects({Polar + "<depth>2</depth>", Cartesian("0", "0", "0"), Polar + "<gain>x</gain>",
                          Polar + "<zoneExclusion><zone minX=\"2\">ZM4</zone></zoneExclusion>"}) +
                 Channel("0002", "M",
                         {{"", "<matrix><coefficient gain=\"x\">AC_00011001</coefficient><coefficient>"
                               "AC_00011001</coefficient></matrix>"},
                          {"", "<matrix><coefficient>AC_00011001</coefficient></matrix>"}},
                         "1002"));
    const auto fields_of = [&document](std::size_t chunk) {
        Adm_Run run;
        run.Run(document, orbicle::No_Value, chunk);
        return run.All_Fields();
    };
    // A buffer of 0x40000 bytes, 262144, takes the whole document in one piece and serves as the
    // reference for the others.
    const std::string whole = fields_of(0x40000);
    // The two assertions make sure the reference does hold messages. If it were empty, every piece
    // size would match it and the test would show nothing.
    ASSERT_NE(Count(whole, "depth element value \"2\""), 0u) << whole;
    ASSERT_NE(Count(whole, "shall be unique"), 0u) << whole;
    // A size of 1 cuts inside every tag, name and value. The odd sizes place their cuts at
    // shifting points of the repeated elements, and the large ones leave some elements whole and
    // cut others.
    for (const std::size_t chunk : {1, 2, 3, 7, 13, 64, 500})
        EXPECT_EQ(fields_of(chunk), whole) << "buffers of " << chunk;
}

// Plain decimals give the float nearest to them, bit for bit, whether few digits (read by one division) or many
// (read in full): every count of digits after the point, on both sides of 2^24 and of ten such digits.
TEST(AdmBlockChecks, DecimalsGiveTheNearestFloat) {
    // Up to 16777216, which is 2^24, a float holds every whole number; 16777217 lies halfway
    // between two floats and has to go to the even one, 16777216. The values around it, and
    // 123456789 with its nine digits, show whether rounding happens once or twice. With 13 digit
    // counts and two signs, the 15 values make 390 texts.
    const unsigned long long wholes[] = {0,       1,       5,        7,        10,       99,       180,      360,
                                         1234567, 9999999, 16777215, 16777216, 16777217, 33554431, 123456789};
    for (const unsigned long long whole : wholes)
        for (std::size_t digits = 0; digits <= 12; ++digits)
            for (const bool negative : {false, true}) {
                // The digits stay the same for all counts and the point moves through them, so the
                // number read is the whole divided by 10 to the power of digits.
                std::string text = std::to_string(whole);
                if (digits) {
                    // Zeros are put in front until at least one digit stands before the point: 7
                    // with three digits needs 4 characters, gets three zeros and becomes 0.007.
                    // The condition is needed because the sizes are unsigned: for 180 with one
                    // digit, 2 - 3 would wrap to a huge count, so 0 is used and the text becomes
                    // 18.0.
                    text.insert(0, digits + 1 > text.size() ? digits + 1 - text.size() : 0, '0');
                    text.insert(text.size() - digits, ".");
                }
                // The sign comes last so that it does not count as a digit above. It also turns
                // zero into "-0", whose float differs from 0 in its sign bit.
                if (negative) text.insert(0, "-");
                float expected = 0;
                // The standard conversion gives the nearest float and does not depend on the
                // locale, which makes it the reference. It may stop early without an error, so the
                // next check also asks that it used the whole text.
                const auto result = std::from_chars(text.data(), text.data() + text.size(), expected);
                ASSERT_TRUE(result.ec == std::errc() && result.ptr == text.data() + text.size()) << text;
                float read = 1;
                ASSERT_TRUE(orbicle::Adm_Read_Float(text, read)) << text;
                // The bytes are compared because == holds for 0 and -0 alike and would let a lost
                // sign pass.
                EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text << ": " << read << " " << expected;
            }
}

// Block times are read digit by digit in their usual form; every text gives the value the general clock reader
// makes of it, malformed and unusual forms included.
TEST(AdmBlockChecks, TimesReadAsTheClockReaderReadsThem) {
    // Usual forms come first, then minutes or seconds of 60, fractions of ten digits or none,
    // letters in place of digits, a comma, a sample-rate suffix, a minus sign, a fourth field, the
    // empty text and a trailing blank. None has a fixed expected value: the general reader decides
    // what each one means.
    const char* const texts[] = {
        "00:00:00.00000", "01:02:03.5",           "23:59:59.999999999", "99:59:59.1234", "00:60:00.00000",
        "00:00:60.0",     "00:00:00.0000000000",  "00:00:00.",          "0a:00:00.0",    "00:00:00.0a",
        "00:00:00,5",     "00:00:00.00000S48000", "-00:00:01.0",        "00:00:00:00",   "",
        "00:00:00.5 "};
    for (const char* text : texts) {
        const std::string t = text;
        const vosk::Smpte_Timecode read = orbicle::Time_Of(t);
        // The length is passed along, so the empty text and the trailing blank reach the general
        // reader exactly as they reach Time_Of.
        const vosk::Smpte_Timecode expected = vosk::Smpte_Timecode::Construct_From_Text(t.data(), t.size(), 0, 0);
        // Validity alone would not be enough: the flags and all the fields are compared for
        // refused texts too, so both readers must leave the same state behind after a text they
        // cannot read.
        EXPECT_EQ(read.Is_Valid(), expected.Is_Valid()) << t;
        EXPECT_EQ(read.Flags(), expected.Flags()) << t;
        EXPECT_EQ(read.Frame_Max(), expected.Frame_Max()) << t;
        EXPECT_EQ(read.Hours(), expected.Hours()) << t;
        EXPECT_EQ(read.Minutes(), expected.Minutes()) << t;
        EXPECT_EQ(read.Seconds(), expected.Seconds()) << t;
        EXPECT_EQ(read.Frames(), expected.Frames()) << t;
    }
}

} // namespace adm_block_checks_test
