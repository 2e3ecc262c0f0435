// Sound, data, RGBA, MPEG, AVC, JPEG 2000, MCA, ADM, RIFF chunk and HDR descriptor sets of File_Mxf, the MCA
// channel texts, generic-stream data elements and the header-metadata set capture. The sets are walked directly
// on a parser whose current element is a value built in memory; dynamic tags get their UL in the primer map.
#include "mxf/Mxf_Test_Support.h"
#include "parsers/audio/File_SmpteSt0337.h"
#include "support/Klv_Writer.h"

#include <deque>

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

// Uid_Bytes and Uid are two views of one identifier: the 16 bytes stored in a set, and the number
// that is the key into Descriptors. A test must use the same fill for both.
std::string Uid_Bytes(std::uint8_t fill) {
    return std::string(16, static_cast<char>(fill));
}

vosk::Unsigned128 Uid(std::uint8_t fill) {
    // The product repeats the fill in each of the eight bytes without a carry: 2 gives
    // 0202020202020202h.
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

// Runs one set at a time through a chosen handler, with no file around it. Results gather in the
// parser, so a test may walk several sets on one bench and look each up by its instance UID, or
// take a new bench to start from nothing.
class Bench {
public:
    explicit Bench(std::uint64_t source_size = 0x100000) {
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(source_size);
    }

    // Dynamic tag 8000h + n holds the element of bytes 8-15 `low`.
    std::uint16_t Tag(std::uint64_t low) {
        // An element keeps the tag it got first. Comparing the low half is enough, because the
        // entries made here share their high half.
        for (const auto& [tag, label] : Parser.Primer_Map)
            if (label.Low == low) return tag;
        // This class removes nothing from the map, so its size leads to the next free tag: 8000h
        // for the first element, 8001h for the second.
        const auto tag = static_cast<std::uint16_t>(0x8000 + Parser.Primer_Map.size());
        Parser.Primer_Map[tag] = Element_Label(low);
        return tag;
    }

    void Walk(const Key& key, const std::vector<Local_Item>& items, Mxf_Handler handler,
              std::uint64_t offset = 0x1000) {
        // The bytes are stored first so that the parser is placed on a string that lasts, not on a
        // temporary. Calls to Tag in the items argument have run by now, so the primer map already
        // knows the dynamic tags.
        Values.push_back(Local_Set_Value(items));
        mxf_test::Place_Element(Parser, key, Values.back(), offset);
        // What the payload dispatch resets at each element.
        Parser.Current_InstanceUID = vosk::Unsigned128();
        // A kind left waiting by one set could otherwise carry over to the next set walked on the
        // same bench.
        Parser.Pending_Descriptor_Type = 0;
        Parser.Element_Is_FileDescriptor = false;
        Parser.Walk_Local_Set(handler);
    }

    // Refers to the set walked last, through the UID which that walk left in the parser. Indexing
    // creates an empty descriptor if there is none; earlier sets have to be looked up by their own
    // Uid.
    Mxf_Descriptor& Descriptor() { return Parser.Descriptors[Parser.Current_InstanceUID]; }

    std::string Info(const char* name) { return Info_Of(Descriptor(), name); }
    // Looks up without inserting, and "(none)" keeps a missing entry apart from one with empty
    // text. It is static so that it also serves descriptors of a parser outside a bench.
    static std::string Info_Of(const Mxf_Descriptor& descriptor, const char* name) {
        const auto found = descriptor.Infos.find(name);
        return found == descriptor.Infos.end() ? std::string("(none)") : found->second.Encode_Utf8();
    }

    // The parser is given the address of this object, so it is declared first and destroyed after
    // the parser.
    orbicle::Analysis_Config Config;
    File_Mxf Parser;
    // In a deque, push_back leaves references to earlier elements valid; a vector could move the
    // strings while the parser may still refer to an older one.
    std::deque<std::string> Values;
};

} // namespace

// ---- Sound descriptors ----

