/*
 * Turns the built-in definition text of each stream kind into tables by row number: names, units,
 * roles, generic numbers and counts of display forms. Build_All makes the set once and publishes a
 * pointer to it; from then on the tables are only read. Within Build the names, the filter and the
 * name map must be complete before the first call of Find, on which all the later steps rest. Find
 * tries a per-thread memory of earlier answers, then a bit filter that rejects most absent names,
 * then the map. An unknown name gives an all-ones row, which the accessors accept and answer with
 * an empty text.
 */
#include "framework/Field_Rows.h"

#include "config/Field_Definitions_Data.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace orbicle {

namespace {

// Larger than any row number, so a plain "row < count" test rejects it without a separate check.
constexpr std::uint64_t No_Row = ~std::uint64_t(0);

// Indexed by the number of the stream kind, so the order must be that of StreamKind.
constexpr std::array<const char*, StreamKind_Count> Definition_Texts = {
    Field_Definitions_General_Text, Field_Definitions_Video_Text, Field_Definitions_Audio_Text,
    Field_Definitions_Text_Text,    Field_Definitions_Other_Text, Field_Definitions_Image_Text,
    Field_Definitions_Menu_Text,
};

// In the order of Known_Field.
constexpr const char* Known_Names[] = {
    "Count",
    "StreamCount",
    "StreamKind",
    "StreamKind/String",
    "StreamKindID",
    "StreamKindPos",
    "ID",
    "ID/String",
    "Format",
    "Format/String",
    "Format/Info",
    "Format/Url",
    "Format/Extensions",
    "Format_Commercial",
    "Format_Commercial_IfAny",
    "Format_Profile",
    "Format_Level",
    "Format_Tier",
    "Format_Settings",
    "InternetMediaType",
    "Compression_Mode",
    "Codec",
    "Codec/String",
    "Codec/Info",
    "Codec/Url",
    "Codec/Extensions",
    "Codec_Settings",
    "CodecID",
    "CodecID/Info",
    "CodecID_Description",
    "Title",
    "Description",
    "ISAN",
    "Recorded_Location",
    "BitDepth",
    "Resolution",
    "Width",
    "Height",
    "Width_Original",
    "Height_Original",
    "Width_CleanAperture",
    "Height_CleanAperture",
    "Active_Width",
    "Active_Height",
    "Sampled_Width",
    "Sampled_Height",
    "PixelAspectRatio",
    "PixelAspectRatio_Original",
    "PixelAspectRatio_CleanAperture",
    "DisplayAspectRatio",
    "DisplayAspectRatio_Original",
    "DisplayAspectRatio_CleanAperture",
    "Active_DisplayAspectRatio",
    "ChromaSubsampling",
    "Colorimetry",
    "SamplesPerFrame",
    "SamplingRate",
    "FrameRate",
    "FrameRate_Num",
    "FrameRate_Den",
    "FrameRate_Nominal",
    "FrameRate_Original",
    "FrameRate_Original_Num",
    "TimeCode_FirstFrame",
    "TimeCode_DropFrame",
    "BitRate_Mode",
    "BitRate",
    "BitRate_Nominal",
    "BitRate_Maximum",
    "Bits-(Pixel*Frame)",
    "Delay",
    "Video_Delay",
    "Video0_Delay",
    "Language",
    "ServiceName",
    "ServiceProvider",
    "MuxingMode",
    "MuxingMode_MoreInfo",
};
// Checks the count only, not the order: a name put in another place than its Known_Field value
// still compiles, and the fields from there on would be looked up under wrong names.
static_assert(std::size(Known_Names) == static_cast<std::size_t>(Known_Field::Count_Of_Known_Fields));

// Kind bits of the generic field numbers.
constexpr std::uint8_t G = 1, V = 2, A = 4, T = 8, O = 16, I = 32, M = 64;
constexpr std::uint8_t All = G | V | A | T | O | I | M;
constexpr std::uint8_t VAT = V | A | T;
constexpr std::uint8_t VATO = V | A | T | O;

// The place in the array is the generic number, so an entry cannot be removed or moved without
// renumbering those after it; a number without a field keeps its place with a null name.
struct Generic_Field {
    const char* Name;
    // Kinds in which the number is valid; in the others it has no row, even if a field of that
    // name exists there.
    std::uint8_t Kinds;
};

// Generic field numbers: one name per number, valid in the kinds of its mask; null names no field.
constexpr Generic_Field Generic_Fields[Field_Rows::Generic_Number_Max + 1] = {
    {"Format", All},                         // 0
    {"Format/String", All},                  // 1
    {"Format/Info", All},                    // 2
    {"Format/Url", All},                     // 3
    {"Format_Commercial", All},              // 4
    {"Format_Commercial_IfAny", All},        // 5
    {"Format_Version", All},                 // 6
    {"Format_Profile", All},                 // 7
    {"Format_Level", G | V | A},             // 8
    {"Format_Tier", V},                      // 9
    {nullptr, 0},                            // 10
    {"Format_Settings", All & ~I},           // 11
    {"Format_AdditionalFeatures", All & ~M}, // 12
    {"InternetMediaType", G | V | A | T | I},
    {"CodecID", All}, // 14
    {"CodecID/Info", All},
    {"CodecID/Hint", All},
    {"CodecID/Url", All},
    {"CodecID_Description", All},
    {"Codec", All & ~O}, // 19
    {"Codec/String", All & ~O},
    {"Codec/Info", All & ~O},
    {"Codec/Url", All & ~O},
    {"Codec/CC", VAT},      // 23
    {"Width", V | T | I},   // 24
    {"Height", V | T | I},  // 25
    {"Duration", All & ~I}, // 26
    {"Duration/String", All & ~I},
    {"Duration/String1", All & ~I},
    {"Duration/String2", All & ~I},
    {"Duration/String3", All & ~I},
    {"Duration/String4", All & ~I},
    {"Duration/String5", All & ~I},
    {"Source_Duration", VAT}, // 33
    {"Source_Duration/String", VAT},
    {"Source_Duration/String1", VAT},
    {"Source_Duration/String2", VAT},
    {"Source_Duration/String3", VAT},
    {"Source_Duration/String4", VAT},
    {"Source_Duration/String5", VAT},
    {"BitRate_Mode", VAT}, // 40
    {"BitRate_Mode/String", VAT},
    {"BitRate", VAT},
    {"BitRate/String", VAT},
    {"BitRate_Minimum", VAT},
    {"BitRate_Minimum/String", VAT},
    {"BitRate_Nominal", VAT},
    {"BitRate_Nominal/String", VAT},
    {"BitRate_Maximum", VAT},
    {"BitRate_Maximum/String", VAT},
    {"BitRate_Encoded", VAT},
    {"BitRate_Encoded/String", VAT},
    {"FrameRate", G | VATO}, // 52
    {"FrameRate/String", G | VATO},
    {"FrameRate_Num", G | VATO},
    {"FrameRate_Den", G | VATO},
    {"FrameCount", G | VATO},
    {"Source_FrameCount", VAT}, // 57
    {"ColorSpace", V | T | I},  // 58
    {"ChromaSubsampling", V | T | I},
    {"Resolution", VAT | I}, // 60
    {"Resolution/String", VAT | I},
    {"BitDepth", VAT | I},
    {"BitDepth/String", VAT | I},
    {"Compression_Mode", VAT | I},
    {"Compression_Mode/String", VAT | I},
    {"Compression_Ratio", VAT | I},
    {"Delay", G | VATO}, // 67
    {"Delay/String", G | VATO},
    {"Delay/String1", G | VATO},
    {"Delay/String2", G | VATO},
    {"Delay/String3", G | VATO},
    {"Delay/String4", G | VATO},
    {"Delay/String5", G | VATO},
    {"Delay_Settings", G | VATO},
    {"Delay_DropFrame", G | VATO},
    {"Delay_Source", G | VATO},
    {"Delay_Source/String", G | VATO},
    {"Delay_Original", VATO}, // 78
    {"Delay_Original/String", VATO},
    {"Delay_Original/String1", VATO},
    {"Delay_Original/String2", VATO},
    {"Delay_Original/String3", VATO},
    {"Delay_Original/String4", VATO},
    {nullptr, 0},                       // 84
    {"Delay_Original_Settings", VATO},  // 85
    {"Delay_Original_DropFrame", VATO}, // 86
    {"Delay_Original_Source", VATO},    // 87
    {"Video_Delay", A | T | O},         // 88
    {"Video_Delay/String", A | T | O},
    {"Video_Delay/String1", A | T | O},
    {"Video_Delay/String2", A | T | O},
    {"Video_Delay/String3", A | T | O},
    {"Video_Delay/String4", A | T | O},
    {nullptr, 0},                  // 94
    {"TimeCode_FirstFrame", VATO}, // 95
    {nullptr, 0},                  // 96
    {"TimeCode_DropFrame", VATO},  // 97
    {"TimeCode_Settings", VATO},
    {"TimeCode_Source", VATO},
    {"StreamSize", All & ~M}, // 100
    {"StreamSize/String", All & ~M},
    {"StreamSize/String1", All & ~M},
    {"StreamSize/String2", All & ~M},
    {"StreamSize/String3", All & ~M},
    {"StreamSize/String4", All & ~M},
    {"StreamSize/String5", All & ~M},
    {"StreamSize_Proportion", All & ~M},
    {"Source_StreamSize", VATO}, // 108
    {"Source_StreamSize/String", VATO},
    {"Source_StreamSize/String1", VATO},
    {"Source_StreamSize/String2", VATO},
    {"Source_StreamSize/String3", VATO},
    {"Source_StreamSize/String4", VATO},
    {"Source_StreamSize/String5", VATO},
    {"Source_StreamSize_Proportion", VATO},
    {"StreamSize_Encoded", VATO}, // 116
    {"StreamSize_Encoded/String", VATO},
    {"StreamSize_Encoded/String1", VATO},
    {"StreamSize_Encoded/String2", VATO},
    {"StreamSize_Encoded/String3", VATO},
    {"StreamSize_Encoded/String4", VATO},
    {"StreamSize_Encoded/String5", VATO},
    {"StreamSize_Encoded_Proportion", VATO},
    {"Source_StreamSize_Encoded", VATO}, // 124
    {"Source_StreamSize_Encoded/String", VATO},
    {"Source_StreamSize_Encoded/String1", VATO},
    {"Source_StreamSize_Encoded/String2", VATO},
    {"Source_StreamSize_Encoded/String3", VATO},
    {"Source_StreamSize_Encoded/String4", VATO},
    {"Source_StreamSize_Encoded/String5", VATO},
    {"Source_StreamSize_Encoded_Proportion", VATO},
    {"Language", All & ~G}, // 132
    {"ServiceName", G | M}, // 133
    {"ServiceProvider", G | M},
};

// General texts that the fill normalises as dates.
constexpr const char* General_Date_Fields[] = {
    "Duration_Start",
    "Duration_End",
    "Released_Date",
    "Original/Released_Date",
    "Recorded_Date",
    "Encoded_Date",
    "Tagged_Date",
    "Written_Date",
    "Mastered_Date",
    "File_Created_Date",
    "File_Created_Date_Local",
    "File_Modified_Date",
    "File_Modified_Date_Local",
    "Encoded_Library_Date",
    "Added_Date",
    "Played_First_Date",
    "Played_Last_Date",
};

// General free texts that the fill trims (Title is trimmed in every kind).
constexpr const char* General_Trimmed_Fields[] = {
    "Description",
    "Encoded_Application",
    "Encoded_Application_CompanyName",
    "Encoded_Application_Name",
    "Encoded_Application_Version",
    "Encoded_Library",
    "Encoded_Library_CompanyName",
    "Encoded_Library_Name",
    "Encoded_Library_Version",
    "Encoded_OperatingSystem",
    "Encoded_OperatingSystem_CompanyName",
    "Encoded_OperatingSystem_Name",
    "Encoded_OperatingSystem_Version",
    "Encoded_Hardware",
    "Encoded_Hardware_CompanyName",
    "Encoded_Hardware_Name",
    "Encoded_Hardware_Model",
    "Encoded_Hardware_Version",
    "Copyright",
    "Comment",
};

// Video colour fields and the distance to their "_Source" companion.
struct Source_Companion {
    const char* Name;
    // Counted in rows of the definition text: with offset 2, a field at row 200 has its companion
    // at row 202. Zero is left for rows that have none.
    std::uint8_t Offset;
};
// The offsets depend on the order of the lines in the video definitions; a line put between a
// field and its companion requires a new offset here.
constexpr Source_Companion Video_Source_Companions[] = {
    {"colour_description_present", 1},
    {"colour_range", 1},
    {"colour_primaries", 1},
    {"transfer_characteristics", 1},
    {"matrix_coefficients", 1},
    {"MasteringDisplay_ColorPrimaries", 1},
    {"MasteringDisplay_Luminance", 1},
    {"MaxCLL", 2}, // its "/String" row lies between
    {"MaxFALL", 2},
};

// Fields whose fill may run a derived rule (the rules check kind and conditions themselves).
constexpr Known_Field Derived_Fields[] = {
    Known_Field::BitDepth,
    Known_Field::Width,
    Known_Field::Height,
    Known_Field::PixelAspectRatio,
    Known_Field::PixelAspectRatio_Original,
    Known_Field::PixelAspectRatio_CleanAperture,
    Known_Field::DisplayAspectRatio,
    Known_Field::DisplayAspectRatio_Original,
    Known_Field::DisplayAspectRatio_CleanAperture,
    Known_Field::Active_DisplayAspectRatio,
    Known_Field::ChromaSubsampling,
    Known_Field::SamplesPerFrame,
    Known_Field::SamplingRate,
    Known_Field::Format,
    Known_Field::Format_Commercial_IfAny,
    Known_Field::TimeCode_FirstFrame,
    Known_Field::ID,
    Known_Field::Format_Info,
    Known_Field::Format_Url,
    Known_Field::Format_Extensions,
    Known_Field::Format_Settings,
    Known_Field::Codec,
    Known_Field::CodecID_Info,
    Known_Field::BitRate,
    Known_Field::BitRate_Nominal,
    Known_Field::BitRate_Maximum,
    Known_Field::Delay,
    Known_Field::Language,
    Known_Field::ServiceName,
    Known_Field::ServiceProvider,
    Known_Field::FrameRate,
    Known_Field::FrameRate_Nominal,
    Known_Field::FrameRate_Original,
};

// Cell `column` of one line of a built-in definition text ("name;value;unit;flags;...").
std::string_view Cell(std::string_view line, std::size_t column) {
    // Drops one cell per turn. For column 2 of "Width;; pixel;N" the line shrinks to "; pixel;N",
    // then to " pixel;N", and the answer is " pixel" with its leading blank.
    for (std::size_t i = 0; i < column; ++i) {
        const std::size_t separator = line.find(';');
        // A line with too few cells gives an empty cell, not an error.
        if (separator == std::string_view::npos) return {};
        line.remove_prefix(separator + 1);
    }
    // In the last cell find gives npos, and substr then takes all that is left. The view points
    // into the definition text and copies nothing.
    return line.substr(0, line.find(';'));
}

// The bit of a name in the name filter: its length and its first, middle and last bytes, mixed.
constexpr unsigned Filter_Bits_Log2 = 14;

// Equal names give equal bits, so a clear bit proves that a name is absent, while a set bit proves
// nothing and the map has to decide. For "Width" the key is made of the length 5 and the letters
// W, d and h.
std::size_t Filter_Bit(std::string_view name) {
    std::uint64_t key = name.size();
    // An empty name has no first or last byte to read; its key is 0.
    if (!name.empty())
        key |= (std::uint64_t{static_cast<unsigned char>(name.front())} << 16) |
               (std::uint64_t{static_cast<unsigned char>(name[name.size() / 2])} << 24) |
               (std::uint64_t{static_cast<unsigned char>(name.back())} << 32);
    // The top 14 bits of the product, a number from 0 to 16383.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - Filter_Bits_Log2));
}

// One string for the whole process, so that a reference to it can be returned.
const std::string& Empty_Name() {
    static const std::string empty;
    return empty;
}

} // namespace

