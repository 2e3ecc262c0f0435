// Sound, data, RGBA, MPEG, AVC, JPEG 2000, MCA, ADM, RIFF chunk and HDR descriptor sets of File_Mxf, the MCA
// channel texts, generic-stream data elements and the header-metadata set capture. The sets are walked directly
// on a parser whose current element is a value built in memory; dynamic tags get their UL in the primer map.
#include "Mxf_Test_Support.h"
#include "parsers/archive/File_Unknown.h"
#include "parsers/audio/smpte337/File_SmpteSt0337.h"
#include "parsers/video/ffv1/File_Ffv1.h"
#include "support/Klv_Writer.h"
#include "support/Parser_Run.h"

#include <deque>
#include <memory>
#include <utility>

namespace mxf_sub_descriptors_test {

namespace {

using klv_writer::Batch;
using klv_writer::Be16;
using klv_writer::Be32;
using klv_writer::Be64;
using klv_writer::Key;
using klv_writer::Local_Item;
using klv_writer::Local_Set_Value;
using orbicle::File_Mxf;
using orbicle::Mxf_Descriptor;
using orbicle::Mxf_Handler;
using orbicle::No_Value;
using orbicle::StreamKind;

// Sixteen equal bytes read the same in any byte order, so the bytes written into a set and the
// value built by Uid(fill) name the same InstanceUID whatever swapping the reader does.
std::string Uid_Bytes(std::uint8_t fill) {
    return std::string(16, static_cast<char>(fill));
}

// Multiplying by a word of 01h bytes copies the fill into each byte: 2 gives 0202020202020202h. No
// byte carries into the next, because a fill is at most FFh.
vosk::Unsigned128 Uid(std::uint8_t fill) {
    const std::uint64_t half = 0x0101010101010101ULL * fill;
    return {half, half};
}

std::string Byte(std::uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

// A registered element label (06.0E.2B.34.01.01.01.0E) with the given bytes 8-15.
vosk::Unsigned128 Label(std::uint64_t high, std::uint64_t low) {
    vosk::Unsigned128 label;
    label.High = high;
    label.Low = low;
    return label;
}

vosk::Unsigned128 Element_Label(std::uint64_t low) {
    return Label(0x060E2B340101010EULL, low);
}

// A label of the SMPTE label register (06.0E.2B.34.04.01.01.0D) with the given bytes 8-15.
std::string Label_Bytes(std::uint64_t low) {
    return Be64(0x060E2B340401010DULL) + Be64(low);
}

vosk::Unsigned128 Register_Label(std::uint64_t low) {
    return Label(0x060E2B340401010DULL, low);
}

const Key Set(std::uint8_t byte14, std::uint8_t byte15 = 0x00) {
    return klv_writer::Set_Key(byte14, byte15);
}

// Holds one parser with its configuration and the values it has been given. Walk may be called
// several times on one Bench: descriptors, captured sets and primer entries then accumulate, which
// the tests of duplicates and stream order need. Tests that compare single values take a new Bench
// per case, so nothing carries over from the case before.
class Bench {
public:
    // The size only announces the input; no bytes are fed here. The default of 1 MiB leaves room
    // for the offsets up to 20000h that the tests give to Walk.
    explicit Bench(std::uint64_t source_size = 0x100000) {
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(source_size);
    }

    // Dynamic tag 8000h + n holds the element of bytes 8-15 `low`.
    std::uint16_t Tag(std::uint64_t low) {
        // A label already mapped gives its existing tag back, so calling this twice with one
        // element repeats the tag within a set. The comparison needs the low half alone, because
        // the entries made here share one high half.
        for (const auto& [tag, label] : Parser.Primer_Map)
            if (label.Low == low) return tag;
        // The first label gets 8000h, the second 8001h. Entries are added here and not removed, so
        // the map's size is a number not yet in use.
        const auto tag = static_cast<std::uint16_t>(0x8000 + Parser.Primer_Map.size());
        Parser.Primer_Map[tag] = Element_Label(low);
        return tag;
    }

    // Puts the items in memory as one local set, makes that set the current element and walks it
    // with the given handler, without the dispatch by key. A handler under test therefore runs
    // whatever the key is. Tests that look at the set capture alone pass a null handler. Calls to
    // Tag in the item list are evaluated before the walk starts, so the primer entries are in
    // place by then.
    void Walk(const Key& key, const std::vector<Local_Item>& items, Mxf_Handler handler,
              std::uint64_t offset = 0x1000) {
        // Appending to a deque leaves the elements already in it where they are, so a reference to
        // the value of an earlier walk stays valid. A vector could move them when it grows.
        Values.push_back(Local_Set_Value(items));
        mxf_test::Place_Element(Parser, key, Values.back(), offset);
        // What the payload dispatch resets at each element.
        Parser.Current_InstanceUID = vosk::Unsigned128();
        // The kind and the file-descriptor flag belong to one set. Left from an earlier walk on
        // the same Bench, they could be applied to the next set's descriptor.
        Parser.Pending_Descriptor_Type = 0;
        Parser.Element_Is_FileDescriptor = false;
        Parser.Walk_Local_Set(handler);
    }

    // The descriptor of the set walked last. Operator [] creates an empty entry when there is
    // none, so a missing descriptor shows up as default values, not as a failed lookup.
    Mxf_Descriptor& Descriptor() { return Parser.Descriptors[Parser.Current_InstanceUID]; }

    // Gives "(none)" for an absent entry, so that a test can tell a value that was not stored from
    // one stored as empty text.
    std::string Info(const char* name) { return Info_Of(Descriptor(), name); }
    static std::string Info_Of(const Mxf_Descriptor& descriptor, const char* name) {
        // A lookup with find adds no entry, which [] would do; it also works on the const
        // descriptors that the fixture tests hold.
        const auto found = descriptor.Infos.find(name);
        return found == descriptor.Infos.end() ? std::string("(none)") : found->second.Encode_Utf8();
    }

    orbicle::Analysis_Config Config;
    File_Mxf Parser;
    std::deque<std::string> Values;
};

} // namespace

// ---- Sound descriptors ----

TEST(MxfSoundDescriptors, OnlyAnInstanceUidStillMarksTheDescriptor) {
    Bench aes3;
    // The set holds no sound item at all, so the flag can come from nothing but the handler seeing
    // the InstanceUID. Had the walk made no descriptor, [] below would return a default one and
    // the flag would show it.
    aes3.Walk(Set(0x47), {{0x3C0A, Uid_Bytes(1)}}, &File_Mxf::Parse_Aes3PcmDescriptor_Tag);
    EXPECT_TRUE(aes3.Parser.Descriptors[Uid(1)].Is_Aes3);

    Bench sound;
    sound.Walk(Set(0x42), {{0x3C0A, Uid_Bytes(2)}, {0x3D05, Byte(1)}}, &File_Mxf::Parse_GenericSoundEssenceDescriptor);
    EXPECT_EQ(sound.Parser.Descriptors[Uid(2)].StreamKind, StreamKind::Audio);
    EXPECT_EQ(sound.Parser.Streams_To_Parse, 1);
}

TEST(MxfSoundDescriptors, AnAc3LabelOnAes3EssenceChoosesTheSt337Maker) {
    Bench bench;
    bench.Walk(Set(0x47), {{0x3C0A, Uid_Bytes(1)}}, &File_Mxf::Parse_Aes3PcmDescriptor_Tag);
    Mxf_Descriptor& descriptor = bench.Parser.Descriptors[Uid(1)];
    // The label is written straight into the descriptor, so the choice below rests on two facts:
    // the AES3 mark left by the walk and this compression label.
    descriptor.EssenceCompression = Register_Label(0x0402020203020100);
    orbicle::Mxf_Essence essence;
    bench.Parser.Choose_Essence_Parser_By_Coding(essence, &descriptor);
    // An assertion that stops the test, since front() on an empty list is undefined. The cast on
    // the next line gives null for a parser of another type.
    ASSERT_EQ(essence.Parsers.size(), 1u);
    EXPECT_NE(dynamic_cast<orbicle::File_SmpteSt0337*>(essence.Parsers.front().get()), nullptr);
}

TEST(MxfSoundDescriptors, ValuesBecomeInfos) {
    // Examples: the rate 48000/1 gives 48000, and a denominator of 0 gives "0" with no division.
    // 192000 bytes per second become 192000 x 8 = 1536000 bits per second. A quantization of 0
    // stores nothing, and neither does a channel count written in two bytes where four are due.
    const struct {
        const char* Name;
        Local_Item Item;
        const char* Field;
        const char* Value;
    } cases[] = {
        {"sampling rate", {0x3D03, Be32(48000) + Be32(1)}, "SamplingRate", "48000"},
        {"zero denominator", {0x3D03, Be32(48000) + Be32(0)}, "SamplingRate", "0"},
        {"byte rate", {0x3D09, Be32(192000)}, "BitRate", "1536000"},
        {"quantization", {0x3D01, Be32(24)}, "BitDepth", "24"},
        {"zero quantization", {0x3D01, Be32(0)}, "BitDepth", "(none)"},
        {"channels", {0x3D07, Be32(8)}, "Channel(s)", "8"},
        {"short channels", {0x3D07, Be16(8)}, "Channel(s)", "(none)"},
        {"locked", {0x3D02, Byte(1)}, "Locked", "Yes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        // The InstanceUID goes first, so the descriptor that Info reads is already named when the
        // value under test arrives.
        bench.Walk(Set(0x48), {{0x3C0A, Uid_Bytes(1)}, c.Item}, &File_Mxf::Parse_WAVEPCMDescriptor);
        EXPECT_EQ(bench.Info(c.Field), c.Value);
    }
}

TEST(MxfSoundDescriptors, TraceShowsTheChannelAssignmentLayoutAndReferenceLevel) {
    // The same 16-byte label serves both orders below. With the count of 8 read first, eight names
    // are expected, L to X; with the count read after the assignment, the expected text goes on to
    // HI and VI-N, since no count limits it at that point. The reference level is a signed byte:
    // FFh shows as -1 dB.
    const std::string assignment = Be64(0x060E2B340401010AULL) + Be64(0x0402021003010200ULL);
    const struct {
        const char* Name;
        std::vector<Local_Item> Items;
        const char* Expected;
    } cases[] = {
        {"count first", {{0x3D07, Be32(8)}, {0x3D32, assignment}}, "L R C LFE Ls Rs Cs X"},
        {"count after", {{0x3D32, assignment}, {0x3D07, Be32(8)}}, "L R C LFE Ls Rs Cs X HI VI-N"},
        {"reference level", {{0x3D04, Byte(0xFF)}}, "-1 dB"},
    };
    // Declared outside the loop so that it covers all the runs below.
    const mxf_test::Trace_On trace;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Local_Item> items{{0x3C0A, Uid_Bytes(1)}};
        items.insert(items.end(), c.Items.begin(), c.Items.end());
        // The trace is checked on a complete run: a header partition pack followed by the set, fed
        // as a file, not walked on a Bench.
        const std::string file = klv_writer::Partition_Pack(0x02, 0x04, {}) + klv_writer::Local_Set(Set(0x48), items);
        mxf_test::Mxf_Run run;
        run.Run(file);
        EXPECT_NE(run.Trace.find(c.Expected), std::string::npos);
    }
}

TEST(MxfSoundDescriptors, Aes3DescriptorOfTheFixtureHoldsItsValues) {
    const std::string file = mxf_test::Read_Fixture("mxf-dv25-pal-3.mxf");
    mxf_test::Mxf_Run run;
    run.Run(file);
    const Mxf_Descriptor* aes3 = nullptr;
    // The pointer refers into the parser's own map, so run has to live as long as aes3 is used.
    // With several AES3 descriptors the last one visited would be kept.
    for (const auto& [uid, descriptor] : run.Parser.Descriptors)
        if (descriptor.Is_Aes3) aes3 = &descriptor;
    // Stops the test before the null pointer would be dereferenced.
    ASSERT_NE(aes3, nullptr);
    EXPECT_EQ(Bench::Info_Of(*aes3, "SamplingRate"), "48000");
    EXPECT_EQ(Bench::Info_Of(*aes3, "Channel(s)"), "2");
    EXPECT_EQ(Bench::Info_Of(*aes3, "BitDepth"), "16");
    EXPECT_EQ(aes3->StreamKind, StreamKind::Audio);
}

// ---- AVC, MPEG, JPEG 2000 and FFV1 ----

TEST(MxfCodecSubDescriptors, ValuesBecomeInfos) {
    // The MPEG byte holds the profile in bits 4 to 6 and the level in bits 0 to 3: 48h is profile
    // 4 (Main) with level 8 (Main), 44h has level 4 (High), and 16h is profile 1 (High) with level
    // 6 (High 1440). 85h has the top bit set and stores no entry. For AVC, a zero profile, level
    // or bit rate stores none either. The two JPEG 2000 rows show that the component count comes
    // from Csize and that Xsize leaves it alone.
    const struct {
        const char* Name;
        std::uint8_t Set_Byte;
        Mxf_Handler Handler;
        std::uint64_t Element;
        std::string Value;
        const char* Field;
        const char* Expected;
    } cases[] = {
        {"MPEG 48h", 0x51, &File_Mxf::Parse_MPEGVideoDescriptor, 0x04010602010A0000, Byte(0x48), "Format_Profile",
         "Main@Main"},
        {"MPEG 44h", 0x51, &File_Mxf::Parse_MPEGVideoDescriptor, 0x04010602010A0000, Byte(0x44), "Format_Profile",
         "Main@High"},
        {"MPEG 16h", 0x51, &File_Mxf::Parse_MPEGVideoDescriptor, 0x04010602010A0000, Byte(0x16), "Format_Profile",
         "High@High 1440"},
        {"MPEG 85h", 0x51, &File_Mxf::Parse_MPEGVideoDescriptor, 0x04010602010A0000, Byte(0x85), "Format_Profile",
         "(none)"},
        {"MPEG bit rate", 0x51, &File_Mxf::Parse_MPEGVideoDescriptor, 0x04010602010B0000, Be32(50000000), "BitRate",
         "50000000"},
        // 0: not known (a writer that did not set a rate); the stream's own rate is then kept.
        {"MPEG bit rate 0", 0x51, &File_Mxf::Parse_MPEGVideoDescriptor, 0x04010602010B0000, Be32(0), "BitRate",
         "(none)"},
        {"AVC profile 0", 0x6E, &File_Mxf::Parse_AvcSubDescriptor_Tag, 0x04010606010A0000, Byte(0), "Temp_AVC_Profile",
         "(none)"},
        {"AVC level 0", 0x6E, &File_Mxf::Parse_AvcSubDescriptor_Tag, 0x04010606010D0000, Byte(0), "Temp_AVC_Level",
         "(none)"},
        {"AVC profile", 0x6E, &File_Mxf::Parse_AvcSubDescriptor_Tag, 0x04010606010A0000, Byte(110), "Temp_AVC_Profile",
         "110"},
        {"AVC bit rate", 0x6E, &File_Mxf::Parse_AvcSubDescriptor_Tag, 0x0401060601140000, Be32(1000), "BitRate",
         "1000"},
        {"AVC bit rate 0", 0x6E, &File_Mxf::Parse_AvcSubDescriptor_Tag, 0x0401060601140000, Be32(0), "BitRate",
         "(none)"},
        {"JPEG 2000 Csize", 0x5A, &File_Mxf::Parse_JPEG2000PictureSubDescriptor, 0x040106030A000000, Be16(3),
         "ComponentCount", "3"},
        {"JPEG 2000 Xsize", 0x5A, &File_Mxf::Parse_JPEG2000PictureSubDescriptor, 0x0401060302000000, Be32(3),
         "ComponentCount", "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        // Tag registers the element in the primer while the item list is being built; without that
        // entry the dynamic tag would have no label to be recognised by.
        bench.Walk(Set(c.Set_Byte), {{0x3C0A, Uid_Bytes(1)}, {bench.Tag(c.Element), c.Value}}, c.Handler);
        EXPECT_EQ(bench.Info(c.Field), c.Expected);
    }
}

TEST(MxfCodecSubDescriptors, Jpeg2000ComponentSizingAndFfv1Records) {
    Bench bench;
    // The first component array is complete: 3 entries of 3 bytes in 9 bytes. The second announces
    // 5 entries, 15 bytes, and holds 3 bytes, so the walk has to cope with a count larger than its
    // data. Rsiz, read before both, must still be there afterwards.
    bench.Walk(Set(0x5A),
               {{0x3C0A, Uid_Bytes(1)},
                {bench.Tag(0x0401060301000000), Be16(0x0307)},
                {bench.Tag(0x040106030B000000), Batch(3, 3, std::string(9, '\x01'))},
                {bench.Tag(0x040106030B000000), Batch(5, 3, std::string(3, '\x01'))}},
               &File_Mxf::Parse_JPEG2000PictureSubDescriptor);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(1)].Jpeg2000_Rsiz, 0x0307);

