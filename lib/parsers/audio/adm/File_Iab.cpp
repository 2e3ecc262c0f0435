// Immersive Audio Bitstream (SMPTE ST 2098-2): the MXF wrapper (preamble and IA frame), the IAFrame header, Bed
// Definition, Bed Remap, Object Definition and Audio Data PCM elements, and the ADM-style summary of the last frame.
#include "File_Iab.h"

#include "config/Global_Config.h"

#include <string>

namespace orbicle {

namespace {

// SMPTE ST 2098-2 channel identifiers (0 to 23 and 128 to 137), then the section names of metadata-guided audio
// (SMPTE ST 2127-1, identifiers 0 to 3): one table of the names of object-audio streams.
const char* const Object_Audio_Names[38] = {"L",
                                            "Lc",
                                            "C",
                                            "Rc",
                                            "R",
                                            "Lss",
                                            "Ls",
                                            "Lb",
                                            "Rb",
                                            "Rss",
                                            "Rs",
                                            "Tsl",
                                            "Tsr",
                                            "LFE",
                                            "Lh",
                                            "Rh",
                                            "Ch",
                                            "Lsh",
                                            "Rsh",
                                            "Lssh",
                                            "Rssh",
                                            "Lrsh",
                                            "Rrsh",
                                            "Tc",
                                            "Tfl",
                                            "Tfr",
                                            "Tbl",
                                            "Tbr",
                                            "Tsl",
                                            "Tsr",
                                            "LFE1",
                                            "LFE2",
                                            "Lw",
                                            "Rw",
                                            "Audio Essence",
                                            "Audio Metadata Pack",
                                            "Audio Metadata Payload",
                                            "UL-defined metadata"};
// The three sizes must match the order of Object_Audio_Names: 24 low names, then 10 high names,
// then the section names from index 34 on. A name inserted without changing them would shift the
// lookups after it.
constexpr std::size_t Iab_Low_Names = 24;  // identifiers 0 to 23
constexpr std::size_t Iab_High_Names = 10; // identifiers 128 to 137
constexpr std::size_t Mga_Names_At = Iab_Low_Names + Iab_High_Names;

constexpr std::uint64_t Id_IAFrame = 0x08;
constexpr std::uint64_t Id_Bed_Definition = 0x10;
constexpr std::uint64_t Id_Bed_Remap = 0x20;
constexpr std::uint64_t Id_Object_Definition = 0x40;
// Identifiers above 0xFE do not fit the single byte of Read_Plex8, so this one is stored as FF 04
// 00: an escape byte, then 0x0400 in two bytes.
constexpr std::uint64_t Id_Audio_Data_Pcm = 0x400;

const std::uint32_t Sampling_Rates[2] = {48000, 96000};
const std::uint8_t Bit_Depths[2] = {16, 24};
const float Frame_Rates[10] = {24, 25, 30, 48, 50, 60, 96, 100, 120, 24000.0F / 1001.0F};
// Indexed by FrameRate_Code, in step with Frame_Rates: 24, 25 and 30 FPS give 8 sub-blocks, 48 to
// 60 give 4, 96 to 120 give 2, and 23.976 gives 8. Codes 10 to 15 have no rate in the other table
// but still give 8 here.
const std::uint8_t Pan_SubBlock_Counts[16] = {8, 8, 8, 4, 4, 4, 2, 2, 2, 8, 8, 8, 8, 8, 8, 8};

// The offset turns zero-based positions into one-based ones: {0, 1} gives "0 + 1" with add 0 and
// "1 + 2" with add 1. An empty list gives an empty string.
std::string Join_Numbers(const std::vector<std::uint64_t>& numbers, std::uint64_t add) {
    std::string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i) out += " + ";
        out += std::to_string(numbers[i] + add);
    }
    return out;
}

} // namespace

// Identifier 128 maps to index 24 (Tfl) and 137 to index 33 (Rw). Testing for 128 first keeps the
// unsigned subtraction from wrapping. An unknown identifier gives an empty string and not null,
// because callers append the result to a std::string.
const char* Get_Iab_Channel_Name(std::uint32_t id) {
    if (id < Iab_Low_Names) return Object_Audio_Names[id];
    if (id >= 128 && id - 128 < Iab_High_Names) return Object_Audio_Names[Iab_Low_Names + (id - 128)];
    return "";
}

