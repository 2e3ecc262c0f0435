// ASF objects that describe the content: Content Description, Content Branding, Content Encryption and Extended
// Content Description (children of the Header object), Language List and Metadata (children of the Header
// Extension object).
#include "parsers/container/wm/File_Wm.h"

#include "config/Global_Config.h"
#include "parsers/shared/Tag_Parsers.h"

#include "WideString.h"

#include <cstring>
#include <string>

namespace orbicle {

// Reads the objects that describe the content and turns their values into General fields, or into
// state that stream finishing uses later. Single values such as titles, tags and the license URL
// go straight to the General stream by field name. Values tied to a stream are held back: Metadata
// stores them in the Info map of the stream's entry, Language_List appends to Languages, and
// WM/Language goes to Wm_Language, from which Conclude_Streams fills fields. In the loops over
// counted records each record is a trace element, so every way out of a record has to pop it
// first. Lengths in the tag objects count bytes, not characters.
void File_Wm::Content_Description() {
    static constexpr const char* Labels[5] = {"Title", "Author", "Copyright", "Description", "Rating"};
    static constexpr const char* Fields[5] = {"Title", "Performer", "Copyright", "Comment", "Rating"};
    std::uint16_t lengths[5] = {};
    // All five lengths stand together before the first text, so they are read in one go and the
    // texts follow in the same order.
    Read_UInt16_LE(lengths[0], "TitleLength");
    Read_UInt16_LE(lengths[1], "AuthorLength");
    Read_UInt16_LE(lengths[2], "CopyrightLength");
    Read_UInt16_LE(lengths[3], "DescriptionLength");
    Read_UInt16_LE(lengths[4], "RatingLength");
    vosk::WideString texts[5];
    // A zero length leaves its text empty, and the loop below then fills no field for it. Labels
    // name the trace entries while Fields name the General fields, which is how the author ends up
    // as Performer and the description as Comment.
    for (int k = 0; k < 5; ++k)
        if (lengths[k] != 0) Read_Text_UTF16LE(lengths[k], texts[k], Labels[k]);
    for (int k = 0; k < 5; ++k)
        if (!texts[k].empty()) Fill_Field_By_Name(StreamKind::General, 0, Fields[k], texts[k]);
}

void File_Wm::Content_Branding() {
    std::uint32_t type = 0, length = 0;
    Read_UInt32_LE(type, "Banner Image Data Type");
    // The type only adds a name to the trace; the image bytes are skipped whatever it is.
    if (Trace_Active && type >= 1 && type <= 3)
        Trace_FieldInfo_Add_Text(type == 1 ? "Bitmap" : type == 2 ? "JPEG" : "GIF");
    Read_UInt32_LE(length, "Banner Image Data Length");
    if (length != 0) Skip_Bytes(length, "Banner Image Data");
    Read_UInt32_LE(length, "Banner Image URL Length");
    if (length != 0) Skip_Text_Local(length, "Banner Image URL");
    Read_UInt32_LE(length, "Copyright URL Length");
    if (length != 0) Skip_Text_Local(length, "Copyright URL");
}

// Four length-prefixed values in a row, each of which has to be consumed for the next length to be
// found. Only the license URL is kept: a non-empty one becomes the Encryption field, provided the
// element is still usable after the last read.
void File_Wm::Content_Encryption() {
    std::uint32_t length = 0;
    vosk::WideString license;
    Read_UInt32_LE(length, "Secret Data Length");
    Skip_Bytes(length, "Secret Data");
    Read_UInt32_LE(length, "Protection Type Length");
    Skip_Text_Local(length, "Protection Type");
    Read_UInt32_LE(length, "Key ID Length");
    Skip_Text_Local(length, "Key ID Type");
    Read_UInt32_LE(length, "License URL Length");
    Read_Text_Local(length, license, "License URL");
    if (Is_Element_Usable() && !license.empty()) Fill_Field_By_Name(StreamKind::General, 0, "Encryption", license);
}

// Reads a WM/Picture value: one type byte, a 32-bit data size, two zero-terminated UTF-16LE texts
// (MIME type, description), then the picture bytes. The caller must have checked that value_length
// bytes are in the buffer, because the text scan looks at Buffer_Data directly. Returns false when
// the value can't be followed, and the caller then gives up the rest of the descriptor list.
bool File_Wm::Picture(std::uint16_t value_length) {
    const auto fail = [this](const char* reason) {
        Mark_Data_Untrusted(reason);
        return false;
    };
    // Five bytes are the fixed part: one for the type and four for the data size.
    if (value_length < 5) return fail("Invalid picture length");
    // Taken before the first read, so that it marks the end of the whole value. Both texts and the
    // picture size are checked against it.
    const std::uint64_t value_end = Element_Read_Offset + value_length;
    std::uint8_t type = 0;
    std::uint32_t data_size = 0;
    Read_UInt8(type, "Picture Ttype");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Id3v2_PictureType_Name(type).c_str());
    Read_UInt32_LE(data_size, "Data size");
    if (!Is_Element_Usable()) return false;

