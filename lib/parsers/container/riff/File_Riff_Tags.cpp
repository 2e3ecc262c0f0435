// AIFF and AIFF-C chunks, and the metadata chunks of AVI and WAVE files: INFO items, regional settings, Google
// metadata, ID3 tags, JUNK writer signatures, MD5 digests, Adobe Premiere time codes, Exif items and the tag block
// some writers append after the RIFF data.
#include "parsers/container/riff/File_Riff.h"

#include "parsers/shared/Stream_Parsers.h"

#include "Byte_Order.h"
#include "config/Global_Config.h"

#include <cmath>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

using vosk::Four_CC;

// Turns AIFF chunks and the tag chunks of AVI and WAVE into fields of the General and Audio
// streams. A handler works on the current element: its reads move Element_Read_Offset forward, and
// where it tests Is_Element_Usable before filling, a value cut short by the end of the chunk is
// dropped. Some results go to members instead of fields, such as the MD5 digests and the time
// codes. For AIFF the order of chunks counts: the common chunk sets Block_Align and
// Avg_Bytes_Per_Sec, which Parse_Wave_Data and Feed_Wave_Data use for the sound data.
constexpr std::uint32_t Aiff_Stream_Key = 0xFFFFFFFF;
constexpr std::uint64_t Aiff_Comment_Minimum_Size = 10; // timeStamp, marker, count
// The longest signatures compared in Parse_Avi_Junk have 8 characters. The minimum also guarantees
// that the first byte exists when it is tested there.
constexpr std::uint64_t Junk_Signature_Minimum = 8;

// One row of the table that sends an INFO item to a field. Kind and Position select the stream,
// Name the field in it.
struct Info_Field {
    std::uint32_t Code;
    StreamKind Kind;
    // Index of the stream within its kind, from 0: IAS1 to IAS9 give the language of audio streams
    // 0 to 8.
    std::uint8_t Position;
    const char* Name;
};

