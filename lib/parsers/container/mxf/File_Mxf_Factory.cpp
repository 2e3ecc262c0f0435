// The essence sub-parser factory: the choosers by coding label, container label and key, the makers, and the
// descriptor helpers that the descriptor handlers and the finishing share.
//
// A maker sets the essence's stream kind and appends its parser. Parser classes that are not part of the library
// yet come from their creation point (Stream_Parsers.h), which answers null: the maker then appends nothing and
// leaves the essence as if no chooser had matched it, so that its elements are skipped.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include "config/Analysis_Config.h"
#include "framework/Completion_Steps.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/dv/File_DvDif.h"

#include <algorithm>
#include <set>
#include <string>

namespace orbicle {

namespace {

// Byte i (0-15) of a key or label.
std::uint8_t Byte_Of(const vosk::Unsigned128& value, unsigned i) {
    // Byte 0 is the most significant byte of High and byte 8 the most significant byte of Low, so
    // byte 9 is Low shifted right by 48. An index above 15 would make the unsigned subtraction
    // wrap and the shift undefined, so callers keep to 0-15.
    return static_cast<std::uint8_t>(i < 8 ? value.High >> (8 * (7 - i)) : value.Low >> (8 * (15 - i)));
}

// Looks up with find instead of operator[], so that asking for a missing info does not create an
// empty one. The result points into the descriptor itself and must not be kept once the infos may
// change; null stands both for no descriptor and for no such entry.
const vosk::WideString* Find_Info(const Mxf_Descriptor* descriptor, const char* name) {
    if (!descriptor) return nullptr;
    const auto found = descriptor->Infos.find(name);
    return found == descriptor->Infos.end() ? nullptr : &found->second;
}

// 'B' when the descriptor says "Big" (exactly), else 'L': MXF audio is little-endian unless told otherwise.
std::uint8_t Endianness_Of(const Mxf_Descriptor* descriptor) {
    // A null descriptor needs no test here: Find_Info passes it on as a null text, which ends as
    // 'L'.
    const vosk::WideString* text = Find_Info(descriptor, "Format_Settings_Endianness");
    return text && *text == u"Big" ? 'B' : 'L';
}

// The "SamplingRate" info for the channel parsers, which hold the rate in 16 bits: a rate that does not fit
// gives 0.
std::uint16_t Sampling_Rate_16(const Mxf_Descriptor* descriptor) {
    const vosk::WideString* text = Find_Info(descriptor, "SamplingRate");
    if (!text) return 0;
    // The value is parsed in 64 bits and tested before narrowing. A rate of 96000 thus becomes 0,
    // where a plain cast would give 30464, a believable but false rate. A missing info gives the
    // same 0.
    const std::uint64_t rate = text->Parse_Int64u();
    return rate > 0xFFFF ? 0 : static_cast<std::uint16_t>(rate);
}

// Saturates instead of wrapping: 70000 becomes 65535 and not 4464. The template argument is
// spelled out because the literal is an int, and std::min could not deduce one common type from
// the two.
std::uint16_t Clamp_16(std::uint64_t value) {
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(value, 0xFFFF));
}

// ADM profile labels (low half) and the profile names the ADM content gives for them; a row without a name is
// a known label that names no profile.
struct Adm_Profile_Row {
    // Compared with the Low half of a label alone; the High half takes no part in the match.
    std::uint64_t Low;
    const char16_t* Name;
};
// Two rows may give the same name, as the two Dolby Atmos Master ones do, so code that walks the
// table by name has to stop at the first hit. Name is an empty text, not null, where there is no
// profile, because the cross-check dereferences it.
constexpr Adm_Profile_Row Mxf_Adm_Profile_Table[] = {
    {0x0402021101010000, u""},
    {0x0402021102010000, u"AdvSS Emission, Version 1, Level 0"},
    {0x0402021102020000, u"AdvSS Emission, Version 1, Level 1"},
    {0x0402021102030000, u"AdvSS Emission, Version 1, Level 2"},
    {0x0D02020101000000, u"EBU Production, Version 1"},
    {0x0E09010106010100, u"Dolby Atmos Master, Version 1"},
    {0x0E09010106010200, u"Dolby Atmos Master, Version 1"},
    {0x0E09010106020100, u"Dolby E Emission, Version 1, Level 1"},
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Choosers

void File_Mxf::Choose_Essence_Parser_By_Coding(Mxf_Essence& essence, Mxf_Descriptor* descriptor) {
    // With a negative parse speed no essence parser is made from the coding label. The container
    // chooser has no such test of its own, so calls that pass through here rely on this one.
    if (!descriptor || Parse_Speed_Value() < 0) return;
    const vosk::Unsigned128& label = descriptor->EssenceCompression;
    // These two labels have to be caught before the general decoding. The first would reach the
    // uncompressed picture branch with byte 12 equal to 02 and get no parser; the second has 0F in
    // byte 8 and would be sent to the container chooser.
    if (Product_Is_Alexa_Mini && (label.Low == 0x0401020102010203 || label.Low == 0x0F01020201010100)) {
        Make_Arriraw_Parser(essence, descriptor);
        return;
    }
    // Shifting High by 8 leaves bytes 0-6 and drops byte 7, the registry version, so labels that
    // differ in version alone are treated alike. A label that is not a coding label at all, such
    // as an unset one, falls back to the container label here. Past this point an unknown coding
    // yields no parser, apart from uncompressed sound, which asks the container too.
    if ((label.High >> 8) != 0x060E2B34040101 || Byte_Of(label, 8) != 0x04) {
        Choose_Essence_Parser_By_Container(essence, descriptor);
        return;
    }

    // Byte 9 separates picture (01) from sound (02), byte 11 uncompressed (01) from compressed
    // (02), byte 12 gives the family and bytes 13 and 14 the member. For example a Low half
    // starting 04 01 02 02 01 31 is picture, compressed, MPEG family, 31, and so goes to the AVC
    // maker.
    const std::uint8_t b9 = Byte_Of(label, 9), b10 = Byte_Of(label, 10), b11 = Byte_Of(label, 11);
    const std::uint8_t b12 = Byte_Of(label, 12), b13 = Byte_Of(label, 13), b14 = Byte_Of(label, 14);
    if (b10 != 0x02) return;

    // Picture essence coding (SMPTE RP 224 register, 04.01.02 family).
    if (b9 == 0x01) {
        if (b11 == 0x01) {
            if (b12 == 0x01)
                Make_Uncompressed_Picture_Parser(essence, descriptor);
            else if (b12 == 0x7F)
                Add_Placeholder_Parser(essence, StreamKind::Video, "RV24");
            return;
        }
        // Picture codings that are neither uncompressed nor compressed leave the essence without a
        // parser, and the container label is not consulted.
        if (b11 != 0x02) return;
        switch (b12) {
        case 0x01: // MPEG family
            if ((b13 >= 0x01 && b13 <= 0x04) || b13 == 0x11)
                Make_Mpegv_Parser(essence, descriptor);
            else if (b13 == 0x20)
                Make_Mpeg4v_Parser(essence);
            else if (b13 >= 0x30 && b13 <= 0x3F)
                Make_Avc_Parser(essence, descriptor);
            break;
        case 0x02: // DV family, whatever the variant
            Make_Dv_Parser(essence, descriptor);
            break;
        case 0x03:
            if (b13 == 0x01)
                Make_Jpeg2000_Parser(essence, descriptor);
            else if (b13 == 0x06)
                Make_ProRes_Parser(essence, descriptor);
            break;
        case 0x71:
            Make_Vc3_Parser(essence, descriptor);
            break;
        default:
            break;
        }
        return;
    }
    if (b9 != 0x02) return;

    // Sound essence coding.
    if (b11 == 0x01) {
        // Uncompressed sound: the container label says more (AES3 or BWF), otherwise the coding decides.
        const std::size_t before = essence.Parsers.size();
        // The chooser returns nothing, so the growth of the parser list is the sole sign that it
        // found a match. A maker that received null from its creation point counts as no match,
        // and the coding label then gets its turn.
        Choose_Essence_Parser_By_Container(essence, descriptor);
        if (essence.Parsers.size() != before) return;
        // Candidates are appended from the most specific to the plainest, with PCM last. Is_Set is
        // needed beside the lower bound because an unset channel count would otherwise pass as a
        // very large one.
        if (b12 == 0x01 || b12 == 0x7E || b12 == 0x7F) {
            const std::uint32_t channels = descriptor->ChannelCount;
            if (channels == 1) Make_Channel_Grouping_Parser(essence, descriptor);
            if (channels == 2) Make_St337_Parser(essence, descriptor);
            if (channels >= 2 && Is_Set(channels)) Make_Channel_Splitting_Parser(essence, descriptor);
            Make_Pcm_Parser(essence, descriptor);
        } else if (b12 == 0x02) {
            Make_Mga_Parser(essence, descriptor);
        } else {
            Make_Pcm_Parser(essence, descriptor);
        }
        return;
    }
    if (b11 != 0x02) return;
    if (b12 == 0x03) {
        if (b13 == 0x01) {
            if (b14 == 0x01) {
                // A-law unless the container is the AES3/BWF mapping, where the label is a PCM one misused.
                const std::uint64_t container_low = descriptor->EssenceContainer.Low;
                // After the shift by 16 the two low bytes are bytes 12 and 13 of the container
                // label, so 0D 01 03 01 02 06 03 00 gives 0206. Bytes 14 and 15 do not matter.
                if (((container_low >> 16) & 0xFFFF) == 0x0206)
                    Make_Pcm_Parser(essence, descriptor);
                else
                    Make_Alaw_Parser(essence, descriptor);
            } else if (b14 == 0x10) {
                Make_Pcm_Parser(essence, descriptor);
            }
        } else if (b13 == 0x02) {
            if (b14 == 0x01) {
                // Inside AES3 the compressed frames are wrapped in ST 337 bursts, so the bare AC-3
                // parser would not meet its own syncword at the start of the data. The MPEG audio
                // branch below makes the same distinction.
                if (descriptor->Is_Aes3)
                    Make_St337_Parser(essence, descriptor);
                else
                    Make_Ac3_Parser(essence);
            } else if (b14 >= 0x04 && b14 <= 0x06) {
                if (descriptor->Is_Aes3)
                    Make_St337_Parser(essence, descriptor);
                else
                    Make_Mpega_Parser(essence, descriptor);
            } else if (b14 == 0x0A) {
                Make_Iab_Parser(essence, descriptor);
            } else if (b14 == 0x1C) {
                // A single channel may hold half of the ST 337 stream, so it goes through the
                // grouping maker, which also adds a PCM candidate. Other channel counts, an unset
                // one included, get the ST 337 parser without PCM.
                if (descriptor->ChannelCount == 1)
                    Make_Channel_Grouping_Parser(essence, descriptor);
                else
                    Make_St337_Parser(essence, descriptor);
            }
        } else if ((b13 == 0x03 && b14 == 0x01) || (b13 == 0x04 && b14 >= 0x01 && b14 <= 0x08)) {
            // Mode 0 leaves the AAC stream format unnamed, since these coding labels are not
            // mapped to one here; the container chooser passes 3, 4 or 5 when its label names the
            // format.
            Make_Aac_Parser(essence, descriptor, 0);
        }
    } else if (b12 == 0x04 && (b13 == 0x03 || b13 == 0x04)) {
        Make_Aac_Parser(essence, descriptor, 0);
    }
}

// Works from the Low half of the container label alone and appends nothing for a mapping it does
// not know. The coding chooser depends on that silence to tell whether it must decide itself.
void File_Mxf::Choose_Essence_Parser_By_Container(Mxf_Essence& essence, Mxf_Descriptor* descriptor) {
    if (!descriptor) return;
    // Bytes 8-13 of the label; bytes 14 and 15 (wrapping and variant) do not change the parser.
    const std::uint64_t mapping = descriptor->EssenceContainer.Low >> 16;
    // The mapping holds 48 bits: the shift by 8 leaves bytes 8-12, which must be the generic
    // container prefix, and the low byte is byte 13. A Low half of 0D 01 03 01 02 06 03 00 gives
    // mapping 0D0103010206 and so case 06.
    if ((mapping >> 8) == 0x0D01030102) {
        switch (mapping & 0xFF) {
        case 0x01: // D-10
            // The same container label serves the picture and the sound of D-10, so the kind the
            // descriptor already holds makes the choice. A descriptor of another kind, or whose
            // kind is not yet set, gets no parser.
            if (descriptor->StreamKind == StreamKind::Video)
                Make_Mpegv_Parser(essence, descriptor);
            else if (descriptor->StreamKind == StreamKind::Audio)
                Make_St331_Parser(essence, descriptor);
            return;
        case 0x02: // DV-DIF
            Make_Dv_Parser(essence, descriptor);
            return;
        case 0x05:
            Make_Uncompressed_Picture_Parser(essence, descriptor);
            return;
        case 0x06: { // AES3 and BWF
            // One candidate is picked by channel count, then PCM is added whatever the count. Two
            // channels get the ST 337 candidate and no splitting one here, unlike in the coding
            // chooser, which adds both.
            const std::uint32_t channels = descriptor->ChannelCount;
            if (channels == 1)
                Make_Channel_Grouping_Parser(essence, descriptor);
            else if (channels == 2)
                Make_St337_Parser(essence, descriptor);
            else if (channels > 2 && Is_Set(channels))
                Make_Channel_Splitting_Parser(essence, descriptor);
            Make_Pcm_Parser(essence, descriptor);
            return;
        }
        case 0x0A:
            Make_Alaw_Parser(essence, descriptor);
            return;
        case 0x0C:
            Make_Jpeg2000_Parser(essence, descriptor);
            return;
        case 0x10:
            Make_Avc_Parser(essence, descriptor);
            return;
        case 0x11:
        case 0x1E:
            Make_Vc3_Parser(essence, descriptor);
            return;
        case 0x12:
            Make_Vc1_Parser(essence, descriptor);
            return;
        case 0x13:
            Make_Ttml_Parser(essence);
            return;
        case 0x16:
            Make_Aac_Parser(essence, descriptor, 3); // ADIF
            return;
        case 0x17:
            Make_Aac_Parser(essence, descriptor, 4); // ADTS
            return;
        case 0x18:
            Make_Aac_Parser(essence, descriptor, 5); // LATM/LOAS
            return;
        case 0x1C:
            Make_ProRes_Parser(essence, descriptor);
            return;
        case 0x1D:
            Make_Iab_Parser(essence, descriptor);
            return;
        case 0x20:
            Make_Hevc_Parser(essence, descriptor);
            return;
        case 0x21:
            Add_Placeholder_Parser(essence, StreamKind::Video, "JPEG XS");
            return;
        case 0x23:
            Make_Ffv1_Parser(essence, descriptor);
            return;
        case 0x25:
            Make_Mga_Parser(essence, descriptor);
            return;
        default:
            return;
        }
    }
    if (mapping == 0x0E0403010206) // Avid DNxHD
        Make_Vc3_Parser(essence, descriptor);
}

// Last source of information, the element key itself. It reads Current_Key, so it has to run while
// the key of this essence's element is the current one. The descriptor may be null: each maker
// called from here either ignores it or tests it.
void File_Mxf::Choose_Essence_Parser_By_Key(Mxf_Essence& essence, Mxf_Descriptor* descriptor) {
    const std::uint64_t low = Current_Key.Low;
    // ARRI cameras write ARRIRAW frames under a key of their own (element count and number ignored).
    if (Product_Is_Alexa_Mini && (low & 0xFFFFFFFFFF00FF00) == 0x0F01030101000100) {
        Make_Arriraw_Parser(essence, descriptor);
        return;
    }
    // Tested after the ARRI key, so ARRIRAW is still described with a negative parse speed; that
    // parser asks to finish at once and reads no frame.
    if (Parse_Speed_Value() < 0) return;

    // For a Low half of 0D 01 03 01 16 01 03 00 this gives family 0D010301, item 16 and element
    // 03, which is generic container sound and leads to PCM. Bytes 13 and 15, the element count
    // and number, are left out, so that the tracks of one type choose alike.
    const auto family = static_cast<std::uint32_t>(low >> 32);
    const auto item = static_cast<std::uint8_t>(low >> 24);   // byte 12, item type
    const auto element = static_cast<std::uint8_t>(low >> 8); // byte 14, element type
    // Both bounds are included.
    const auto in = [element](std::uint8_t first, std::uint8_t last) { return element >= first && element <= last; };

    if (family == 0x0D010301) {
        // Generic container and SDTI-CP items (SMPTE ST 379, ST 326).
        switch (item) {
        case 0x05: // CP picture
            if (element == 0x01) Make_Mpegv_Parser(essence, descriptor);
            return;
        case 0x06: // CP sound
            if (element == 0x10) Make_St331_Parser(essence, descriptor);
            return;
        case 0x07: { // CP data
            static constexpr struct {
                std::uint8_t Element;
                const char* Format;
            } Cp_Data[] = {{0x20, "VBI Line"}, {0x21, "ANC Packet"}, {0x22, "General Data"}, {0x40, "BWF"},
                           {0x41, "JFIF"},     {0x42, "TIFF"},       {0x78, "Control"}};
            // The loop goes on after a match, which is harmless because the element values in the
            // table are distinct: at most one placeholder is added.
            for (const auto& row : Cp_Data)
                if (row.Element == element) Add_Placeholder_Parser(essence, StreamKind::Other, row.Format);
            return;
        }
        case 0x14: // GC system: a nested MXF stream, unless this parser is itself nested
            // The test on Is_Sub_Parser limits the nesting. Without it a stream that holds further
            // system elements could make one File_Mxf inside another without end.
            if (element == 0x01 && !Is_Sub_Parser) Make_Nested_Mxf_Parser(essence);
            return;
        case 0x15: // GC picture
            if (element == 0x01)
                Add_Placeholder_Parser(essence, StreamKind::Video, "HDCAM");
            else if (in(0x02, 0x04))
                Make_Uncompressed_Picture_Parser(essence, descriptor);
            else if (in(0x05, 0x07)) {
                // MPEG-2, AVC or HEVC: the stream tells.
                Make_Mpegv_Parser(essence, descriptor);
                // All three makers set the same stream kind, so the order does not affect the
                // essence's kind, and one that gets null from its creation point leaves the others
                // in place.
                Make_Avc_Parser(essence, descriptor);
                Make_Hevc_Parser(essence, descriptor);
            } else if (in(0x08, 0x09))
                Make_Jpeg2000_Parser(essence, descriptor);
            else if (in(0x0A, 0x0B))
                Make_Vc1_Parser(essence, descriptor);
            else if (in(0x0C, 0x0D) || in(0x18, 0x19))
                Make_Vc3_Parser(essence, descriptor);
            else if (in(0x0E, 0x0F))
                Add_Placeholder_Parser(essence, StreamKind::Video, "TIFF");
            else if (in(0x10, 0x11))
                Add_Placeholder_Parser(essence, StreamKind::Video, "VC-2");
            else if (in(0x12, 0x13))
                Add_Placeholder_Parser(essence, StreamKind::Video, "ACES");
            else if (in(0x14, 0x16))
                Add_Placeholder_Parser(essence, StreamKind::Video, "VC-5");
            else if (element == 0x17)
                Make_ProRes_Parser(essence, descriptor);
            else if (in(0x1A, 0x1B))
                Add_Placeholder_Parser(essence, StreamKind::Video, "JPEG XS");
            else if (element == 0x1C)
                Make_Arriraw_Parser(essence, descriptor);
            else if (in(0x1D, 0x1E))
                Make_Ffv1_Parser(essence, descriptor);
            else if (element == 0x20)
                Add_Placeholder_Parser(essence, StreamKind::Video, "ARRICORE");
            return;
        case 0x16: // GC sound
            // The key does not tell the channel count, so these ranges lead to PCM by itself. Of
            // the three choosers, the two that read labels are the ones that add ST 337, grouping
            // or splitting candidates.
            if (in(0x01, 0x04) || in(0x0B, 0x0C))
                Make_Pcm_Parser(essence, descriptor);
            else if (in(0x05, 0x07)) {
                // The element type does not separate AAC from MPEG audio, so both are appended as
                // candidates.
                Make_Aac_Parser(essence, descriptor, 0);
                Make_Mpega_Parser(essence, descriptor);
            } else if (in(0x08, 0x0A))
                Make_Alaw_Parser(essence, descriptor);
            else if (element == 0x0D || element == 0x10)
                Make_Iab_Parser(essence, descriptor);
            else if (in(0x0E, 0x0F))
                Make_Mga_Parser(essence, descriptor);
            return;
        case 0x17: // GC data
            if (element == 0x01)
                Make_Vbi_Parser(essence);
            else if (element == 0x02)
                Make_Ancillary_Parser(essence);
            else if (in(0x05, 0x07))
                Add_Placeholder_Parser(essence, StreamKind::Other, "MPEG Data");
            else if (in(0x08, 0x0A))
                Make_Ancillary_Placeholder(essence);
            else if (element == 0x0B)
                Make_Ttml_Parser(essence);
            else if (element == 0x0D)
                Add_Placeholder_Parser(essence, StreamKind::Other, "Aux Data");
            else if (element == 0x0E)
                Add_Placeholder_Parser(essence, StreamKind::Other, "DMCVT");
            else if (element == 0x0F)
                Add_Placeholder_Parser(essence, StreamKind::Other, "Supplemental");
            else if (element == 0x10)
                Add_Placeholder_Parser(essence, StreamKind::Other, "Timed Events");
            return;
        case 0x18: // GC compound: DV-DIF (SMPTE ST 383)
            if (element == 0x01 || element == 0x02) Make_Dv_Parser(essence, descriptor);
            return;
        default:
            return;
        }
    }

    // Private keys.
    if (family == 0x0E040301 && item == 0x15 && in(0x05, 0x07))
        Make_Vc3_Parser(essence, descriptor);
    else if (family == 0x0E090502 && (item == 0x01 || item == 0x17) && element == 0x01)
        Make_DolbyVision_Isxd_Parser(essence, descriptor);
    else if (family == 0x0E090607 && item == 0x01 && element == 0x01)
        Make_DolbyVision_Phdr_Parser(essence, descriptor);
    else if (family == 0x0E230607 && item == 0x01 && element == 0x01)
        Make_HdrVivid_Parser(essence, descriptor);
}

// ---------------------------------------------------------------------------------------------------------------
// Makers

void File_Mxf::Append_Parser(Mxf_Essence& essence, std::unique_ptr<File__Analyze> parser) {
    // Lets a caller pass on the result of a creation point unchecked, as the FFV1 maker does.
    // Makers that set the stream kind or the caption flag test for null earlier, because those
    // changes must not happen without a parser.
    if (!parser) return;
    // Demux copy: with unpacketized demux the essence parser demuxes its frames itself.
    if (Per_File_Config && Per_File_Config->Get_File_Demux_Unpacketize()) parser->Demux_Level_Mask = 2;
    essence.Parsers.push_back(std::move(parser));
}

// Stands in for formats whose payload is not decoded: an unknown-type parser is given one stream
// with its format filled in beforehand, so the format is reported from the label or key alone. A
// null format leaves the stream without one. The unknown parser is used at once, so its creation
// point has to return an object.
void File_Mxf::Add_Placeholder_Parser(Mxf_Essence& essence, StreamKind kind, const char* format) {
    essence.StreamKind = kind;
    auto parser = Make_Unknown_Parser();
    // The sub-parser is started before a stream is created in it, the order the other makers that
    // fill a parser by hand keep too.
    Start_Sub_Parser(parser.get());
    const std::uint64_t position = parser->Create_Stream(kind);
    if (format && position != No_Value) {
        vosk::WideString text;
        text.Decode_Utf8(format);
        parser->Fill_Field(kind, position, Get_Generic_Field_Index(kind, completion::Generic_Format), text);
    }
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Aac_Parser(Mxf_Essence& essence, Mxf_Descriptor*, std::uint8_t mode) {
    // The qualification is needed: inside the class the plain name finds the member function and
    // hides the namespace function that creates the parser. The other makers qualify their calls
    // for the same reason.
    std::unique_ptr<File__Analyze> parser = orbicle::Make_Aac_Parser(mode, 0);
    // Leaving before the stream kind is set keeps the essence exactly as it was. The makers built
    // on a creation point that may answer null follow this pattern.
    if (!parser) return;
    essence.StreamKind = StreamKind::Audio;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Ac3_Parser(Mxf_Essence& essence) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_Ac3_Parser(0, false);
    if (!parser) return;
    essence.StreamKind = StreamKind::Audio;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Alaw_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    Add_Placeholder_Parser(essence, StreamKind::Audio, "Alaw");
}

// The ancillary-data parser is one for the whole file: every ANC essence lists it, File_Mxf owns it (its
// destructor lets the essences' entries go before destroying it).
void File_Mxf::Make_Ancillary_Parser(Mxf_Essence& essence) {
    // Created on first need and then shared, so data from several ANC essences and from MPEG video
    // user data reaches the same object.
    if (!Ancillary_Parser) Ancillary_Parser = orbicle::Make_Ancillary_Parser();
    if (!Ancillary_Parser) return;
    // Two choosers or two labels may lead here for one essence. Without this test the shared
    // parser would be listed twice and the list would hold two entries for one object.
    for (const auto& parser : essence.Parsers)
        if (parser.get() == Ancillary_Parser.get()) return;
    // The entry is built from a bare pointer and so looks like an owner although File_Mxf is the
    // real one. Code that removes or clears entries of Parsers has to release this one instead of
    // destroying it, or the parser is deleted twice. Going round Append_Parser also leaves its
    // demux setting untouched.
    essence.Parsers.emplace_back(Ancillary_Parser.get());
    Essence_May_Carry_Captions = true;
}

// Here the muxing mode is filled instead of a format, which is why the general placeholder maker
// is not used.
void File_Mxf::Make_Ancillary_Placeholder(Mxf_Essence& essence) {
    auto parser = Make_Unknown_Parser();
    Start_Sub_Parser(parser.get());
    const std::uint64_t position = parser->Create_Stream(StreamKind::Other);
    if (position != No_Value) parser->Fill_Field_By_Name(StreamKind::Other, position, "MuxingMode", u"xANC");
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Arriraw_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor) {
    essence.StreamKind = StreamKind::Video;
    auto parser = Make_Unknown_Parser();
    Start_Sub_Parser(parser.get());
    // Start_Sub_Parser may already have left the parser accepted, hence the test. The parser is
    // accepted, given its stream and filled before it is asked to finish, and it joins the essence
    // last.
    if (!parser->Is_Accepted()) parser->Accept_Parser();
    const std::uint64_t position = parser->Create_Stream(StreamKind::Video);
    if (position != No_Value) {
        // Clearing the low byte lets every variant of the label match: 04 01 02 01 02 01 02 03
        // becomes 04 01 02 01 02 01 02 00 and is reported as HDE. The other label accepted by the
        // coding chooser, or no descriptor, gives plain ARRIRAW.
        const bool hde =
            descriptor && (descriptor->EssenceCompression.Low & ~std::uint64_t(0xFF)) == 0x0401020102010200;
        parser->Fill_Field(StreamKind::Video, position,
                           Get_Generic_Field_Index(StreamKind::Video, completion::Generic_Format),
                           hde ? u"ARRIRAW HDE" : u"ARRIRAW");
    }
    // The frames say nothing more: the stream is described by the headers only.
    parser->Request_Finish();
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Avc_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_Avc_Parser(false, false);
    if (!parser) return;
    essence.StreamKind = StreamKind::Video;
    // The flag belongs to the whole file and the makers here only raise it, so one essence able to
    // carry captions is enough.
    Essence_May_Carry_Captions = true;
    Append_Parser(essence, std::move(parser));
}

// A mono track that may be one half of a channel pair carrying SMPTE ST 337: the first channel's parser holds the
// grouping state, the second channel's parser shares it.
void File_Mxf::Make_Channel_Grouping_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor) {
    // The low byte of the current key is the element number, so this maker has to run while the
    // key of its own element is current. The number's parity decides which half of the pair the
    // track is.
    const auto number = static_cast<std::uint8_t>(Current_Key.Low);
    constexpr std::uint8_t Audio_Bit = 1u << static_cast<unsigned>(StreamKind::Audio);
    // Recorded before the index is computed, so a number of 0 never reaches the subtraction below.
    // The bit stays set for later elements: numbers 1 and 2 normally become indexes 0 and 1, but
    // once 0 was met, 0 and 1 do.
    if (number == 0) Zero_Element_Kinds |= Audio_Bit;
    // Element numbers count from 1 unless an audio element numbered 0 was met.
    const std::uint8_t index = (Zero_Element_Kinds & Audio_Bit) ? number : static_cast<std::uint8_t>(number - 1);

    // A block of up to 4 bytes is taken as one channel's sample, a larger one is halved as if it
    // covered both channels: 3 bytes give 24 bits, and so do 6.
    const std::uint16_t bit_depth =
        descriptor ? static_cast<std::uint16_t>((descriptor->BlockAlign > 4 ? 4 : 8) * (descriptor->BlockAlign % 256))
                   : 0;
    const std::uint8_t endianness = Endianness_Of(descriptor);
    std::unique_ptr<File__Analyze> parser;
    if (index % 2) {
        // Second channel: the essence of the previous track number must hold the first channel's parser.
        std::uint32_t track_number = static_cast<std::uint32_t>(Current_Key.Low);
        // The essence does not hold its own track number, so it is found by comparing addresses in
        // the map. That needs a reference to the record stored in Essences, not a copy; for any
        // other record the number from the current key is kept.
        for (const auto& [key, record] : Essences)
            if (&record == &essence) track_number = key;
        const auto previous = Essences.find(track_number - 1);
        // More than one parser means the first channel still has its grouping parser beside PCM
        // and has not been narrowed to one. The grouping parser is expected at the front, so it
        // must stay the first one appended. If any condition fails, this channel gets PCM alone.
        if (previous != Essences.end() && previous->second.Parsers.size() > 1 && previous->second.Grouping_Started)
            parser = orbicle::Make_ChannelGrouping_Parser(true, previous->second.Parsers.front().get(),
                                                          essence.TrackID - 1, 2, bit_depth, endianness, 0);
    } else {
        parser = orbicle::Make_ChannelGrouping_Parser(false, nullptr, 0, 2, bit_depth, endianness,
                                                      Sampling_Rate_16(descriptor));
        // Set only once a parser exists, because the second channel reads it as proof that the
        // front parser holds the grouping state.
        if (parser) essence.Grouping_Started = true;
    }
    if (parser) {
        essence.StreamKind = StreamKind::Audio;
        Append_Parser(essence, std::move(parser));
    }
    // Added last in every case. With a grouping parser already listed, the PCM maker sees a list
    // that is not empty and does not settle after one frame, except for the ARRI camera.
    Make_Pcm_Parser(essence, descriptor);
}

void File_Mxf::Make_Channel_Splitting_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor) {
    // Fewer than 2 channels leave nothing to split, and the upper limit also turns away an unset
    // count. Outside the range, or without a descriptor, the essence gets just the PCM parser.
    if (descriptor && descriptor->ChannelCount >= 2 && descriptor->ChannelCount <= 255) {
        const std::uint32_t channels = descriptor->ChannelCount;
        std::uint16_t bit_depth = 0;
        // The block align covers all channels, so 24 bytes for 8 channels give 24 bits per sample.
        // From 64 up, which takes in the unset value 0xFFFF, the quantization is used instead, and
        // 0 is passed when that is unset too.
        if (descriptor->BlockAlign < 64)
            bit_depth = static_cast<std::uint16_t>(descriptor->BlockAlign * 8u / channels);
        else if (Is_Set(descriptor->QuantizationBits))
            bit_depth = Clamp_16(descriptor->QuantizationBits);
        std::unique_ptr<File__Analyze> parser = orbicle::Make_ChannelSplitting_Parser(
            vosk::WideString(), bit_depth, Endianness_Of(descriptor), static_cast<std::uint16_t>(channels),
            Sampling_Rate_16(descriptor), true);
        if (parser) {
            essence.StreamKind = StreamKind::Audio;
            Append_Parser(essence, std::move(parser));
        }
    }
    Make_Pcm_Parser(essence, descriptor);
}

void File_Mxf::Make_DolbyVision_Isxd_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_DolbyVisionMetadata_Parser();
    if (!parser) return;
    essence.StreamKind = StreamKind::Other;
    // The infos are written after the null test, so an essence whose elements will be skipped is
    // not labelled with a muxing mode.
    essence.Infos["MuxingMode"] = u"ISXD";
    essence.Infos["MuxingMode_MoreInfo"] = u"Contains additional metadata for other tracks";
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_DolbyVision_Phdr_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_DolbyVisionMetadata_Parser();
    if (!parser) return;
    essence.StreamKind = StreamKind::Other;
    essence.Infos["MuxingMode"] = u"PHDR";
    essence.Infos["MuxingMode_MoreInfo"] = u"Contains additional metadata for other tracks";
    Append_Parser(essence, std::move(parser));
}

