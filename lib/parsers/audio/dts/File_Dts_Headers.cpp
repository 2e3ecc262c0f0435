// DTS core frame header and DTS-HD extension substream header (ETSI TS 102 114 5.3 and 7.4).
#include "parsers/audio/dts/File_Dts.h"

#include "parsers/audio/dts/Dts_Helpers.h"

namespace orbicle {

namespace {

const char* const Frame_Type_Names[2] = {"Termination", "Normal"};
const char* const Extension_Audio_Names[8] = {"Channel Extension", "Reserved", "Frequency Extension",
                                              "Channel Extension + Frequency Extension", "", "", "", ""};
const char* const Asset_Type_Names[16] = {"Music",
                                          "Effects",
                                          "Dialog",
                                          "Commentary",
                                          "Visually Impaired",
                                          "Hearing  Impaired",
                                          "Isolated Music Object",
                                          "Music and Effects",
                                          "Dialog and Commentary",
                                          "Effects and Commentary",
                                          "Isolated Music Object and Commentary",
                                          "Isolated Music Object and Effects",
                                          "Karaoke",
                                          "Music, Effects, Dialog",
                                          "Complete Audio Presentation",
                                          ""};
constexpr std::uint8_t Pcm_Resolution_Bits[4] = {16, 20, 24, 24};

} // namespace

// Reads the core header strictly in bitstream order: a width changed here shifts all the fields
// after it. Block count and frame size are stored with their bias removed, while the other Core_
// members receive raw codes and flags once bit reading has ended. The table look-ups serve only
// the trace.
void File_Dts::Parse_Core_Header() {
    Label_Element("Frame");
    if (Trace_Active) Trace_ElementInfo_Add_UInt64(Frame_Count);
    std::uint8_t frame_type = 0, blocks = 0, amode = 0, sfreq = 0, rate = 0, ext_id = 0, lff = 0, version = 0,
                 pcm = 0;
    std::uint16_t frame_size = 0;
    bool crc_present = false, aux = false, extended = false, es = false;
    Skip_UInt32_BE("Sync");
    Begin_BitReading();
    Read_Bits_UInt8(1, frame_type, "Frame Type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Frame_Type_Names[frame_type & 1]);
    Skip_Bits_UInt8(5, "Deficit Sample Count");
    Read_Bit_Flag(crc_present, "CRC Present");
    Read_Bits_UInt8(7, blocks, "Number of PCM Sample Blocks");
    Read_Bits_UInt16(14, frame_size, "Primary Frame Byte Size minus 1");
    Core_Sample_Blocks = static_cast<std::uint16_t>(blocks + 1);
    Core_Frame_Size = static_cast<std::uint16_t>(frame_size + 1);
    // In the 14-bit form, each 16-bit word carries 14 payload bits, so the frame takes more bytes
    // than the coded size: a coded 1791 gives 1792, and 1792 * 16 / 14 = 2048. The largest case,
    // 16384, becomes 18724 and still fits 16 bits.
    if (!Word_16_Bit) Core_Frame_Size = static_cast<std::uint16_t>(Core_Frame_Size * 16 / 14);
    if (Trace_Active) Trace_FieldInfo_Add_UInt16(Core_Frame_Size, " bytes");
    Read_Bits_UInt8(6, amode, "Audio Channel Arrangement");
    if (Trace_Active && amode < 16) Trace_FieldInfo_Add_UInt8(Dts_Core_Channel_Counts[amode], " channels");
    Read_Bits_UInt8(4, sfreq, "Core Audio Sampling Frequency");
    if (Trace_Active) Trace_FieldInfo_Add_UInt32(Dts_Core_Sampling_Rates[sfreq & 15], " Hz");
    Read_Bits_UInt8(5, rate, "Transmission Bit Rate");
    if (Trace_Active) Trace_FieldInfo_Add_UInt32(Dts_Core_Bit_Rates[rate & 31], " bps");
    Skip_Bit_Flag("Embedded Down Mix Enabled");
    Skip_Bit_Flag("Embedded Dynamic Range");
    Skip_Bit_Flag("Embedded Time Stamp");
    Read_Bit_Flag(aux, "Auxiliary Data");
    Skip_Bit_Flag("HDCD");
    Read_Bits_UInt8(3, ext_id, "Extension Audio Descriptor");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Extension_Audio_Names[ext_id & 7]);
    Read_Bit_Flag(extended, "Extended Coding");
    Skip_Bit_Flag("Audio Sync Word Insertion");
    Read_Bits_UInt8(2, lff, "Low Frequency Effects");
    Skip_Bit_Flag("Predictor History");
    // These 16 bits exist only when the CRC flag read earlier is set; getting this wrong would
    // misplace the fields from the interpolator flag onwards.
    if (crc_present) Skip_Bits_UInt16(16, "Header CRC Check");
    Skip_Bit_Flag("Multirate Interpolator");
    Read_Bits_UInt8(4, version, "Encoder Software Revision");
    Skip_Bits_UInt8(2, "Copy History");
    Read_Bits_UInt8(2, pcm, "Source PCM Resolution");
    if (Trace_Active) Trace_FieldInfo_Add_UInt8(Pcm_Resolution_Bits[pcm & 3], " bits");
    Read_Bit_Flag(es, "ES");
    Skip_Bit_Flag("Front Sum/Difference");
    Skip_Bit_Flag("Surrounds Sum/Difference");
    // The four bits are consumed for any revision, which decides only how they are labelled.
    Skip_Bits_UInt8(4, version == 6 || version == 7 ? "Dialog Normalisation Parameter" : "Unspecified");
    End_BitReading();
    Core_Core_AMODE = amode;
    Core_Sampling_Frequency = sfreq;
    Core_Bit_Rate_Code = rate;
    Core_Aux_Data = aux;
    Core_Extension_Audio_Id = ext_id;
    Core_Extended_Coding = extended;
    Core_Core_LFF = lff;
    Core_Pcm_Resolution = pcm;
    Core_Es = es;
}

// Returns false when the size field is below 4, the element has run short or the CRC does not
// match. Both early exits end bit reading and pop the "Header" element, and a new exit there must
// do the same. Asset_Sizes is appended to and not emptied here, so its content before the call
// matters.
bool File_Dts::Parse_Substream_Header() {
    Label_Element("HD");
    // Once a core has been seen, the substream is labelled with the number before Frame_Count, so
    // a count of 5 shows 4. The zero test keeps the subtraction from wrapping around.
    if (Trace_Active) Trace_ElementInfo_Add_UInt64(Core_Seen && Frame_Count != 0 ? Frame_Count - 1 : Frame_Count);
    Push_Element_Named("Header");
    Skip_UInt32_BE("Sync");
    Skip_UInt8("UserDefinedBits");
    std::uint8_t index = 0;
    bool size_type = false;
    std::uint16_t header_size = 0;
    Begin_BitReading();
    Read_Bits_UInt8(2, index, "ExtSSIndex");
    Read_Bit_Flag(size_type, "HeaderSizeType");
    // The flag widens the size fields by 4 bits: the header size from 8 to 12, the substream and
    // asset sizes from 16 to 20. The asset size loop further down depends on the same t.
    const std::uint8_t t = size_type ? 4 : 0;
    Read_Bits_UInt16(static_cast<std::uint8_t>(t + 8), header_size, "ExtSSHeaderSize");
    // The lower bound keeps header_size - 4u from wrapping to a huge length in the CRC check.
    if (header_size < 4 || !Is_Element_Usable()) {
        End_BitReading();
        Pop_Element();
        return false;
    }
    // header_size is the total minus one. Without the 4 sync bytes and the UserDefinedBits byte,
    // header_size - 4 bytes remain, stored CRC included: a coded 63 means 64 bytes in total, 59 of
    // them checked. A result of 0 is a match, and no ExtSS_ or Asset_ member is written before
    // this test passes.
    if (Check_Crc16(header_size - 4u) != 0) {
        End_BitReading();
        Pop_Element();
        if (Trace_Active) Trace_ElementInfo_Add_Text("CRC NOK");
        return false;
    }
    if (Trace_Active) Trace_FieldInfo_Add_UInt32(header_size + 1u, " bytes");
    std::uint32_t fsize = 0;
    Read_Bits_UInt32(static_cast<std::uint8_t>(t + 16), fsize, "ExtSSFsize");
    ExtSS_Fsize = fsize + 1;
    if (Trace_Active) Trace_FieldInfo_Add_UInt32(ExtSS_Fsize, " bytes");

    bool static_fields = false, mix_enabled = false;
    // These defaults apply when the static fields are absent: one asset is then sized and
    // described.
    std::uint8_t presentations = 1, assets = 1;
    // The flag is peeked so that, when set, its own bit and the fields depending on it sit inside
    // one trace element; both branches then consume the bit. TimeStampFlag, MixMetadataEnbl and
    // SpkrMaskEnabled follow the same pattern.
    Peek_Bit_Flag(static_fields);
    if (static_fields) {
        Push_Element_Named("StaticFieldsPresent");
        Skip_Bit_Flag("StaticFieldsPresent");
        std::uint8_t clock = 0, duration = 0;
        Read_Bits_UInt8(2, clock, "RefClockCode");
        if (Trace_Active && clock < 3) Trace_FieldInfo_Add_UInt32(Dts_Reference_Clock_Rates[clock], " Hz");
        Read_Bits_UInt8(3, duration, "ExSSFrameDurationCode");
        ExtSS_Frame_Duration = static_cast<std::uint8_t>(duration + 1);
        bool time_stamp = false;
        Peek_Bit_Flag(time_stamp);
        if (time_stamp) {
            Push_Element_Named("TimeStampFlag");
            Skip_Bit_Flag("TimeStampFlag");
            Skip_Bits_UInt64(36, "TimeStamp");
            Pop_Element();
        } else {
            Skip_Bit_Flag("TimeStampFlag");
        }
        Read_Bits_UInt8(3, presentations, "NumAudioPresent");
        ++presentations;
        Read_Bits_UInt8(3, assets, "NumAssets");
        ++assets;
        if (Trace_Active) Trace_FieldInfo_Add_UInt8(assets, " assets");
        std::uint8_t active_masks[8] = {};
        // The masks of all presentations come first, each index + 1 bits wide, and the asset masks
        // follow, hence two loops. With index 1, a mask of 0b11 brings two 8-bit asset masks and
        // 0b10 brings one.
        for (std::uint8_t p = 0; p < presentations; ++p)
            Read_Bits_UInt8(static_cast<std::uint8_t>(index + 1), active_masks[p], "ActiveExSSMask");
        for (std::uint8_t p = 0; p < presentations; ++p)
            for (std::uint8_t s = 0; s <= index; ++s)
                if ((active_masks[p] >> s) & 1) Skip_Bits_UInt8(8, "ActiveAssetMask");
        Peek_Bit_Flag(mix_enabled);
        if (mix_enabled) {
            Push_Element_Named("MixMetadataEnbl");
            Skip_Bit_Flag("MixMetadataEnbl");
            std::uint8_t bits = 0, configs = 0;
            Skip_Bits_UInt8(2, "MixMetadataAdjLevel");
            Read_Bits_UInt8(2, bits, "Bits4MixOutMask");
            // The 2-bit code selects a mask width of 4, 8, 12 or 16 bits; a code of 1 gives 8.
            const std::uint8_t m = static_cast<std::uint8_t>((bits + 1) * 4);
            if (Trace_Active) Trace_FieldInfo_Add_UInt8(m, " bits");
            Read_Bits_UInt8(2, configs, "NumMixOutConfigs");
            ++configs;
            if (Trace_Active) Trace_FieldInfo_Add_UInt8(configs, " configs");
            for (std::uint8_t c = 0; c < configs; ++c)
                Skip_Bits_UInt16(m, "NumMixOutCh");
            Pop_Element();
        } else {
            Skip_Bit_Flag("MixMetadataEnbl");
        }
        Pop_Element();
    } else {
        Skip_Bit_Flag("Static fields present");
    }

    Push_Element_Named("Sizes");
    for (std::uint8_t a = 0; a < assets; ++a) {
        std::uint32_t size = 0;
        Read_Bits_UInt32(static_cast<std::uint8_t>(t + 16), size, "AssetFsize");
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(size + 1, " bytes");
        // A size read after the data ran out is not kept, so fewer entries than assets may be
        // added.
        if (Is_Element_Usable()) Asset_Sizes.push_back(size + 1);
    }
    Pop_Element();

    for (std::uint8_t a = 0; a < assets && Is_Element_Usable(); ++a) {
        Push_Element_Named("AssetDescriptor");
        // Bits consumed since bit reading began. The declared size counts from the descriptor's
        // first bit, so this has to be taken before AssetDescriptFsize is read.
        const std::uint64_t descriptor_start = Bit_Reader_Start_Bits - Bit_Reader.Bits_Remaining;
        std::uint16_t descriptor_size = 0;
        Read_Bits_UInt16(9, descriptor_size, "AssetDescriptFsize");
        if (Trace_Active) Trace_FieldInfo_Add_UInt16(static_cast<std::uint16_t>(descriptor_size + 1), " bytes?");
        Skip_Bits_UInt8(3, "AssetIndex");
        // Without static fields these descriptions are not in the stream, and the members set in
        // this block keep their earlier values.
        if (static_fields) {
            bool present = false;
            Read_Bit_Flag(present, "AssetTypeDescrPresent");
            if (present) {
                std::uint8_t type = 0;
                Read_Bits_UInt8(4, type, "AssetTypeDescriptor");
                if (Trace_Active && *Asset_Type_Names[type & 15]) Trace_FieldInfo_Add_Text(Asset_Type_Names[type & 15]);
            }
            Read_Bit_Flag(present, "LanguageDescrPresent");
            if (present) Skip_Bits_UInt32(24, "LanguageDescriptor");
            Read_Bit_Flag(present, "InfoTextPresent");
            if (present) {
                std::uint16_t text_size = 0;
                Read_Bits_UInt16(10, text_size, "InfoTextByteSize");
                ++text_size;
                if (Trace_Active) Trace_FieldInfo_Add_UInt16(text_size, "bytes");
                Skip_Bits(std::uint64_t{text_size} * 8, "InfoTextString");
            }
            std::uint8_t resolution = 0, max_rate = 0, channels = 0;
            Read_Bits_UInt8(5, resolution, "BitResolution");
            Asset_Bit_Resolution = static_cast<std::uint8_t>(resolution + 1);
            if (Trace_Active) Trace_FieldInfo_Add_UInt8(Asset_Bit_Resolution, " bits");
            Read_Bits_UInt8(4, max_rate, "MaxSampleRate");
            Asset_Max_Sample_Rate = max_rate;
            if (Trace_Active) Trace_FieldInfo_Add_UInt32(Dts_Substream_Sampling_Rates[max_rate & 15], " Hz");
            Read_Bits_UInt8(8, channels, "TotalNumChs");
            Asset_Total_Channels = static_cast<std::uint8_t>(channels + 1);
            if (Trace_Active) Trace_FieldInfo_Add_UInt16(channels + 1u, " channels");
            Read_Bit_Flag(One_To_One_Map, "One2OneMapChannels2Speakers");
            if (One_To_One_Map) {
                Push_Element_Named("One2OneMapChannels2Speakers");
                const unsigned total = channels + 1u;
                // Each flag is present only above its channel count: 6 channels bring the first
                // alone, 8 bring both, 2 bring neither.
                if (total > 2) Skip_Bit_Flag("TotalNumChs");
                if (total > 6) Skip_Bit_Flag("EmbeddedSixChFlag");
                bool mask_enabled = false;
                // Width in bits of the speaker mask and of the remap layout masks. It stays 0 when
                // no speaker mask is sent, and the layout loop is then passed over.
                std::uint8_t k = 0;
                Peek_Bit_Flag(mask_enabled);
                if (mask_enabled) {
                    Push_Element_Named("SpkrMaskEnabled");
                    Skip_Bit_Flag("SpkrMaskEnabled");
                    std::uint8_t bits = 0;
                    std::uint16_t mask = 0;
                    Read_Bits_UInt8(2, bits, "NumBits4SAMask");
                    k = static_cast<std::uint8_t>((bits + 1) * 4);
                    if (Trace_Active) Trace_FieldInfo_Add_UInt8(k, " bits");
                    Read_Bits_UInt16(k, mask, "SpkrActivityMask");
                    if (Is_Element_Usable()) Speaker_Activity_Mask = mask;
                    if (Trace_Active) Trace_FieldInfo_Add_Text(Build_Dts_Channel_Positions_Text(mask, false, false).c_str());
                    Pop_Element();
                } else {
                    Skip_Bit_Flag("SpkrMaskEnabled");
                }
                std::uint8_t remap_sets = 0;
                Read_Bits_UInt8(3, remap_sets, "NumSpkrRemapSets");
                for (std::uint8_t s = 0; s < remap_sets && k != 0; ++s)
                    Skip_Bits_UInt16(k, "StndrSpkrLayoutMask");
                if (remap_sets != 0) Skip_Bits_UInt8(5, "NumDecCh4Remap");
                Pop_Element();
            }
        }
        // A later descriptor begins where the declared size of this one ends.
        const std::uint64_t descriptor_end = descriptor_start + (descriptor_size + 1u) * 8u;
        const std::uint64_t read = Bit_Reader_Start_Bits - Bit_Reader.Bits_Remaining;
        // The last asset is left out because the skip to the header CRC below covers its
        // remainder. The comparison also keeps the unsigned subtraction from wrapping when more
        // was read than declared.
        if (a + 1 < assets && descriptor_end > read) Skip_Bits(descriptor_end - read, "(Not parsed)");
        Pop_Element();
    }

    if (Bit_Reader_Start_Bits != 0) {
        const std::uint64_t used = Bit_Reader_Start_Bits - Bit_Reader.Bits_Remaining;
        // Position of the header CRC in bits since bit reading began: header_size + 1 bytes less
        // the 5 bytes before that point and the 2 CRC bytes. For 63 this is 504 - 48 = 456 bits,
        // or 57 bytes, and 5 + 57 + 2 = 64. Sizes 4 and 5 would go negative and are clamped to 0.
        const std::uint64_t before_crc = std::uint64_t{header_size} * 8 >= 48 ? std::uint64_t{header_size} * 8 - 48 : 0;
        if (before_crc > used) {
            const std::uint64_t rest = before_crc - used;
            // Fewer than 8 leftover bits, all zero, count as padding; a longer or non-zero rest is
            // reported as not parsed.
            std::uint16_t peeked = 1;
            if (rest < 8) {
                std::uint8_t bits = 0;
                Peek_Bits_UInt8(static_cast<std::uint8_t>(rest), bits);
                peeked = bits;
            }
            Skip_Bits(rest, rest < 8 && peeked == 0 ? "Padding" : "(Not parsed)");
        }
    }
    End_BitReading();
    // The CRC closes the header whatever the fields read before it.
    if (Is_Element_Usable()) Element_Read_Offset = header_size + 1u - 2u;
    Skip_UInt16_BE("CRC16ExtSSHeader");
    Pop_Element();
    return true;
}

} // namespace orbicle