// Unlike Get_Iab_Channel_Name, this returns null for an unknown identifier, so a caller has to
// test the result before using it as text.
const char* Get_Mga_Section_Name(std::uint32_t identifier) {
    return identifier < 4 ? Object_Audio_Names[Mga_Names_At + identifier] : nullptr;
}

File_Iab::File_Iab() {
    Parser_Label = "IAB";
    Set_Trace_Layer(8);
    Value_Origin = 1;
}

// FrameRate_Code comes from the frame header, so the header must be read before the remaps and
// objects of its frame. A wrong count here would misplace the bits read after the first
// sub-blocks.
std::uint8_t File_Iab::Pan_SubBlock_Count() const {
    return FrameRate_Code < 16 ? Pan_SubBlock_Counts[FrameRate_Code] : 8;
}

// Caps the records kept for one frame, however many elements the stream holds.
// Frame_Elements.back() refers to the caller's own element only when this returns true; after
// false it would be an earlier element's record.
bool File_Iab::Add_Record() {
    if (Frame_Elements.size() >= Maximum_Records) return false;
    Frame_Elements.emplace_back();
    return true;
}

// Reads a whole-byte number of growing width: one byte, or two after FF, or four after FF FF FF.
// For example, 2A gives 42 and FF 01 00 gives 256. The peeks find the width first, so the value is
// traced once under its name. When the data runs out, value stays 0, and callers test
// Is_Element_Usable to tell that from a real zero.
void File_Iab::Read_Plex8(std::uint64_t& value, const char* name) {
    value = 0;
    std::uint8_t first = 0;
    Peek_UInt8(first);
    if (!Is_Element_Usable()) return;
    if (first != 0xFF) {
        Read_UInt8(first, name);
        value = first;
        return;
    }
    // The offset is moved by hand because the peek did not consume the byte.
    ++Element_Read_Offset; // the escape byte
    std::uint16_t second = 0;
    Peek_UInt16_BE(second);
    if (!Is_Element_Usable()) return;
    if (second != 0xFFFF) {
        Read_UInt16_BE(second, name);
        value = second;
        return;
    }
    Element_Read_Offset += 2;
    std::uint32_t third = 0;
    Read_UInt32_BE(third, name);
    value = third;
}

// The bit-level counterpart of Read_Plex8, with a starting width chosen by the caller. A field of
// all ones is an escape, and the width doubles: from 4 bits, 1010 gives 10, while 1111 10000000
// gives 128. Starting widths of 4 and 8 reach exactly 32, where the field is taken as it is, even
// if all ones. It must be called between Begin_BitReading and End_BitReading.
void File_Iab::Read_Plex(std::uint8_t bits, std::uint32_t& value, const char* name) {
    value = 0;
    for (;;) {
        std::uint32_t peeked = 0;
        Peek_Bits_UInt32(bits, peeked);
        if (!Is_Element_Usable()) return;
        // Shifting a 32-bit value by 32 is undefined in C++, hence the separate case for the full
        // width.
        const std::uint32_t all_ones = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        if (bits >= 32 || peeked != all_ones) break;
        Bit_Reader.Skip_Bits(bits); // an escape: not traced
        bits = static_cast<std::uint8_t>(bits * 2);
    }
    Read_Bits_UInt32(bits, value, name);
}

// Sets the size and code that Read_Element_Payload later relies on. The outer levels use fixed
// fields with 32-bit lengths, the inner ones a Plex8 identifier and size. In both cases the size
// handed on counts the header bytes already read plus the payload.
void File_Iab::Read_Element_Header() {
    if (Element_Depth <= 2) {
        // The MXF wrapper: a preamble, then the IA frame.
        std::uint8_t preamble_tag = 0, frame_tag = 0;
        std::uint32_t preamble_length = 0, frame_length = 0;
        Read_UInt8(preamble_tag, "PreambleTag");
        Read_UInt32_BE(preamble_length, "PreambleLength");
        Skip_Bytes(preamble_length, "PreambleValue");
        Read_UInt8(frame_tag, "IAFrameTag");
        Read_UInt32_BE(frame_length, "IAFrameLength");
        if (!Is_Element_Usable()) return;
        // Both tags have to match before the stream is accepted as IAB. A mismatch does not stop
        // the reading here; the parser merely stays unaccepted.
        if (!Is_Accepted() && preamble_tag == 1 && frame_tag == 2) Accept_Parser("IAB");
        // With a 10-byte preamble value the offset is 1 + 4 + 10 + 1 + 4 = 20, so a frame length
        // of 1000 gives a size of 1020. The length is widened to 64 bits so that a value near the
        // 32-bit limit cannot wrap the sum.
        std::uint64_t size = Element_Read_Offset + std::uint64_t{frame_length};
        // A container hands one element per call: lengths that run past it end at its end, so that the next
        // element is read normally.
        if (Blocks_Are_Whole) {
            const std::uint64_t held = Buffer_Length - Buffer_Cursor;
            if (size > held) size = held;
        }
        Set_Header_Size(size);
        Set_Header_Code_Named(0, "IAB");
        return;
    }
    std::uint64_t id = 0, size = 0;
    Read_Plex8(id, "ElementID");
    Read_Plex8(size, "ElementSize");
    if (!Is_Element_Usable()) return;
    Set_Header_Size(Element_Read_Offset + size);
    Set_Header_Code_Named(id, "IAElement");
}