// DV reaches File_DvDif untouched, without even the demux copy: the frames carry everything the DV parser needs
// (system, rate, audio).
void File_Mxf::Make_Dv_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    essence.StreamKind = StreamKind::Video;
    essence.Parsers.push_back(std::make_unique<File_DvDif>());
}

void File_Mxf::Make_Ffv1_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor) {
    // Remembered so that the steps below can tell whether a ready-made parser was attached, and
    // whether anything was added at all.
    const std::size_t before = essence.Parsers.size();
    if (descriptor) {
        // The FFV1 sub-descriptor's configuration record already made the parser.
        if (descriptor->Parser) {
            // Moving the parser leaves the descriptor without one. A second essence that uses the
            // same descriptor therefore falls through to a newly created parser, which has not
            // seen the configuration record.
            essence.Parsers.push_back(std::move(descriptor->Parser));
        } else {
            // Sub-descriptors are references by UID. One that is not in the map is passed over,
            // and the first that still holds a parser ends the search.
            for (const vosk::Unsigned128& uid : descriptor->SubDescriptors) {
                const auto sub = Descriptors.find(uid);
                if (sub != Descriptors.end() && sub->second.Parser) {
                    essence.Parsers.push_back(std::move(sub->second.Parser));
                    break;
                }
            }
        }
    }
    // Fallback without a configuration record: the picture size from the descriptor, or zeros, is
    // all the parser gets. Append_Parser ignores a null result, so the size comparison that
    // follows decides whether the essence becomes video.
    if (essence.Parsers.size() == before)
        Append_Parser(essence, orbicle::Make_Ffv1_Parser(descriptor ? descriptor->Width : 0,
                                                         descriptor ? descriptor->Height : 0));
    if (essence.Parsers.size() != before) essence.StreamKind = StreamKind::Video;
}