// RIFF INFO list items (Microsoft Multimedia Programming Interface and Data Specifications 1.0, and the codes
// writers added since).
constexpr Info_Field Info_Fields[] = {
    {0, StreamKind::General, 0, "Comment"},
    {Four_CC("IARL"), StreamKind::General, 0, "Archival_Location"},
    {Four_CC("IART"), StreamKind::General, 0, "Director"},
    {Four_CC("IAS1"), StreamKind::Audio, 0, "Language"},
    {Four_CC("IAS2"), StreamKind::Audio, 1, "Language"},
    {Four_CC("IAS3"), StreamKind::Audio, 2, "Language"},
    {Four_CC("IAS4"), StreamKind::Audio, 3, "Language"},
    {Four_CC("IAS5"), StreamKind::Audio, 4, "Language"},
    {Four_CC("IAS6"), StreamKind::Audio, 5, "Language"},
    {Four_CC("IAS7"), StreamKind::Audio, 6, "Language"},
    {Four_CC("IAS8"), StreamKind::Audio, 7, "Language"},
    {Four_CC("IAS9"), StreamKind::Audio, 8, "Language"},
    {Four_CC("ICDS"), StreamKind::General, 0, "CostumeDesigner"},
    {Four_CC("ICMS"), StreamKind::General, 0, "CommissionedBy"},
    {Four_CC("ICMT"), StreamKind::General, 0, "Comment"},
    {Four_CC("ICNM"), StreamKind::General, 0, "DirectorOfPhotography"},
    {Four_CC("ICNT"), StreamKind::General, 0, "Country"},
    {Four_CC("ICOP"), StreamKind::General, 0, "Copyright"},
    {Four_CC("ICRD"), StreamKind::General, 0, "Recorded_Date"},
    {Four_CC("ICRP"), StreamKind::General, 0, "Cropped"},
    {Four_CC("IDIM"), StreamKind::General, 0, "Dimensions"},
    {Four_CC("IDIT"), StreamKind::General, 0, "Mastered_Date"},
    {Four_CC("IDPI"), StreamKind::General, 0, "DotsPerInch"},
    {Four_CC("IDST"), StreamKind::General, 0, "DistributedBy"},
    {Four_CC("IEDT"), StreamKind::General, 0, "EditedBy"},
    {Four_CC("IENG"), StreamKind::General, 0, "EncodedBy"},
    {Four_CC("IFRM"), StreamKind::General, 0, "Part/Position_Total"},
    {Four_CC("IGNR"), StreamKind::General, 0, "Genre"},
    {Four_CC("IKEY"), StreamKind::General, 0, "Keywords"},
    {Four_CC("ILGT"), StreamKind::General, 0, "Lightness"},
    {Four_CC("ILNG"), StreamKind::Audio, 0, "Language"},
    {Four_CC("IMED"), StreamKind::General, 0, "OriginalSourceMedium"},
    {Four_CC("IMUS"), StreamKind::General, 0, "MusicBy"},
    {Four_CC("INAM"), StreamKind::General, 0, "Title"},
    {Four_CC("IPDS"), StreamKind::General, 0, "ProductionDesigner"},
    {Four_CC("IPLT"), StreamKind::General, 0, "OriginalSourceForm/NumColors"},
    {Four_CC("IPRD"), StreamKind::General, 0, "OriginalSourceForm/Name"},
    {Four_CC("IPRO"), StreamKind::General, 0, "Producer"},
    {Four_CC("IPRT"), StreamKind::General, 0, "Part/Position"},
    {Four_CC("IRTD"), StreamKind::General, 0, "LawRating"},
    {Four_CC("ISBJ"), StreamKind::General, 0, "Subject"},
    {Four_CC("ISFT"), StreamKind::General, 0, "Encoded_Application"},
    {Four_CC("ISGN"), StreamKind::General, 0, "Genre"},
    {Four_CC("ISHP"), StreamKind::General, 0, "OriginalSourceForm/Sharpness"},
    {Four_CC("ISRC"), StreamKind::General, 0, "OriginalSourceForm/DistributedBy"},
    {Four_CC("ISRF"), StreamKind::General, 0, "OriginalSourceForm"},
    {Four_CC("ISTD"), StreamKind::General, 0, "ProductionStudio"},
    {Four_CC("ISTR"), StreamKind::General, 0, "Performer"},
    {Four_CC("ITCH"), StreamKind::General, 0, "EncodedBy"},
    {Four_CC("IWEB"), StreamKind::General, 0, "Movie/Url"},
    {Four_CC("IWRI"), StreamKind::General, 0, "WrittenBy"},
};

// Exact, case-sensitive search. The result points into the constant table, so it stays valid and
// is not to be freed; nullptr means that the code has no row.
const Info_Field* Find_Info_Field(std::uint32_t code) {
    for (const Info_Field& field : Info_Fields)
        if (field.Code == code) return &field;
    return nullptr;
}

// The four characters of a code as a field name (a zero byte ends it).
std::string Code_Name(std::uint32_t code) {
    std::string name;
    // Starts with the most significant byte: 0x41420000 gives "AB", and a code whose top byte is 0
    // gives an empty name, which callers must test for. The shift has to be signed, since the loop
    // ends when it reaches -8.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(code >> shift);
        if (c == 0) break;
        name += c;
    }
    return name;
}

// A code page outside the list is still reported, as its number: 1252 gives "windows-1252" but
// 1251 gives "1251".
vosk::WideString Code_Page_Name(std::uint16_t code_page) {
    switch (code_page) {
    case 437:
        return u"IBM437";
    case 850:
        return u"IBM850";
    case 858:
        return u"IBM00858";
    case 1252:
        return u"windows-1252";
    case 28591:
        return u"ISO-8859-1";
    case 28592:
        return u"ISO-8859-2";
    case 65001:
        return u"UTF-8";
    default:
        return vosk::WideString().Format_Int64u(code_page);
    }
}