// Dispatches on the code set by Read_Element_Header. The wrapper level is only marked as a
// container, so that the elements inside it are read in turn. After a deeper element is read, the
// tests at the end decide whether its records become the last frame's.
void File_Iab::Read_Element_Payload() {
    if (Element_Depth <= 1) {
        Trace_ElementInfo_Add_UInt64(Frame_Count);
        Mark_Element_As_Container();
        return;
    }
    const std::uint64_t id = Current_Element_Code;
    switch (id) {
    case Id_IAFrame:
        Label_Element_Wide(u"IAFrame");
        Read_Frame_Header();
        break;
    case Id_Bed_Definition:
        Label_Element_Wide(u"Bed Definition");
        Read_Bed_Definition();
        break;
    case Id_Bed_Remap:
        Label_Element_Wide(u"Bed Remap");
        Read_Bed_Remap();
        break;
    case Id_Object_Definition:
        Label_Element_Wide(u"Object Definition");
        Read_Object_Definition();
        break;
    case Id_Audio_Data_Pcm: {
        Label_Element_Wide(u"Audio Data PCM");
        // The identifier is read to step over it and trace it; the samples are skipped, not
        // decoded. The size left is the element's data minus what has been read, so this order
        // matters.
        std::uint64_t meta_id = 0;
        Read_Plex8(meta_id, "MetaID");
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "PCMData");
        break;
    }
    default: {
        vosk::WideString name;
        name.Format_Code4(static_cast<std::uint32_t>(id));
        Label_Element_Wide(name);
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        break;
    }
    }

    // Closing the frame: an element whose sub-elements follow closes nothing (its last sub-element does), nor one
    // that ends before its parent, nor one cut short (a damaged frame is no completed one).
    if (!Is_Element_Usable()) return;
    if (Payload_Has_Children && Element_Read_Offset < Element_Data_Size) return;
    if (Element_Stack[Element_Depth].End_Offset < Element_Stack[Element_Depth - 1].End_Offset) return;
    // A moved-from vector has no guaranteed content, so it is cleared before the next records are
    // added. The channel counter is reset with it because it counts the identifiers held in those
    // records.
    Last_Frame_Elements = std::move(Frame_Elements);
    Frame_Elements.clear();
    Channel_IDs_Recorded = 0;
    ++Frame_Count;
    // Frame_Count has already been raised, so a limit of 1 requests the finish right after the
    // first completed frame. The Is_Filled test avoids asking again once the results are filled.
    if (!Is_Filled() && Frame_Count >= Frame_Count_Limit) Request_Finish("IAB");
}

// Does nothing until a frame has been completed; from then on the rest of each buffer is skipped.
// The std::min makes the length 0 when the cursor is already past the end, where the unsigned
// subtraction would otherwise wrap to a huge value.
void File_Iab::Parse_Whole_Buffer() {
    if (Frame_Count == 0) return;
    Skip_Bytes(Buffer_Length - std::min(Buffer_Cursor, Buffer_Length), "Data");
}