TEST(MxfSoundDescriptors, OnlyAnInstanceUidStillMarksTheDescriptor) {
    Bench aes3;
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
    descriptor.EssenceCompression = Register_Label(0x0402020203020100);
    orbicle::Mxf_Essence essence;
    bench.Parser.Choose_Essence_Parser_By_Coding(essence, &descriptor);
    ASSERT_EQ(essence.Parsers.size(), 1u);
    EXPECT_NE(dynamic_cast<orbicle::File_SmpteSt0337*>(essence.Parsers.front().get()), nullptr);
}

TEST(MxfSoundDescriptors, ValuesBecomeInfos) {
    // The byte rate is stored as a bit rate: 192000 * 8 = 1536000. A zero denominator yields "0"
    // instead of a division, a zero quantization adds no entry, and a channel count of two bytes
    // instead of four is left out.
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
        bench.Walk(Set(0x48), {{0x3C0A, Uid_Bytes(1)}, c.Item}, &File_Mxf::Parse_WAVEPCMDescriptor);
        EXPECT_EQ(bench.Info(c.Field), c.Value);
    }
}

TEST(MxfSoundDescriptors, TraceShowsTheChannelAssignmentLayoutAndReferenceLevel) {
    const std::string assignment = Be64(0x060E2B340401010AULL) + Be64(0x0402021003010200ULL);
    // The order of the items matters. With the count of 8 first, the layout stops after eight
    // names; with the count later, all ten names of the assignment appear. The reference level is
    // a signed byte, so FFh reads as -1.
    const struct {
        const char* Name;
        std::vector<Local_Item> Items;
        const char* Expected;
    } cases[] = {
        {"count first", {{0x3D07, Be32(8)}, {0x3D32, assignment}}, "L R C LFE Ls Rs Cs X"},
        {"count after", {{0x3D32, assignment}, {0x3D07, Be32(8)}}, "L R C LFE Ls Rs Cs X HI VI-N"},
        {"reference level", {{0x3D04, Byte(0xFF)}}, "-1 dB"},
    };
    const mxf_test::Trace_On trace;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Local_Item> items{{0x3C0A, Uid_Bytes(1)}};
        items.insert(items.end(), c.Items.begin(), c.Items.end());
        // A partition pack goes ahead of the set because this test runs the parser from the start
        // of a file, not on a bench.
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
    for (const auto& [uid, descriptor] : run.Parser.Descriptors)
        if (descriptor.Is_Aes3) aes3 = &descriptor;
    // Fatal, because the pointer is dereferenced below and stays null if no descriptor of the
    // fixture is marked as AES3.
    ASSERT_NE(aes3, nullptr);
    EXPECT_EQ(Bench::Info_Of(*aes3, "SamplingRate"), "48000");
    EXPECT_EQ(Bench::Info_Of(*aes3, "Channel(s)"), "2");
    EXPECT_EQ(Bench::Info_Of(*aes3, "BitDepth"), "16");
    EXPECT_EQ(aes3->StreamKind, StreamKind::Audio);
}

// ---- AVC, MPEG, JPEG 2000 and FFV1 ----

TEST(MxfCodecSubDescriptors, ValuesBecomeInfos) {
    // The MPEG byte holds the profile in bits 6 to 4 and the level in bits 3 to 0: 48h is 4 and 8,
    // Main@Main; 16h is 1 and 6, High@High 1440. 85h has its top bit set and must add nothing. An
    // AVC profile or level of 0 adds no entry either. Csize and Xsize both carry 3, so the
    // element, not the value, decides whether ComponentCount is filled.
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
        {"AVC profile 0", 0x6E, &File_Mxf::Parse_AvcSubDescriptor_Tag, 0x04010606010A0000, Byte(0), "Temp_AVC_Profile",
         "(none)"},
        {"AVC level 0", 0x6E, &File_Mxf::Parse_AvcSubDescriptor_Tag, 0x04010606010D0000, Byte(0), "Temp_AVC_Level",
         "(none)"},
        {"AVC profile", 0x6E, &File_Mxf::Parse_AvcSubDescriptor_Tag, 0x04010606010A0000, Byte(110), "Temp_AVC_Profile",
         "110"},
        {"AVC bit rate", 0x6E, &File_Mxf::Parse_AvcSubDescriptor_Tag, 0x0401060601140000, Be32(1000), "BitRate",
         "1000"},
        {"JPEG 2000 Csize", 0x5A, &File_Mxf::Parse_JPEG2000PictureSubDescriptor, 0x040106030A000000, Be16(3),
         "ComponentCount", "3"},
        {"JPEG 2000 Xsize", 0x5A, &File_Mxf::Parse_JPEG2000PictureSubDescriptor, 0x0401060302000000, Be32(3),
         "ComponentCount", "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench bench;
        bench.Walk(Set(c.Set_Byte), {{0x3C0A, Uid_Bytes(1)}, {bench.Tag(c.Element), c.Value}}, c.Handler);
        EXPECT_EQ(bench.Info(c.Field), c.Expected);
    }
}