    // The initialisation item makes the FFV1 parser the essence will use, from its configuration record; a second
    // item replaces the parser of the first.
    const std::string avi = trelvox_test::Read_Fixture("ffv1-v3-rice.avi");
    // After the four letters "strf" come the chunk size, which makes 8 bytes, and the 40 bytes of
    // the bitmap header; the next 42 bytes are the FFV1 configuration record. The search takes the
    // first "strf", so the video stream has to come first in the fixture.
    const std::string record = avi.substr(avi.find("strf") + 8 + 40, 42);
    // The first item is a single byte, no usable record, and the second is the real one.
    // Parameters read from the real record show that the second item took effect.
    bench.Walk(Set(0x81, 0x03),
               {{0x3C0A, Uid_Bytes(2)}, {bench.Tag(0x0401060C01000000), "a"}, {bench.Tag(0x0401060C01000000), record}},
               &File_Mxf::Parse_FFV1PictureSubDescriptor);
    // The cast gives null both when no parser was made and when it is of another type; the
    // assertion that follows covers both.
    const auto* ffv1 = dynamic_cast<const orbicle::File_Ffv1*>(bench.Parser.Descriptors[Uid(2)].Parser.get());
    ASSERT_NE(ffv1, nullptr);
    EXPECT_TRUE(ffv1->Parameters_Read);
    // Horizontal and vertical slice counts come from the record itself, so their product of 4
    // shows that the record was decoded and not merely accepted.
    EXPECT_EQ(ffv1->num_h_slices * ffv1->num_v_slices, 4U);
}

// ---- RGBA ----

TEST(MxfRgbaDescriptor, ColourRangeFromTheReferenceLevels) {
    // 3407h carries the minimum and 3406h the maximum. At 10 bits the full range is 0 to 2^10 - 1
    // = 1023, and the limited range is the 8-bit 16 to 235 times 4, 64 to 940. Without a depth the
    // two numbers cannot be classed and are shown as they are; with one level missing nothing is
    // stored. The 3301h rows are not walked as items: the loop turns them into a depth that is
    // present beforehand.
    const struct {
        const char* Name;
        std::vector<Local_Item> Items;
        const char* Range;
    } cases[] = {
        {"no levels", {}, "(none)"},
        {"min and max, no depth", {{0x3407, Be32(0)}, {0x3406, Be32(1023)}}, "Min: 0, Max: 1023"},
        {"full at 10 bits", {{0x3301, Be32(10)}, {0x3407, Be32(0)}, {0x3406, Be32(1023)}}, "Full"},
        {"limited at 10 bits", {{0x3301, Be32(10)}, {0x3407, Be32(64)}, {0x3406, Be32(940)}}, "Limited"},
        {"one level", {{0x3407, Be32(0)}}, "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        std::vector<Local_Item> items{{0x3C0A, Uid_Bytes(1)}};
        for (const Local_Item& item : c.Items) {
            // A "BitDepth" entry already present, as a CDCI component depth would leave it.
            if (item.Tag == 0x3301)
                bench.Parser.Descriptors[Uid(1)].Infos["BitDepth"] = u"10";
            else
                items.push_back(item);
        }
        bench.Walk(Set(0x29), items, &File_Mxf::Parse_RGBAEssenceDescriptor);
        EXPECT_EQ(bench.Info("ColorSpace"), "RGB");
        EXPECT_EQ(bench.Info("colour_range"), c.Range);
        // The set's descriptor kind is recorded even when no reference level is present.
        EXPECT_EQ(bench.Descriptor().Type, 3u);
    }
}

// ---- MCA labels, multiple and data descriptors ----

TEST(MxfMcaLabels, SpokenLanguageWithOrWithoutItsLengthPrefix) {
    // The two values are 9 and 5 bytes long: the first starts with a four-byte length of 5, the
    // second goes straight to the text. Both have to give the same language, so the prefix must
    // not end up in the text.
    for (const std::string& value : {Be32(5) + "en-US", std::string("en-US")}) {
        Bench bench;
        bench.Walk(Set(0x6B), {{0x3C0A, Uid_Bytes(1)}, {bench.Tag(0x0301010203150000), value}},
                   &File_Mxf::Parse_AudioChannelLabelSubDescriptor_Tag);
        EXPECT_EQ(bench.Info("Language"), "en-US");
    }
}

TEST(MxfMcaLabels, KindsAndThePendingKind) {
    Bench bench;
    bench.Walk(Set(0x81, 0x08), {{0x3C0A, Uid_Bytes(1)}}, &File_Mxf::Parse_MGASoundfieldGroupLabelSubDescriptor);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(1)].Type, 9u);