void File_Mxf::Make_HdrVivid_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_HdrVividMetadata_Parser();
    if (!parser) return;
    essence.StreamKind = StreamKind::Other;
    essence.Infos["MuxingMode_MoreInfo"] = u"Contains additional metadata for other tracks";
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Hevc_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_Hevc_Parser();
    if (!parser) return;
    essence.StreamKind = StreamKind::Video;
    Essence_May_Carry_Captions = true;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Iab_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_Iab_Parser();
    if (!parser) return;
    essence.StreamKind = StreamKind::Audio;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Jpeg2000_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor) {
    // Both fields of an interlaced frame in one element (ScanType "Interlaced" or frame layout 4).
    const bool two_fields = descriptor && (descriptor->Has_Interlaced_ScanType() || descriptor->Jpeg2000_Layout == 4);
    // two_fields can be true only with a descriptor, which is why the sample rate is read without
    // another null test. Without a descriptor the layout is passed as 0xFF.
    std::unique_ptr<File__Analyze> parser =
        orbicle::Make_Jpeg_Parser(StreamKind::Video, two_fields, descriptor ? descriptor->Jpeg2000_Layout : 0xFF,
                                  two_fields ? descriptor->SampleRate : 0);
    if (!parser) return;
    // Set whatever the demux configuration says, while Append_Parser sets the same value only for
    // unpacketized demux.
    if (two_fields) parser->Demux_Level_Mask = 2;
    essence.StreamKind = StreamKind::Video;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Mga_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_Mga_Parser();
    if (!parser) return;
    essence.StreamKind = StreamKind::Audio;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Mpega_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_Mpega_Parser(false);
    if (!parser) return;
    essence.StreamKind = StreamKind::Audio;
    Append_Parser(essence, std::move(parser));
}