TEST(MxfCodecSubDescriptors, Jpeg2000ComponentSizingAndFfv1Records) {
    Bench bench;
    // The last two items share a tag, since Tag returns the same one for the same element. The
    // second batch announces five entries of three bytes, 15 in all, but holds three bytes; the
    // walk must still end with the Rsiz value in place.
    bench.Walk(Set(0x5A),
               {{0x3C0A, Uid_Bytes(1)},
                {bench.Tag(0x0401060301000000), Be16(0x0307)},
                {bench.Tag(0x040106030B000000), Batch(3, 3, std::string(9, '\x01'))},
                {bench.Tag(0x040106030B000000), Batch(5, 3, std::string(3, '\x01'))}},
               &File_Mxf::Parse_JPEG2000PictureSubDescriptor);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(1)].Jpeg2000_Rsiz, 0x0307);

    // Until the FFV1 parser is part of the library no parser is kept, whatever the items.
    bench.Walk(Set(0x81, 0x03),
               {{0x3C0A, Uid_Bytes(2)}, {bench.Tag(0x0401060C01000000), "a"}, {bench.Tag(0x0401060C01000000), "b"}},
               &File_Mxf::Parse_FFV1PictureSubDescriptor);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(2)].Parser, nullptr);
}

// ---- RGBA ----

TEST(MxfRgbaDescriptor, ColourRangeFromTheReferenceLevels) {
    // Ten bits reach 2^10 - 1 = 1023, so 0 to 1023 is full, while 64 to 940 is 16 to 235 scaled by
    // 4 and thus limited. Without a depth the two levels are written out as numbers, and a single
    // level gives no entry.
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
        // Tag 3301h never reaches the walk: it marks the rows that need a bit depth, which has to
        // be in the descriptor before the levels are judged. The depth stored is 10, whatever
        // number the row carries.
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
        EXPECT_EQ(bench.Descriptor().Type, 3u);
    }
}

// ---- MCA labels, multiple and data descriptors ----

TEST(MxfMcaLabels, SpokenLanguageWithOrWithoutItsLengthPrefix) {
    // Be32(5) is the byte length of "en-US", so the first value has nine bytes and the second
    // five; both must give the same text.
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
    // The label comes before the instance UID here, so it is read before its descriptor is known.
    // The kind and the dictionary label must both be held until then and end up under Uid(2).
    bench.Walk(Set(0x6B), {{bench.Tag(0x0103070101000000), label}, {0x3C0A, Uid_Bytes(2)}},
               &File_Mxf::Parse_AudioChannelLabelSubDescriptor_Tag);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(2)].Type, 10u);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(2)].MCALabelDictionaryID.Low, 0x0301010100000000u);

    // A data essence descriptor alone describes no stream kind.
    bench.Walk(Set(0x43), {{0x3C0A, Uid_Bytes(3)}, {0x3E01, Label_Bytes(0)}},
               &File_Mxf::Parse_GenericDataEssenceDescriptor);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(3)].StreamKind, StreamKind::None);
    EXPECT_EQ(bench.Parser.Descriptors[Uid(3)].Type, 0u);
}