bool Tags_Starts_With(const std::uint8_t* bytes, std::uint64_t size, const char* signature) {
    const std::size_t length = std::strlen(signature);
    // The size is tested first, so memcmp does not read beyond the bytes given. The signature's
    // terminating zero is not compared.
    return size >= length && std::memcmp(bytes, signature, length) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// AIFF and AIFF-C

void File_Riff::Parse_Aiff_Common() {
    Label_Element("Common");
    std::uint16_t channels = 0;
    std::uint32_t sample_frames = 0;
    std::uint16_t sample_size = 0;
    double sample_rate = 0;
    Read_UInt16_BE(channels, "numChannels");
    Read_UInt32_BE(sample_frames, "numSampleFrames");
    Read_UInt16_BE(sample_size, "sampleSize");
    Read_Float80_BE(sample_rate, "sampleRate");
    // Everything below depends on the four fixed values, so a chunk cut short creates neither
    // fields nor a stream.
    if (!Is_Element_Usable()) return;
    // Plain AIFF ends after the sample rate; AIFF-C goes on with a compression type and name. What
    // is left in the chunk therefore tells the two apart, without looking at the form type.
    if (!Element_Has_Data_Left()) {
        Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"PCM");
        Fill_Field_By_Name(StreamKind::Audio, 0, "Codec", u"PCM");
    } else {
        std::uint32_t compression = 0;
        Read_CharCode4(compression, "compressionType");
        Skip_PascalText_Local("compressionName");
        vosk::WideString codec_id;
        codec_id.Format_Code4(compression);
        Apply_CodecID_Table(codec_id, StreamKind::Audio, 0, Global_Config::Container_Mpeg4);
        Fill_Field_By_Name(StreamKind::Audio, 0, "Codec", codec_id);
    }

    Fill_Field_By_Name_UInt16(StreamKind::Audio, 0, "Channel(s)", channels);
    Fill_Field_By_Name_UInt16(StreamKind::Audio, 0, "BitDepth", sample_size);
    // A rate that is not a finite positive number gives neither duration nor rate.
    const bool rate_usable = std::isfinite(sample_rate) && sample_rate > 0 && sample_rate < 4294967296.0;
    // For example 441000 frames at 44100 Hz give 10000 ms. The upper bound in the test also keeps
    // the later conversion of the rate to 32 bits defined, as a larger double has no valid result
    // there.
    if (rate_usable) {
        // 0 frames: what a writer that cannot seek back leaves; the sound data's size gives the duration.
        if (sample_frames != 0)
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "Duration", sample_frames / sample_rate * 1000, 0);
        Fill_Field_By_Name_Float(StreamKind::Audio, 0, "SamplingRate", sample_rate, 0);
    }

    Current_Element_Code = No_Value;
    // No stream header describes the audio here, so its record is made by hand under a fixed key,
    // with the same value as the key of WAVE audio. The record has to exist before parsers are
    // attached to it.
    Current_Stream_Key = Aiff_Stream_Key;
    Open_Stream_Count = 1;
    Riff_Stream& stream = Stream_Record(Aiff_Stream_Key);
    stream.Stream_Kind = StreamKind::Audio;
    stream.Stream_Pos = 0;
    const vosk::WideString& codec_id = Query_Field_By_Name_Ref(StreamKind::Audio, 0, "CodecID");
    // Uncompressed AIFF samples are big-endian, which 'B' tells the PCM parsers. Any other CodecID
    // passes 0, so no byte order is claimed for it. The test comes after the CodecID table has
    // been applied for AIFF-C.
    const std::uint8_t endianness = codec_id.empty() || codec_id == u"NONE" ? 'B' : 0;
    Create_Pcm_Parsers(stream, channels, sample_size, sample_size,
                       rate_usable ? static_cast<std::uint32_t>(sample_rate) : 0, endianness);

    // Bytes per sample frame: 16 bits in 2 channels give 4. The cast makes the product unsigned
    // 32-bit, which holds even 65535 * 65535; in plain int that product would overflow.
    const std::uint32_t block_align = static_cast<std::uint32_t>(sample_size) * channels / 8;
    // A frame size that does not fit 16 bits is left out instead of being truncated, and the byte
    // rate with it. Parse_Wave_Data divides the data size by Block_Align only when it is not 0.
    if (block_align < 0x10000) {
        Block_Align = static_cast<std::uint16_t>(block_align);
        // With 4 bytes per frame at 44100 Hz the byte rate is 176400. It is capped at the 32-bit
        // maximum before the cast. Feed_Wave_Data turns byte offsets into time stamps with it.
        if (rate_usable)
            Avg_Bytes_Per_Sec =
                static_cast<std::uint32_t>(std::min(std::round(block_align * sample_rate), 4294967295.0));
    }
    Current_Element_Code = No_Value;
    // Comes last, once the stream record has its kind, position and parsers.
    Start_Stream_Parsers();
}