    // A UTF-16LE text up to a 16-bit zero, inside the value.
    const auto terminated_text = [&](vosk::WideString& out, const char* name) {
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
        std::uint64_t end = Element_Read_Offset;
        // Moves two bytes at a time, so only an aligned zero code unit ends the text, not a zero
        // high byte followed by a zero low byte. The end + 1 test keeps both bytes of the unit
        // inside the value.
        while (end + 1 < value_end && (bytes[end] != 0 || bytes[end + 1] != 0))
            end += 2;
        // The scan ran out of value without meeting the terminator, so nothing is read and the
        // caller fails.
        if (end + 1 >= value_end) return false;
        // The length excludes the terminator, which is skipped separately. "AB" is 41 00 42 00 00
        // 00: the scan stops 4 bytes in, 4 bytes are read as text and 2 are skipped.
        Read_Text_UTF16LE(end - Element_Read_Offset, out, name);
        Skip_UInt16_LE("Zero");
        return true;
    };
    vosk::WideString mime, description;
    if (!terminated_text(mime, "Mime Type") || !terminated_text(description, "Description"))
        return fail("Unterminated picture text");
    // Both texts are consumed by now, so the subtraction gives what is left of the value. With 100
    // bytes left, a size of 101 is refused and 100 is accepted.
    if (data_size > value_end - Element_Read_Offset) return fail("Invalid picture data size");

    // The picture: the cover fields and an Image stream, the element ending with its bytes while it is read.
    const std::uint64_t element_size = Element_Data_Size;
    // The old size is put back right after the parse. Without that, the descriptors after the
    // picture would lie beyond the end of the element.
    Element_Data_Size = Element_Read_Offset + data_size;
    vosk::WideString type_name;
    type_name.Decode_Utf8(Get_Id3v2_PictureType_Name(type));
    Parse_Attached_Picture("WM/Picture", description, type_name, mime, true);
    Element_Data_Size = element_size;
    return true;
}

