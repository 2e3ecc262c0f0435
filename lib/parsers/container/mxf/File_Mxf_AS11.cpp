// AS-11 Core, AS-11 Segmentation and UK DPP descriptive-metadata frameworks. Their elements carry dynamic local
// tags: an element is known by the label its tag has in the primer pack, never by the tag value.
#include "parsers/container/mxf/File_Mxf.h"

#include "Smpte_Timecode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

namespace orbicle {

namespace {

// Label bytes 9-16 of the elements, without their last varying byte.
constexpr std::uint64_t Core_Element = 0x0D01070B01010100;         // nn in byte 16
constexpr std::uint64_t Segmentation_Element = 0x0D01070B02010100; // nn in byte 16
constexpr std::uint64_t UKDPP_Element = 0x0D0C010101010000;        // nn in byte 15

// Mxf_AS11::Type holds one of these three values, set by Parse_AS11_Tag. Fill_Mxf_AS11_Metadata
// picks its branch by it, so a record with another Type adds no framework fields to the stream.
constexpr std::uint32_t Type_Core = 1;
constexpr std::uint32_t Type_Segmentation = 2;
constexpr std::uint32_t Type_UKDPP = 3;

} // namespace

// Selects the branch of Read_AS11_Element, and with it the member pointer of the table row that is
// used. Reader hands the value to a File_Mxf method of its own, for values such as a two-part
// version or a ratio that fit none of the plain forms.
enum class As11_Read : std::uint8_t { Text, Byte, Boolean, UInt16, UInt64, Reader };

// One element: how its value is read and where it is kept. Names, when given, are the texts of the byte values
// below Name_Count; with Named_Only a byte without a name is not kept.
struct Mxf_AS11_Element {
    // Compared with the low half of the registered label, that is its bytes 9 to 16. It has to be
    // unique within one table, because the search stops at the first match.
    std::uint64_t Low = 0;
    As11_Read How = As11_Read::Text;
    // Only the pointer that belongs to How is set in a row, and the others stay null.
    // Read_AS11_Element uses it without a check, so a row whose How and pointer disagree would go
    // through a null member pointer. Boolean has no pointer of its own and shares Byte.
    vosk::WideString Mxf_AS11::*Text = nullptr;
    std::uint8_t Mxf_AS11::*Byte = nullptr;
    std::uint16_t Mxf_AS11::*UInt16 = nullptr;
    std::uint64_t Mxf_AS11::*UInt64 = nullptr;
    const char* const* Names = nullptr;
    // Must not exceed the length of the Names array, since every value below it is used as an
    // index. At 0 no name is looked up and Names may stay null.
    std::uint8_t Name_Count = 0;
    bool Named_Only = false;
    void (File_Mxf::*Reader)() = nullptr;
};

namespace {

// The base ends in a zero byte, so the OR simply puts nn there: Core(0x0A) is 0x0D01070B0101010A.
constexpr std::uint64_t Core(std::uint8_t nn) {
    return Core_Element | nn;
}
constexpr std::uint64_t Segmentation(std::uint8_t nn) {
    return Segmentation_Element | nn;
}
// Here the number sits one byte higher and the last byte stays 0: UKDPP(0x1D) is
// 0x0D0C010101011D00. The cast widens nn before the shift, and the shift binds tighter than the
// OR.
constexpr std::uint64_t UKDPP(std::uint8_t nn) {
    return UKDPP_Element | std::uint64_t(nn) << 8;
}

using M = Mxf_AS11;
using F = File_Mxf;
using R = As11_Read;

// A new element of a plain form needs only a row here and a field in Mxf_AS11. The row makes it
// read and stored, but it reaches the output only through a line in the fill code further down,
// which does not walk these tables.
const Mxf_AS11_Element Core_Elements[] = {
    {.Low = Core(0x01), .How = R::Text, .Text = &M::SeriesTitle},
    {.Low = Core(0x02), .How = R::Text, .Text = &M::ProgrammeTitle},
    {.Low = Core(0x03), .How = R::Text, .Text = &M::EpisodeTitleNumber},
    {.Low = Core(0x04), .How = R::Text, .Text = &M::ShimName},
    {.Low = Core(0x05),
     .How = R::Byte,
     .Byte = &M::AudioTrackLayout,
     .Names = Mxf_AS11_Audio_Track_Layout_Names,
     .Name_Count = Mxf_AS11_Audio_Track_Layout_Count},
    {.Low = Core(0x06), .How = R::Text, .Text = &M::PrimaryAudioLanguage},
    {.Low = Core(0x07), .How = R::Boolean, .Byte = &M::ClosedCaptionsPresent},
    {.Low = Core(0x08),
     .How = R::Byte,
     .Byte = &M::ClosedCaptionsType,
     .Names = Mxf_AS11_Caption_Type_Names,
     .Name_Count = 2},
    {.Low = Core(0x09), .How = R::Text, .Text = &M::ClosedCaptionsLanguage},
    {.Low = Core(0x0A), .How = R::Reader, .Reader = &F::Read_AS11_ShimVersion},
};

const Mxf_AS11_Element Segmentation_Elements[] = {
    {.Low = Segmentation(0x01), .How = R::UInt16, .UInt16 = &M::PartNumber},
    {.Low = Segmentation(0x02), .How = R::UInt16, .UInt16 = &M::PartTotal},
};

// ThreeDType is the one row with Named_Only: a byte of 4 or more leaves the field as it was. The
// other named bytes are stored whatever their value, and the fill step leaves out those that have
// no name.
const Mxf_AS11_Element UKDPP_Elements[] = {
    {.Low = UKDPP(0x01), .How = R::Text, .Text = &M::ProductionNumber},
    {.Low = UKDPP(0x02), .How = R::Text, .Text = &M::Synopsis},
    {.Low = UKDPP(0x03), .How = R::Text, .Text = &M::Originator},
    {.Low = UKDPP(0x04), .How = R::UInt16, .UInt16 = &M::CopyrightYear},
    {.Low = UKDPP(0x05), .How = R::Text, .Text = &M::OtherIdentifier},
    {.Low = UKDPP(0x06), .How = R::Text, .Text = &M::OtherIdentifierType},
    {.Low = UKDPP(0x07), .How = R::Text, .Text = &M::Genre},
    {.Low = UKDPP(0x08), .How = R::Text, .Text = &M::Distributor},
    {.Low = UKDPP(0x09), .How = R::Reader, .Reader = &F::Read_UKDPP_PictureRatio},
    {.Low = UKDPP(0x0A), .How = R::Boolean, .Byte = &M::ThreeD},
    {.Low = UKDPP(0x0B),
     .How = R::Byte,
     .Byte = &M::ThreeDType,
     .Names = Mxf_UKDPP_3D_Type_Names,
     .Name_Count = 4,
     .Named_Only = true},
    {.Low = UKDPP(0x0C), .How = R::Boolean, .Byte = &M::ProductPlacement},
    {.Low = UKDPP(0x0D), .How = R::Byte, .Byte = &M::FpaPass, .Names = Mxf_UKDPP_Fpa_Pass_Names, .Name_Count = 3},
    {.Low = UKDPP(0x0E), .How = R::Text, .Text = &M::FpaManufacturer},
    {.Low = UKDPP(0x0F), .How = R::Text, .Text = &M::FpaVersion},
    {.Low = UKDPP(0x10), .How = R::Text, .Text = &M::VideoComments},
    {.Low = UKDPP(0x11), .How = R::Text, .Text = &M::SecondaryAudioLanguage},
    {.Low = UKDPP(0x12), .How = R::Text, .Text = &M::TertiaryAudioLanguage},
    {.Low = UKDPP(0x13),
     .How = R::Byte,
     .Byte = &M::AudioLoudnessStandard,
     .Names = Mxf_UKDPP_Loudness_Standard_Names,
     .Name_Count = 2},
    {.Low = UKDPP(0x14), .How = R::Text, .Text = &M::AudioComments},
    {.Low = UKDPP(0x15), .How = R::UInt64, .UInt64 = &M::LineUpStart},
    {.Low = UKDPP(0x16), .How = R::UInt64, .UInt64 = &M::IdentClockStart},
    {.Low = UKDPP(0x17), .How = R::UInt16, .UInt16 = &M::TotalNumberOfParts},
    {.Low = UKDPP(0x18), .How = R::UInt64, .UInt64 = &M::TotalProgrammeDuration},
    {.Low = UKDPP(0x19), .How = R::Boolean, .Byte = &M::AudioDescriptionPresent},
    {.Low = UKDPP(0x1A),
     .How = R::Byte,
     .Byte = &M::AudioDescriptionType,
     .Names = Mxf_UKDPP_Audio_Description_Type_Names,
     .Name_Count = 2},
    {.Low = UKDPP(0x1B), .How = R::Boolean, .Byte = &M::OpenCaptionsPresent},
    {.Low = UKDPP(0x1C),
     .How = R::Byte,
     .Byte = &M::OpenCaptionsType,
     .Names = Mxf_AS11_Caption_Type_Names,
     .Name_Count = 2},
    {.Low = UKDPP(0x1D), .How = R::Reader, .Reader = &F::Read_UKDPP_OpenCaptionsLanguage},
    {.Low = UKDPP(0x1E), .How = R::Reader, .Reader = &F::Read_UKDPP_SigningPresent},
    {.Low = UKDPP(0x1F), .How = R::Reader, .Reader = &F::Read_UKDPP_SignLanguage},
    {.Low = UKDPP(0x20), .How = R::Reader, .Reader = &F::Read_UKDPP_CompletionDate},
    {.Low = UKDPP(0x21), .How = R::Reader, .Reader = &F::Read_UKDPP_TextlessElementsExist},
    {.Low = UKDPP(0x22), .How = R::Reader, .Reader = &F::Read_UKDPP_ProgrammeHasText},
    {.Low = UKDPP(0x23), .How = R::Reader, .Reader = &F::Read_UKDPP_ProgrammeTextLanguage},
    {.Low = UKDPP(0x24), .How = R::Reader, .Reader = &F::Read_UKDPP_ContactEmail},
    {.Low = UKDPP(0x25), .How = R::Reader, .Reader = &F::Read_UKDPP_ContactTelephoneNumber},
};

// A linear search, run once for each tag that has a registered label. The result points into one
// of the tables above, which live as long as the program, so the caller may keep it; null means
// that the framework does not know the label.
const Mxf_AS11_Element* Find_Element(std::span<const Mxf_AS11_Element> elements, std::uint64_t low) {
    for (const Mxf_AS11_Element& element : elements)
        if (element.Low == low) return &element;
    return nullptr;
}

} // namespace

// The index is the byte stored in the file: 0 is "EBU R 48: 1a", 25 is "EBU R 48: 11c", 26 is "EBU
// R 123: 2a" and 52 is the last entry. Layout_Rows uses the same index, so an entry added or moved
// here needs the same change there.
const char* const Mxf_AS11_Audio_Track_Layout_Names[Mxf_AS11_Audio_Track_Layout_Count] = {
    "EBU R 48: 1a",   "EBU R 48: 1b",   "EBU R 48: 1c",   "EBU R 48: 2a",   "EBU R 48: 2b",   "EBU R 48: 2c",
    "EBU R 48: 3a",   "EBU R 48: 3b",   "EBU R 48: 4a",   "EBU R 48: 4b",   "EBU R 48: 4c",   "EBU R 48: 5a",
    "EBU R 48: 5b",   "EBU R 48: 6a",   "EBU R 48: 6b",   "EBU R 48: 7a",   "EBU R 48: 7b",   "EBU R 48: 8a",
    "EBU R 48: 8b",   "EBU R 48: 8c",   "EBU R 48: 9a",   "EBU R 48: 9b",   "EBU R 48: 10a",  "EBU R 48: 11a",
    "EBU R 48: 11b",  "EBU R 48: 11c",  "EBU R 123: 2a",  "EBU R 123: 4a",  "EBU R 123: 4b",  "EBU R 123: 4c",
    "EBU R 123: 8a",  "EBU R 123: 8b",  "EBU R 123: 8c",  "EBU R 123: 8d",  "EBU R 123: 8e",  "EBU R 123: 8f",
    "EBU R 123: 8g",  "EBU R 123: 8h",  "EBU R 123: 8i",  "EBU R 123: 12a", "EBU R 123: 12b", "EBU R 123: 12c",
    "EBU R 123: 12d", "EBU R 123: 12e", "EBU R 123: 12f", "EBU R 123: 12g", "EBU R 123: 12h", "EBU R 123: 16a",
    "EBU R 123: 16b", "EBU R 123: 16c", "EBU R 123: 16d", "EBU R 123: 16e", "EBU R 123: 16f",
};
// Shared by the closed captions of the Core framework and the open captions of UK DPP, so a change
// of text shows in both.
const char* const Mxf_AS11_Caption_Type_Names[2] = {"Hard of Hearing", "Translation"};
const char* const Mxf_UKDPP_3D_Type_Names[4] = {"Side by side", "Dual", "Left eye only", "Right eye only"};
const char* const Mxf_UKDPP_Fpa_Pass_Names[3] = {"Yes", "No", ""};
const char* const Mxf_UKDPP_Loudness_Standard_Names[2] = {"", "EBU R 128"};
const char* const Mxf_UKDPP_Audio_Description_Type_Names[2] = {"Control data / Narration", "AD Mix"};
const char* const Mxf_UKDPP_Signing_Present_Names[3] = {"Yes", "No", "Signer only"};
const char* const Mxf_UKDPP_Sign_Language_Names[2] = {"BSL (British Sign Language)", "BSL (Makaton)"};

void File_Mxf::Parse_AS11CoreFramework() {
    Parse_AS11_Tag(Core_Elements, Type_Core);
}

void File_Mxf::Parse_AS11SegmentationFramework() {
    Parse_AS11_Tag(Segmentation_Elements, Type_Segmentation);
}

void File_Mxf::Parse_UKDPPFramework() {
    Parse_AS11_Tag(UKDPP_Elements, Type_UKDPP);
}

// Handles one local tag of a framework set. The three Parse methods above differ only in the table
// and the type they pass. A tag without a registered label, or with a label that the table lacks,
// skips the block and goes straight to the structural-component handling, which runs for every
// tag.
void File_Mxf::Parse_AS11_Tag(std::span<const Mxf_AS11_Element> elements, std::uint32_t type) {
    const vosk::Unsigned128* label = Registered_Tag_Label();
    if (const Mxf_AS11_Element* element = label ? Find_Element(elements, label->Low) : nullptr) {
        Label_Local_Tag();
        // The value's own end bounds every read; bytes left unread are passed over.
        const std::uint64_t saved = Element_Data_Size;
        // Taking the larger of the two keeps the end from lying before the read position. Were the
        // offset already 40 with a size of 36, end would be 40 and the value would count as empty
        // instead of giving a negative length.
        const std::uint64_t end = std::max(Element_Read_Offset, Element_Data_Size);
        Element_Data_Size = end;
        Read_AS11_Element(*element);
        Element_Read_Offset = end;
        Element_Data_Size = saved;
    }
    // Runs after the element was read and the size restored, so it sees the same Element_Data_Size
    // as for a tag that no table knows.
    Parse_StructuralComponent_Tags();
    // The type is stored at this one tag, not at each element. The test comes after the call
    // above, so Current_InstanceUID is taken as that call left it. The index operator creates the
    // record if there is none, so a framework without any known element still gets a record with
    // its type.
    if (Current_Local_Tag == 0x3C0A) AS11s[Current_InstanceUID].Type = type;
}

// Dispatches on the row's How. In the integer cases the value is traced first and stored only if
// the element is still usable after the read, so a failed read leaves the field at its earlier
// value instead of the local 0.
void File_Mxf::Read_AS11_Element(const Mxf_AS11_Element& element) {
    // Indexing creates the record when this instance has none, even if the value then turns out to
    // be unusable.
    Mxf_AS11& record = AS11s[Current_InstanceUID];
    switch (element.How) {
    case As11_Read::Text:
        Read_AS11_Text(element.Text);
        break;
    case As11_Read::Boolean:
        Read_AS11_Boolean(element.Byte);
        break;
    case As11_Read::Byte:
        Read_AS11_Byte(element.Byte, element.Names, element.Name_Count, element.Named_Only);
        break;
    case As11_Read::UInt16: {
        std::uint16_t value = 0;
        Read_UInt16_BE(value, "Value");
        if (Trace_Active) Trace_ElementInfo_Add_UInt16(value);
        if (Is_Element_Usable()) record.*element.UInt16 = value;
        break;
    }
    case As11_Read::UInt64: {
        std::uint64_t value = 0;
        Read_UInt64_BE(value, "Value");
        if (Trace_Active) Trace_ElementInfo_Add_UInt64(value);
        if (Is_Element_Usable()) record.*element.UInt64 = value;
        break;
    }
    case As11_Read::Reader:
        (this->*element.Reader)();
        break;
    }
}

void File_Mxf::Read_AS11_Text(vosk::WideString Mxf_AS11::*field) {
    vosk::WideString text;
    // UTF-16 units take two bytes, so an odd length is rounded down: 7 bytes left means that 6 are
    // read. Parse_AS11_Tag then steps over the odd byte when it moves the offset to the end of the
    // value.
    Read_Text_UTF16BE(Getter_Bytes_Left() & ~std::uint64_t(1), text, "Value");
    if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
    if (Is_Element_Usable()) AS11s[Current_InstanceUID].*field = text;
}

void File_Mxf::Read_AS11_Byte(std::uint8_t Mxf_AS11::*field, const char* const* names, std::uint8_t name_count,
                              bool named_only) {
    std::uint8_t value = 0;
    Read_UInt8(value, "Value");
    // The range test guards the index into names. A byte without a name is read all the same, but
    // adds no text to the trace.
    if (Trace_Active && value < name_count) Trace_ElementInfo_Add_Text(names[value]);
    if (!Is_Element_Usable() || (named_only && value >= name_count)) return;
    AS11s[Current_InstanceUID].*field = value;
}

// Any byte but 0 is a yes; the byte itself is kept.
void File_Mxf::Read_AS11_Boolean(std::uint8_t Mxf_AS11::*field) {
    std::uint8_t value = 0;
    Read_UInt8(value, "Value");
    if (Trace_Active) Trace_ElementInfo_Add_Text(value ? "Yes" : "No");
    if (Is_Element_Usable()) AS11s[Current_InstanceUID].*field = value;
}

// Two bytes, major then minor. Both are stored or neither is, because the usability test comes
// after the second read; a value cut off after the first byte does not leave half a version in the
// record.
void File_Mxf::Read_AS11_ShimVersion() {
    std::uint8_t major = 0, minor = 0;
    Read_UInt8(major, "Major");
    if (Trace_Active) Trace_ElementInfo_Add_UInt8(major);
    Read_UInt8(minor, "Minor");
    if (Trace_Active) Trace_ElementInfo_Add_UInt8(minor);
    if (!Is_Element_Usable()) return;
    Mxf_AS11& record = AS11s[Current_InstanceUID];
    record.ShimVersionMajor = major;
    record.ShimVersionMinor = minor;
}

// Reads two 32-bit numbers and stores them as a pair. Fill_UKDPP_Fields relies on this when it
// tests only the denominator to see whether there is a ratio.
void File_Mxf::Read_UKDPP_PictureRatio() {
    std::uint32_t numerator = 0, denominator = 0;
    Read_UInt32_BE(numerator, "Numerator");
    Read_UInt32_BE(denominator, "Denominator");
    if (!Is_Element_Usable()) return;
    if (Trace_Active) {
        std::string text = std::to_string(numerator);
        text += ':';
        text += std::to_string(denominator);
        Trace_ElementInfo_Add_String(text);
    }
    Mxf_AS11& record = AS11s[Current_InstanceUID];
    record.PictureRatioNumerator = numerator;
    record.PictureRatioDenominator = denominator;
}

// A table row can hold only a File_Mxf method without arguments as its Reader. This method and
// those like it below bind the field, and where needed the names and their count, and pass the
// work to the shared readers.
void File_Mxf::Read_UKDPP_OpenCaptionsLanguage() {
    Read_AS11_Text(&Mxf_AS11::OpenCaptionsLanguage);
}

void File_Mxf::Read_UKDPP_SigningPresent() {
    Read_AS11_Byte(&Mxf_AS11::SigningPresent, Mxf_UKDPP_Signing_Present_Names, 3, false);
}

void File_Mxf::Read_UKDPP_SignLanguage() {
    Read_AS11_Byte(&Mxf_AS11::SignLanguage, Mxf_UKDPP_Sign_Language_Names, 2, false);
}

void File_Mxf::Read_UKDPP_CompletionDate() {
    std::uint64_t value = 0;
    Read_UInt64_BE(value, "Value");
    if (Trace_Active) Trace_ElementInfo_Add_UInt64(value);
    if (Is_Element_Usable()) AS11s[Current_InstanceUID].CompletionDate = value;
}

void File_Mxf::Read_UKDPP_TextlessElementsExist() {
    Read_AS11_Boolean(&Mxf_AS11::TextlessElementsExist);
}

void File_Mxf::Read_UKDPP_ProgrammeHasText() {
    Read_AS11_Boolean(&Mxf_AS11::ProgrammeHasText);
}

void File_Mxf::Read_UKDPP_ProgrammeTextLanguage() {
    Read_AS11_Text(&Mxf_AS11::ProgrammeTextLanguage);
}

void File_Mxf::Read_UKDPP_ContactEmail() {
    Read_AS11_Text(&Mxf_AS11::ContactEmail);
}

void File_Mxf::Read_UKDPP_ContactTelephoneNumber() {
    Read_AS11_Text(&Mxf_AS11::ContactTelephoneNumber);
}

// ---------------------------------------------------------------------------------------------------------------
// Finishing: the frameworks of one descriptive-metadata track become the fields of an Other stream

namespace {

// The channels of each audio track layout: their count, then per channel a position and a layout code (L, R, C,
// E for LFE, l and r for the side or surround pair, "-" none). Rows without codes give the layout name to their
// first channel.
struct Layout_Channels {
    // Also the number of Audio streams the file must have before any channel text is filled. Where
    // Positions and Layouts are given, each must have at least this many characters, since they
    // are indexed by channel.
    std::uint8_t Count;
    const char* Positions;
    const char* Layouts;
};

// Indexed by the stored layout byte, in step with Mxf_AS11_Audio_Track_Layout_Names. A surplus row
// does not compile, but a missing one does: the last entry would then have a count of 0 and
// silently fill no channels.
constexpr Layout_Channels Layout_Rows[Mxf_AS11_Audio_Track_Layout_Count] = {
    {2, "C-", "C-"},
    {4, "C-C-", "C-C-"},
    {8, "C-C-----", "C-C-----"},
    {2, "LR", "LR"},
    {4, "LRLR", "LRLR"},
    {8, "LRLR----", "LRLR----"},
    {4, "LRLR", "LRLR"},
    {8, "LRLR----", "LRLR----"},
    {2, nullptr, nullptr}, // EBU R 48: 4a
    {4, nullptr, nullptr},
    {8, nullptr, nullptr},
    {4, nullptr, nullptr},
    {8, nullptr, nullptr},
    {4, nullptr, nullptr},
    {8, nullptr, nullptr},
    {4, nullptr, nullptr},
    {8, nullptr, nullptr},
    {2, nullptr, nullptr},
    {4, nullptr, nullptr},
    {8, nullptr, nullptr},
    {4, nullptr, nullptr},
    {8, nullptr, nullptr},
    {2, nullptr, nullptr},
    {4, nullptr, nullptr},
    {8, nullptr, nullptr},
    {8, nullptr, nullptr}, // EBU R 48: 11c
    {2, nullptr, nullptr}, // EBU R 123: 2a
    {4, nullptr, nullptr},
    {4, nullptr, nullptr},
    {4, nullptr, nullptr},
    {8, nullptr, nullptr}, // EBU R 123: 8a
    {8, nullptr, nullptr},
    {8, nullptr, nullptr},
    {8, nullptr, nullptr},
    {8, nullptr, nullptr},
    {8, nullptr, nullptr},
    {8, nullptr, nullptr},
    {8, nullptr, nullptr},
    {8, nullptr, nullptr},
    {12, nullptr, nullptr}, // EBU R 123: 12a
    {12, nullptr, nullptr},
    {12, nullptr, nullptr},
    {12, nullptr, nullptr},
    {12, nullptr, nullptr},
    {12, nullptr, nullptr},
    {12, nullptr, nullptr},
    {12, nullptr, nullptr},
    {16, "LRLRCElrLRLRCElr", "LRCElrLRLRCElrLR"}, // EBU R 123: 16a
    {16, "LRCElrLRCElr----", "LRLRCElrLRLRCElr"},
    {16, "LRLRLRCElrLRCElr", "LRLRLRCElrLRCElr"},
    {16, "LRCElrLRLRCElrLR", "LRCElrLRLRCElrLR"},
    {16, "LRCElrLRCElrlrlr", "LRCElrLRCElrLRLR"},
    {16, "LR--LR--LR--LRLR", "LR--LR--LR--LRLR"},
};

// Works on the same codes as Layout_Text but gives the long form: 'l' is "Side: L" here and "Ls"
// there. Null, as for '-', tells the caller to leave the field out.
const char* Position_Text(char code) {
    switch (code) {
    case 'L':
        return "Front: L";
    case 'R':
        return "Front: R";
    case 'C':
        return "Front: C";
    case 'E':
        return "LFE";
    case 'l':
        return "Side: L";
    case 'r':
        return "Side: R";
    default:
        return nullptr;
    }
}

const char* Layout_Text(char code) {
    switch (code) {
    case 'L':
        return "L";
    case 'R':
        return "R";
    case 'C':
        return "C";
    case 'E':
        return "LFE";
    case 'l':
        return "Ls";
    case 'r':
        return "Rs";
    default:
        return nullptr;
    }
}

const char* Yes_No(std::uint8_t value) {
    return value ? "Yes" : "No";
}

// The frame counts of the track shown as time codes at one rate.
struct As11_Clock {
    // Must not be 0, because Text passes Rate - 1 and the unsigned subtraction would wrap round.
    // Fill_Mxf_AS11_Metadata keeps to this: it takes the material rate only if it is not 0, and
    // otherwise a rounded rate from 1 to 255 or the default.
    std::uint32_t Rate = 25;
    bool Drop = false;
    // Text does not add this itself. Callers add it for a position on the time line and leave it
    // out for a length.
    std::int64_t Start = 0;