void File_Riff::Parse_Aiff_Comments() {
    std::uint16_t declared = 0;
    Read_UInt16_BE(declared, "numComments");
    std::uint64_t count = declared;
    // The declared number comes from the file, so it is checked against the bytes left before it
    // drives the loop. The loop also stops at the first failed read.
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), Aiff_Comment_Minimum_Size, "numComments");
    for (std::uint64_t k = 0; k < count && Is_Element_Usable(); ++k) {
        Push_Element_Named("Comment");
        std::uint16_t length = 0;
        vosk::WideString text;
        Skip_UInt32_BE("timeStamp");
        Skip_UInt32_BE("marker");
        Read_UInt16_BE(length, "count");
        Read_Text_Local(length, text, "text");
        // The element is closed before the check, so the trace nesting stays balanced when a read
        // fails. A comment cut short is dropped; those before it are kept.
        Pop_Element();
        if (Is_Element_Usable()) Fill_Field_By_Name(StreamKind::General, 0, "Comment", text);
    }
}

void File_Riff::Parse_Aiff_Sound_Data() {
    Skip_UInt32_BE("offset");
    Skip_UInt32_BE("blockSize");
    // When the chunk is read in pieces, Parse_Wave_Data measures from Data_Begin, so the two
    // fields just read must be taken out: data at 100 becomes samples at 108. When it is read
    // whole, the read offset already accounts for them. No_Value means that no area is set, and
    // adding to it would make up an offset.
    if (Data_Begin != No_Value) Data_Begin += 8;
    Parse_Wave_Data();
}

void File_Riff::Parse_Aiff_Text() {
    // Serves both as the trace label and as the name of the General field, so a new text chunk
    // needs only a new case. An unknown code is skipped and returns before anything is filled.
    const char* name = nullptr;
    switch (static_cast<std::uint32_t>(Current_Element_Code)) {
    case Four_CC("(c) "):
        name = "Copyright";
        break;
    case Four_CC("ANNO"):
        name = "Comment";
        break;
    case Four_CC("AUTH"):
        name = "Performer";
        break;
    case Four_CC("NAME"):
        name = "Title";
        break;
    default:
        Skip_Chunk(nullptr, "Unknown");
        return;
    }
    Label_Element(name);
    vosk::WideString text;
    Read_Text_Local(Getter_Bytes_Left(), text, "text");
    Fill_Field_By_Name(StreamKind::General, 0, name, text);
}

// ---------------------------------------------------------------------------------------------------------------
// Tag chunks of AVI and WAVE

void File_Riff::Parse_Regional_Settings() {
    Label_Element("Regional settings");
    std::uint16_t code_page = 0;
    Read_UInt16_LE(code_page, "CodePage");
    Skip_UInt16_LE("CountryCode");
    Skip_UInt16_LE("LanguageCode");
    Skip_UInt16_LE("Dialect");
    // Only the code page becomes a field; the country, language and dialect are read past.
    if (Is_Element_Usable()) Fill_Field_By_Name(StreamKind::General, 0, "CharacterSet", Code_Page_Name(code_page));
}

void File_Riff::Parse_Google_Metadata() {
    Label_Element("Google Metadatas");
    vosk::WideString text;
    Read_Text_UTF8(Getter_Bytes_Left(), text, "Metadata");
    std::size_t begin = 0;
    // Takes the text line by line, each as key, colon, value. In "title:A:B", newline, "docid:7"
    // the first line ends at 9 and the next begins at 10; the last one ends at 17, the size, and
    // begin becomes 18, which stops the loop. An empty text makes one pass and finds no colon.
    while (begin <= text.size()) {
        std::size_t end = text.find(u'\n', begin);
        if (end == vosk::WideString::npos) end = text.size();
        const vosk::WideString line = text.substr(begin, end - begin);
        // Moved on before the test for a colon, as the continue below would otherwise repeat the
        // same line forever.
        begin = end + 1;
        // Only the first colon separates, so a value may hold colons of its own, as a url does:
        // "title:A:B" gives the value "A:B".
        const std::size_t colon = line.find(u':');
        if (colon == vosk::WideString::npos) continue;
        const vosk::WideString key = line.substr(0, colon);
        const vosk::WideString value = line.substr(colon + 1);
        // Keys must match exactly, case included, and neither key nor value is trimmed here. Lines
        // with other keys are ignored.
        const char* name = key == u"title"         ? "Title"
                           : key == u"description" ? "Title_More"
                           : key == u"url"         ? "Title/Url"
                           : key == u"docid"       ? "UniqueID"
                                                   : nullptr;
        if (name) Fill_Field_By_Name(StreamKind::General, 0, name, value);
    }
}