TEST(MxfMcaLabels, MultipleDescriptorOrdersItsFileDescriptors) {
    Bench bench;
    // The batch lists three UIDs of 16 bytes in the order 3, 1, 2. StreamOrder is the place in
    // that list, not the rank of the UID, and it is set on descriptors that have not been walked.
    bench.Walk(Set(0x44), {{0x3C0A, Uid_Bytes(9)}, {0x3F01, Batch(3, 16, Uid_Bytes(3) + Uid_Bytes(1) + Uid_Bytes(2))}},
               &File_Mxf::Parse_MultipleDescriptor);
    // Walking a listed descriptor afterwards must keep the StreamOrder it already has.
    bench.Walk(Set(0x48), {{0x3C0A, Uid_Bytes(1)}, {0x3D07, Be32(2)}}, &File_Mxf::Parse_WAVEPCMDescriptor);
    EXPECT_EQ(Bench::Info_Of(bench.Parser.Descriptors[Uid(3)], "StreamOrder"), "0");
    EXPECT_EQ(Bench::Info_Of(bench.Parser.Descriptors[Uid(1)], "StreamOrder"), "1");
    EXPECT_EQ(Bench::Info_Of(bench.Parser.Descriptors[Uid(2)], "StreamOrder"), "2");
}

TEST(MxfMcaLabels, ChannelTexts) {
    const auto label = [](std::uint8_t group, std::uint8_t channel, std::uint8_t variant = 0) {
        // The values are widened before the shift, because an 8-bit value is promoted to int and
        // shifting that by 48 would be undefined. The low half reads 03, group, 01, channel,
        // variant: label(1, 4) gives 0301010400000000h.
        return Label(0x060E2B340401010DULL, 0x0300000000000000ULL | std::uint64_t(group) << 48 | 0x01ULL << 40 |
                                                std::uint64_t(channel) << 32 | std::uint64_t(variant) << 24);
    };
    // The layout follows the order of the labels, while the positions are grouped, with the centre
    // between left and right. One channel outside the table empties the whole positions text, but
    // the layout still shows it as the first four bytes of its low half, 03010140.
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
    EXPECT_TRUE(orbicle::Is_Colour_Or_Hdr_Field_Name("MaxCLL"));
    EXPECT_FALSE(orbicle::Is_Colour_Or_Hdr_Field_Name("maxcll"));
}

// ---- HDR ----

TEST(MxfHdr, MasteringDisplayAndPhdrCodec) {
    Bench bench;
    // The six 16-bit numbers of one item become a single text, in stored order and separated by
    // semicolons.
    bench.Walk(Set(0x27),
               {{0x3C0A, Uid_Bytes(1)},
                {bench.Tag(0x0420040101010000), Be16(1) + Be16(2) + Be16(3) + Be16(4) + Be16(5) + Be16(6)},
                {bench.Tag(0x0420040101020000), Be16(7) + Be16(8)}},
               &File_Mxf::Parse_GenericPictureEssenceDescriptor);
    EXPECT_EQ(bench.Info("MasteringDisplay_Primaries"), "1;2;3;4;5;6");
    EXPECT_EQ(bench.Info("MasteringDisplay_WhitePointChromaticity"), "7;8");

    // Walk calls the handler it is given, so the set bytes 0 and 0 do not choose it here.
    bench.Walk(Set(0x00, 0x00),
               {{0x3C0A, Uid_Bytes(2)},
                {bench.Tag(0x0E09060701010104), Be64(0) + Be64(0x0A)},
                {bench.Tag(0x0E09060701010105), Be32(4)}},
               &File_Mxf::Parse_PHDRMetadataTrackSubDescriptor);
    const Mxf_Descriptor& phdr = bench.Parser.Descriptors[Uid(2)];
    // The value has 16 bytes but the text only 16 digits, enough for eight: the zero high half
    // does not appear.
    EXPECT_EQ(Bench::Info_Of(phdr, "CodecID"), "000000000000000A");
    EXPECT_EQ(phdr.LinkedTrackID, 4u);
    EXPECT_EQ(phdr.StreamKind, StreamKind::Other);
}