// The MPEG video parser hands the ancillary data of its user data to the file's shared ancillary parser.
void File_Mxf::Make_Mpegv_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    // The address of the owning pointer is passed, not the pointer, because the ancillary parser
    // may not exist yet when the video parser is made.
    std::unique_ptr<File__Analyze> parser = orbicle::Make_Mpegv_Parser(false, false, &Ancillary_Parser, false);
    if (!parser) return;
    essence.StreamKind = StreamKind::Video;
    Essence_May_Carry_Captions = true;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Mpeg4v_Parser(Mxf_Essence& essence) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_Mpeg4v_Parser(true);
    if (!parser) return;
    essence.StreamKind = StreamKind::Video;
    // The parser has to be started before it is prepared for frame input, and both come before it
    // is handed over to the essence.
    Start_Sub_Parser(parser.get());
    Init_Mpeg4v_For_Frame_Input(*parser);
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Nested_Mxf_Parser(Mxf_Essence& essence) {
    // File_Mxf is part of the library, so there is no null case. The key chooser makes the call
    // only from a parser that is not itself nested.
    Append_Parser(essence, std::make_unique<File_Mxf>());
}

void File_Mxf::Make_Pcm_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor) {
    std::uint8_t channels = 0;
    std::uint32_t sampling_rate = 0;
    std::uint64_t bit_depth = 0, significant_bits = 0;
    if (descriptor) {
        // The channel count comes from the info text here, not from ChannelCount. It stays 0 when
        // the text is absent, and the divisions below are guarded against that.
        if (const vosk::WideString* text = Find_Info(descriptor, "Channel(s)")) channels = text->Parse_Int8u();
        const bool block_align_set = descriptor->BlockAlign != 0xFFFF;
        const bool quantization_set = Is_Set(descriptor->QuantizationBits);
        // A block align written for one channel of a multichannel track.
        if (channels >= 2 && block_align_set && quantization_set &&
            descriptor->BlockAlign * 8ull == descriptor->QuantizationBits) {
            // Two channels with a block align of 3 and 24-bit samples become a block align of 6.
            // The descriptor itself is changed, so later readers see the new value. A second call
            // does nothing more, since 6 x 8 no longer equals 24. The limit keeps the result below
            // 0xFFFF, which means unset.
            const std::uint64_t whole = std::uint64_t(descriptor->BlockAlign) * channels;
            if (whole < 0xFFFF) descriptor->BlockAlign = static_cast<std::uint16_t>(whole);
        }
        if (const vosk::WideString* text = Find_Info(descriptor, "SamplingRate")) sampling_rate = text->Parse_Int32u();
        // Sources in order of preference: the block align shared among the channels (6 bytes for 2
        // channels give 24 bits), then a quantization below 256, which also excludes an unset one,
        // then the info text. With none of them the depth is 0.
        if (channels != 0 && block_align_set)
            bit_depth = descriptor->BlockAlign * 8ull / channels;
        else if (descriptor->QuantizationBits < 256)
            bit_depth = descriptor->QuantizationBits;
        else if (const vosk::WideString* text = Find_Info(descriptor, "BitDepth"))
            bit_depth = text->Parse_Int8u();
        // Detects samples padded to a larger container. With 2 channels, a block align of 8 and
        // 24-bit quantization, 48 differs from 64, so 24 bits are significant in a container of
        // 32. When the two sides agree, significant_bits stays 0.
        if (channels != 0 && block_align_set && quantization_set &&
            std::uint64_t(descriptor->QuantizationBits) * channels != descriptor->BlockAlign * 8ull) {
            significant_bits = descriptor->QuantizationBits < 256 ? descriptor->QuantizationBits : bit_depth;
            bit_depth = descriptor->BlockAlign * 8ull / channels;
        }
    }
    // PCM alone (no candidate beside it) or from an ARRI camera: one frame is enough to describe it.
    const std::uint64_t frames_to_fill = Product_Is_Alexa_Mini || essence.Parsers.empty() ? 1 : 0;
    // The frame limit just computed depends on the list as it is before this parser joins it,
    // which is why makers that add other candidates append PCM last.
    std::unique_ptr<File__Analyze> parser =
        orbicle::Make_Pcm_Parser(vosk::WideString(), Endianness_Of(descriptor), Clamp_16(bit_depth),
                                 Clamp_16(significant_bits), channels, sampling_rate, frames_to_fill);
    if (!parser) return;
    essence.StreamKind = StreamKind::Audio;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_ProRes_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_ProRes_Parser();
    if (!parser) return;
    essence.StreamKind = StreamKind::Video;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_St331_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor) {
    // An unset quantization is passed as 0 so that its marker value is not taken for a real bit
    // depth.
    const std::uint32_t bits = descriptor && Is_Set(descriptor->QuantizationBits) ? descriptor->QuantizationBits : 0;
    std::unique_ptr<File__Analyze> parser = orbicle::Make_SmpteSt0331_Parser(bits);
    if (!parser) return;
    essence.StreamKind = StreamKind::Audio;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_St337_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor) {
    std::uint16_t container_bit_depth = 0;
    if (descriptor) {
        // Half of the block's bits, since ST 337 data here spans two channels: a block align of 6
        // gives 24 and one of 8 gives 32. Values from 64 up, the unset 0xFFFF among them, use the
        // quantization, and 0 remains if that is unset.
        if (descriptor->BlockAlign < 64)
            container_bit_depth = static_cast<std::uint16_t>(descriptor->BlockAlign * 4u);
        else if (Is_Set(descriptor->QuantizationBits))
            container_bit_depth = Clamp_16(descriptor->QuantizationBits);
    }
    std::unique_ptr<File__Analyze> parser =
        orbicle::Make_SmpteSt0337_Parser(container_bit_depth, true, Endianness_Of(descriptor));
    if (!parser) return;
    essence.StreamKind = StreamKind::Audio;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Ttml_Parser(Mxf_Essence& essence) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_Ttml_Parser();
    if (!parser) return;
    essence.StreamKind = StreamKind::Text;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Uncompressed_Picture_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    Add_Placeholder_Parser(essence, StreamKind::Video, "YUV");
}