void File_Iab::Read_Frame_Header() {
    std::uint8_t version = 0;
    Read_UInt8(version, "Version");
    if (!Is_Element_Usable()) return;
    // The version is stored before it is tested, so Populate_Streams can report one whose layout
    // is not read here. In that case the sample rate, bit depth and frame rate codes keep their
    // earlier values.
    Iab_Version = version;
    if (version != 1) {
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
        return;
    }
    Begin_BitReading();
    // The three codes share one byte: 0x10 is 00 01 0000, which gives 48000 Hz, 24 bits and 24
    // FPS. Codes beyond their tables are kept as read, so each lookup needs its own range test,
    // here and in the filling methods.
    Read_Bits_UInt8(2, SampleRate_Code, "SampleRate");
    if (SampleRate_Code < 2) Trace_FieldInfo_Add_UInt32(Sampling_Rates[SampleRate_Code], " Hz");
    Read_Bits_UInt8(2, BitDepth_Code, "BitDepth");
    if (BitDepth_Code < 2) Trace_FieldInfo_Add_UInt8(Bit_Depths[BitDepth_Code], " bits");
    Read_Bits_UInt8(4, FrameRate_Code, "FrameRate");
    if (FrameRate_Code < 10) Trace_FieldInfo_Add_Float32(Frame_Rates[FrameRate_Code], " FPS");
    End_BitReading();
    std::uint64_t value = 0;
    Read_Plex8(value, "MaxRendered");
    // Both numbers are read to be traced and stepped over. The sub-elements are delimited by their
    // own sizes, not by this count.
    Read_Plex8(value, "SubElementCount");
    Mark_Element_As_Container();
    Last_Frame_Elements = std::move(Frame_Elements);
    Frame_Elements.clear();
    Channel_IDs_Recorded = 0;
}

// Shared by beds and objects, and read at a byte boundary, so bit reading must have ended. The top
// bit of the description tells whether a text follows.
void File_Iab::Read_Audio_Description() {
    std::uint8_t description = 0;
    Read_UInt8(description, "AudioDescription");
    if (!(description & 0x80) || !Is_Element_Usable()) return;
    const std::uint64_t left = Element_Data_Size - Element_Read_Offset;
    // The search is limited to the element's remaining bytes. With 6 bytes left holding five
    // letters and a zero, length is 5 and the zero is skipped too. Without a zero, length equals
    // left, and skipping one more byte would run past the element.
    const std::uint64_t length = Count_Bytes_Before_Nul(left);
    Skip_Text_ISO_8859_1(length, "AudioDescriptionText");
    if (length < left) Skip_UInt8("Zero");
}

// Adds one record per bed, then collects its channel identifiers, which later give the channel
// layout in Fill_Adm_Summary. The fields have no byte alignment between channels, so every
// conditional field must be consumed exactly or the following channels are misread.
void File_Iab::Read_Bed_Definition() {
    const bool recorded = Add_Record();
    std::uint64_t meta_id = 0;
    Read_Plex8(meta_id, "MetaID");
    Begin_BitReading();
    bool conditional = false;
    Read_Bit_Flag(conditional, "ConditionalBed");
    if (conditional) Skip_Bits_UInt8(8, "BedUseCase");
    std::uint32_t channel_count = 0;
    Read_Plex(4, channel_count, "ChannelCount");
    // A count read from the element: the loop ends with the element's bits.
    for (std::uint32_t c = 0; c < channel_count && Is_Element_Usable() && Has_More_Bits(); ++c) {
        Push_Element_Named("Channel");
        std::uint32_t channel_id = 0, audio_data_id = 0;
        Read_Plex(4, channel_id, "ChannelID");
        if (Is_Element_Usable()) {
            Trace_ElementInfo_Add_Text(Get_Iab_Channel_Name(channel_id));
            // The limit covers the identifiers of all beds in the frame together, not each bed.
            // When it is reached, or when no record could be added, parsing goes on unchanged and
            // just stores nothing.
            if (recorded && Channel_IDs_Recorded < Maximum_Channel_IDs) {
                Frame_Elements.back().Channel_IDs.push_back(channel_id);
                ++Channel_IDs_Recorded;
            }
        }
        Read_Plex(8, audio_data_id, "AudioDataID");
        std::uint8_t prefix = 0;
        Read_Bits_UInt8(2, prefix, "ChannelGainPrefix");
        // Prefix values 0 and 1 stand alone; 2 and 3 are followed by the explicit 10-bit gain. The
        // same variable is then reused for the decorrelation prefix, so the gain has to be handled
        // first.
        if (prefix > 1) Skip_Bits_UInt16(10, "ChannelGain");
        bool decor = false;
        Read_Bit_Flag(decor, "ChannelDecorInfoExists");
        if (decor) {
            Skip_Bits_UInt8(4, "Reserved");
            Read_Bits_UInt8(2, prefix, "ChannelDecorCoefPrefix");
            if (prefix > 1) Skip_Bits_UInt8(8, "ChannelDecorCoef");
        }
        Pop_Element();
    }
    Skip_Bits_UInt16(10, "0x180");
    End_BitReading(); // the align bits
    Read_Audio_Description();
    std::uint64_t count = 0;
    Read_Plex8(count, "SubElementCount");
    Mark_Element_As_Container();
}