    const std::string label = Label_Bytes(0x0301010100000000);
    // The label item comes before the InstanceUID, at a point where the set has no descriptor of
    // its own yet. The kind and the label both have to reach descriptor 2 once its UID is read.
    bench.Walk(Set(0x6B), {{bench.Tag(0x0103070101000000), label}, {0x3C0A, Uid_Bytes(2)}},
               &File_Mxf::Parse_AudioChannelLabelSubDescriptor_Tag);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(2)].Type, 10u);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(2)].MCALabelDictionaryID.Low, 0x0301010100000000u);

    // A data essence descriptor alone describes no stream kind.
    bench.Walk(Set(0x43), {{0x3C0A, Uid_Bytes(3)}, {0x3E01, Label_Bytes(0)}},
               &File_Mxf::Parse_GenericDataEssenceDescriptor);
    // Reading through [] would also yield these defaults for a descriptor that was not made, so
    // what is checked is that neither a stream kind nor a type was set.
    EXPECT_EQ(bench.Parser.Descriptors[Uid(3)].StreamKind, StreamKind::None);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(3)].Type, 0u);
}

TEST(MxfMcaLabels, MultipleDescriptorOrdersItsFileDescriptors) {
    Bench bench;
    // The order is the position in the array, not the order of the UIDs: the array lists 3, 1, 2,
    // which get 0, 1 and 2.
    bench.Walk(Set(0x44), {{0x3C0A, Uid_Bytes(9)}, {0x3F01, Batch(3, 16, Uid_Bytes(3) + Uid_Bytes(1) + Uid_Bytes(2))}},
               &File_Mxf::Parse_MultipleDescriptor);
    // Descriptor 1 is walked after the multiple descriptor that refers to it, so its handler must
    // add to the existing entry and leave the StreamOrder in place. Descriptors 3 and 2 are known
    // by reference alone.
    bench.Walk(Set(0x48), {{0x3C0A, Uid_Bytes(1)}, {0x3D07, Be32(2)}}, &File_Mxf::Parse_WAVEPCMDescriptor);
    EXPECT_EQ(Bench::Info_Of(bench.Parser.Descriptors[Uid(3)], "StreamOrder"), "0");
    EXPECT_EQ(Bench::Info_Of(bench.Parser.Descriptors[Uid(1)], "StreamOrder"), "1");
    EXPECT_EQ(Bench::Info_Of(bench.Parser.Descriptors[Uid(2)], "StreamOrder"), "2");
}