// Walks the name/type/value descriptors in two steps: the type decides how the bytes are read into
// value (text) and number (integer), then the name decides which General field gets them. Some
// names replace a field and others fill it only when it is empty, so the order of descriptors in
// the file matters for the pairs commented below.
void File_Wm::Extended_Content_Description() {
    std::uint16_t count = 0;
    Read_UInt16_LE(count, "Content Descriptors Count");
    for (std::uint16_t k = 0; k < count && Is_Element_Usable(); ++k) {
        Push_Element_Named("Content Descriptor");
        std::uint16_t name_length = 0, type = 0, value_length = 0;
        vosk::WideString name, value;
        std::uint64_t number = 0;
        Read_UInt16_LE(name_length, "Name Length");
        Read_Text_UTF16LE(name_length, name, "Name");
        Read_UInt16_LE(type, "Value Data Type");
        Read_UInt16_LE(value_length, "Value Length");
        // The lengths mean nothing if a read above ran past the data, so this is checked before
        // value_length is used.
        if (!Is_Element_Usable()) {
            Pop_Element();
            break;
        }
        // Bytes really present in the buffer from the read position on. The value must fit both
        // the element and the buffer: a value of 500 bytes with 300 held is refused even if the
        // element claims to be larger.
        const std::uint64_t held = Buffer_Length - Buffer_Cursor - Element_Read_Offset;
        if (value_length > Getter_Bytes_Left() || value_length > held) {
            Mark_Data_Untrusted("Invalid content descriptor length");
            Pop_Element();
            break;
        }
        const std::uint64_t value_end = Element_Read_Offset + value_length;
        switch (type) {
        case 0:
            Read_Text_UTF16LE(value_length, value, "Value");
            break;
        case 1:
            // This value is a 16-bit reserved field followed by pairs of 32-bit numbers. They are
            // only traced: value stays empty, so no field is filled.
            if (name == u"ASFLeakyBucketPairs") {
                Push_Element_Named("ASFLeakyBucketPairs");
                Skip_UInt16_LE("Reserved");
                if (value_length > 2) {
                    // Rounds (value_length - 2) / 8 up. For 18 bytes it gives 15 / 8 + 1 = 2
                    // buckets. For 12 bytes it gives 9 / 8 + 1 = 2 as well, but only one whole
                    // bucket fits and the value_end test in the loop stops before the second.
                    const std::uint64_t buckets = (value_length - 3) / 8 + 1;
                    for (std::uint64_t b = 0; b < buckets && Element_Read_Offset + 8 <= value_end; ++b) {
                        Push_Element_Named("Bucket");
                        Skip_UInt32_LE("BitRate");
                        Skip_UInt32_LE("msBufferWindow");
                        Pop_Element();
                    }
                }
                Pop_Element();
            } else if (name == u"WM/Picture") {
                // Picture has already filled what it found, so value stays empty and the name
                // dispatch is skipped. On failure the position inside the list can't be relied on,
                // hence the return instead of a move to the next descriptor.
                if (!Picture(value_length)) {
                    Pop_Element();
                    return;
                }
            } else {
                Skip_Bytes(value_length, "Value");
                // A placeholder rather than an empty text, so that the name dispatch still runs.
                // WM/Binary depends on this to set Cover.
                value = u"(Binary)";
            }
            break;
        // A boolean takes 32 bits in this object but 16 bits in the Metadata object, so the two
        // switches can't share this case.
        case 2: {
            std::uint32_t v = 0;
            Read_UInt32_LE(v, "Value");
            number = v;
            value = v ? u"Yes" : u"No";
            break;
        }
        case 3: {
            std::uint32_t v = 0;
            Read_UInt32_LE(v, "Value");
            number = v;
            value.Format_Int64u(v);
            break;
        }
        case 4:
            Read_UInt64_LE(number, "Value");
            value.Format_Int64u(number);
            break;
        case 5: {
            std::uint16_t v = 0;
            Read_UInt16_LE(v, "Value");
            number = v;
            value.Format_Int64u(v);
            break;
        }
        default:
            Skip_Bytes(value_length, "Value");
            value = u"(Unknown)";
            break;
        }
        // Whatever the type read, the next descriptor starts after the declared value.
        if (Element_Read_Offset < value_end) Skip_Bytes(value_end - Element_Read_Offset, "Junk");
        if (Trace_Active) {
            Trace_ElementInfo_Add_WideString(name);
            Trace_ElementInfo_Add_WideString(value);
        }
        // An empty value would add an empty field, and the test also guarantees that value[0]
        // exists for WM/UniqueFileIdentifier. An element that became unusable during the read
        // fills nothing.
        if (!value.empty() && Is_Element_Usable()) {
            const auto general = [this](const char* field, const vosk::WideString& text, bool replace = false) {
                Fill_Field_By_Name(StreamKind::General, 0, field, text, replace);
            };
            // The empty branch is deliberate: these names are dropped here so that they don't
            // reach the last branch, which would fill each under its own name.
            if (name == u"Agility FPS" || name == u"ASFLeakyBucketPairs" || name == u"Buffer Average" ||
                name == u"DVR Index Granularity" || name == u"DVR File Version" || name == u"VBR Peak" ||
                name == u"WMFSDKVersion" || name == u"WMFSDKNeeded" || name == u"WM/MediaPrimaryClassID" ||
                name == u"WM/MCDI") {
            } else if (name == u"AspectRatioX") {
                // The two aspect ratio parts are kept as numbers in members and not filled as
                // General fields.
                Aspect_Ratio_X = number;
            } else if (name == u"AspectRatioY") {
                Aspect_Ratio_Y = number;
            } else if (name == u"IsVBR") {
                general("OverallBitRate_Mode", number ? u"VBR" : u"CBR");
            } else if (name == u"WM/AlbumTitle") {
                general("Album", value);
            } else if (name == u"WM/AlbumArtist") {
                // The album artist takes over Performer, and a different performer already there
                // moves to Accompaniment. With author "A" and album artist "B", Performer becomes
                // "B" and Accompaniment "A"; if both are "A", no Accompaniment is added.
                const vosk::WideString performer = Query_Field_By_Name(StreamKind::General, 0, "Performer");
                if (!performer.empty() && performer != value) general("Accompaniment", performer);
                general("Performer", value, true);
            } else if (name == u"WM/ArtistSortOrder") {
                general("Performer/Sort", value);
            } else if (name == u"WM/AuthorURL") {
                general("Author/Url", value);
            } else if (name == u"WM/BeatsPerMinute") {
                general("BPM", value);
            } else if (name == u"WM/Binary") {
                general("Cover", u"Y");
            } else if (name == u"WM/Comments") {
                general("Comment", value, true);
            } else if (name == u"WM/Composer") {
                general("Composer", value);
            } else if (name == u"WM/Conductor") {
                general("Conductor", value);
            } else if (name == u"WM/EncodedBy") {
                general("EncodedBy", value);
            } else if (name == u"WM/EncoderSettings") {
                general("Encoded_Library_Settings", value);
            } else if (name == u"WM/EncodingTime") {
                vosk::WideString date;
                // The number counts 100 ns units from 1601, so dividing by 10000000 gives seconds.
                // The comparison below keeps an equal date from being added twice.
                date.Format_Date_Seconds1601(number / 10000000);
                if (Query_Field_By_Name(StreamKind::General, 0, "Encoded_Date") != date) general("Encoded_Date", date);
            } else if (name == u"WM/Genre") {
                // Replaces what is there, while WM/GenreID fills Genre only when it is empty. The
                // genre text therefore wins whichever of the two comes first.
                general("Genre", value, true);
            } else if (name == u"WM/GenreID") {
                if (Query_Field_By_Name(StreamKind::General, 0, "Genre").empty()) general("Genre", value);
            } else if (name == u"WM/Language") {
                Wm_Language = value;
            } else if (name == u"WM/MediaCredits") {
                general("ThanksTo", value);
            } else if (name == u"WM/ModifiedBy") {
                general("RemixedBy", value);
            } else if (name == u"WM/OriginalAlbumTitle") {
                general("Original/Album", value);
            } else if (name == u"WM/OriginalReleaseTime") {
                // A value that starts with 0001-01-01 is taken as no date at all and is dropped.
                if (!(value.size() > 9 && value.compare(0, 10, u"0001-01-01") == 0))
                    general("Original/Released_Date", value);
            } else if (name == u"WM/ParentalRating") {
                general("LawRating", value);
            } else if (name == u"WM/ParentalRatingReason") {
                general("LawRating_Reason", value);
            } else if (name == u"WM/PartOfSet") {
                // Splits at the first slash: "1/2" gives position 1 and total 2. Without a slash
                // the whole value is the position.
                const std::size_t slash = value.find(u'/');
                if (slash != vosk::WideString::npos) {
                    general("Part/Position", vosk::WideString(value.substr(0, slash)));
                    general("Part/Position_Total", vosk::WideString(value.substr(slash + 1)));
                } else {
                    general("Part/Position", value);
                }
            } else if (name == u"WM/SetSubTitle") {
                general("Part", value);
            } else if (name == u"WM/Provider") {
                general("Provider", value);
            } else if (name == u"WM/Publisher") {
                general("Publisher", value);
            } else if (name == u"WM/RadioStationName") {
                general("ServiceName", value);
            } else if (name == u"WM/RadioStationOwner") {
                general("ServiceProvider", value);
            } else if (name == u"WM/SubTitle" || name == u"WM/SubTitleDescription") {
                general("Title_More", value);
            } else if (name == u"WM/ToolName") {
                general("Encoded_Application", value);
            } else if (name == u"WM/ToolVersion") {
                // Joined to the application already filled: "Encoder" and version "9.0" become
                // "Encoder 9.0". The replace flag puts the joined text in place of the bare name.
                general("Encoded_Application",
                        Query_Field_By_Name(StreamKind::General, 0, "Encoded_Application") + u" " + value, true);
            } else if (name == u"WM/TrackNumber") {
                general("Track/Position", value, true);
            } else if (name == u"WM/Track") {
                // WM/Track counts from zero, so 0 becomes track 1. It gives way to a position
                // already filled, and WM/TrackNumber replaces one filled here, so the explicit
                // number wins in either order.
                if (Query_Field_By_Name(StreamKind::General, 0, "Track/Position").empty())
                    general("Track/Position", vosk::Make_WideString_Int64u(value.Parse_Int64u() + 1));
            } else if (name == u"WM/UniqueFileIdentifier") {
                // A leading semicolon means that nothing stands before the separator, and such an
                // identifier is dropped. Otherwise the first semicolon is made readable: "a;b"
                // becomes "a / b".
                if (value[0] != u';') {
                    vosk::WideString id = value;
                    const std::size_t semicolon = id.find(u';');
                    if (semicolon != vosk::WideString::npos) id.replace(semicolon, 1, u" / ");
                    general("UniqueID", id);
                }
            } else if (name == u"WM/Writer") {
                general("WrittenBy", value);
            } else if (name == u"WM/Year") {
                general("Recorded_Date", value);
            } else if (!name.empty()) {
                // A name without a rule of its own becomes a General field under that name, so a
                // new name to be ignored has to join the list at the top of this chain.
                Fill_Field_By_Name(StreamKind::General, 0, name.Encode_Local().c_str(), value);
            }
        }
        Pop_Element();
    }
}