// Steps through a gain matrix for each pan sub-block: for each destination an identifier, then one
// gain per source. With 2 sources and 1 destination, a block without explicit gains takes 4 + 2 ×
// 2 = 8 bits after its flag. Nothing is recorded for the summary.
void File_Iab::Read_Bed_Remap() {
    std::uint64_t meta_id = 0;
    Read_Plex8(meta_id, "MetaID");
    Skip_UInt8("RemapUseCase");
    Begin_BitReading();
    std::uint32_t sources = 0, destinations = 0;
    Read_Plex(4, sources, "SourceChannels");
    Read_Plex(4, destinations, "DestinationChannels");
    const std::uint8_t blocks = Pan_SubBlock_Count();
    for (std::uint8_t i = 0; i < blocks && Is_Element_Usable(); ++i) {
        Push_Element_Named("PanSubBlock");
        // The first sub-block has no flag in the stream and is taken as present, hence the initial
        // true. Later ones begin with one bit, and when it is 0 the block ends there.
        bool exists = true;
        if (i) Read_Bit_Flag(exists, "RemapInfoExists");
        // Both counts come from the stream and can be as large as 32 bits, so the loops also stop
        // when the bits run out.
        for (std::uint32_t d = 0; exists && d < destinations && Is_Element_Usable() && Has_More_Bits(); ++d) {
            std::uint32_t destination = 0;
            Read_Plex(4, destination, "DestinationChannelID");
            for (std::uint32_t s = 0; s < sources && Is_Element_Usable() && Has_More_Bits(); ++s) {
                std::uint8_t prefix = 0;
                Read_Bits_UInt8(2, prefix, "RemapGainPrefix");
                if (prefix > 1) Skip_Bits_UInt16(10, "RemapGain");
            }
        }
        Pop_Element();
    }
    End_BitReading();
}

void File_Iab::Read_Object_Definition() {
    // The result can be ignored because nothing more is stored: a record with no channel
    // identifiers is what Fill_Adm_Summary counts as an object.
    Add_Record();
    std::uint64_t value = 0;
    Read_Plex8(value, "MetaID");
    Read_Plex8(value, "AudioDataID");
    Begin_BitReading();
    bool conditional = false;
    Read_Bit_Flag(conditional, "ConditionalObject");
    if (conditional) {
        Skip_Bit_Flag("1");
        Skip_Bits_UInt8(8, "ObjectUseCase");
    }
    Skip_Bit_Flag("0");
    const std::uint8_t blocks = Pan_SubBlock_Count();
    // Sub-blocks vary in length. With an implied gain, no snap, no zones and spread mode 1, the
    // information takes 2 + 3 + 48 + 1 + 1 + 2 + 4 + 2 = 63 bits; a later block without
    // information takes a single bit.
    for (std::uint8_t i = 0; i < blocks && Is_Element_Usable(); ++i) {
        Push_Element_Named("PanSubBlock");
        bool exists = true;
        if (i) Read_Bit_Flag(exists, "PanInfoExists");
        if (exists) {
            std::uint8_t prefix = 0;
            Read_Bits_UInt8(2, prefix, "ObjectGainPrefix");
            if (prefix > 1) Skip_Bits_UInt16(10, "ObjectGain");
            Skip_Bits_UInt8(3, "b001");
            Skip_Bits_UInt16(16, "ObjectPosX");
            Skip_Bits_UInt16(16, "ObjectPosY");
            Skip_Bits_UInt16(16, "ObjectPosZ");
            bool snap = false;
            Read_Bit_Flag(snap, "ObjectSnap");
            if (snap) {
                bool tolerance = false;
                Read_Bit_Flag(tolerance, "ObjectSnapTolExists");
                if (tolerance) Skip_Bits_UInt16(12, "ObjectSnapTolerance");
                Skip_Bit_Flag("0");
            }
            bool zones = false;
            Read_Bit_Flag(zones, "ObjectZoneControl");
            // When zone control is on, there are nine gains in a row, each with its own prefix and
            // an explicit value only for prefixes 2 and 3.
            for (int z = 0; zones && z < 9 && Is_Element_Usable(); ++z) {
                Read_Bits_UInt8(2, prefix, "ZoneGainPrefix");
                if (prefix > 1) Skip_Bits_UInt16(10, "ZoneGain");
            }
            std::uint8_t spread = 0;
            Read_Bits_UInt8(2, spread, "ObjectSpreadMode");
            // The mode sets how many bits follow: 8 for mode 0, none for mode 1, 12 for mode 2 and
            // three times 12 for mode 3.
            if (spread == 0) Skip_Bits_UInt8(8, "ObjectSpread");
            if (spread == 2) Skip_Bits_UInt16(12, "ObjectSpread");
            if (spread == 3) {
                Skip_Bits_UInt16(12, "ObjectSpreadX");
                Skip_Bits_UInt16(12, "ObjectSpreadY");
                Skip_Bits_UInt16(12, "ObjectSpreadZ");
            }
            Skip_Bits_UInt8(4, "0");
            Read_Bits_UInt8(2, prefix, "ObjectDecorCoefPrefix");
            if (prefix > 1) Skip_Bits_UInt8(8, "ObjectDecorCoef");
        }
        Pop_Element();
    }
    End_BitReading();
    Read_Audio_Description();
    Read_Plex8(value, "SubElementCount");
}

