// Dolby Vision: the RPU reader on RPUs of our writer (tests/support/Rpu_Writer.h), the configuration record on
// byte arrays, the crosscheck of container and stream HDR texts (directly and through Import_Stream), and the
// summary fields of collected records.
#include "../support/Rpu_Writer.h"
#include "Framework_Test_Parsers.h"
#include "framework/File__Analyze.h"
#include "parsers/video/dolbyvision/DolbyVision_Metadata.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dolbyvision_test {

namespace {

using orbicle::DolbyVision_Collected_Metadata;
using orbicle::StreamKind;
using rpu_writer::Bytes;
using vosk::WideString;
// A local shorthand for the stream kind that the tests here fill and query; each parser they build
// gets one stream of it, at index 0.
constexpr StreamKind Video = StreamKind::Video;

// Holds one element (an RPU or a configuration record) and calls the readers on it as their carriers will.
class Dv_Parser : public orbicle::File__Analyze {
public:
    // The parser's Buffer_Data points into this vector, so Held must stay unchanged until the
    // reader has returned. Another Load replaces the contents and sets the pointer again.
    Bytes Held;

    // Makes the bytes the parser's whole buffer and the current element at once. The 64 bytes of
    // 0xFF behind the element count in Buffer_Length but not in Element_Data_Size or End_Offset,
    // so a reader that ignores the element's end meets one bits in owned memory, and its results
    // change. An empty element still yields a valid pointer because of this padding.
    void Load(const Bytes& element) {
        Held = element;
        Held.resize(element.size() + 64, 0xFF);
        Buffer_Data = Held.data();
        Buffer_Length = Held.size();
        Buffer_Cursor = 0;
        Element_Read_Offset = 0;
        Element_Data_Size = element.size();
        Element_Stack[Element_Depth].End_Offset = Source_Offset + element.size();
        // Both flags may be left over from an element that was refused before at this level; if
        // they stayed set, the next element would be judged by its predecessor's failure.
        Element_Stack[Element_Depth].Untrusted = false;
        Element_Stack[Element_Depth].Waiting = false;
    }
    // Reads one RPU into the record given by the caller, which may already hold earlier RPUs. The
    // bit reader has to be opened after Load has set the buffer and closed again after the parse.
    // The value end_bits is the number of bits at the element's end that do not belong to the RPU.
    void Rpu(DolbyVision_Collected_Metadata& record, const Bytes& bytes, std::uint64_t end_bits = 0) {
        Load(bytes);
        Begin_BitReading();
        Parse_DolbyVision_Rpu(record, end_bits);
        End_BitReading();
    }
    void Configuration(const Bytes& bytes) {
        Load(bytes);
        Parse_DolbyVision_Configuration(false);
    }
    // Tells a refused element from one that was read; the refusal tests ask it right after Rpu,
    // before another level is pushed.
    bool Usable() const { return Is_Element_Usable(); }
};

// Run owns the parser and P only points into it, so a pointer or reference taken from P is
// dangling after the next Fresh. Record gathers the RPUs of one test and is cleared together with
// the parser.
struct DolbyVision : ::testing::Test {
    std::unique_ptr<framework_test::Analysis<Dv_Parser>> Run;
    Dv_Parser* P = nullptr;
    DolbyVision_Collected_Metadata Record;

