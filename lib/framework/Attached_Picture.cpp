// Pictures that tags and containers carry (covers, thumbnails, disc images): the cover fields of the General
// stream and one Image stream per picture, described by whichever image parser recognises the bytes.
#include "config/Global_Config.h"
#include "framework/Completion_Steps.h"
#include "framework/Nested_Analysis.h"

#include "Base64.h"

#include <cctype>
#include <string>

namespace orbicle {

namespace {

bool Is_Letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// The picture kind that a description names; empty when it names none. A later test wins over an earlier one.
std::string Classify_Description(const std::string& description) {
    std::string type;
    if (Contains_Word(description, "thumbnail") && description.find("c2pa.thumbnail") == std::string::npos)
        type = "Thumbnail";
    if (Contains_Word(description, "cover") || Contains_Word(description, "front") ||
        Contains_Word(description, "frontcover"))
        type = "Cover";
    if (Contains_Word(description, "back") || Contains_Word(description, "backcover")) type = "Cover_Back";
    if (Contains_Word(description, "cd") && !Contains_Word(description, "uuid")) type = "Cover_Media";
    return type;
}

// A picture is probed by every parser, and the tags that some of them read may hold a picture in turn: a picture
// inside a picture's tags is probed, one inside that is not (a file of a few hundred bytes of pictures nested in
// tags took minutes, each level trying every parser again).
constexpr int Picture_Probe_Depth_Limit = 2;
thread_local int Picture_Probe_Depth = 0;

} // namespace

bool Contains_Word(std::string_view text, std::string_view word) {
    if (word.empty()) return false;
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const std::size_t after = at + word.size();
        if ((at == 0 || !Is_Letter(text[at - 1])) && (after == text.size() || !Is_Letter(text[after]))) return true;
    }
    return false;
}

void File__Analyze::Parse_Attached_Picture(const char* source_name, const vosk::WideString& description,
                                           const vosk::WideString& type_name, const vosk::WideString& mime_type,
                                           bool cover) {
    const std::uint64_t size = Getter_Bytes_Left();
    if (size == 0) return;
    const std::uint8_t* const picture = Getter_Position();

    vosk::WideString type = type_name;
    if (type.empty() && (cover || mime_type.empty() || completion::Starts_With(mime_type, u"image/"))) {
        vosk::WideString lower = description;
        lower.Convert_To_Lower();
        const std::string found = Classify_Description(lower.Encode_Utf8());
        if (!found.empty()) {
            type.Decode_Utf8(found);
            cover = true;
        }
    }

    Global_Config& global = Global_Config::Instance();
    if (cover) {
        Fill_Field_By_Name(StreamKind::General, 0, "Cover", u"Yes");
        Fill_Field_By_Name(StreamKind::General, 0, "Cover_Description", description);
        const vosk::WideString key = u"Type_" + type;
        const vosk::WideString translated = global.Translate(key);
        Fill_Field_By_Name(StreamKind::General, 0, "Cover_Type", translated == key ? type : translated);
        Fill_Field_By_Name(StreamKind::General, 0, "Cover_Mime", mime_type);
        if (global.Get_Output_Flags() & Global_Config::Output_Cover_Data_Base64)
            Fill_Field_By_Name_String(StreamKind::General, 0, "Cover_Data",
                                      vosk::Encode_Base64(std::string(reinterpret_cast<const char*>(picture), size)));
    }

    // Every image format tries the bytes.
    std::unique_ptr<File__Analyze> prober =
        Picture_Probe_Depth < Picture_Probe_Depth_Limit ? Make_Probe_All_Parser() : nullptr;
    std::uint64_t images = 0;
    if (prober) {
        const Nesting_Level level(Picture_Probe_Depth);
        Start_Sub_Parser_With_Size(prober.get(), size);
        Feed_Sub_Parser(prober.get(), picture, size);
        Element_Read_Offset = Element_Data_Size;
        Start_And_Finish_Sub_Parser(prober.get());
        Unsuppress_Element();
        images = prober->Count_Streams(StreamKind::Image);
    } else {
        Element_Read_Offset = Element_Data_Size;
    }

    if (!cover && images == 0) return;
    const std::uint64_t position = Create_Stream(StreamKind::Image);
    Fill_Field_By_Name(StreamKind::Image, position, "Type", type);
    Fill_Field_By_Name(StreamKind::Image, position, "Title", description);
    vosk::WideString carrier;
    if (source_name) carrier.Decode_Utf8(source_name);
    Fill_Field_By_Name(StreamKind::Image, position, "MuxingMode", carrier);
    Fill_Field_By_Name(StreamKind::Image, position, "InternetMediaType", mime_type);
    Fill_Field_By_Name_UInt64(StreamKind::Image, position, "StreamSize", size);
    if (images) Import_Stream(*prober, StreamKind::Image, 0, position);
}

} // namespace orbicle