void File_Riff::Parse_Id3_Tag(bool version_2) {
    Label_Element(version_2 ? "ID3v2 tags" : "ID3 Tag");
    std::unique_ptr<File__Analyze> parser = version_2 ? Make_Id3v2_Parser() : Make_Id3_Parser();
    // Taken once, so that the sub-parser and the final skip cover the same bytes.
    const std::uint64_t left = Getter_Bytes_Left();
    if (parser) {
        Start_Sub_Parser(parser.get());
        Feed_Sub_Parser(parser.get(), Buffer_Data + Buffer_Cursor + Element_Read_Offset, left);
        Finish_Sub_Parser(parser.get());
        // The fields must be copied before the method returns, because the sub-parser is destroyed
        // with it, and after it has been finished.
        Import_Stream(*parser, StreamKind::General, 0, 0, true);
    }
    // The sub-parser was handed a pointer into the buffer, so this element's own read position is
    // moved here. This also consumes the tag when no parser could be made.
    Skip_Bytes(left, "Data");
}

void File_Riff::Parse_Info_Item() {
    const auto code = static_cast<std::uint32_t>(Current_Element_Code);
    const Info_Field* field = Find_Info_Field(code);
    // An unknown code gets an empty label but is still read and kept further down.
    Label_Element(field ? field->Name : "");
    vosk::WideString value;
    Read_Text_Local(Getter_Bytes_Left(), value, "Value");
    if (!Is_Element_Usable()) return;

    if (code == Four_CC("IGNR")) {
        // The item's genre comes before one given earlier.
        const vosk::WideString saved = Query_Field_By_Name(StreamKind::General, 0, "Genre");
        // The earlier genre was copied before this, so clearing cannot lose it. With "Rock"
        // present and an item "Jazz", the field is filled with "Jazz" first and "Rock" after it.
        Clear_Field_By_Name(StreamKind::General, 0, "Genre");
        Fill_Field_By_Name(StreamKind::General, 0, "Genre", value);
        if (!saved.empty()) Fill_Field_By_Name(StreamKind::General, 0, "Genre", saved);
        return;
    }
    // The code has no row in the table, so it must be caught before the branch for unknown codes,
    // which would write it as a field of its own. The value is kept in a member instead.
    if (code == Four_CC("ISMP")) {
        Ismp_Timecode = value;
        return;
    }
    if (value.empty()) return;
    if (!field) {
        // An item without a row is filled in General under its own code, so "IXYZ" becomes a field
        // "IXYZ". Code 0 does not come here, having a row; another code with a zero first byte has
        // no usable name and is dropped.
        const std::string name = Code_Name(code);
        if (!name.empty()) Fill_Field_By_Name(StreamKind::General, 0, name.c_str(), value, true);
        return;
    }
    if (code == Four_CC("ICRD") || code == Four_CC("IDIT")) {
        // The local string owns the bytes that c_str points to, so it has to outlive the call that
        // formats the date.
        const std::string text = value.Encode_Utf8();
        value.Format_Date_From_Text(text.c_str(), text.size());
    }
    // The row decides the stream: IAS3 fills Language of audio stream 2, while INAM fills Title of
    // General.
    Fill_Field_By_Name(field->Kind, field->Position, field->Name, value);
}