void File_Mxf::Make_Vbi_Parser(Mxf_Essence& essence) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_Vbi_Parser();
    if (!parser) return;
    // Raised because VBI lines can carry captions, after the null test so that it is not set for
    // data that will be skipped.
    Essence_May_Carry_Captions = true;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Vc1_Parser(Mxf_Essence& essence, Mxf_Descriptor*) {
    std::unique_ptr<File__Analyze> parser = orbicle::Make_Vc1_Parser();
    if (!parser) return;
    essence.StreamKind = StreamKind::Video;
    Append_Parser(essence, std::move(parser));
}

void File_Mxf::Make_Vc3_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor) {
    // A rate of 0 stands for no descriptor, as happens when the key alone selected this parser.
    std::unique_ptr<File__Analyze> parser = orbicle::Make_Vc3_Parser(descriptor ? descriptor->SampleRate : 0);
    if (!parser) return;
    essence.StreamKind = StreamKind::Video;
    Append_Parser(essence, std::move(parser));
}

// ---------------------------------------------------------------------------------------------------------------
// Descriptor helpers

void File_Mxf::Parse_Descriptor_Flag() {
    std::uint8_t value = 0;
    // The byte is consumed to keep the read position right, and its meaning goes to the trace
    // only: nothing is stored in the descriptor. Any value other than 0 counts as yes.
    Read_UInt8(value, "Data");
    if (Trace_Active) Trace_ElementInfo_Add_Text(value ? "Yes" : "No");
}