// Null until Build_All has finished the tables.
std::atomic<const Field_Rows*> Field_Rows::Built{nullptr};

// The local static is initialised once; threads that arrive meanwhile wait for it. The array has
// one table more than there are kinds: the last, for StreamKind::None, has no rows and answers
// each question with "no row".
const Field_Rows* Field_Rows::Build_All() {
    // Kept for the life of the process.
    static const std::array<Field_Rows, StreamKind_Count + 1>& all = *[] {
        // Never deleted, so the tables and references into them still hold while static objects
        // are destroyed at exit.
        auto* rows = new std::array<Field_Rows, StreamKind_Count + 1>();
        for (std::size_t k = 0; k < StreamKind_Count; ++k)
            (*rows)[k].Build(static_cast<StreamKind>(k));
        (*rows)[StreamKind_Count].Build(StreamKind::None);
        return rows;
    }();
    // The release order makes the finished tables visible to a thread that reads the pointer with
    // acquire. Repeated calls store the same address again.
    Built.store(all.data(), std::memory_order_release);
    return all.data();
}

// Expects a newly made object, since names and units are appended and not cleared first.
void Field_Rows::Build(StreamKind kind) {
    // Done before the early return below, so that a table without definitions also answers No_Row
    // for known fields and generic numbers.
    for (auto& row : Known)
        row = No_Row;
    Generic_Rows.assign(Generic_Number_Max + 1, No_Row);
    const std::size_t k = Index_Of(kind);
    // Leaves the name filter empty, which Find checks before it uses it.
    if (k >= StreamKind_Count) return;

    std::string_view text(Definition_Texts[k]);
    std::vector<std::string_view> descriptions;
    // One line is one row, in order: row numbers come from the position in the text, and an empty
    // line in the middle would count as a row as well.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // The last line may lack its line break.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(0, end);
        // Steps over the line break only when there is one; removing more than the view holds is
        // undefined.
        text.remove_prefix(end < text.size() ? end + 1 : end);
        Names.emplace_back(Cell(line, 0));
        Units.emplace_back(Cell(line, 2));
        descriptions.push_back(Cell(line, 6));
    }
    const std::size_t count = Names.size();
    Row_Roles.assign(count, 0);
    Source_Offsets.assign(count, 0);
    // -1 marks a row without a generic number; Generic_Row answers No_Row for it.
    Generic_Numbers.assign(count, -1);
    // One bit per possible filter value: 16384 bits in 256 words.
    Name_Filter.assign((std::size_t{1} << Filter_Bits_Log2) / 64, 0);
    for (std::size_t row = 0; row < count; ++row) {
        By_Name.emplace(Names[row], row); // the first row of a name wins
        const std::size_t bit = Filter_Bit(Names[row]);
        // Bit 1000, for example, is bit 40 of word 15.
        Name_Filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
        if (descriptions[row] == "Deprecated") Row_Roles[row] |= Role_Deprecated;
    }

    // A known field that this kind does not define gets No_Row, so callers can ask for it in any
    // kind.
    for (std::size_t i = 0; i < std::size(Known_Names); ++i)
        Known[i] = Find(Known_Names[i]);
    for (std::int32_t g = 0; g <= Generic_Number_Max; ++g) {
        const Generic_Field& field = Generic_Fields[g];
        // Number 8, with mask 7 for General, Video and Audio, is skipped for Text, whose bit is 8.
        if (!field.Name || !(field.Kinds & (1u << k))) continue;
        const std::uint64_t row = Find(field.Name);
        // The mask may allow a name that the definition text of this kind does not have; the
        // number then stays without a row.
        if (row == No_Row) continue;
        // Both directions are stored together, number to row and row to number, and must stay in
        // agreement.
        Generic_Rows[g] = row;
        Generic_Numbers[row] = static_cast<std::int16_t>(g);
    }
    // Ignores No_Row, so the lists above may name fields that are absent from this kind. Roles are
    // bits and add up: one row can be both trimmed and derived.
    const auto mark = [&](std::uint64_t row, std::uint8_t role) {
        if (row < count) Row_Roles[row] |= role;
    };
    mark((*this)[Known_Field::Title], Role_Trimmed);
    if (kind == StreamKind::General) {
        for (const char* name : General_Date_Fields)
            mark(Find(name), Role_General_Date);
        for (const char* name : General_Trimmed_Fields)
            mark(Find(name), Role_Trimmed);
    }
    if (kind == StreamKind::Video) {
        for (const Source_Companion& companion : Video_Source_Companions) {
            const std::uint64_t row = Find(companion.Name);
            // The test keeps No_Row from being used as an index when the text lacks the field.
            if (row < count) Source_Offsets[row] = companion.Offset;
        }
    }
    // Marked in every kind, because the rules sort out the kind themselves.
    for (Known_Field field : Derived_Fields)
        mark((*this)[field], Role_Derived);

    // For each row, the number of rows directly after it that show the same value in another form.
    Display_Form_Counts.assign(count, 0);
    for (std::size_t row = 0; row < count; ++row) {
        const std::string& name = Names[row];
        const std::string& unit = Units[row];
        // The most forms to look for, chosen by the unit: a " byte" field has up to 7 if it is a
        // stream size (String, String1 to String5 and the proportion) and 5 otherwise, a " ms"
        // field 6. Another unit, or a "/String" row right after, allows 1.
        std::size_t forms = 0;
        if (unit == " byte")
            forms = name.find("StreamSize") != std::string::npos ? 7 : 5;
        else if (unit == " ms")
            forms = 6;
        else if (!unit.empty() || (row + 1 < count && Names[row + 1].find("/String") != std::string::npos))
            forms = 1;
        std::uint8_t found = 0;
        // Stops at the first row that is not a form, so only an unbroken run counts. After
        // "Duration" the rows "Duration/String" to "Duration/String5" give 6, while a row
        // "Duration_Start" among them would end the count.
        for (std::size_t next = row + 1; next <= row + forms && next < count; ++next, ++found) {
            // A form is named after its row, followed by "/" or by "_Proportion".
            const std::string& form = Names[next];
            // The length is tested first, so that the character after the common part exists when
            // the next line reads it.
            if (form.size() <= name.size() || form.compare(0, name.size(), name) != 0) break;
            if (form[name.size()] != '/' && form.compare(name.size(), std::string::npos, "_Proportion") != 0) break;
        }
        Display_Form_Counts[row] = found;
    }
}