void File_Riff::Parse_Avi_Junk() {
    Label_Element("Garbage");
    const std::uint64_t size = Getter_Bytes_Left();
    if (size < Junk_Signature_Minimum) {
        Skip_Bytes(size, "Junk");
        return;
    }
    // The bytes are examined in place and the read position does not move, so every branch relies
    // on the skip at the end to consume the chunk.
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    // Looked up before any branch fills the field. Where it is tested, a library name already
    // known is kept.
    const bool no_library = Query_Field_By_Name_Ref(StreamKind::General, 0, "Encoded_Library").empty();
    // The signatures must be tested before the last branch: all of them begin with a character
    // between 'A' and 'z', '[' included, so that branch would take the whole chunk as a library
    // name.
    if (Tags_Starts_With(bytes, size, "DivX ")) {
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DivX", true);
    } else if (Tags_Starts_With(bytes, size, "[= MPlay")) {
        if (no_library) Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library", u"MPlayer");
    } else if (Tags_Starts_With(bytes, size, "scenalyz")) {
        if (no_library) Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library", u"Scenalyzer");
    } else if (Tags_Starts_With(bytes, size, "odmldmlh")) {
        // Only the signature of the header is matched; the frame count stored after it is not
        // read, and the member is set to 0.
        Dmlh_Grand_Frames = 0;
    } else if (Tags_Starts_With(bytes, size, "INFOISFT") || Tags_Starts_With(bytes, size, "INFOIENG")) {
        // The list type and item code take 8 bytes and the item size 4, so the text starts at 12.
        // The test makes the size field readable and keeps size - 12 from wrapping around.
        if (size > 11) {
            // The declared length is limited to what the chunk holds: in a chunk of 20 bytes that
            // declares 50, only 8 are decoded.
            const std::uint64_t length = std::min<std::uint64_t>(vosk::Read_UInt32_LE(bytes + 8), size - 12);
            Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library",
                               vosk::WideString().Decode_Utf8_Range(bytes, 12, length));
        }
    } else if (bytes[0] >= 'A' && bytes[0] <= 'z' && no_library) {
        // Text without a known signature is taken whole as the library name. Zero-filled padding
        // does not get here, as its first byte is below 'A'.
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library",
                           vosk::WideString().Decode_Utf8_Range(bytes, 0, size));
    }
    Skip_Bytes(size, "Data");
}

void File_Riff::Parse_Md5() {
    while (Getter_Bytes_Left() != 0 && Is_Element_Usable()) {
        vosk::Unsigned128 digest;
        Read_UInt128_LE(digest, "MD5");
        // Leftover bytes too few for a digest fail the read and end the method; digests already in
        // the list stay.
        if (!Is_Element_Usable()) return;
        vosk::WideString text;
        text.Format_Int64u(digest.High, 16);
        vosk::WideString low;
        low.Format_Int64u(digest.Low, 16);
        // The number is formatted without leading zeros, so each half is padded to 16 digits on
        // its own: a high half of 0xAB becomes 14 zeros and "AB". Without this, digits of the low
        // half would move into the wrong place. The min keeps the unsigned subtraction from
        // wrapping.
        std::string hex = std::string(16 - std::min<std::size_t>(16, text.size()), '0') + text.Encode_Utf8() +
                          std::string(16 - std::min<std::size_t>(16, low.size()), '0') + low.Encode_Utf8();
        // Makes the digits upper case whichever case the formatting produced.
        for (char& c : hex)
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        Md5_List.push_back(vosk::WideString().Decode_Utf8(hex));
    }
}

void File_Riff::Parse_Adobe_Timecode() {
    // Chooses the member that receives the text; a code other than tc_A is handled as tc_O.
    const bool is_a = static_cast<std::uint32_t>(Current_Element_Code) == Four_CC("tc_A");
    Label_Element(is_a ? "tc_A" : "tc_O");
    vosk::WideString text;
    Read_Text_UTF8(Getter_Bytes_Left(), text, "Unknown");
    if (!Is_Element_Usable()) return;
    // One character outside digits, ':' and ';' rejects the whole text and leaves the member as it
    // was: "01:00:00;02" is stored, "01:00:00.02" is not. The semicolon is the usual mark of
    // drop-frame time codes.
    for (const char16_t c : text)
        if ((c < u'0' || c > u'9') && c != u':' && c != u';') return;
    (is_a ? Adobe_Timecode_A : Adobe_Timecode_O) = text;
}