void File_Mxf::Parse_Coded_Content_Kind() {
    std::uint8_t value = 0;
    Read_UInt8(value, "Data");
    if (Trace_Active) Trace_ElementInfo_Add_Text(value == 1 ? "Progressive" : value == 2 ? "Interlaced" : "");
    // The read comes first so that the byte is consumed even when the element's content is not to
    // be used. Current_Descriptor must not be called earlier either, as it would create an entry.
    if (!Is_Element_Usable()) return;
    Mxf_Descriptor& descriptor = Current_Descriptor();
    // The first known scan type wins. This also protects the heights: a second pass over an
    // interlaced descriptor would double them again.
    if (!descriptor.ScanType.empty()) return;
    // A height of 540 becomes 1080. Unset heights are left alone, and so are those from 0x80000000
    // up, whose double would not fit in 32 bits.
    if (value == 2) {
        // Heights were given per field: the frame has twice as many lines.
        for (std::uint32_t* height :
             {&descriptor.Height, &descriptor.Height_Display, &descriptor.Height_Display_Offset})
            if (Is_Set(*height) && *height < 0x80000000u) *height *= 2;
    }
    // A value other than 1 or 2 stores an empty text, so a later element can still supply the scan
    // type.
    descriptor.ScanType = value == 1 ? u"Progressive" : value == 2 ? u"Interlaced" : u"";
}