TEST(MxfMcaLabels, ChannelTexts) {
    // Builds a channel label from its group and channel bytes: label(1, 0x40) has the low half
    // 0301014000000000h, whose first four bytes are the 03010140 expected for a channel outside
    // the table.
    const auto label = [](std::uint8_t group, std::uint8_t channel, std::uint8_t variant = 0) {
        // The bytes are widened to 64 bits before the shift; as int, a shift by 48 or 32 would be
        // undefined.
        return Label(0x060E2B340401010DULL, 0x0300000000000000ULL | std::uint64_t(group) << 48 | 0x01ULL << 40 |
                                                std::uint64_t(channel) << 32 | std::uint64_t(variant) << 24);
    };
    // The two texts treat an unknown channel differently. One label outside the table empties the
    // whole positions text, even though L is known, while the layout text keeps L and writes the
    // other as hexadecimal. Lt and Rt have names but no position, so they too give a layout and no
    // positions.
    const struct {
        const char* Name;
        std::vector<vosk::Unsigned128> Labels;
        const char* Positions;
        const char* Layout;
    } cases[] = {
        {"5.1",
         {label(1, 1), label(1, 2), label(1, 3), label(1, 4), label(1, 5), label(1, 6)},
         "Front: L C R, Side: L R, LFE",
         "L R C LFE Ls Rs"},
        {"stereo", {label(2, 1), label(2, 2)}, "Front: L R", "L R"},
        {"outside the table", {label(1, 1), label(1, 0x40)}, "", "L 03010140"},
        {"Lt Rt of the second group", {label(2, 0x22), label(2, 0x23)}, "", "Lt Rt"},
        {"empty", {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(orbicle::Build_Mxf_MCA_ChannelPositions_Text(c.Labels), c.Positions);
        EXPECT_EQ(orbicle::Build_Mxf_MCA_ChannelLayout_Text(c.Labels), c.Layout);
    }
    // The name comparison is case-sensitive.
    EXPECT_TRUE(orbicle::Is_Colour_Or_Hdr_Field_Name("MaxCLL"));
    EXPECT_FALSE(orbicle::Is_Colour_Or_Hdr_Field_Name("maxcll"));
}

// ---- HDR ----

TEST(MxfHdr, MasteringDisplayAndPhdrCodec) {
    // The numbers 1 to 8 are all different, so a swapped or dropped value would show in the text.
    // The 16-bit values are kept unscaled, in the order of the item, joined by semicolons.
    Bench bench;
    bench.Walk(Set(0x27),
               {{0x3C0A, Uid_Bytes(1)},
                {bench.Tag(0x0420040101010000), Be16(1) + Be16(2) + Be16(3) + Be16(4) + Be16(5) + Be16(6)},
                {bench.Tag(0x0420040101020000), Be16(7) + Be16(8)}},
               &File_Mxf::Parse_GenericPictureEssenceDescriptor);
    EXPECT_EQ(bench.Info("MasteringDisplay_Primaries"), "1;2;3;4;5;6");
    EXPECT_EQ(bench.Info("MasteringDisplay_WhitePointChromaticity"), "7;8");

    // The key needs no real set number here, as Walk hands the set directly to the handler. The
    // 16-byte coding label is written as two halves, and the CodecID is the second half in 16
    // hexadecimal digits.
    bench.Walk(Set(0x00, 0x00),
               {{0x3C0A, Uid_Bytes(2)},
                {bench.Tag(0x0E09060701010104), Be64(0) + Be64(0x0A)},
                {bench.Tag(0x0E09060701010105), Be32(4)}},
               &File_Mxf::Parse_PHDRMetadataTrackSubDescriptor);
    const Mxf_Descriptor& phdr = bench.Parser.Descriptors[Uid(2)];
    EXPECT_EQ(Bench::Info_Of(phdr, "CodecID"), "000000000000000A");
    EXPECT_EQ(phdr.LinkedTrackID, 4u);
    EXPECT_EQ(phdr.StreamKind, StreamKind::Other);
}

// ---- Generic-stream data elements ----

namespace {

// Records the chunk ID each generic-stream payload is offered with; offers no parser.
class Offer_Recorder : public File_Mxf {
public:
    std::vector<std::unique_ptr<orbicle::File__Analyze>>
    Make_Generic_Stream_Candidates(std::uint32_t chunk_id) override {
        // The empty list means that no parser takes the payload, which leads the caller to the
        // placeholder the tests below look for.
        Offered.push_back(chunk_id);
        return {};
    }
    // One entry per offer, in order. Its size therefore tells how many payloads got as far as the
    // choice of a parser, which the tests of repeated, surplus and oversized elements rely on.
    std::vector<std::uint32_t> Offered;
};

// A header partition holding the sets, then a generic stream partition of BodySID 3 holding one data element.
std::string Generic_Stream_File(const std::string& sets, const std::string& payload) {
    klv_writer::Partition_Fields header;
    // The header's byte count has to cover the primer pack and the sets exactly, since it tells
    // the reader how far the header metadata runs after the pack.
    header.Header_Byte_Count = sets.size();
    klv_writer::Partition_Fields generic;
    // The stream ID must equal the value in the 8000h item of the RIFF chunk definition set; that
    // match is what links the payload to its chunk ID.
    generic.Body_SID = 3;
    return klv_writer::Partition_Pack(0x02, 0x04, header) + sets + klv_writer::Partition_Pack(0x03, 0x11, generic) +
           klv_writer::Klv(klv_writer::Key_From_Hex("060E2B34010101050D01050900000000"), payload);
}

} // namespace

TEST(MxfGenericStreams, RiffChunkDefinitionNamesTheChunkAndDigestsThePayload) {
    const std::string payload = "<ebuCoreMain/>";
    // A file read from its start has no primer entries made by hand, so the dynamic tags 8000h
    // (stream ID) and 8001h (chunk ID) get their labels from a real primer pack, placed ahead of
    // the set that uses them.
    const std::vector<std::pair<std::uint16_t, Key>> primer{
        {0x8000, klv_writer::Key_From_Hex("060E2B340101010E0402030801000000")},
        {0x8001, klv_writer::Key_From_Hex("060E2B340101010E0402030802000000")}};
    // The expected number is the chunk ID read as four big-endian characters: "axml" is 61h 78h
    // 6Dh 6Ch, hence 61786D6Ch.
    const struct {
        const char* Name;
        std::string Chunk;
        std::uint32_t Offered;
        bool Digested;
    } cases[] = {
        {"axml", "axml", 0x61786D6C, true},
        {"dbmd", "dbmd", 0x64626D64, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string sets =
            klv_writer::Primer_Pack(primer) +
            klv_writer::Local_Set(Set(0x81, 0x0D), {{0x3C0A, Uid_Bytes(1)}, {0x8000, Be32(3)}, {0x8001, c.Chunk}});
        const std::string file = Generic_Stream_File(sets, payload);
        trelvox_test::Container_Run<Offer_Recorder> run;
        run.Run(file);
        EXPECT_EQ(run.Parser.Wanted_Generic_Stream_SIDs.count(3), 1u);
        // The size is asserted, not just expected, because the next line indexes the list; the
        // same holds for the position map before its begin() is dereferenced.
        ASSERT_EQ(run.Parser.Offered.size(), 1u);
        EXPECT_EQ(run.Parser.Offered[0], c.Offered);
        ASSERT_EQ(run.Parser.Parsed_Generic_Stream_Positions.size(), 1u);
        const orbicle::Mxf_GenericStreamElement& element = run.Parser.Parsed_Generic_Stream_Positions.begin()->second;
        EXPECT_EQ(element.BodySID, 3u);
        EXPECT_TRUE(element.First_In_Partition);
        // A SHA-1 digest is 20 bytes long.
        EXPECT_EQ(element.Sha1.size(), c.Digested ? 20u : 0u);
        // No candidate took it: a placeholder with one Other stream stands for it.
        ASSERT_NE(element.Parser, nullptr);
        EXPECT_EQ(element.Parser->Count_Streams(StreamKind::Other), 1u);
        // Without an Other stream of the file's own, no "Generic Stream Data" stream is made.
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Other), 0u);
    }
}

TEST(MxfGenericStreams, AnElementReadAgainIsAlreadyParsed) {
    Offer_Recorder parser;
    orbicle::Analysis_Config config;
    parser.Attach_Analysis(&config, nullptr);
    parser.Open_Input(0x10000);
    const std::string value = "<x/>";
    // Both passes place the element at the same offset, which is what identifies it. The second
    // pass has to consume the whole value, so that reading goes on behind it, without offering it
    // again or adding a record.
    for (int pass = 0; pass < 2; ++pass) {
        mxf_test::Place_Element(parser, klv_writer::Key_From_Hex("060E2B34010101050D01050900000000"), value, 0x100);
        parser.Parse_GenericStreamData();
        EXPECT_EQ(parser.Element_Read_Offset, value.size());
    }
    EXPECT_EQ(parser.Offered.size(), 1u);
    EXPECT_EQ(parser.Parsed_Generic_Stream_Positions.size(), 1u);
}

TEST(MxfGenericStreams, ElementsBeyondTheRecordLimitAreSkippedAndReportedOnce) {
    Offer_Recorder parser;
    orbicle::Analysis_Config config;
    parser.Attach_Analysis(&config, nullptr);
    parser.Open_Input(0x10000);
    // The records of elements read before, as many as are kept (elsewhere in the file).
    for (std::uint64_t i = 0; i < orbicle::Mxf_Max_Generic_Stream_Elements; ++i)
        parser.Parsed_Generic_Stream_Positions.try_emplace(parser.Parsed_Generic_Stream_Positions.end(), 0x1000000 + i);
    const std::string value = "<x/>";
    // The records put in beforehand start at 1000000h, so neither offset is among them: both
    // elements count as new and meet the limit, not the check for an element already parsed. Each
    // must still be consumed whole, or the reader would stay inside it.
    for (std::uint64_t offset : {0x100, 0x200}) {
        mxf_test::Place_Element(parser, klv_writer::Key_From_Hex("060E2B34010101050D01050900000000"), value, offset);
        parser.Parse_GenericStreamData();
        EXPECT_EQ(parser.Element_Read_Offset, value.size());
    }
    EXPECT_TRUE(parser.Offered.empty());
    // The map stays exactly at its limit: a surplus element gets no record and pushes no earlier
    // one out.
    EXPECT_EQ(parser.Parsed_Generic_Stream_Positions.size(), orbicle::Mxf_Max_Generic_Stream_Elements);
    EXPECT_EQ(parser.Parsed_Generic_Stream_Positions.count(0x100), 0u);
    EXPECT_TRUE(parser.Too_Many_Generic_Stream_Elements_Reported);
}

TEST(MxfGenericStreams, AHugeElementInASmallFileIsNotLoaded) {
    klv_writer::Partition_Fields generic;
    generic.Body_SID = 3;
    // The element announces 200 MiB; the file holds 1 MiB.
    std::string file = klv_writer::Partition_Pack(0x02, 0x04, {}) + klv_writer::Partition_Pack(0x03, 0x11, generic) +
                       klv_writer::Bytes(klv_writer::Key_From_Hex("060E2B34010101050D01050900000000")) +
                       klv_writer::Ber_Long(200u << 20, 4);
    // The zeros fill the file up to 1 MiB, far short of the 209,715,200 bytes announced. The run
    // has to finish, and the payload must not be offered, since it can never be complete.
    file.resize(1 << 20, '\0');
    trelvox_test::Container_Run<Offer_Recorder> run;
    run.Run(file);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_TRUE(run.Parser.Offered.empty());
}

// ---- Set capture ----

TEST(MxfSetCapture, LongItemsAreCutButReferenceArraysKeptWhole) {
    Bench bench;
    // The tag is taken before the arrays are built so that it can be used in the item list; the
    // capture files the item under the low half of its label, not under this tag, as the lookup
    // further down shows.
    const std::uint16_t subs = bench.Tag(0x0601010406100000);
    std::string refs;
    for (int i = 0; i < 19; ++i)
        refs += Uid_Bytes(static_cast<std::uint8_t>(i + 10));
    // 19 references of 16 bytes are 304 bytes, 312 with the 8-byte batch header. The cut to 300
    // leaves an array longer than the 256 bytes kept of an ordinary item, with its last reference
    // incomplete, and it still has to be kept as it is.
    const std::string array = Batch(19, 16, refs).substr(0, 300);
    bench.Walk(Set(0x48), {{0x3C0A, Uid_Bytes(1)}, {0x3D31, std::string(300, 'x')}, {subs, array}},
               &File_Mxf::Parse_WAVEPCMDescriptor);
    // Static tags are looked up by the tag itself and dynamic ones by bytes 8-15 of their label,
    // so the result does not depend on which dynamic tag a file happened to assign.
    const orbicle::Mxf_Set_Items& items = bench.Parser.Set_Properties[Uid(1)];
    EXPECT_EQ(items.at(0x3D31).size(), 256u);
    EXPECT_EQ(items.at(0x0601010406100000).size(), 300u);
}

TEST(MxfSetCapture, DuplicatesAndFooterChanges) {
    Bench bench;
    orbicle::Mxf_Partition header;
    // The pack takes 100h bytes and the metadata 10000h, so the sets placed at 1000h to 4000h lie
    // within the header metadata and the footer's track at 20000h lies beyond it.
    header.PackOffset = 0;
    header.PackByteCount = 0x100;
    header.HeaderByteCount = 0x10000;
    bench.Parser.Partitions.push_back(header);

    // The same preface twice at one offset: no duplicate; another set with its InstanceUID: one.
    bench.Walk(klv_writer::Preface_Key(), {{0x3C0A, Uid_Bytes(1)}}, nullptr, 0x1000);
    // Same key, same UID and same offset: this is one set read again, not two sets sharing an
    // InstanceUID.
    bench.Walk(klv_writer::Preface_Key(), {{0x3C0A, Uid_Bytes(1)}}, nullptr, 0x1000);
    EXPECT_TRUE(bench.Parser.Duplicate_InstanceUID_Sets.empty());
    bench.Walk(klv_writer::Identification_Key(), {{0x3C0A, Uid_Bytes(1)}}, nullptr, 0x2000);
    EXPECT_EQ(bench.Parser.Duplicate_InstanceUID_Sets.size(), 1u);

    // A track whose Sequence reference moves to another existing set is not changed; its Duration is.
    bench.Walk(klv_writer::Sequence_Key(), {{0x3C0A, Uid_Bytes(7)}}, nullptr, 0x3000);
    // Both sequences have to be captured before the footer's track is walked, because a reference
    // counts as unchanged here when it leads to another set that exists.
    bench.Walk(klv_writer::Sequence_Key(), {{0x3C0A, Uid_Bytes(8)}}, nullptr, 0x3100);
    bench.Walk(klv_writer::TimelineTrack_Key(), {{0x3C0A, Uid_Bytes(5)}, {0x4803, Uid_Bytes(7)}, {0x0202, Be64(10)}},
               nullptr, 0x4000);
    // Set between the two walks of the track: the first gives the header's values, and the second
    // is compared with them. The reference goes from 7 to 8 and the Duration from 10 to 11, and
    // the Duration alone is recorded.
    bench.Parser.In_Footer_Partition = true;
    bench.Walk(klv_writer::TimelineTrack_Key(), {{0x3C0A, Uid_Bytes(5)}, {0x4803, Uid_Bytes(8)}, {0x0202, Be64(11)}},
               nullptr, 0x20000);
    // A change is recorded under bytes 8-15 of the set's key together with the item's tag; this is
    // that half of the timeline track key.
    const std::uint64_t track_key = 0x0D01010101013B00;
    EXPECT_EQ(bench.Parser.Footer_Changed_Items.count({track_key, 0x4803}), 0u);
    EXPECT_EQ(bench.Parser.Footer_Changed_Items.count({track_key, 0x0202}), 1u);
}

// ---- Merges ----

namespace {

// A channel mapping set as the set capture keeps it.
void Add_Mapping(File_Mxf& parser, std::uint8_t uid, std::uint32_t channel, const char* track_uid) {
    // Fills the two places the merge reads: the descriptor's kind, and the captured items under
    // the low halves of their labels, with the channel as a 32-bit number and the track UID as
    // UTF-16.
    parser.Descriptors[Uid(uid)].Type = 18;
    orbicle::Mxf_Set_Items& items = parser.Set_Properties[Uid(uid)];
    items[0x0402030904000000] = Be32(channel);
    items[0x0402030905000000] = klv_writer::Utf16_Be(track_uid);
}

// Writes each pair as "index=uid" followed by a space, so the expected texts end with a space and
// also fix the order of the pairs.
std::string Pairs_Text(const File_Mxf& parser) {
    std::string text;
    for (const auto& [index, uid] : parser.Collect_Adm_Channel_Pairs())
        text += std::to_string(index) + "=" + uid.Encode_Utf8() + " ";
    return text;
}

} // namespace

TEST(MxfMerges, AdmChannelMappingsCountChannelsAcrossSoundDescriptors) {
    // Channels count from 1 within their track, and the second track starts after the 2 channels
    // of the first: its channels 1 and 2 become 3 and 4. In the second case A has channel 0 and C
    // has channel 3 of a two-channel track, so both are dropped; B stays 2 and D becomes 2 + 2 =
    // 4.
    const struct {
        const char* Name;
        std::uint32_t Channels[4];
        const char* Pairs;
    } cases[] = {
        {"two stereo tracks", {1, 2, 1, 2}, "1=A 2=B 3=C 4=D "},
        {"channel 0 and beyond the track", {0, 2, 3, 2}, "2=B 4=D "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        File_Mxf& parser = bench.Parser;
        const char* uids[] = {"A", "B", "C", "D"};
        for (std::uint8_t k = 0; k < 4; ++k)
            Add_Mapping(parser, static_cast<std::uint8_t>(0x40 + k), c.Channels[k], uids[k]);
        // Builds the chain from sound descriptor to channel mappings: 20h refers to 30h, which
        // holds mappings 40h and 41h; 21h refers to 31h, which holds 42h and 43h.
        for (std::uint8_t track = 0; track < 2; ++track) {
            Mxf_Descriptor& chna = parser.Descriptors[Uid(static_cast<std::uint8_t>(0x30 + track))];
            chna.Type = 17;
            chna.Adm_Channel_Mappings = {Uid(static_cast<std::uint8_t>(0x40 + 2 * track)),
                                         Uid(static_cast<std::uint8_t>(0x41 + 2 * track))};
            Mxf_Descriptor& sound = parser.Descriptors[Uid(static_cast<std::uint8_t>(0x20 + track))];
            sound.StreamKind = StreamKind::Audio;
            sound.StreamPos = track;
            sound.ChannelCount = 2;
            sound.SubDescriptors = {Uid(static_cast<std::uint8_t>(0x30 + track))};
        }
        EXPECT_EQ(Pairs_Text(parser), c.Pairs);
    }

    // An empty audioTrackUID contributes nothing; an unreferenced mapping gives its own channel.
    Bench alone;
    // With no sound descriptor there is no preceding track to count from, so the second mapping's
    // channel 5 is used unchanged.
    Add_Mapping(alone.Parser, 0x50, 3, "");
    Add_Mapping(alone.Parser, 0x51, 5, "E");
    EXPECT_EQ(Pairs_Text(alone.Parser), "5=E ");
}

TEST(MxfMerges, DolbyAtmosMasterWithoutDolbyMetadataEmptiesTheAdmProfile) {
    Bench bench;
    File_Mxf& parser = bench.Parser;
    // The container needs an audio stream of its own, as the fields queried after the merge are
    // those of the container's stream 0, not those of the ADM parser.
    parser.Create_Stream(StreamKind::Audio);
    auto adm = std::make_unique<orbicle::File_Unknown>();
    adm->Attach_Analysis(&bench.Config, nullptr);
    adm->Create_Stream(StreamKind::Audio);
    adm->Fill_Field_By_Name(StreamKind::Audio, 0, "AdmProfile_Format", u"Dolby Atmos Master");
    adm->Fill_Field_By_Name(StreamKind::Audio, 0, "AdmProfile_Version", u"1");
    // Ownership passes to the container's parser here, so adm is null from this line on and must
    // be filled before it.
    parser.Adm_Parser = std::move(adm);
    parser.Merge_Object_Audio();
    EXPECT_TRUE(parser.Query_Field_By_Name(StreamKind::Audio, 0, "AdmProfile_Format").empty());
    EXPECT_TRUE(parser.Query_Field_By_Name(StreamKind::Audio, 0, "AdmProfile_Version").empty());
}

// Chromaticities are in units of 0.00002 and luminances in units of 0.0001 cd/m2: green 8500;39850
// is x 0.170, y 0.797, the white point 15635;16450 is 0.3127, 0.3290, the maximum 10000000 is 1000
// cd/m2 and the minimum 50 is 0.0050. A missing maximum costs the luminance text alone. A missing
// white point, a number of primaries other than six, an empty value or 65535 for an absent one
// drops the whole description.
TEST(MxfMerges, MasteringDisplayMakesAnSt2086Description) {
    // BT.2020 primaries in file order (green, blue, red) with the D65 white point.
    const struct {
        const char* Name;
        const char16_t* Primaries;
        const char16_t* White_Point;
        const char16_t* Max;
        const char* Format;
        const char* Color_Primaries;
        const char* Luminance;
    } cases[] = {
        {"complete", u"8500;39850;6550;2300;35400;14600", u"15635;16450", u"10000000", "SMPTE ST 2086", "BT.2020",
         "min: 0.0050 cd/m2, max: 1000 cd/m2"},
        {"no maximum luminance", u"8500;39850;6550;2300;35400;14600", u"15635;16450", nullptr, "SMPTE ST 2086",
         "BT.2020", ""},
        {"no white point", u"8500;39850;6550;2300;35400;14600", nullptr, u"10000000", "", "", ""},
        {"five primaries", u"8500;39850;6550;2300;35400", u"15635;16450", u"10000000", "", "", ""},
        {"seven primaries", u"8500;39850;6550;2300;35400;14600;1", u"15635;16450", u"10000000", "", "", ""},
        {"empty value", u"8500;;6550;2300;35400;14600", u"15635;16450", u"10000000", "", "", ""},
        {"absent value", u"65535;39850;6550;2300;35400;14600", u"15635;16450", u"10000000", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        File_Mxf& parser = bench.Parser;
        Mxf_Descriptor& descriptor = parser.Descriptors[Uid(1)];
        descriptor.StreamKind = StreamKind::Video;
        descriptor.Infos["MasteringDisplay_Primaries"] = c.Primaries;
        if (c.White_Point) descriptor.Infos["MasteringDisplay_WhitePointChromaticity"] = c.White_Point;
        if (c.Max) descriptor.Infos["MasteringDisplay_Luminance_Max"] = c.Max;
        descriptor.Infos["MasteringDisplay_Luminance_Min"] = u"50";
        // Fill_Descriptor works on the stream that the last position and kind point to, so the
        // stream is created and both are set before the call.
        parser.Last_Stream_Position = parser.Create_Stream(StreamKind::Video);
        parser.Last_Stream_Kind = StreamKind::Video;
        parser.Fill_Descriptor(descriptor);
        const auto field = [&](const char* name) {
            return parser.Query_Field_By_Name(StreamKind::Video, 0, name).Encode_Utf8();
        };
        EXPECT_EQ(field("HDR_Format"), c.Format);
        // Tests the first character: an empty expected format, whose first character is the
        // terminator, expects an empty compatibility as well.
        EXPECT_EQ(field("HDR_Format_Compatibility"), *c.Format ? "HDR10" : "");
        EXPECT_EQ(field("MasteringDisplay_ColorPrimaries"), c.Color_Primaries);
        EXPECT_EQ(field("MasteringDisplay_Luminance"), c.Luminance);
        // The raw values never become fields.
        EXPECT_EQ(field("MasteringDisplay_Primaries"), "");
        EXPECT_EQ(field("MasteringDisplay_Luminance_Max"), "");
    }
}

// ---- Files of the codec descriptors (tests/fixtures/README) ----

TEST(MxfCodecFiles, CodecDescriptorsOfFfmpegFiles) {
    using orbicle::StreamKind;
    // The measured rate of the 4:2:2 file follows from the numbers below: 50,915 bytes x 8 bits /
    // 0.08 s = 5,091,500 bit/s. A declared rate above the measured one is expected as the maximum,
    // one below it as the nominal rate, and the other field stays empty.
    const struct {
        const char* File;
        StreamKind Kind;
        const char* Field;
        const char* Value;
    } cases[] = {
        {"mxf-avc-1080-2.mxf", StreamKind::Video, "Format", "AVC"},
        {"mxf-avc-1080-2.mxf", StreamKind::Video, "CodecID", "0D01030102106001-0401020201316001"},
        {"mxf-avc-1080-2.mxf", StreamKind::Video, "Height", "1080"},
        {"mxf-avc-1080-2.mxf", StreamKind::Video, "BitDepth", "10"},
        {"mxf-mpeg2-422-2.mxf", StreamKind::Video, "Format", "MPEG Video"},
        // The descriptor's 50 Mb/s is ffmpeg's target, the maximum of the variable rate: the two frames' 50,915
        // bytes in 80 ms are the stream's rate.
        {"mxf-mpeg2-422-2.mxf", StreamKind::Video, "BitRate", "5091500"},
        {"mxf-mpeg2-422-2.mxf", StreamKind::Video, "BitRate_Maximum", "50000000"},
        {"mxf-mpeg2-422-2.mxf", StreamKind::Video, "BitRate_Nominal", ""},
        // ffmpeg's default target of 200 kb/s under 3.2 Mb/s measured: no maximum, a nominal rate.
        {"m2v-5.mxf", StreamKind::Video, "BitRate", "3232640"},
        {"m2v-5.mxf", StreamKind::Video, "BitRate_Nominal", "200000"},
        {"m2v-5.mxf", StreamKind::Video, "BitRate_Maximum", ""},
        {"mxf-mpeg2-422-2.mxf", StreamKind::Video, "ChromaSubsampling", "4:2:2"},
        {"mxf-jpeg2000-2.mxf", StreamKind::Video, "Format", "JPEG 2000"},
        {"mxf-jpeg2000-2.mxf", StreamKind::Video, "Height", "240"},
        // D-10: the CP picture element and the CP sound element each make a stream.
        {"mxf-d10-imx50-1.mxf", StreamKind::Video, "Format", "MPEG Video"},
        {"mxf-d10-imx50-1.mxf", StreamKind::Video, "Format_Settings_Wrapping", "Frame (D-10)"},
        {"mxf-d10-imx50-1.mxf", StreamKind::Video, "Height_Original", "608"},
        {"mxf-d10-imx50-1.mxf", StreamKind::General, "AudioCount", "1"},
        {"mxf-d10-imx50-1.mxf", StreamKind::Audio, "SamplingRate", "48000"},
        {"mxf-d10-imx50-1.mxf", StreamKind::Audio, "BitDepth", "16"},
        {"mxf-pcm24-opatom.mxf", StreamKind::General, "Format_Profile", "OP-Atom"},
        {"mxf-pcm24-opatom.mxf", StreamKind::Audio, "Format", "PCM"},
        {"mxf-pcm24-opatom.mxf", StreamKind::Audio, "SamplingRate", "48000"},
        {"mxf-pcm24-opatom.mxf", StreamKind::Audio, "BitDepth", "24"},
        {"mxf-pcm24-opatom.mxf", StreamKind::Audio, "Channel(s)", "1"},
    };
    std::string loaded;
    std::unique_ptr<mxf_test::Mxf_Run> run;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " " + c.Field);
        // Neighbouring rows of one file share a single run. A row that returns to an earlier file
        // is still right, as the file is then parsed afresh; it merely costs another run.
        if (loaded != c.File) {
            // A new object per file, so no stream or field of the previous file can answer a query
            // for this one.
            run = std::make_unique<mxf_test::Mxf_Run>();
            run->Run(mxf_test::Read_Fixture(c.File));
            loaded = c.File;
            EXPECT_TRUE(run->Parser.Is_Finished());
        }
        EXPECT_EQ(run->Field(c.Kind, c.Field), c.Value);
    }
}

// D-10 is constant-rate: its rate is the one its sequence header declares, whether the elements were measured (a
// full read) or not (the quick parse of a file of a frame), and a constant rate has no maximum.
TEST(MxfCodecFiles, D10RateIsItsConstantRateAtEverySpeed) {
    // Two files at two speeds make four runs, each with its own parser. The declared rates differ,
    // 50 and 30 Mb/s, so a fixed value could not satisfy both files.
    for (const auto& [file, rate] : {std::pair{"mxf-d10-imx50-1.mxf", "50000000"}, std::pair{"d10.mxf", "30000000"}})
        for (const float speed : {0.5F, 1.0F}) {
            SCOPED_TRACE(std::string(file) + " at " + std::to_string(speed));
            mxf_test::Mxf_Run run(speed);
            run.Run(mxf_test::Read_Fixture(file));
            EXPECT_EQ(run.Field(orbicle::StreamKind::Video, "BitRate"), rate);
            EXPECT_EQ(run.Field(orbicle::StreamKind::Video, "BitRate_Mode"), "CBR");
            EXPECT_EQ(run.Field(orbicle::StreamKind::Video, "BitRate_Maximum"), "");
        }
}

} // namespace mxf_sub_descriptors_test