void File_Riff::Parse_Exif_Item() {
    Label_Element("Value");
    vosk::WideString value;
    Read_Text_Local(Getter_Bytes_Left(), value, "Value");
    if (!Is_Element_Usable()) return;
    const auto code = static_cast<std::uint32_t>(Current_Element_Code);
    switch (code) {
    case Four_CC("ecor"):
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Hardware_CompanyName", value);
        return;
    case Four_CC("emdl"):
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Hardware_Name", value);
        return;
    case Four_CC("emnt"):
        Fill_Field_By_Name(StreamKind::General, 0, "MakerNotes", value);
        return;
    case Four_CC("erel"):
        Fill_Field_By_Name(StreamKind::General, 0, "RelatedImageFile", value);
        return;
    case Four_CC("etim"):
        // Stored as written, without the date conversion that Parse_Info_Item applies to its date
        // items.
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", value);
        return;
    case Four_CC("eucm"):
        Fill_Field_By_Name(StreamKind::General, 0, "Comment", value);
        return;
    // Recognised only to be left out; the default branch would otherwise write it as a field named
    // "ever".
    case Four_CC("ever"):
        return;
    default: {
        // An unknown item keeps its own code as the field name, unless the code starts with a zero
        // byte and so gives no name.
        const std::string name = Code_Name(code);
        if (!name.empty()) Fill_Field_By_Name(StreamKind::General, 0, name.c_str(), value);
        return;
    }
    }
}

void File_Riff::Parse_Trailing_Tags() {
    Label_Element("IDVX tags (Out of specs!)");
    // These names only label the reads. The fields filled at the end differ: the first text goes
    // to Track and the second to Performer.
    static const char* const Names[6] = {"Title", "Artist", "Album", "Unknown", "Genre", "Comment"};
    vosk::WideString texts[6];
    for (std::size_t k = 0; k < 6; ++k) {
        // Computed again for each text, since the reads below move Element_Read_Offset.
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
        const std::uint64_t left = Getter_Bytes_Left();
        // The search is limited to the bytes left in the element, so a missing zero cannot lead it
        // into the data that follows.
        const void* zero = left ? std::memchr(bytes, 0, static_cast<std::size_t>(left)) : nullptr;
        if (!zero) {
            // Ends before the zero of a text: nothing is kept.
            Skip_Bytes(left, "Unknown");
            return;
        }
        // The distance to the zero is the length of the text: "Song" and its zero read 4 bytes
        // here and skip 1 below. Two zeros in a row give an empty text and still count as one of
        // the six.
        Read_Text_Local(static_cast<const std::uint8_t*>(zero) - bytes, texts[k], Names[k]);
        Skip_UInt8("Zero");
    }
    std::uint32_t track = 0;
    Read_UInt32_LE(track, "Track_Position");
    // The last 8 bytes are the footer, so what lies between the track number and them is passed
    // over: with 20 bytes left, 12 are skipped. The test keeps the unsigned subtraction from
    // wrapping.
    if (Getter_Bytes_Left() > 8) Skip_Bytes(Getter_Bytes_Left() - 8, "Unknown");
    Push_Element_Named("Footer");
    Skip_UInt32_LE("Size");
    Skip_CharCode4("Name");
    Pop_Element();
    // Fields are filled only after the footer has been read too, so a block cut short anywhere
    // adds nothing.
    if (!Is_Element_Usable()) return;

    Fill_Field_By_Name(StreamKind::General, 0, "Track", texts[0]);
    Fill_Field_By_Name(StreamKind::General, 0, "Performer", texts[1]);
    Fill_Field_By_Name(StreamKind::General, 0, "Album", texts[2]);
    Fill_Field_By_Name(StreamKind::General, 0, "Unknown", texts[3]);
    Fill_Field_By_Name(StreamKind::General, 0, "Genre", texts[4]);
    Fill_Field_By_Name(StreamKind::General, 0, "Comment", texts[5]);
    Fill_Field_By_Name_UInt32(StreamKind::General, 0, "Track/Position", track);
}

} // namespace orbicle