Mxf_Descriptor& File_Mxf::Current_Descriptor() {
    // Creates an empty descriptor the first time an instance UID is seen, so handlers can store
    // properties in whatever order they arrive. Current_InstanceUID has to be that of the set
    // being read.
    return Descriptors[Current_InstanceUID];
}

// Turns the black, white and chroma levels into "Limited", "Full" or, failing both, a text listing
// the numbers. The caller may give a bit depth, which takes precedence over the stored one; 0 or
// an unset value means to use the stored one. If neither is known, the named ranges are not tried.
void File_Mxf::Deduce_Colour_Range(Mxf_Descriptor* descriptor, bool force, std::uint32_t bit_depth) {
    if (!descriptor) return;
    if (const vosk::WideString* text = Find_Info(descriptor, "BitDepth")) {
        const std::uint32_t stored = text->Parse_Int32u();
        if (bit_depth == 0 || !Is_Set(bit_depth)) {
            bit_depth = stored;
        } else if (force && bit_depth != stored && Last_Stream_Kind != StreamKind::None &&
                   Last_Stream_Position != No_Value) {
            // The caller's depth goes on being used for the levels, and the stored one, which
            // differs, is reported as the container's. This is done only when forced and when
            // there is a last stream to write to.
            Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "BitDepth_Container", *text);
        }
    }

    const std::uint32_t black = descriptor->BlackRefLevel, white = descriptor->WhiteRefLevel;
    const std::uint32_t range = descriptor->ColorRange;
    const bool rgba = descriptor->Type == 3;
    // Below 8 the unsigned subtraction would wrap and make the shift invalid, so the bounds must
    // be tested first. Other depths go straight to the numeric text.
    if (bit_depth >= 8 && bit_depth <= 16) {
        // ITU-R BT.601/709 levels at 8 bits, scaled to the bit depth.
        const std::uint32_t e = 1u << (bit_depth - 8);
        // At 10 bits the factor is 4, so limited range means black 64, white 940 and a chroma
        // range of 897. For RGBA the chroma range is not compared.
        if (black == 16 * e && white == 235 * e && (rgba || range == 224 * e + 1)) {
            descriptor->Infos["colour_range"] = u"Limited";
            return;
        }
        // At 10 bits this asks for black 0, white 1023 and a chroma range of 1024.
        if (black == 0 && white == 256 * e - 1 && (rgba || range == 256 * e)) {
            descriptor->Infos["colour_range"] = u"Full";
            return;
        }
    }
    // Reached when the levels match neither range. Unless forced, black and white must both be
    // set, and the chroma range as well for anything but RGBA, so a half-read descriptor gets no
    // text yet. Black 64, white 1023 and range 897 give "Min: 64, Max: 1023, Chroma range: 897".
    if ((force || (Is_Set(black) && Is_Set(white))) && (rgba || Is_Set(range))) {
        std::string text;
        const auto add = [&text](const char* name, std::uint32_t value) {
            // When forced, some levels may still be unset; they are left out of the text, so their
            // marker values are not printed.
            if (!Is_Set(value)) return;
            if (!text.empty()) text += ", ";
            text += name;
            text += std::to_string(value);
        };
        add("Min: ", black);
        add("Max: ", white);
        add("Chroma range: ", range);
        if (!text.empty()) descriptor->Infos["colour_range"].Decode_Utf8(text);
    }
}