    std::string Text(std::int64_t frames) const {
        const std::uint8_t flags = Drop ? vosk::Smpte_Timecode::Flag_Drop_Frame : 0;
        return vosk::Smpte_Timecode::Construct_From_Frame_Count_Signed(frames, Rate - 1, flags).Format_Text();
    }
};

// Writes to the Other stream at Last_Stream_Position, so that stream must exist before the first
// call; Fill_Mxf_AS11_Metadata sees to this. The value is UTF-8 and is decoded first, while the
// overload below takes text that is already wide.
void Fill_Other(File_Mxf& mxf, const char* name, const std::string& value, bool replace = false) {
    vosk::WideString text;
    text.Decode_Utf8(value);
    mxf.Fill_Field_By_Name(StreamKind::Other, mxf.Last_Stream_Position, name, text, replace);
}

void Fill_Other(File_Mxf& mxf, const char* name, const vosk::WideString& value) {
    mxf.Fill_Field_By_Name(StreamKind::Other, mxf.Last_Stream_Position, name, value);
}

// The layout name on the Other stream and, when the file has an Audio stream for each of the layout's channels,
// their channel texts.
void Fill_AS11_Audio_Track_Layout(File_Mxf& mxf, std::uint8_t layout) {
    const char* name = Mxf_AS11_Audio_Track_Layout_Names[layout];
    Fill_Other(mxf, "AudioTrackLayout", name);
    const Layout_Channels& row = Layout_Rows[layout];
    // With fewer streams than channels the match would not hold, so only the name on the Other
    // stream remains. Further streams beyond the count are left untouched.
    if (mxf.Count_Streams(StreamKind::Audio) < row.Count) return;
    vosk::WideString layout_id;
    layout_id.Decode_Utf8(name);
    for (std::uint8_t channel = 0; channel < row.Count; ++channel) {
        // A row without codes gives the layout name to channel 0 and nothing to the others. With
        // codes, layout 2 ("EBU R 48: 1c", "C-C-----") gives "Front: C" to streams 0 and 2 and no
        // position to the other six, yet all eight get the ChannelLayoutID below.
        const char* position = row.Positions ? Position_Text(row.Positions[channel]) : (channel ? nullptr : name);
        const char* channel_layout = row.Layouts ? Layout_Text(row.Layouts[channel]) : (channel ? nullptr : name);
        vosk::WideString text;
        if (position)
            mxf.Fill_Field_By_Name(StreamKind::Audio, channel, "ChannelPositions", text.Decode_Utf8(position));
        if (channel_layout)
            mxf.Fill_Field_By_Name(StreamKind::Audio, channel, "ChannelLayout", text.Decode_Utf8(channel_layout));
        mxf.Fill_Field_By_Name(StreamKind::Audio, channel, "ChannelLayoutID", layout_id);
    }
}

// Turns one UK DPP record into fields of the current Other stream. The small functions at the top
// each hold one rule for a value that counts as absent, so that such a value yields no field
// instead of a misleading number.
void Fill_UKDPP_Fields(File_Mxf& mxf, const Mxf_AS11& record, const As11_Clock& clock) {
    // The caller names the absent value because it depends on the width of the field: the 16-bit
    // ones use 0xFFFF.
    const auto number = [&mxf](const char* name, std::uint64_t value, std::uint64_t absent) {
        if (value != absent) Fill_Other(mxf, name, std::to_string(value));
    };
    const auto boolean = [&mxf](const char* name, std::uint8_t value) {
        if (value != 0xFF) Fill_Other(mxf, name, Yes_No(value));
    };
    // A byte at or above count has no text and is dropped. This is where values that
    // Read_AS11_Byte stored without a name end, so count must match the length of names.
    const auto named = [&mxf](const char* name, std::uint8_t value, const char* const* names, std::uint8_t count) {
        if (value < count) Fill_Other(mxf, name, names[value]);
    };
    // "zxx" is the ISO 639 code for no linguistic content, so a track marked with it gets no
    // language field. Only the secondary and tertiary audio languages pass through here; the other
    // language fields are filled as they are.
    const auto language = [&mxf](const char* name, const vosk::WideString& value) {
        if (value != u"zxx") Fill_Other(mxf, name, value);
    };
    // The absent value is tested before the cast and the addition, which would turn it into an
    // ordinary-looking time. With a start of 900000 at 25 frames per second, a value of 250
    // becomes 900250, which is 10:00:10:00.
    const auto frames = [&mxf, &clock](const char* name, std::uint64_t value, std::int64_t start) {
        if (value != No_Value) Fill_Other(mxf, name, clock.Text(static_cast<std::int64_t>(value) + start));
    };

    Fill_Other(mxf, "Format", std::string("AS-11 UKDPP"));
    Fill_Other(mxf, "ProductionNumber", record.ProductionNumber);
    Fill_Other(mxf, "Synopsis", record.Synopsis);
    Fill_Other(mxf, "Originator", record.Originator);
    number("CopyrightYear", record.CopyrightYear, 0xFFFF);
    Fill_Other(mxf, "OtherIdentifier", record.OtherIdentifier);
    Fill_Other(mxf, "OtherIdentifierType", record.OtherIdentifierType);
    Fill_Other(mxf, "Genre", record.Genre);
    Fill_Other(mxf, "Distributor", record.Distributor);
    // The denominator speaks for both numbers, as they are stored together.
    if (record.PictureRatioDenominator != 0xFFFFFFFF) {
        std::string ratio = std::to_string(record.PictureRatioNumerator);
        ratio += ':';
        ratio += std::to_string(record.PictureRatioDenominator);
        Fill_Other(mxf, "PictureRatio", ratio);
    }
    boolean("3D", record.ThreeD);
    named("3DType", record.ThreeDType, Mxf_UKDPP_3D_Type_Names, 4);
    boolean("ProductPlacement", record.ProductPlacement);
    named("FpaPass", record.FpaPass, Mxf_UKDPP_Fpa_Pass_Names, 3);
    Fill_Other(mxf, "FpaManufacturer", record.FpaManufacturer);
    Fill_Other(mxf, "FpaVersion", record.FpaVersion);
    Fill_Other(mxf, "VideoComments", record.VideoComments);
    language("SecondaryAudioLanguage", record.SecondaryAudioLanguage);
    language("TertiaryAudioLanguage", record.TertiaryAudioLanguage);
    named("AudioLoudnessStandard", record.AudioLoudnessStandard, Mxf_UKDPP_Loudness_Standard_Names, 2);
    Fill_Other(mxf, "AudioComments", record.AudioComments);
    frames("LineUpStart", record.LineUpStart, clock.Start);
    frames("IdentClockStart", record.IdentClockStart, clock.Start);
    number("TotalNumberOfParts", record.TotalNumberOfParts, 0xFFFF);
    // A length, not a position, hence a start of 0: 45000 frames at 25 per second show as
    // 00:30:00:00 whatever the start time code of the material is.
    frames("TotalProgrammeDuration", record.TotalProgrammeDuration, 0);
    boolean("AudioDescriptionPresent", record.AudioDescriptionPresent);
    named("AudioDescriptionType", record.AudioDescriptionType, Mxf_UKDPP_Audio_Description_Type_Names, 2);
    boolean("OpenCaptionsPresent", record.OpenCaptionsPresent);
    named("OpenCaptionsType", record.OpenCaptionsType, Mxf_AS11_Caption_Type_Names, 2);
    Fill_Other(mxf, "OpenCaptionsLanguage", record.OpenCaptionsLanguage);
    named("SigningPresent", record.SigningPresent, Mxf_UKDPP_Signing_Present_Names, 3);
    named("SignLanguage", record.SignLanguage, Mxf_UKDPP_Sign_Language_Names, 2);
    boolean("TextlessElementsExist", record.TextlessElementsExist);
    boolean("ProgrammeHasText", record.ProgrammeHasText);
    Fill_Other(mxf, "ProgrammeTextLanguage", record.ProgrammeTextLanguage);
    Fill_Other(mxf, "ContactEmail", record.ContactEmail);
    Fill_Other(mxf, "ContactTelephoneNumber", record.ContactTelephoneNumber);
}

} // namespace

// Follows the references from the sequence to its segments and from each segment to its framework,
// so it must run after those sets have been parsed. An unknown or empty sequence returns before
// any stream is created. Lookups use find, so a missing identifier does not add an empty record.
void Fill_Mxf_AS11_Metadata(File_Mxf& mxf, const vosk::Unsigned128& sequence_uid, std::uint32_t track_id) {
    const auto sequence = mxf.Components.find(sequence_uid);
    if (sequence == mxf.Components.end() || sequence->second.StructuralComponents.empty()) return;

    As11_Clock clock;
    // The material time code is used only if it has both a rate and a start. Otherwise the rate
    // comes from the first Video stream and Start stays 0, so positions then count from zero.
    if (mxf.TimeCode_Material.RoundedTimecodeBase != 0 && mxf.TimeCode_Material.StartTimecode != -1) {
        clock.Rate = mxf.TimeCode_Material.RoundedTimecodeBase;
        clock.Drop = mxf.TimeCode_Material.DropFrame;
        clock.Start = mxf.TimeCode_Material.StartTimecode;
    } else {
        const double frame_rate = mxf.Query_Field_By_Name_Ref(StreamKind::Video, 0, "FrameRate").Parse_Float64();
        // Rounds to the nearest whole rate: 29.97 becomes 30 and 25 stays 25. A result outside 1
        // to 255, such as the 0 from a frame rate of 0, falls back to 25 without drop frame.
        const double rounded = std::floor(frame_rate + 0.5);
        if (rounded <= 0 || rounded > 255) {
            clock.Rate = 25;
        } else {
            clock.Rate = static_cast<std::uint32_t>(rounded);
            // True for a rate just below a whole one: for 29.97 the limits are 30 / 1.002, about
            // 29.94, and 30, so it counts as drop frame. Exactly 25 is not below 25 and does not.
            clock.Drop = frame_rate >= rounded / 1.002 && frame_rate < rounded;
        }
    }

    const auto fill = [&mxf](const char* name, const std::string& value, bool replace = false) {
        Fill_Other(mxf, name, value, replace);
    };
    const auto fill_text = [&mxf](const char* name, const vosk::WideString& value) { Fill_Other(mxf, name, value); };

    // Both count frames and start at 0 for the sequence. Position includes the gaps between parts
    // and places the next part; total adds up the parts alone.
    std::int64_t position = 0, total = 0;
    for (const vosk::Unsigned128& component_uid : sequence->second.StructuralComponents) {
        const auto segment = mxf.DMSegments.find(component_uid);
        if (segment == mxf.DMSegments.end()) continue;
        const auto framework = mxf.AS11s.find(segment->second.DMFramework);
        if (framework == mxf.AS11s.end()) {
            // A filler has no framework but still takes up time, so it moves the next part along.
            // A duration of -1 means unknown and must not be added, as it would shift the position
            // back by one frame.
            if (segment->second.IsFiller && segment->second.Duration != -1) position += segment->second.Duration;
            continue;
        }
        const Mxf_AS11& record = framework->second;
        // The first framework found creates the stream, and later ones see Last_Stream_Kind set
        // and add to the same stream. A caller that wants a new stream for a track must therefore
        // have Last_Stream_Kind at None beforehand. A track without any known framework creates
        // none.
        if (mxf.Last_Stream_Kind == StreamKind::None) {
            mxf.Last_Stream_Position = mxf.Create_Stream(StreamKind::Other);
            mxf.Last_Stream_Kind = StreamKind::Other;
            fill("ID", std::to_string(track_id));
            fill("Type", "Metadata");
            // Written only while the stream is being created, so the part total appears once and
            // not again for each part.
            if (record.Type == Type_Segmentation && record.PartTotal != 0xFFFF)
                fill("PartTotal", std::to_string(record.PartTotal));
        }

        if (record.Type == Type_Core) {
            fill("Format", "AS-11 Core");
            fill_text("SeriesTitle", record.SeriesTitle);
            fill_text("ProgrammeTitle", record.ProgrammeTitle);
            fill_text("EpisodeTitleNumber", record.EpisodeTitleNumber);
            fill_text("ShimName", record.ShimName);
            // 0xFF marks an absent number. Major 1 and minor 2 give "1.2", major 1 alone gives
            // "1", and without a major number the minor one is not shown.
            if (record.ShimVersionMajor != 0xFF) {
                std::string version = std::to_string(record.ShimVersionMajor);
                if (record.ShimVersionMinor != 0xFF) {
                    version += '.';
                    version += std::to_string(record.ShimVersionMinor);
                }
                fill("ShimVersion", version);
            }
            // This test is what allows the called function to index its tables; only bytes 0 to 52
            // pass.
            if (record.AudioTrackLayout < Mxf_AS11_Audio_Track_Layout_Count)
                Fill_AS11_Audio_Track_Layout(mxf, record.AudioTrackLayout);
            fill_text("PrimaryAudioLanguage", record.PrimaryAudioLanguage);
            if (record.ClosedCaptionsPresent < 2) fill("ClosedCaptionsPresent", Yes_No(record.ClosedCaptionsPresent));
            if (record.ClosedCaptionsType < 2)
                fill("ClosedCaptionType", Mxf_AS11_Caption_Type_Names[record.ClosedCaptionsType]);
            fill_text("ClosedCaptionsLanguage", record.ClosedCaptionsLanguage);
        } else if (record.Type == Type_Segmentation) {
            // A track can bring several segmentation frameworks here, one for each part, so this
            // field is filled repeatedly and is replaced each time.
            fill("Format", "AS-11 Segmentation", true);
            if (record.PartNumber != 0xFFFF && record.PartTotal != 0xFFFF) {
                // At 25 frames per second with Start 900000, a part of 15000 frames reads
                // "10:00:00:00 + 00:10:00:00 = 10:10:00:00". The end is the frame after the last
                // one of the part. After a filler of 250 frames the next part starts at position
                // 15250, which is 10:10:10:00.
                std::string text = clock.Text(position + clock.Start);
                const std::int64_t duration = segment->second.Duration;
                // Without a known duration only the start is shown, and neither sum changes.
                if (duration != -1) {
                    text += " + ";
                    text += clock.Text(duration);
                    text += " = ";
                    text += clock.Text(position + duration + clock.Start);
                    // Moved on only after the end was written, since the text above needs the
                    // position at which this part starts.
                    position += duration;
                    total += duration;
                }
                // The part number itself is the name of the field, so part 1 is stored under "1".
                fill(std::to_string(record.PartNumber).c_str(), text);
            }
        } else if (record.Type == Type_UKDPP) {
            Fill_UKDPP_Fields(mxf, record, clock);
        }
    }
    // Two parts of 15000 frames with a filler between them give 30000 frames, 00:20:00:00, because
    // fillers never enter total. It stays 0 when no numbered part had a duration, and the field is
    // then left out.
    if (total != 0 && mxf.Last_Stream_Kind == StreamKind::Other) fill("TotalProgrammeDuration", clock.Text(total));
}

} // namespace orbicle