// Writes to the first audio stream if there is one and creates it otherwise, so an existing stream
// is completed rather than duplicated. Codes outside their tables leave the matching field
// unfilled.
void File_Iab::Populate_Streams() {
    const std::uint64_t at = Count_Streams(StreamKind::Audio) ? 0 : Create_Stream(StreamKind::Audio);
    const StreamKind audio = StreamKind::Audio;
    Fill_Field_By_Name(audio, at, "Format", u"IAB");
    Fill_Field_By_Name(audio, at, "Format/Info", u"Immersive Audio Bitstream");
    Fill_Field_By_Name_String(audio, at, "Format_Version", "Version " + std::to_string(Iab_Version));
    if (SampleRate_Code < 2) Fill_Field_By_Name_UInt32(audio, at, "SamplingRate", Sampling_Rates[SampleRate_Code]);
    if (BitDepth_Code < 2) Fill_Field_By_Name_UInt8(audio, at, "BitDepth", Bit_Depths[BitDepth_Code]);
    if (FrameRate_Code < 10) Fill_Field_By_Name_Float32(audio, at, "FrameRate", Frame_Rates[FrameRate_Code], 3);
}

// Builds the summary from the records of Last_Frame_Elements, and does nothing when there are
// none. It first numbers the channels across all records, then writes each kind of item with links
// by position. Since the items refer to each other by these numbers, the record order must not
// change in between.
void File_Iab::Fill_Adm_Summary() {
    if (Last_Frame_Elements.empty()) return;
    if (!Count_Streams(StreamKind::Audio)) Create_Stream(StreamKind::Audio);
    const StreamKind audio = StreamKind::Audio;
    const std::vector<Iab_Element_Record>& records = Last_Frame_Elements;
    const std::uint64_t n = records.size();

    // The items of channel, track and stream formats: one per object, one per bed channel, in record order.
    std::vector<std::vector<std::uint64_t>> numbers(records.size());
    std::vector<std::uint64_t> owner;
    std::vector<std::int64_t> channel_of; // the bed channel's index in its record; -1 for an object
    for (std::size_t r = 0; r < records.size(); ++r) {
        // An object has no channel identifiers but still needs one track, so it counts as 1. For a
        // bed with L and R followed by an object, numbers becomes {0, 1} and {2}, owner {0, 0, 1},
        // channel_of {0, 1, -1}, and t_count 3.
        const std::size_t count = records[r].Channel_IDs.empty() ? 1 : records[r].Channel_IDs.size();
        for (std::size_t c = 0; c < count; ++c) {
            numbers[r].push_back(owner.size());
            owner.push_back(r);
            channel_of.push_back(records[r].Channel_IDs.empty() ? -1 : static_cast<std::int64_t>(c));
        }
    }
    const std::uint64_t t_count = owner.size();
    // Identifiers 0 and 4 give "L R". An unknown identifier adds no name but keeps its separating
    // space, and an object gives an empty text.
    const auto layout_of = [](const Iab_Element_Record& record) {
        std::string text;
        for (std::size_t c = 0; c < record.Channel_IDs.size(); ++c) {
            if (c) text += ' ';
            text += Get_Iab_Channel_Name(record.Channel_IDs[c]);
        }
        return text;
    };
    const auto fill = [&](const std::string& name, const std::string& value, const char* options = nullptr) {
        Fill_Field_By_Name_String(audio, 0, name.c_str(), value);
        if (options) Set_Field_Options(audio, 0, name.c_str(), options);
    };
    // Writes each link twice: zero-based under the plain name and one-based under "/String". The
    // list {0, 1} becomes "0 + 1" and "1 + 2".
    const auto link = [&](const std::string& name, const std::vector<std::uint64_t>& list) {
        fill(name, Join_Numbers(list, 0), "N NIY");
        fill(name + "/String", Join_Numbers(list, 1), "Y NIN");
    };

    // 1. Counts.
    Fill_Field_By_Name_Int32(audio, 0, "NumberOfProgrammes", 1);
    Fill_Field_By_Name_Int32(audio, 0, "NumberOfContents", 1);
    Fill_Field_By_Name_UInt64(audio, 0, "NumberOfObjects", n);
    Fill_Field_By_Name_UInt64(audio, 0, "NumberOfPackFormats", n);
    for (const char* name :
         {"NumberOfChannelFormats", "NumberOfTrackUIDs", "NumberOfTrackFormats", "NumberOfStreamFormats"})
        Fill_Field_By_Name_UInt64(audio, 0, name, t_count);

    // 2, 3. Beds.
    std::vector<std::pair<std::size_t, std::string>> beds;
    std::uint64_t objects = 0;
    for (const Iab_Element_Record& record : records) {
        if (record.Channel_IDs.empty())
            ++objects;
        else
            beds.emplace_back(record.Channel_IDs.size(), layout_of(record));
    }
    Fill_Field_By_Name_UInt64(audio, 0, "NumberOfDynamicObjects", objects);
    if (!beds.empty()) {
        // The number of beds is written before equal beds are merged below, so it stays the real
        // count.
        Fill_Field_By_Name_UInt64(audio, 0, "NumberOfBeds", beds.size());
        bool same = true;
        for (const auto& bed : beds)
            same = same && bed == beds.front();
        // Beds alike in both channel count and layout are described once: two stereo beds give
        // "2", not "2 / 2". If a single bed differs, all are listed in record order, as in "10 /
        // 2".
        if (same) beds.resize(1);
        vosk::WideString counts_text, counts_string;
        std::string layouts;
        bool all_layouts = true;
        for (std::size_t i = 0; i < beds.size(); ++i) {
            const vosk::WideString number = vosk::Make_WideString_Int64u(beds[i].first, 10);
            if (i) {
                counts_text += u" / ";
                counts_string += u" / ";
                layouts += " / ";
            }
            counts_text += number;
            counts_string += Global_Config::Instance().Translate_Number_With_Unit(number, u" channel");
            layouts += beds[i].second;
            all_layouts = all_layouts && !beds[i].second.empty();
        }
        Fill_Field_By_Name(audio, 0, "BedChannelCount", counts_text);
        Set_Field_Options(audio, 0, "BedChannelCount", "N NIY");
        Fill_Field_By_Name(audio, 0, "BedChannelCount/String", counts_string);
        Set_Field_Options(audio, 0, "BedChannelCount/String", "Y NIN");
        // One bed with an empty layout suppresses the whole field, since a gap in the list would
        // no longer line up with the channel counts.
        if (all_layouts) fill("BedChannelConfiguration", layouts);
    }

    // 4, 5. The one programme and content, linked to everything.
    fill("Programme0", "Yes");
    Fill_Field_By_Name_Int32(audio, 0, "Programme0 Pos", 0);
    Set_Field_Options(audio, 0, "Programme0 Pos", "N NIY");
    Fill_Field_By_Name_Int32(audio, 0, "Programme0 LinkedTo_Content_Pos", 0);
    Set_Field_Options(audio, 0, "Programme0 LinkedTo_Content_Pos", "N NIY");
    Fill_Field_By_Name_Int32(audio, 0, "Programme0 LinkedTo_Content_Pos/String", 1);
    Set_Field_Options(audio, 0, "Programme0 LinkedTo_Content_Pos/String", "Y NIN");
    fill("Content0", "Yes");
    fill("Content0 Pos", "0", "N NIY");
    std::vector<std::uint64_t> all_records(records.size());
    for (std::size_t r = 0; r < records.size(); ++r)
        all_records[r] = r;
    link("Content0 LinkedTo_Object_Pos", all_records);

    // 6, 7. Objects and pack formats, one per record.
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::string object = "Object" + std::to_string(k);
        fill(object, "Yes");
        fill(object + " Pos", std::to_string(k), "N NIY");
        // The braces make a list holding the one value k, not a list of k entries. Object k and
        // pack format k come from the same record, while numbers[k] gives all its tracks: in the
        // example above, object 1 links to pack format 1 and track 2.
        link(object + " LinkedTo_PackFormat_Pos", {k});
        link(object + " LinkedTo_TrackUID_Pos", numbers[k]);
    }
    for (std::size_t m = 0; m < records.size(); ++m) {
        const std::string pack = "PackFormat" + std::to_string(m);
        fill(pack, "Yes");
        fill(pack + " Pos", std::to_string(m), "N NIY");
        fill(pack + " TypeDefinition", records[m].Channel_IDs.empty() ? "Objects" : "DirectSpeakers");
        fill(pack + " ChannelLayout", layout_of(records[m]));
        link(pack + " LinkedTo_ChannelFormat_Pos", numbers[m]);
    }

    // 8 to 11. Channel formats, track UIDs, track and stream formats: item t of each belongs to the same channel.
    for (std::uint64_t t = 0; t < t_count; ++t) {
        const std::string channel = "ChannelFormat" + std::to_string(t);
        fill(channel, "Yes");
        fill(channel + " Pos", std::to_string(t), "N NIY");
        fill(channel + " TypeDefinition", channel_of[t] < 0 ? "Objects" : "DirectSpeakers");
        // The sign has to be tested before the cast, because -1 would become a huge index. For a
        // bed channel, owner gives the record and channel_of the place within it.
        if (channel_of[t] >= 0)
            fill(channel + " ChannelLayout",
                 Get_Iab_Channel_Name(records[owner[t]].Channel_IDs[static_cast<std::size_t>(channel_of[t])]));
    }
    for (std::uint64_t t = 0; t < t_count; ++t) {
        const std::string track = "TrackUID" + std::to_string(t);
        fill(track, "Yes");
        fill(track + " Pos", std::to_string(t), "N NIY");
        // The rate and depth come from the codes of the last header read, so they are the same for
        // every track.
        if (SampleRate_Code < 2)
            Fill_Field_By_Name_UInt32(audio, 0, (track + " SamplingRate").c_str(), Sampling_Rates[SampleRate_Code]);
        if (BitDepth_Code < 2)
            Fill_Field_By_Name_UInt8(audio, 0, (track + " BitDepth").c_str(), Bit_Depths[BitDepth_Code]);
        // Several tracks can share a pack format, so this link goes through owner, whereas track
        // formats match one to one. In the example above, tracks 0 and 1 both link to pack format
        // 0.
        link(track + " LinkedTo_PackFormat_Pos", {owner[t]});
        link(track + " LinkedTo_TrackFormat_Pos", {t});
    }
    for (std::uint64_t t = 0; t < t_count; ++t) {
        const std::string track = "TrackFormat" + std::to_string(t);
        fill(track, "Yes");
        fill(track + " Pos", std::to_string(t), "N NIY");
        fill(track + " FormatDefinition", "PCM");
        link(track + " LinkedTo_StreamFormat_Pos", {t});
    }
    for (std::uint64_t t = 0; t < t_count; ++t) {
        const std::string stream = "StreamFormat" + std::to_string(t);
        fill(stream, "Yes");
        fill(stream + " Pos", std::to_string(t), "N NIY");
        if (channel_of[t] < 0) fill(stream + " Format", "PCM");
        // Together these lines point from the stream format to its channel, pack and track
        // formats. For t = 2 in the example above, they are channel format 2, pack format 1 and
        // track format 2.
        link(stream + " LinkedTo_ChannelFormat_Pos", {t});
        link(stream + " LinkedTo_PackFormat_Pos", {owner[t]});
        link(stream + " LinkedTo_TrackFormat_Pos", {t});
    }
}

} // namespace orbicle
