#include "parsers/package/File_Hls.h"

#include "config/Analysis_Config.h"
#include "parsers/package/Package_Companion.h"

#include "Decimal_Text.h"
#include "Os_File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orbicle {

namespace {

using vosk::WideString;

constexpr std::u16string_view Playlist_Magic = u"#EXTM3U";
constexpr std::uint64_t Key_Size = 16;

bool Hls_Begins_With(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The attributes of a tag's list, NAME=VALUE separated by ","; a quoted value may hold "," and loses its quotes.
std::vector<std::pair<WideString, WideString>> Hls_Attributes(std::u16string_view list) {
    std::vector<std::pair<WideString, WideString>> attributes;
    std::size_t at = 0;
    while (at < list.size()) {
        WideString name, value;
        bool in_value = false, quoted = false;
        for (; at < list.size(); ++at) {
            const char16_t c = list[at];
            if (c == u'"') {
                quoted = !quoted;
                continue;
            }
            if (!quoted && c == u',') break;
            if (!in_value && c == u'=') {
                in_value = true;
                continue;
            }
            (in_value ? value : name).push_back(c);
        }
        ++at;
        attributes.emplace_back(std::move(name), std::move(value));
    }
    return attributes;
}

// The line is the tag alone (blanks after it allowed): "#EXT-X-DISCONTINUITY" is not "#EXT-X-DISCONTINUITY-SEQUENCE".
bool Hls_Is_Tag(std::u16string_view line, std::u16string_view tag) {
    if (!Hls_Begins_With(line, tag)) return false;
    for (const char16_t c : line.substr(tag.size()))
        if (c != u' ' && c != u'\t') return false;
    return true;
}

// A byte range "<n>[@<o>]" (RFC 8216, 4.3.2.2): the length, and the offset when it is given. False for any other
// text, or a range whose end passes 2^64. A length of 0 reads: its range is empty, no part of the file.
bool Hls_Read_Range(std::u16string_view text, std::uint64_t& length, std::uint64_t& offset, bool& has_offset) {
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    const std::size_t at = text.find(u'@');
    has_offset = at != std::u16string_view::npos;
    if (!vosk::Read_Decimal(text.substr(0, at), length)) return false;
    offset = 0;
    if (has_offset && !vosk::Read_Decimal(text.substr(at + 1), offset)) return false;
    return length <= ~std::uint64_t(0) - offset;
}

// "0x" and 1 to 32 hexadecimal digits.
bool Hls_Is_Vector(std::u16string_view text) {
    if (text.size() < 3 || text.size() > 34 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X')) return false;
    for (const char16_t c : text.substr(2))
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    return true;
}

// The segments of one time line of a media playlist, and the parts of one file they are when they are byte ranges
// of it (ffmpeg's "single_file" playlists, the map's range among them): the time line is then those parts of the
// file, not the whole file.
struct Hls_Time_Line {
    vosk::WideStringList Names;
    Byte_Ranges Ranges;
    WideString Ranged_File;
    bool Ranged = false;
    bool Whole = false; // a segment is a whole file, or the ranges are of two files

    // A range of file from begin to before end; outside: a range that is not one.
    void Add_Range(const WideString& file, std::uint64_t begin, std::uint64_t end, bool outside) {
        if (Whole) return;
        if (!Ranged) {
            Ranged_File = file;
            Ranged = true;
        } else if (file != Ranged_File) {
            Whole = true;
            return;
        }
        if (outside)
            Ranges.Add_Outside();
        else
            Ranges.Add(begin, end);
    }
    // The parts read: none unless the time line is ranges of its one file.
    Byte_Ranges Parts() const {
        if (!Ranged || Whole || Names.size() != 1 || Names[0] != Ranged_File) return {};
        return Ranges;
    }
};

} // namespace

File_Hls::File_Hls() {
    Parser_Label = "HLS";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = 96;
    References_Flag = 1;
    Pause_After_References = true;
}

bool File_Hls::Test_File_Header() {
    const std::uint64_t size = Source_Size;
    if (size == No_Value || size < Min_Size || size > Max_Size) {
        Reject_Parser("HLS");
        return false;
    }
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    // Other data is refused at its first bytes, before the whole file is held.
    for (std::size_t i = 0; i < Playlist_Magic.size() && i < held; ++i)
        if (bytes[i] != Playlist_Magic[i]) {
            Reject_Parser("HLS");
            return false;
        }
    if (held < size) {
        Mark_Element_Waiting();
        return false;
    }

    WideString text;
    text.Decode_Utf8_Range(reinterpret_cast<const char*>(bytes), 0, static_cast<std::size_t>(size));
    const std::size_t first_break = text.find_first_of(u"\r\n");
    if (first_break == WideString::npos) {
        Reject_Parser("HLS");
        return false;
    }
    std::u16string_view separator = u"\n";
    if (text[first_break] == u'\r')
        separator = first_break + 1 < text.size() && text[first_break + 1] == u'\n' ? u"\r\n" : u"\r";
    // Lines are cut at the file's separator only: a stray quote never joins lines.
    std::vector<std::u16string_view> lines;
    const std::u16string_view all(text);
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = all.find(separator, start);
        lines.push_back(all.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
        if (end == std::u16string_view::npos) break;
        start = end + separator.size();
    }
    if (lines.empty() || lines[0] != Playlist_Magic) {
        Reject_Parser("HLS");
        return false;
    }

    Accept_Parser("HLS");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"HLS");
    Create_Resolver(this, Per_File_Config);
    if (!Is_Sub_Parser) Resolver->Single_Source_Without_ID = true;
    // A manifest named by another document keeps that document's package root.
    Resolver->Package_Folder = Manifest_Package_Root(*this);

    auto current = std::make_unique<Referenced_Source>();
    bool variant_expected = false;
    // The segments of a media playlist, one list per time line: "#EXT-X-DISCONTINUITY" (RFC 8216, 4.3.2.3) starts
    // another (a clip encoded on its own, its timestamps from its own start), which is a piece of the sequence.
    std::vector<Hls_Time_Line> time_lines(1);
    bool discontinuity = false;
    bool line_has_map = false; // the current time line lists an initialization segment
    WideString last_segment;
    WideString last_map;
    // Byte ranges: the one of the next segment (given, and a range), the map's, and where the last one ended in
    // which file (a range without offset follows it; No_Value after a range that is not one).
    bool segment_ranged = false, segment_range_read = false;
    std::uint64_t segment_begin = 0, segment_length = 0;
    bool map_ranged = false, map_range_read = false;
    std::uint64_t map_begin = 0, map_end = 0;
    WideString range_file;
    std::uint64_t range_end = 0;
    const auto add_map_bytes = [&] {
        if (map_ranged)
            time_lines.back().Add_Range(last_map, map_begin, map_end, !map_range_read);
        else
            time_lines.back().Whole = true;
    };
    // A segment or a map after a discontinuity opens the next time line, which begins with the map in force.
    const auto open_time_line = [&] {
        if (!discontinuity) return;
        discontinuity = false;
        time_lines.emplace_back();
        line_has_map = false;
        last_segment.clear();
    };
    for (const std::u16string_view line : lines) {
        if (line.empty()) continue;
        if (Hls_Begins_With(line, u"#EXT-X-KEY:")) {
            Read_Key_Tag(WideString(line.substr(11)));
        } else if (Hls_Begins_With(line, u"#EXT-X-MAP:")) {
            // The initialization segment (RFC 8216, 4.3.2.5) of the segments that follow: fragmented MP4 segments
            // hold no movie header of their own. The first one of a time line is listed first; a later, other one
            // where it stands.
            WideString uri, range;
            bool range_given = false;
            for (auto& [name, value] : Hls_Attributes(line.substr(11))) {
                if (name == u"URI") uri = std::move(value);
                if (name == u"BYTERANGE") {
                    range = std::move(value);
                    range_given = true;
                }
            }
            if (uri.empty()) continue;
            open_time_line();
            if (line_has_map && uri == last_map) continue;
            vosk::WideStringList& names = time_lines.back().Names;
            if (!line_has_map)
                names.insert(names.begin(), uri);
            else
                names.push_back(uri);
            line_has_map = true;
            last_map = uri;
            // The map's range starts at 0 when it gives no offset (RFC 8216, 4.3.2.5).
            std::uint64_t length = 0, offset = 0;
            bool has_offset = false;
            map_ranged = range_given;
            // An empty range is no part of the file, as one that is not a range: never the whole file.
            map_range_read = range_given && Hls_Read_Range(range, length, offset, has_offset) && length != 0;
            map_begin = offset;
            map_end = offset + length;
            add_map_bytes();
            // A segment in the same file (a byte range of it) is not listed twice.
            last_segment = uri;
        } else if (Hls_Begins_With(line, u"#EXT-X-STREAM-INF:")) {
            variant_expected = true;
        } else if (Hls_Begins_With(line, u"#EXT-X-MEDIA:")) {
            Read_Media_Tag(line.substr(13));
        } else if (Hls_Begins_With(line, u"#EXT-X-MEDIA-SEQUENCE:")) {
            if (Per_File_Config)
                Per_File_Config->Set_File_Encryption_SequenceStart(WideString(line.substr(22)).Parse_Int64u());
        } else if (Hls_Begins_With(line, u"#EXT-X-BYTERANGE:")) {
            std::uint64_t length = 0, offset = 0;
            bool has_offset = false;
            segment_ranged = true;
            segment_range_read = Hls_Read_Range(line.substr(17), length, offset, has_offset);
            // Without an offset the range follows the one before in the same file; the next URI line tells which.
            segment_begin = has_offset ? offset : No_Value;
            segment_length = length;
        } else if (Hls_Is_Tag(line, u"#EXT-X-DISCONTINUITY")) {
            if (!time_lines.back().Names.empty()) discontinuity = true;
        } else if (line[0] == u'#') {
            // Other tags and comments.
        } else if (variant_expected) {
            current->Append_Path(WideString(line));
            current->StreamID = Resolver->Count_Sources() + 1;
            Resolver->Add_Source(std::move(current));
            current = std::make_unique<Referenced_Source>();
            variant_expected = false;
            Stream_Id_Formats[0] = 97;
            Stream_Id_Widths[0] = 8;
        } else {
            open_time_line();
            vosk::WideStringList& names = time_lines.back().Names;
            if (!line_has_map && !last_map.empty()) {
                names.push_back(last_map);
                line_has_map = true;
                add_map_bytes();
                // A segment in the map's file (a byte range of it) is not listed twice.
                last_segment = last_map;
            }
            const WideString uri(line);
            if (segment_ranged) {
                // A range that is not one, whose end passes 2^64, or that is empty ("0", "0@100") is no part of
                // the file: the segment is missing, never the whole file.
                if (segment_range_read && segment_begin == No_Value) segment_begin = uri != range_file ? 0 : range_end;
                const bool no_range = !segment_range_read || segment_begin == No_Value ||
                                      segment_length > ~std::uint64_t(0) - segment_begin;
                const bool outside = no_range || segment_length == 0;
                time_lines.back().Add_Range(uri, segment_begin, outside ? 0 : segment_begin + segment_length, outside);
                // A range without offset after an empty one begins where that one stands.
                range_file = uri;
                range_end = no_range ? No_Value : segment_begin + segment_length;
            } else {
                time_lines.back().Whole = true;
            }
            segment_ranged = false;
            if (line != std::u16string_view(last_segment)) {
                // A playlist of at most 1 MiB lists fewer names than a reference may hold.
                last_segment = uri;
                names.push_back(last_segment);
            }
        }
    }
    // A time line of byte ranges of its one file is those parts of the file.
    if (time_lines.size() == 1) {
        for (const WideString& name : time_lines[0].Names)
            current->Append_Path(name);
        current->Ranges = time_lines[0].Parts();
    } else {
        // Each time line is measured on its own and its duration and frames add to the stream's; the stream is
        // described by the first one.
        for (const Hls_Time_Line& time_line : time_lines) {
            auto piece = std::make_unique<Referenced_Source_Piece>();
            piece->FileNames.Assign_Items(time_line.Names);
            piece->Ranges = time_line.Parts();
            current->Insert_Piece(std::move(piece));
        }
    }
    if (current->FileNames.empty() && current->Pieces.empty()) {
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", u"Master");
    } else {
        Resolver->Add_Source(std::move(current));
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", u"Media");
    }
    Add_Audio_Renditions();

    Element_Read_Offset = size;
    if (Per_File_Config) {
        Per_File_Config->Set_File_TestContinuousFileNames(false);
        Per_File_Config->Set_File_TestDirectory(false);
    }
    return true;
}

void File_Hls::Read_Media_Tag(std::u16string_view list) {
    WideString type, language, uri;
    for (auto& [name, value] : Hls_Attributes(list)) {
        if (name == u"TYPE")
            type = std::move(value);
        else if (name == u"LANGUAGE")
            language = std::move(value);
        else if (name == u"URI")
            uri = std::move(value);
    }
    // A rendition in the variant's own segments (no URI) is not told apart from the variant's other audio.
    if (type == u"AUDIO" && !uri.empty() && Audio_Renditions.size() < File__References_Resolver::Max_Sources)
        Audio_Renditions.emplace_back(std::move(uri), std::move(language));
}

// The audio renditions of a master playlist (RFC 8216, 4.3.4.1): the language of each is that of the variant that
// names the same playlist (ffmpeg lists the rendition as an audio-only variant too); a rendition that no variant
// names is a reference of its own.
void File_Hls::Add_Audio_Renditions() {
    for (auto& [uri, language] : Audio_Renditions) {
        bool named = false;
        for (const auto& source : Resolver->Sources)
            if (!source->FileNames.empty() && source->FileNames[0] == uri) {
                named = true;
                if (!language.empty()) source->Fields["Language"] = language;
            }
        if (named) continue;
        auto source = std::make_unique<Referenced_Source>();
        source->Append_Path(uri);
        if (!language.empty()) source->Fields["Language"] = language;
        source->StreamID = Resolver->Count_Sources() + 1;
        if (!Resolver->Add_Source(std::move(source))) break;
    }
    Audio_Renditions.clear();
}

void File_Hls::Read_Key_Tag(const WideString& list) {
    const auto attributes = Hls_Attributes(list);
    WideString method, uri, iv;
    bool has_method = false;
    for (const auto& [name, value] : attributes) {
        if (name == u"METHOD") {
            method = value;
            has_method = true;
        } else if (name == u"URI") {
            uri = value;
        } else if (name == u"IV") {
            iv = value;
        }
    }
    if (!has_method) return;
    Fill_Field_By_Name(StreamKind::General, 0, "Encryption", method);

    // One key for the whole playlist: a later tag that names another key (rotation) leaves every segment as it is.
    if (Key_Tag_Seen) {
        if (method != Key_Method || uri != Key_Uri || iv != Key_Iv) Refuse_Key("the key changes within the playlist");
        return;
    }
    Key_Tag_Seen = true;
    Key_Method = method;
    Key_Uri = uri;
    Key_Iv = iv;
    if (method == u"NONE") return;
    if (!Hls_Begins_With(method, u"AES-128") || (!iv.empty() && !Hls_Is_Vector(iv))) {
        Refuse_Key("another method, or a vector that is not 0x and 1 to 32 hexadecimal digits");
        return;
    }
    Fill_Field_By_Name(StreamKind::General, 0, "Encryption_Format", u"AES");
    Fill_Field_By_Name(StreamKind::General, 0, "Encryption_Length", u"128");
    Fill_Field_By_Name(StreamKind::General, 0, "Encryption_Method", u"Segment");
    Fill_Field_By_Name(StreamKind::General, 0, "Encryption_Mode", u"CBC");
    Fill_Field_By_Name(StreamKind::General, 0, "Encryption_Padding", u"PKCS7");
    Fill_Field_By_Name(StreamKind::General, 0, "Encryption_InitializationVector",
                       iv.empty() ? WideString(u"Sequence number") : iv);
    if (Per_File_Config && Per_File_Config->Get_File_Encryption_Key().empty()) Load_Key_File();
}

// The key side file: "<playlist>.key", a regular file of exactly 16 bytes inside the package folder.
void File_Hls::Load_Key_File() {
    // The playlist's own name, without its folder, which the check takes the name in.
    const std::size_t slash = Source_Name.find_last_of(u'/');
    const WideString name =
        WideString(slash == WideString::npos ? Source_Name : Source_Name.substr(slash + 1)) + u".key";
    WideString opened;
    if (Source_Name.find(u"://") != WideString::npos || !Companion_File_Allowed(*this, name, WideString(), opened))
        return;
    std::string path;
    if (!vosk::Encode_Os_Name(opened, path)) return;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
    if (size != Key_Size) {
        ::close(descriptor);
        Fill_Field_By_Name_UInt64(StreamKind::General, 0, "Encryption_Key_Problem", size);
        return;
    }
    std::string key(Key_Size, '\0');
    std::size_t got = 0;
    while (got < Key_Size) {
        const ssize_t n = ::read(descriptor, key.data() + got, Key_Size - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(descriptor);
    if (got == Key_Size && !Key_Refused) Per_File_Config->Set_File_Encryption_Key(key);
}

void File_Hls::Refuse_Key(const char* why) {
    if (Key_Refused) return;
    Key_Refused = true;
    if (Per_File_Config) Per_File_Config->Set_File_Encryption_Key(std::string());
    std::string text = "Key not supported, no segment is decrypted: ";
    text += why;
    Add_Conformance_Message("Encryption", text, 1, StreamKind::General, 0);
}

void File_Hls::Conclude_Streams() {
    Open_Referenced_Sources();
}

std::int64_t File_Hls::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_Referenced_Sources(method, value);
}

} // namespace orbicle