void File_Wm::Language_List() {
    std::uint16_t count = 0;
    Read_UInt16_LE(count, "Count");
    for (std::uint16_t k = 0; k < count && Is_Element_Usable(); ++k) {
        Push_Element_Named("Language ID");
        std::uint8_t length = 0;
        vosk::WideString language;
        Read_UInt8(length, "Language ID Length");
        Read_Text_UTF16LE(length, language, "Language ID");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(language);
        // The position in Languages is what a stream's Language_Index refers to. An empty language
        // is therefore pushed too, as leaving it out would shift the ones after it.
        if (Is_Element_Usable()) Languages.push_back(language);
        Pop_Element();
    }
}

// Reads records that each belong to one stream number and stores their values as text in that
// stream's Info. No field is filled here; Conclude_Streams does that once the streams are known.
void File_Wm::Metadata() {
    std::uint16_t count = 0;
    Read_UInt16_LE(count, "Description Records Count");
    // Declared outside the loop because the X and Y parts of an aspect ratio come in two separate
    // records.
    float aspect_x = 0, aspect_y = 0;
    for (std::uint16_t k = 0; k < count && Is_Element_Usable(); ++k) {
        Push_Element_Named("Description Record");
        std::uint16_t number = 0, name_length = 0, type = 0;
        std::uint32_t data_length = 0;
        vosk::WideString name, data;
        std::uint64_t value = 0;
        Skip_UInt16_LE("Reserved");
        Read_UInt16_LE(number, "Stream Number");
        Read_UInt16_LE(name_length, "Name Length");
        Read_UInt16_LE(type, "Data Type");
        Read_UInt32_LE(data_length, "Data Length");
        Read_Text_UTF16LE(name_length, name, "Name");
        // Marks where the data begins, after the name, so that the bytes left over by the typed
        // read can be worked out below.
        const std::uint64_t data_start = Element_Read_Offset;
        switch (type) {
        case 0:
            Read_Text_UTF16LE(data_length, data, "Data");
            break;
        case 1:
            Skip_Bytes(data_length, "Data");
            data = u"(Binary)";
            break;
        case 2: {
            std::uint16_t v = 0;
            Read_UInt16_LE(v, "Data");
            value = v;
            data = v ? u"Yes" : u"No";
            break;
        }
        case 3: {
            std::uint32_t v = 0;
            Read_UInt32_LE(v, "Data");
            value = v;
            data.Format_Int64u(v);
            break;
        }
        case 4:
            Read_UInt64_LE(value, "Data");
            data.Format_Int64u(value);
            break;
        case 5: {
            std::uint16_t v = 0;
            Read_UInt16_LE(v, "Data");
            value = v;
            data.Format_Int64u(v);
            break;
        }
        default:
            Skip_Bytes(data_length, "Data");
            data = u"(Unknown)";
            break;
        }
        // Keeps the records aligned when the declared length is larger than the type needs: an
        // integer of type 3 reads 4 bytes, so with a data length of 6 the other 2 are skipped.
        if (Element_Read_Offset - data_start < data_length && Is_Element_Usable())
            Skip_Bytes(data_length - (Element_Read_Offset - data_start), "Junk");
        if (Trace_Active) {
            Trace_ElementInfo_Add_WideString(name);
            Trace_ElementInfo_Add_WideString(data);
        }
        // Leaves before the entry lookup, so that a record cut short doesn't add or change a
        // stream entry.
        if (!Is_Element_Usable()) {
            Pop_Element();
            break;
        }
        // The lookup creates the entry if the number is new, so metadata may come before the
        // object that describes the stream. Such an entry has Kind None until a stream is made for
        // it.
        Wm_StreamEntry& entry = Entry(number);
        if (name == u"IsVBR") {
            entry.Info["BitRate_Mode"] = value ? u"VBR" : u"CBR";
        } else if (name == u"AspectRatioX" || name == u"AspectRatioY") {
            (name == u"AspectRatioX" ? aspect_x : aspect_y) = data.Parse_Float32();
            // Written once both parts are non-zero, in whichever order they came; this also rules
            // out a division by zero. Parts 8 and 9 give 0.889.
            if (aspect_x != 0 && aspect_y != 0) entry.Info["PixelAspectRatio"].Format_Float32(aspect_x / aspect_y, 3);
        } else if (name == u"DeviceConformanceTemplate") {
            // Only a value with something besides the "@" is a usable profile: "MP@ML" is kept,
            // while "@" alone or a text without "@" is dropped.
            if (data != u"@" && data.find(u'@') != vosk::WideString::npos) entry.Info["Format_Profile"] = data;
        } else if (name == u"WM/WMADRCPeakReference" || name == u"WM/WMADRCAverageReference" ||
                   name == u"WM/WMADRCAverageTarget" || name == u"WM/WMADRCPeakTarget") {
        } else if (!name.empty()) {
            entry.Info[name.Encode_Local()] = data;
        }
        Pop_Element();
    }
}

} // namespace orbicle