    void SetUp() override { Fresh(); }
    // A new parser with one Video stream and no conformance message.
    void Fresh() {
        Run = std::make_unique<framework_test::Analysis<Dv_Parser>>();
        P = &Run->Subject;
        Record = DolbyVision_Collected_Metadata();
        // The order matters: stream 0 must exist before fields can be filled into it, and the
        // element pushed last is the level whose end and flags Load overwrites, which leaves the
        // file's own level 0 alone.
        P->Open_Input(100000);
        P->Accept_Parser("Test");
        P->Create_Stream(Video);
        P->Push_Element();
    }
    std::string Field(const char* name) { return P->Query_Field_By_Name(Video, 0, name).Encode_Utf8(); }
    // Replaces what the field holds, so an empty value clears it; SummaryHdrLists relies on that
    // to see whether a second summary writes again.
    void Set(const char* name, const char16_t* value) { P->Fill_Field_By_Name(Video, 0, name, value, true); }
    // The conformance messages recorded so far, published into Video stream 0.
    std::string Conformance(const char* name) {
        P->Flush_Frame_Conformance(false);
        P->Publish_Conformance(Video, 0);
        return Field(name);
    }
    // Adds to the shared Record, so successive calls act like successive frames of one stream.
    // Tests that need a clean result for each RPU call P->Rpu with a record of their own.
    void Parse(const rpu_writer::Rpu& rpu) { P->Rpu(Record, rpu_writer::Write(rpu)); }
};

// 0x0376E6E7 is the published check value of CRC-32/MPEG-2 for these nine digits. It ties the
// writer's checksum to something outside this code; otherwise writer and reader could agree on the
// same wrong CRC.
TEST(Rpu_Writer, CrcCheckValue) {
    const std::string check = "123456789";
    EXPECT_EQ(rpu_writer::Crc32_Mpeg2(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0x0376E6E7u);
}

// ---- Configuration record ----

TEST_F(DolbyVision, ConfigurationRecords) {
    // Expected names only the fields that matter for a case. An empty text stands for a field that
    // must have no value.
    struct Case {
        Bytes Record;
        std::vector<std::pair<const char*, const char*>> Expected;
    };
    // Five leading bytes and these 19 zeros make 24 bytes, the full size of a Dolby Vision
    // configuration record.
    const Bytes zeros19(19, 0);
    auto with_zeros = [&](Bytes head) {
        head.insert(head.end(), zeros19.begin(), zeros19.end());
        return head;
    };
    // Bytes 2 and 3 pack dv_profile (7 bits), dv_level (6) and the RPU, EL and BL flags. In the
    // first case 0x10 0x35 is 0001000 000110 1 0 1: profile 8, level 6, BL and RPU without EL; the
    // upper half of byte 4 is compatibility 1, HDR10. Likewise 0x0A gives profile 5 and 0x16
    // profile 11, while 0x30 keeps level 6 but clears all three flags. With version 0 or 4 the
    // version is still written, but the profile or level is not.
    const Case cases[] = {
        {with_zeros({0x01, 0x00, 0x10, 0x35, 0x10}),
         {{"HDR_Format", "Dolby Vision"},
          {"HDR_Format_Version", "1.0"},
          {"HDR_Format_Profile", "dvhe.08"},
          {"HDR_Format_Level", "06"},
          {"HDR_Format_Settings", "BL+RPU"},
          {"HDR_Format_Compression", "None"},
          {"HDR_Format_Compatibility", "HDR10"}}},
        // dv_profile 5, compatibility 0: no compatibility, colour description of profile 5.
        {with_zeros({0x01, 0x00, 0x0A, 0x35, 0x00}),
         {{"HDR_Format_Profile", "dvhe.05"},
          {"HDR_Format_Compatibility", ""},
          {"colour_primaries", "BT.2020"},
          {"transfer_characteristics", "PQ"},
          {"matrix_coefficients", "IPT-PQ-C2"}}},
        {with_zeros({0x01, 0x00, 0x16, 0x35, 0x00}), {{"HDR_Format_Profile", "11.11"}}},
        {with_zeros({0x01, 0x00, 0x10, 0x30, 0x00}), {{"HDR_Format_Settings", ""}, {"HDR_Format_Version", "1.0"}}},
        {with_zeros({0x00, 0x00, 0x10, 0x35, 0x10}),
         {{"HDR_Format", "Dolby Vision"}, {"HDR_Format_Version", "0"}, {"HDR_Format_Profile", ""}}},
        {with_zeros({0x04, 0x00, 0x10, 0x35, 0x10}), {{"HDR_Format_Version", "4"}, {"HDR_Format_Level", ""}}},
        // Ends right after bl_present_flag.
        {{0x01, 0x00, 0x10, 0x35},
         {{"HDR_Format_Compression", "None"}, {"HDR_Format_Compatibility", ""}, {"HDR_Format_Settings", "BL+RPU"}}},
        // Cut inside dv_level: nothing.
        {{0x01, 0x00, 0x10}, {{"HDR_Format", ""}, {"HDR_Format_Version", ""}}},
    };
    for (const Case& c : cases) {
        // Fields filled by one record would otherwise remain and satisfy or spoil the expectations
        // of the next.
        Fresh();
        P->Configuration(c.Record);
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(Field(name), value) << name << " of a record of " << c.Record.size() << " bytes, byte 2 "
                                          << int(c.Record.size() > 2 ? c.Record[2] : 0);
    }
}

// ---- Crosscheck ----

struct Hdr_Texts {
    // The index selects the HDR field: 0 is the format, 4 the profile, 5 the level, 6 the settings
    // and 8 the compatibility. Entries that a test does not set stay empty.
    WideString T[9];
};
Hdr_Texts Texts(const char16_t* format, const char16_t* profile, const char16_t* settings = u"",
                const char16_t* compatibility = u"") {
    Hdr_Texts texts;
    texts.T[0] = format;
    texts.T[4] = profile;
    texts.T[6] = settings;
    texts.T[8] = compatibility;
    return texts;
}

TEST_F(DolbyVision, CrosscheckProfiles) {
    struct Case {
        Hdr_Texts Container, Stream;
        const char* Error;
    };
    // Container profile 8 against stream profile 5 is a plain mismatch. Container profile 20
    // against stream profile 8 is one when the container names no compatibility, as in the third
    // case.
    const Case cases[] = {
        {Texts(u"Dolby Vision", u"dvhe.08"), Texts(u"Dolby Vision", u"dvhe.05"),
         "Dolby Vision configuration dv_profile 8 does not match Dolby Vision RPU profile 5"},
        {Texts(u"Dolby Vision", u"dvhe.20", u"", u"HDR10"), Texts(u"Dolby Vision", u"dvhe.08"), ""},
        {Texts(u"Dolby Vision", u"dvhe.20"), Texts(u"Dolby Vision", u"dvhe.08"),
         "Dolby Vision configuration dv_profile 20 does not match Dolby Vision RPU profile 8"},
        {Texts(u"Dolby Vision", u"dvhe.06"), Texts(u"Dolby Vision", u"dvhe.08"), ""},
        {Texts(u"Dolby Vision", u"dvhe.07", u"BL+EL+RPU"), Texts(u"Dolby Vision", u"dvhe.07", u"BL+RPU"), ""},
    };
    for (const Case& c : cases) {
        Fresh();
        P->Crosscheck_DolbyVision_Configuration(0, c.Container.T, c.Stream.T, u"", u"");
        // Searching backwards from position 0 makes this a test of how the message begins;
        // whatever follows the expected text is not compared.
        EXPECT_EQ(Conformance("ConformanceErrors Crosscheck DolbyVisionConfiguration dv_profile").rfind(c.Error, 0), 0u)
            << c.Error;
    }
    // Reads from the parser that the last loop pass left behind, whose container announces
    // BL+EL+RPU while the stream has BL+RPU. A case added behind that one would take its message
    // away from this check.
    const std::string el = Conformance("ConformanceErrors Crosscheck DolbyVisionConfiguration el_present_flag");
    EXPECT_EQ(el.rfind("Dolby Vision configuration el_present_flag 1 does not match Dolby Vision RPU without "
                       "enhancement layer",
                       0),
              0u)
        << el;
}

TEST_F(DolbyVision, CrosscheckMergesEntries) {
    // The fields are parallel lists joined by " / ": entry 1 is Dolby Vision, entry 2 is SMPTE ST
    // 2086 with nothing to say about profile, level or settings, hence the trailing separators.
    // The result takes the stream's more exact FEL over the container's EL, and its level 06,
    // which the container lacks.
    Hdr_Texts container = Texts(u"Dolby Vision", u"dvhe.08", u"BL+EL+RPU");
    Hdr_Texts stream = Texts(u"Dolby Vision / SMPTE ST 2086", u"dvhe.08 / ", u"BL+FEL+RPU / ");
    stream.T[5] = u"06 / ";
    P->Crosscheck_DolbyVision_Configuration(0, container.T, stream.T, u"", u"");
    EXPECT_EQ(Field("HDR_Format"), "Dolby Vision / SMPTE ST 2086");
    EXPECT_EQ(Field("HDR_Format_Profile"), "dvhe.08 / ");
    EXPECT_EQ(Field("HDR_Format_Settings"), "BL+FEL+RPU / ");
    EXPECT_EQ(Field("HDR_Format_Level"), "06 / ");

    // Equal texts without Dolby Vision change nothing.
    Fresh();
    // The stream's profile text "x" differs from the container's empty one and is still not
    // copied, since no entry is Dolby Vision. The temporary arrays live until the call has
    // returned.
    P->Crosscheck_DolbyVision_Configuration(0, Texts(u"SMPTE ST 2086", u"").T, Texts(u"SMPTE ST 2086", u"x").T, u"",
                                            u"");
    EXPECT_EQ(Field("HDR_Format"), "");
    EXPECT_EQ(Field("HDR_Format_Profile"), "");
}

TEST_F(DolbyVision, CrosscheckProfile5ColourDescription) {
    // The stream has no Dolby Vision texts here, so the check rests on the container's profile 5
    // and the two colour arguments. "Limited" is reported as video_full_range_flag 0. Both
    // complaints land in the same field, which is why they are searched for anywhere in it.
    P->Crosscheck_DolbyVision_Configuration(0, Texts(u"Dolby Vision", u"dvhe.05").T, Texts(u"", u"").T, u"Limited",
                                            u"BT.2020 non-constant");
    const std::string text = Conformance("ConformanceErrors Crosscheck DolbyVisionConfiguration dv_profile");
    EXPECT_NE(text.find("does not permit HEVC VUI video_full_range_flag 0"), std::string::npos) << text;
    EXPECT_NE(text.find("does not permit HEVC VUI matrix_coeffs BT.2020 non-constant"), std::string::npos) << text;
}

// The import runs the crosscheck: the container's profile stays, the mismatch is recorded, the import goes on.
TEST_F(DolbyVision, ImportStreamRunsCrosscheck) {
    // Plays the parser of the elementary stream, with profile 5 and a Width, while P plays the
    // container with profile 8 and no Width. Width arriving in P shows that fields are still
    // copied after the mismatch.
    framework_test::Analysis<Dv_Parser> source_run;
    Dv_Parser& source = source_run.Subject;
    source.Open_Input(1000);
    source.Accept_Parser("Source");
    source.Create_Stream(Video);
    source.Fill_Field_By_Name(Video, 0, "HDR_Format", u"Dolby Vision", true);
    source.Fill_Field_By_Name(Video, 0, "HDR_Format_Profile", u"dvhe.05", true);
    source.Fill_Field_By_Name(Video, 0, "Width", u"1920", true);
    Set("HDR_Format", u"Dolby Vision");
    Set("HDR_Format_Profile", u"dvhe.08");
    EXPECT_TRUE(P->Import_Stream(source, Video, 0, 0, true));
    EXPECT_EQ(Field("Width"), "1920");
    EXPECT_EQ(Field("HDR_Format_Profile"), "dvhe.08");
    EXPECT_EQ(Conformance("ConformanceErrors Crosscheck DolbyVisionConfiguration dv_profile")
                  .rfind("Dolby Vision configuration dv_profile 8 does not match Dolby Vision RPU profile 5", 0),
              0u);
}

// ---- RPU reader ----

TEST_F(DolbyVision, RpuAcceptance) {
    // With a residual, a spatially resampled EL and the writer's default VDR depth this derives
    // profile 7. Because the RPU refers to a previous one, it brings no mapping data of its own,
    // so neither the MEL nor the FEL count moves.
    rpu_writer::Rpu previous;
    previous.use_prev_vdr_rpu_flag = true;
    previous.vdr_dm_metadata_present_flag = false;
    previous.disable_residual_flag = false;
    previous.el_spatial_resampling_filter_flag = true;
    Parse(previous);
    EXPECT_EQ(Record.rpu_count, 1);
    // A mask with one bit for each profile: profile 7 sets bit 7, value 128.
    EXPECT_EQ(Record.profiles_seen, 1u << 7);
    EXPECT_EQ(Record.mel_count + Record.fel_count, 0);

    rpu_writer::Rpu broken;
    broken.Break_Crc = true;
    broken.vdr_rpu_profile = 0;
    // The damaged RPU asks for vdr_rpu_profile 0 and carries display management data, so a reader
    // that stored values before checking the CRC could be noticed by a changed profile or payload
    // count. Compared with this copy, the record must look as if the two RPUs had never come.
    const DolbyVision_Collected_Metadata before = Record;
    Parse(broken);
    Parse(broken);
    EXPECT_EQ(Record.rpu_count, 1);
    EXPECT_EQ(Record.vdr_rpu_profile, before.vdr_rpu_profile);
    EXPECT_EQ(Record.dm_payload_count, 0);
    EXPECT_EQ(Conformance("ConformanceErrors DolbyVision rpu_data_crc32").rfind("CRC-32 mismatch", 0), 0u);
}

TEST_F(DolbyVision, RpuExtendedMappingDepth) {
    rpu_writer::Rpu rpu;
    // The field carries two values: the low byte is the depth less 8, and the bits above it are
    // ext_mapping_idc. 0x102 splits into 2, so 10 bits, and 1. Taken as one number it would be a
    // depth of 266.
    rpu.el_bit_depth_minus8 = 0x102;
    Parse(rpu);
    EXPECT_EQ(Record.rpu_count, 1);
    EXPECT_EQ(Record.el_bit_depth, 10);
    EXPECT_EQ(Record.ext_mapping_idc, 1);
}

TEST_F(DolbyVision, RpuRefusals) {
    std::vector<rpu_writer::Rpu> refused(6);
    // Only the low byte counts as depth, as in RpuExtendedMappingDepth: 9 + 8 = 17 bits.
    refused[0].el_bit_depth_minus8 = 0x109;                      // bit depth is too large
    refused[1].coefficient_log2_denom = 33;                      // coefficient_log2_denom is too large
    refused[2].First.resize(17, rpu_writer::Level5(1, 1, 1, 1)); // num_ext_blocks is larger than expected
    // A block is given as length in bytes, level and a list of fields. The announced 200 bytes are
    // in the written RPU at first; the loop then removes 150 bytes from its end, so the length
    // points past the element.
    refused[3].First = {{200, 1, {}}};                           // ext_block_length is too large (cut below)
    // A level 1 block needs three 12-bit values, 36 bits or 5 bytes, which 2 bytes cannot hold.
    refused[4].First = {{2, 1, {}}};                             // ext_block_length is too small
    refused[5].rpu_type = 3;                                     // Unsupported
    for (std::size_t i = 0; i < refused.size(); ++i) {
        // A new record for each RPU, so that anything stored before the refusal shows up, even
        // when the reader had already passed the header.
        DolbyVision_Collected_Metadata record;
        Bytes bytes = rpu_writer::Write(refused[i]);
        if (i == 3) bytes.resize(bytes.size() - 150); // the block's 200 bytes are not all there
        P->Rpu(record, bytes);
        EXPECT_FALSE(P->Usable()) << i;
        EXPECT_EQ(record.rpu_count, 0) << i;
        EXPECT_TRUE(record.active_areas.empty());
        P->Push_Element();
    }
}

TEST_F(DolbyVision, RpuDerivedProfilesAndLayers) {
    // The first seven members are settings for the writer; Profile, Mel and Fel are what the
    // reader must derive from them. Vdr_Minus8 is the depth less 8, so 4 means 12 bits and 2 means
    // 10.
    struct Case {
        std::uint8_t Rpu_Profile;
        bool Full_Range, El_Spatial, Disable_Residual;
        std::uint32_t Vdr_Minus8;
        std::uint8_t Nlq_Method;
        bool Full_Enhancement;
        std::uint8_t Profile;
        int Mel, Fel;
    };
    // With RPU profile 1 and a residual, a 12-bit VDR signal gives profile 7 and a 10-bit one
    // profile 4; with the residual disabled it is 8. RPU profile 0 gives 5 for a full-range base
    // layer and 0 otherwise, yet that RPU is still counted. Full_Enhancement decides between FEL
    // and MEL, but with NLQ method 1 neither is counted.
    const Case cases[] = {
        {1, false, true, false, 4, 0, true, 7, 0, 1}, {1, false, true, false, 2, 0, false, 4, 1, 0},
        {1, false, true, false, 4, 1, true, 7, 0, 0}, {1, false, false, true, 4, 0, false, 8, 0, 0},
        {0, true, false, true, 4, 0, false, 5, 0, 0}, {0, false, false, true, 4, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DolbyVision_Collected_Metadata record;
        rpu_writer::Rpu rpu;
        rpu.vdr_rpu_profile = c.Rpu_Profile;
        rpu.bl_video_full_range_flag = c.Full_Range;
        rpu.el_spatial_resampling_filter_flag = c.El_Spatial;
        rpu.disable_residual_flag = c.Disable_Residual;
        rpu.vdr_bit_depth_minus8 = c.Vdr_Minus8;
        rpu.nlq_method_idc = c.Nlq_Method;
        rpu.full_enhancement = c.Full_Enhancement;
        P->Rpu(record, rpu_writer::Write(rpu));
        EXPECT_EQ(record.rpu_count, 1) << int(c.Profile);
        EXPECT_EQ(record.profile, c.Profile);
        EXPECT_EQ(record.mel_count, c.Mel) << int(c.Profile);
        EXPECT_EQ(record.fel_count, c.Fel) << int(c.Profile);
    }
}

TEST_F(DolbyVision, RpuExtensionBlocks) {
    using namespace rpu_writer;
    Rpu rpu;
    rpu.First = {Level5(10, 0, 0, 0), Level6(1000, 50, 1000, 400)};
    // The second argument of Level9 is the block length. Explicit primaries take one index byte
    // and eight 2-byte values, 17 bytes in all, so the block of 16 is accepted without them and
    // the one of 17 in the next RPU has them.
    rpu.Second = {Level9(2, 16), Level8(16, 11)};
    Parse(rpu);
    rpu.First = {Level5(5, 0, 20, 0), Level6(1000, 50, 1000, 400)};
    rpu.Second = {Level9(2, 17), Level8(1, 25)};
    Parse(rpu);
    rpu.First = {Level6(1000, 50, 1000, 401)};
    rpu.Second = {};
    Parse(rpu);
    ASSERT_EQ(Record.rpu_count, 3);
    // Equal entries are stored once: the first two RPUs carry the same Level 6 values and the
    // third differs only in 401, so three blocks leave two entries.
    EXPECT_EQ(Record.mastering_light_levels.size(), 2u);
    ASSERT_EQ(Record.source_primaries.size(), 2u);
    EXPECT_FALSE(Record.source_primaries[0].has_explicit_primaries);
    EXPECT_TRUE(Record.source_primaries[1].has_explicit_primaries);
    // The order is that of first appearance, not of value.
    EXPECT_EQ(Record.target_display_indexes, (std::vector<std::uint8_t>{16, 1}));
    EXPECT_EQ(Record.active_area_first, (orbicle::DolbyVision_Active_Area{10, 0, 0, 0}));
    // Minimum and maximum are taken for each edge separately: {10, 0, 0, 0} and {5, 0, 20, 0} give
    // a maximum of {10, 0, 20, 0}, an area that no RPU had. The third RPU has no Level 5 block and
    // must not pull the minimum down to zero.
    EXPECT_EQ(Record.active_area_min, (orbicle::DolbyVision_Active_Area{5, 0, 0, 0}));
    EXPECT_EQ(Record.active_area_max, (orbicle::DolbyVision_Active_Area{10, 0, 20, 0}));
    EXPECT_EQ(Record.active_areas.size(), 2u);
    EXPECT_EQ(Record.dm_v4_count, 2); // the third RPU's second list is empty
    EXPECT_EQ(Record.dm_payload_count, 3);
}

// A second list is not looked for with fewer than 56 bits before end_bits: the bits behind the RPU are not read.
TEST_F(DolbyVision, RpuSecondListNeedsRoom) {
    rpu_writer::Rpu rpu;
    rpu.Write_Second = false;
    Bytes bytes = rpu_writer::Write(rpu);
    bytes.insert(bytes.end(), {0x00, 0x00, 0x00, 0x00});
    // 32 bits are the four bytes appended above. They are in the element but do not belong to the
    // RPU, and without this argument they would count as room for a second list.
    P->Rpu(Record, bytes, 32);
    EXPECT_EQ(Record.rpu_count, 1);
    EXPECT_EQ(Record.dm_v4_count, 0);
}

// Bounds: the lists stop at 256 entries; an RPU cut at any bit position leaves the record unchanged.
TEST_F(DolbyVision, RpuBounds) {
    rpu_writer::Rpu rpu;
    // Each pass brings a new active area, so the list would need 300 entries.
    for (std::uint16_t i = 0; i < 300; ++i) {
        rpu.First = {rpu_writer::Level5(i, 0, 0, 0)};
        Parse(rpu);
    }
    EXPECT_EQ(Record.rpu_count, 300);
    EXPECT_EQ(Record.active_areas.size(), DolbyVision_Collected_Metadata::Max_List_Entries);
    EXPECT_EQ(Record.active_area_min[0], 0);
    // The value 299 comes long after the list is full, so the extremes must be updated for every
    // RPU and not only for those whose area is stored.
    EXPECT_EQ(Record.active_area_max[0], 299);

    rpu.First = {rpu_writer::Level5(1, 2, 3, 4), rpu_writer::Level6(1, 2, 3, 4)};
    rpu.Second = {rpu_writer::Level8(1, 25)};
    const Bytes whole = rpu_writer::Write(rpu);
    // Goes through each length in bits short of the whole RPU, including zero. The byte count is
    // rounded up: 13 bits take 2 bytes.
    for (std::size_t bits = 0; bits < whole.size() * 8; ++bits) {
        Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>((bits + 7) / 8));
        // Clears the bits behind the cut: for 13 bits, 0xFF00 >> 5 ends in 0xF8 and keeps the
        // upper five. On a byte boundary there is nothing to clear, and for zero bits there is no
        // last byte to touch.
        if (bits % 8) cut.back() &= static_cast<std::uint8_t>(0xFF00 >> (bits % 8));
        DolbyVision_Collected_Metadata record;
        P->Rpu(record, cut);
        EXPECT_EQ(record.rpu_count, 0) << bits;
        P->Push_Element();
    }
}

// ---- Summary ----

DolbyVision_Collected_Metadata Profile8() {
    // The smallest record that the summary takes for profile 8. The count says that an RPU was
    // read, bit 8 of the mask agrees with the profile, and the disabled residual leads to BL+RPU.
    // Tests change single members from here.
    DolbyVision_Collected_Metadata record;
    record.rpu_count = 1;
    record.profile = 8;
    record.profiles_seen = 1 << 8;
    record.disable_residual_flag = true;
    record.bl_bit_depth = record.vdr_bit_depth = 10;
    return record;
}

TEST_F(DolbyVision, SummaryHdrLists) {
    DolbyVision_Collected_Metadata record = Profile8();
    P->Fill_DolbyVision_Metadata(record, 0);
    EXPECT_EQ(Field("HDR_Format"), "Dolby Vision");
    EXPECT_EQ(Field("HDR_Format_Profile"), "dvhe.08");
    EXPECT_EQ(Field("HDR_Format_Settings"), "BL+RPU");
    EXPECT_EQ(Field("HDR_Format_Compression"), "None");
    EXPECT_EQ(Field("HDR_Format_Level"), "");
    EXPECT_EQ(Field("DolbyVision"), "Profile 8");
    // A second call with the same record writes nothing more.
    Set("DolbyVision", u"");
    P->Fill_DolbyVision_Metadata(record, 0);
    // The field stays as cleared, so the summary of a record happens once; the parts below
    // therefore start from a new record.
    EXPECT_EQ(Field("DolbyVision"), "");

    Fresh();
    Set("HDR_Format", u"SMPTE ST 2086");
    record = Profile8();
    P->Fill_DolbyVision_Metadata(record, 0);
    // Dolby Vision goes in front of the format already present, and the profile gets an empty
    // second entry to stay parallel. A list without any value, such as the level, stays empty
    // instead of becoming a lone separator.
    EXPECT_EQ(Field("HDR_Format"), "Dolby Vision / SMPTE ST 2086");
    EXPECT_EQ(Field("HDR_Format_Profile"), "dvhe.08 / ");
    EXPECT_EQ(Field("HDR_Format_Level"), "");
}

TEST_F(DolbyVision, SummaryEnhancementLayerAndAv1) {
    DolbyVision_Collected_Metadata record = Profile8();
    record.profile = 7;
    record.profiles_seen = 1 << 7;
    record.disable_residual_flag = false;
    // An enhancement layer in the stream and a counted FEL turn the settings from BL+RPU into
    // BL+FEL+RPU and add FEL to the short text.
    record.el_nal_count = 10;
    record.fel_count = 1;
    P->Fill_DolbyVision_Metadata(record, 0);
    EXPECT_EQ(Field("HDR_Format_Settings"), "BL+FEL+RPU");
    EXPECT_EQ(Field("DolbyVision"), "Profile 7, FEL");
    EXPECT_EQ(Field("DolbyVision EnhancementLayer"), "FEL");

    Fresh();
    record = Profile8();
    // The second argument tells where the metadata came from: 0 gives dvhe names, 1 is AV1, where
    // the same derived profile 8 is presented as dav1.10, and 2 is XML metadata.
    P->Fill_DolbyVision_Metadata(record, 1);
    EXPECT_EQ(Field("HDR_Format_Profile"), "dav1.10");
    EXPECT_EQ(Field("DolbyVision Profile"), "10");
    EXPECT_EQ(Field("HDR_Format_Settings"), "BL+RPU");
}

TEST_F(DolbyVision, SummaryTexts) {
    struct Cm_Case {
        int Payloads, V4;
        const char* Text;
    };
    // The version depends on how many payloads had a second list: all 10 of 10 give 4.0, none
    // gives 2.9, and 3 of 10 give both.
    for (const Cm_Case& c : {Cm_Case{10, 10, "4.0"}, Cm_Case{10, 3, "2.9 / 4.0"}, Cm_Case{10, 0, "2.9"}}) {
        Fresh();
        DolbyVision_Collected_Metadata record = Profile8();
        record.dm_payload_count = c.Payloads;
        record.dm_v4_count = c.V4;
        record.dm_mode_present = true;
        P->Fill_DolbyVision_Metadata(record, 0);
        EXPECT_EQ(Field("DolbyVision CMVersion"), c.Text);
    }
    Fresh();
    DolbyVision_Collected_Metadata record = Profile8();
    // An index without a known display is shown by its number. The known displays follow by rising
    // peak, 48, 100 and 1000 nits, and the PQ code for 100 adds no second 100-nit entry.
    record.target_display_indexes = {99, 1, 16};
    record.target_max_pq_list = {2081, 3079}; // 100 cd/m2 (already listed) and 1000 cd/m2
    // One number holds a pair of PQ codes: the minimum 62 in the upper 16 bits and the maximum
    // 3079 in the lower.
    record.source_pq_ranges = {62u << 16 | 3079u};
    // The members are mastering maximum, mastering minimum, MaxCLL and MaxFALL. MaxCLL 1200
    // exceeds the maximum of 1000, which gives a warning, but the value is written all the same.
    record.mastering_light_levels = {{1000, 50, 1200, 400}};
    P->Fill_DolbyVision_Metadata(record, 0);
    EXPECT_EQ(Field("DolbyVision TargetDisplays"),
              "Target display 99 / 48-nit / 100-nit, BT.709, BT.1886, Full / 1000-nit");
    EXPECT_EQ(Conformance("ConformanceWarnings DolbyVision Level6"),
              "MaxCLL is more than mastering display peak brightness (actual 1200, expected <= 1000, offset 0x0)");
    EXPECT_EQ(Field("MaxCLL"), "1200");
}

TEST_F(DolbyVision, SummaryOfXmlMetadata) {
    // No RPU was counted and nothing is known, so the text is a bare "Yes"; the zero bit depths
    // must not be printed as if they had been read.
    DolbyVision_Collected_Metadata record;
    P->Fill_DolbyVision_Metadata(record, 2);
    EXPECT_EQ(Field("DolbyVision"), "Yes");
    EXPECT_EQ(Field("HDR_Format"), "");
    EXPECT_EQ(Field("DolbyVision BitDepth"), "");

    Fresh();
    record = DolbyVision_Collected_Metadata();
    // The display id wins over the name given with it: 7 is a known display, so its description
    // replaces "Other" and also serves as the main text.
    record.mastering_display_id = u"7";
    record.mastering_display_name = u"Other";
    P->Fill_DolbyVision_Metadata(record, 2);
    EXPECT_EQ(Field("DolbyVision MasteringDisplay_Name"), "4000-nit, P3, D65, ST.2084, Full");
    EXPECT_EQ(Field("DolbyVision"), "4000-nit, P3, D65, ST.2084, Full");
}

// RPUs of our writer through the summary.
TEST_F(DolbyVision, RpusToSummary) {
    rpu_writer::Rpu rpu;
    rpu.First = {rpu_writer::Level6(1000, 50, 800, 400)};
    // A level 254 block written out by hand: 2 bytes long, with the fields 0 and 2 of 8 bits each.
    // It makes the second list non-empty, hence version 4.0, and its second field is the
    // DMVersion.
    rpu.Second = {{2, 254, {{0, 8}, {2, 8}}}};
    Parse(rpu);
    P->Fill_DolbyVision_Metadata(Record, 0);
    EXPECT_EQ(Field("HDR_Format_Profile"), "dvhe.08");
    EXPECT_EQ(Field("DolbyVision CMVersion"), "4.0");
    EXPECT_EQ(Field("DolbyVision DMVersion"), "2");
    EXPECT_EQ(Field("DolbyVision BitDepth"), "10 (BL) / 12 bits (VDR)");
    EXPECT_EQ(Field("DolbyVision Signal_ColorSpace"), "IPT");
    EXPECT_EQ(Field("MasteringDisplay_Luminance"), "min: 0.0050 cd/m2, max: 1000 cd/m2");
    EXPECT_EQ(Field("MaxCLL"), "800");
    // Has to be read before Complete_Streams, which empties this field because it equals the
    // stream's MasteringDisplay_Luminance. The minimum 50 counts steps of 0.0001 cd/m2, so it
    // prints as 0.0050.
    EXPECT_EQ(Field("DolbyVision MasteringDisplay_Luminance"), "min: 0.0050 cd/m2, max: 1000 cd/m2");

    // Completion composes the HDR text and drops the Dolby Vision fields that repeat the stream's own.
    P->Complete_Streams();
    EXPECT_EQ(Field("HDR_Format/String").rfind("Dolby Vision, ", 0), 0u) << Field("HDR_Format/String");
    EXPECT_NE(Field("HDR_Format/String").find("dvhe.08"), std::string::npos) << Field("HDR_Format/String");
    EXPECT_EQ(Field("DolbyVision MasteringDisplay_Luminance"), "");
}

} // namespace

} // namespace dolbyvision_test