// The memory belongs to the thread, so no lock is needed. Only rows that were found are
// remembered; an absent name passes through the filter each time.
std::uint64_t Field_Rows::Find(std::string_view name) const {
    // Most names come as the same literals again and again (the completion of every stream asks for dozens): the
    // rows found are remembered by the text's address, and a remembered row counts only while its name is still
    // the text asked for (the tables never change once built, and the first row of a name is the one kept).
    struct Found_Row {
        // Part of the key because the same literal has a different row in each stream kind.
        const Field_Rows* Table = nullptr;
        // Compared as an address and never read through, so it does no harm if the text it came
        // from is gone.
        const char* Text = nullptr;
        std::size_t Size = 0;
        std::uint64_t Row = No_Row;
    };
    constexpr std::size_t Remembered = 2048;
    thread_local std::array<Found_Row, Remembered> remembered{};
    // Low address bits often agree because of alignment; the shifts drop them before the values
    // are mixed.
    const auto mix = (reinterpret_cast<std::uintptr_t>(name.data()) >> 3) ^
                     (reinterpret_cast<std::uintptr_t>(this) >> 4) ^ name.size();
    // Shifting by 53 leaves 11 bits, 0 to 2047, which is exactly the size of the array; a change
    // of Remembered needs another shift.
    Found_Row& slot = remembered[(static_cast<std::uint64_t>(mix) * 0x9E3779B97F4A7C15u) >> 53];
    // The name is compared again at the end because a buffer at the same address and of the same
    // length may hold another text by now.
    if (slot.Table == this && slot.Text == name.data() && slot.Size == name.size() && slot.Row < Names.size() &&
        Names[slot.Row] == name)
        return slot.Row;
    // A table without definitions has no filter words, and the index below would be out of range.
    if (Name_Filter.empty()) return No_Row;
    const std::size_t bit = Filter_Bit(name);
    if (!(Name_Filter[bit / 64] & (std::uint64_t{1} << (bit % 64)))) return No_Row;
    const auto found = By_Name.find(name);
    if (found == By_Name.end()) return No_Row;
    // Replaces whatever shared the slot; the older name is then simply looked up in the map again.
    slot = {this, name.data(), name.size(), found->second};
    return found->second;
}

// Accepts any number, No_Row included, so a result of Find can be passed in unchecked. An empty
// text means that there is no such row.
const std::string& Field_Rows::Name(std::uint64_t row) const {
    return row < Names.size() ? Names[row] : Empty_Name();
}

const std::string& Field_Rows::Unit(std::uint64_t row) const {
    return row < Units.size() ? Units[row] : Empty_Name();
}

std::uint64_t Field_Rows::Generic_Row(std::int32_t number) const {
    // Covers the -1 of rows without a generic number, numbers past the end, and a table that has
    // not been built.
    if (number < 0 || number > Generic_Number_Max || Generic_Rows.empty()) return No_Row;
    return Generic_Rows[static_cast<std::size_t>(number)];
}

} // namespace orbicle