// The ADM profiles the container lists against those the ADM content declares.
void File_Mxf::Crosscheck_Adm_Profiles() {
    // The comparison needs ADM content and exactly one list of labels, because the profiles are
    // read below from the first audio stream alone.
    if (!Adm_Parser || Adm_Profile_Labels.size() != 1) return;

    bool unlisted_label = false;
    // A set, so that two labels with the same profile name, such as the two for Dolby Atmos
    // Master, ask for one declaration in the ADM content and not two.
    std::set<vosk::WideString> listed;
    for (const vosk::Unsigned128& label : Adm_Profile_Labels.begin()->second) {
        const Adm_Profile_Row* row = nullptr;
        for (const Adm_Profile_Row& candidate : Mxf_Adm_Profile_Table)
            if (candidate.Low == label.Low) {
                row = &candidate;
                break;
            }
        if (!row)
            unlisted_label = true;
        else if (*row->Name)
            listed.insert(vosk::WideString(std::u16string(row->Name)));
    }
    // With no named profile on the container side there is nothing to compare, and profiles found
    // in the ADM content are not reported.
    if (listed.empty()) return;

    std::multiset<vosk::WideString> found;
    if (Adm_Parser->Count_Streams(StreamKind::Audio) != 0) {
        // With a stream position given, the count is that of the stream's fields, which are then
        // scanned by name, since the number of profile fields is not known beforehand.
        const std::uint64_t fields = Adm_Parser->Count_Streams(StreamKind::Audio, 0);
        for (std::uint64_t index = 0; index < fields; ++index) {
            const vosk::WideString& name =
                Adm_Parser->Get_Field_By_Index(StreamKind::Audio, 0, index, InfoColumn::Name);
            // The prefix has 21 characters, so a length of 22 or 23 leaves room for an index of
            // one or two characters: "AdmProfile AdmProfile0" passes, while longer names that go
            // on to a sub-field do not.
            const bool numbered =
                (name.size() == 22 || name.size() == 23) && name.starts_with(u"AdmProfile AdmProfile");
            if (name == u"AdmProfile" || numbered)
                found.insert(Adm_Parser->Get_Field_By_Index(StreamKind::Audio, 0, index));
        }
    }

    const auto message = [this](const vosk::WideString& name, const char* tail) {
        // The opening quote is written here and the closing one begins each tail, so a new tail
        // has to start with a quote. The message is attached to the ADM parser, not to this one.
        Adm_Parser->Add_Conformance_Message("Crosscheck AdmProfile", "\"" + name.Encode_Utf8() + tail, 0);
    };
    for (const vosk::WideString& name : listed) {
        // Erasing through the iterator removes one entry, so what remains afterwards is the
        // declarations that no listed name has matched. The second pass depends on this one having
        // run.
        const auto hit = found.find(name);
        if (hit != found.end())
            found.erase(hit);
        else
            message(name, "\" is listed in the container but not found in the ADM content");
    }
    // An unrecognised label might stand for one of the remaining profiles, so it cannot be said
    // that the container does not list them. The first pass is not affected by this doubt.
    if (unlisted_label) return;
    for (const vosk::WideString& name : found)
        for (const Adm_Profile_Row& row : Mxf_Adm_Profile_Table)
            if (name == row.Name) {
                // Only names known to the table are reported; a declared profile outside it passes
                // without a message. The break avoids a repeated message for a name that stands in
                // two rows.
                message(name, "\" is not listed in the container but found in the ADM content");
                break;
            }
}

} // namespace orbicle
