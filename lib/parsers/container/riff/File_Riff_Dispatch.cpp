// The chunk tree: which forms the parser recognises, which lists it opens and which handler reads each chunk, with
// the small chunks read here. A handler that needs its chunk whole runs once the chunk is in the buffer; a chunk
// larger than the parser's maximum element size is passed over with the "Block is too big" message.
#include "parsers/container/riff/File_Riff.h"

#include "parsers/shared/Stream_Parsers.h"

#include "Byte_Order.h"
#include "config/Analysis_Config.h"

#include <algorithm>

namespace orbicle {

namespace {

using vosk::Four_CC;

// Takes effect once the "AVI " form is recognised. Wait_For_Whole_Chunk then passes over an
// incomplete chunk that spans more than 67,108,864 bytes, counted from its header to its end.
constexpr std::uint64_t Avi_Maximum_Element_Size = 0x4000000; // 64 MiB

// 0x6978 is "ix" in ASCII. The letters may be the first two characters of the code or the last
// two: 0x69783031 ("ix01") and 0x30316978 ("01ix") both pass.
bool Is_Index_Code(std::uint32_t code) {
    return (code >> 16) == 0x6978 || (code & 0xFFFF) == 0x6978;
}

// The stream key of an index chunk: its two stream characters in the high 16 bits.
std::uint32_t Index_Stream_Key(std::uint32_t code) {
    // Both spellings must lead to one key, or an index would miss its stream. Shifting 0x69783031
    // left by 16 pushes the "ix" out of the 32 bits and leaves 0x30310000; masking 0x30316978
    // gives 0x30310000 as well.
    return (code >> 16) == 0x6978 ? code << 16 : code & 0xFFFF0000;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The dispatcher

void File_Riff::Read_Element_Payload() {
    // Level 1 is the form or a chunk standing at the top, and its code alone picks the handler.
    // Deeper elements are read according to the code kept for level 1. Level 0 is outside any
    // element, so there is nothing to read.
    const std::uint64_t level = Element_Depth;
    if (level == 0) return;

    // Handlers see the payload without its pad byte.
    const std::uint64_t pad = Pad_Bytes;
    // The pad can be taken off only when the element is complete. The size test keeps the unsigned
    // subtraction from wrapping. With 6 bytes held and a pad of 1, the handlers see 5.
    const bool pad_taken = pad != 0 && Is_Element_Complete() && Element_Data_Size >= pad;
    if (pad_taken) Element_Data_Size -= pad;

    if (level == 1)
        Dispatch_Level_1(static_cast<std::uint32_t>(Current_Element_Code));
    else
        Dispatch_Form(level);

    if (pad_taken) {
        // Has to be worked out before the pad is added back, since it compares the read offset
        // with the size the handler saw. After 5 of 5 bytes the pad is skipped here; after 4 of 5
        // it stays unread together with the byte before it.
        const bool exact = !Payload_Has_Children && Element_Read_Offset == Element_Data_Size;
        // Put back whatever the handler did, so that the element ends again where its declared
        // extent says.
        Element_Data_Size += pad;
        if (exact && !Awaits_More_Data()) Skip_Bytes(pad, "Alignement");
    }
}

// True means that the handler may read now. On false the caller must return without reading,
// because the chunk is either waiting for bytes or marked to be passed over. The cut at the end of
// the source is tested before the size limit, so a huge chunk whose remaining bytes are already
// held is still read.
bool File_Riff::Wait_For_Whole_Chunk() {
    if (Is_Element_Complete()) return true;
    Element_Level& element = Element_Stack[Element_Depth];
    // A chunk cut short by the end of the data is taken with the bytes there are. The size of a file bounds its
    // lists and chunks when they are read; a stream learns its end only when it ends (the held bytes parsed once
    // more as the end of the data), when the lists around the chunk still have their declared sizes.
    if (Source_Size != No_Value && element.End_Offset != No_Value && element.End_Offset > Source_Size &&
        Source_Offset + Buffer_Length >= Source_Size) {
        // A chunk declared to end at 1200 in a source of 1000 bytes now ends at 1000, so reads
        // stop at the last byte there is.
        element.End_Offset = Source_Size;
        element.Extent_Complete = true;
        return true;
    }
    // The chunk's start in the source, header included, so the header counts towards the limit. An
    // element without a known end cannot be measured and goes on waiting.
    const std::uint64_t start = Source_Offset + Buffer_Cursor - Header_Size;
    if (element.End_Offset != No_Value && element.End_Offset - start > Maximum_Element_Size) {
        // Held only up to the maximum element size: passed over, and parsing goes on after it.
        Element_Stack[Element_Depth].Extent_Complete = true;
        Mark_Data_Untrusted("Block is too big");
        return false;
    }
    // The dispatchers make this test before they label or read the chunk, so nothing is half done
    // when the method asks for more bytes.
    Mark_Element_Waiting();
    return false;
}

// Consumes whatever is left of the payload, so it serves for a whole chunk as well as for the tail
// after some fields. A null label leaves the element's present label alone.
void File_Riff::Skip_Chunk(const char* label, const char* name) {
    if (label) Label_Element(label);
    const std::uint64_t left = Getter_Bytes_Left();
    Skip_Bytes(left, name);
}

// Forms with children are marked as containers and left at once; the children then arrive through
// Dispatch_Form. The other codes are chunks standing at the top, read whole by their handler or
// skipped.
void File_Riff::Dispatch_Level_1(std::uint32_t form) {
    switch (form) {
    case Four_CC("AVI "):
        Label_Element("AVI");
        // Once the parser is accepted, another "AVI " form is skipped whole, so its headers cannot
        // add streams to those already found. More data for the same file comes in "AVIX" forms.
        if (Is_Accepted()) {
            Trace_ElementInfo_Add_Text("Problem: 2 AVI chunks, this is not normal");
            Skip_Chunk(nullptr, "Data");
            return;
        }
        Mark_Element_As_Container();
        Accept_Parser_Traced("AVI");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"AVI");
        Kind = Riff_Kind::Avi;
        // Set together with the form, before any child is dispatched, because Wait_For_Whole_Chunk
        // measures the children against this limit.
        Maximum_Element_Size = Avi_Maximum_Element_Size;
        return;
    // This form neither accepts the parser nor sets Kind; both are left to the "AVI " form that it
    // continues.
    case Four_CC("AVIX"):
        Mark_Element_As_Container();
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", u"OpenDML", true);
        return;
    case Four_CC("AIFC"):
    case Four_CC("AIFF"): {
        const char* name = form == Four_CC("AIFC") ? "AIFF Compressed" : "AIFF";
        Mark_Element_As_Container();
        Accept_Parser_Traced(name);
        Label_Element(name);
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"AIFF");
        // The audio stream is created with the form itself, before a child chunk is read. The WAVE
        // and Wave64 cases create none here.
        Create_Stream(StreamKind::Audio);
        Kind = Riff_Kind::Aiff;
        Stream_Id_Widths[0] = 0;
        return;
    }
    case Four_CC("WAVE"):
        Mark_Element_As_Container();
        Accept_Parser_Traced("Wave");
        Label_Element("Wave");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Wave");
        Stream_Id_Widths[0] = 0;
        return;
    // Codes are compared with their case: lower-case "wave" is Wave64, and Dispatch_Form reads
    // just its "data" and "fmt " chunks, while "WAVE" has a dispatcher of its own.
    case Four_CC("wave"):
        Mark_Element_As_Container();
        Accept_Parser_Traced("Wave64");
        Label_Element("Wave64");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Wave64");
        return;
    case Four_CC("CDDA"):
        Mark_Element_As_Container();
        Label_Element("Compact Disc for Digital Audio");
        Accept_Parser("CDDA");
        return;
    case Four_CC("INDX"):
        Mark_Element_As_Container();
        Label_Element("Index (from which spec?)");
        return;
    // The forms that go through Accept_Simple_Form are recognised and named, but little of their
    // content is read: Dispatch_Form knows "fmt " in QLCM, "data" and "INFO" in RMP3, and skips
    // the rest as unknown.
    case Four_CC("PAL "):
        Accept_Simple_Form("RIFF Palette");
        return;
    case Four_CC("QLCM"):
        Accept_Simple_Form("QLCM");
        return;
    case Four_CC("RDIB"):
        Accept_Simple_Form("RIFF DIB");
        return;
    case Four_CC("RMID"):
        Accept_Simple_Form("RIFF MIDI");
        return;
    case Four_CC("RMMP"):
        Accept_Simple_Form("RIFF MMP");
        return;
    case Four_CC("RMP3"):
        Accept_Simple_Form("RMP3");
        Kind = Riff_Kind::Rmp3;
        return;
    case Four_CC("IDVX"):
        if (!Wait_For_Whole_Chunk()) return;
        Skip_Chunk("Tags", "Data");
        return;
    case Four_CC("MThd"):
        // Parse_Midi_Header chooses between accepting and rejecting the file, so it must not judge
        // a header that is still arriving.
        if (!Wait_For_Whole_Chunk()) return;
        Parse_Midi_Header();
        return;
    case Four_CC("CMJP"):
        if (!Wait_For_Whole_Chunk()) return;
        Parse_Cmp4_Jpeg();
        return;
    case Four_CC("CADP"):
        if (Wait_For_Whole_Chunk()) Parse_Cmp4_Adpcm();
        return;
    case Four_CC("CMP4"):
        if (Wait_For_Whole_Chunk()) Parse_Cmp4_Header();
        return;
    case Four_CC("JUNK"):
        // Called without waiting, like the handlers of "MTrk", "menu" and "rcrd" below: they can
        // be entered while the chunk is still incomplete, and any waiting is up to them.
        Parse_Junk();
        return;
    case Four_CC("MTrk"):
        Parse_Midi_Track();
        return;
    case Four_CC("SMV0"):
        if (Wait_For_Whole_Chunk()) Parse_Smv_Header();
        return;
    case Four_CC("menu"):
        Parse_Divx_Menu();
        return;
    case Four_CC("rcrd"):
        Parse_Ancillary_Form();
        return;
    case Four_CC("W3DI"):
        if (Wait_For_Whole_Chunk()) Parse_Trailing_Tags();
        return;
    case Four_CC("SMV:"):
        if (Wait_For_Whole_Chunk()) Parse_Smv_Block();
        return;
    default:
        // Not a RIFF file, or a form nobody knows.
        if (!Is_Accepted()) {
            Reject_Parser("RIFF");
            return;
        }
        // After acceptance an unknown code is no ground for rejection. Skipping it keeps what has
        // been found and lets parsing reach the next chunk.
        Skip_Chunk(nullptr, "Unknown");
        return;
    }
}

// One name serves as the name accepted, the element's label and the Format field, so changing a
// string in the callers changes the reported format too.
void File_Riff::Accept_Simple_Form(const char* name) {
    Mark_Element_As_Container();
    Accept_Parser_Traced(name);
    Label_Element(name);
    Fill_Field_By_Name(StreamKind::General, 0, "Format", vosk::WideString().Decode_Utf8(name));
}

void File_Riff::Dispatch_Form(std::uint64_t level) {
    // The form decides what a chunk code means: "fmt " goes to Parse_Wave_Format,
    // Parse_Cdda_Format or Parse_Qlcm_Format depending on the code at level 1. A case that finds
    // no handler breaks out to the skip at the end.
    const auto form = static_cast<std::uint32_t>(Read_Level_Code(1));
    const auto code = static_cast<std::uint32_t>(Current_Element_Code);
    switch (form) {
    case Four_CC("AVI "):
    case Four_CC("AVIX"):
        Dispatch_Avi(level, form == Four_CC("AVIX"));
        return;
    case Four_CC("WAVE"):
        Dispatch_Wave(level);
        return;
    case Four_CC("wave"):
        // Sound data is handed over without waiting for the whole chunk. Waiting would hold all of
        // it in the buffer or, above the maximum element size, pass it over unread.
        if (level == 2 && code == Four_CC("data")) {
            Parse_Wave_Data();
            return;
        }
        if (level == 2 && code == Four_CC("fmt ")) {
            if (Wait_For_Whole_Chunk()) Parse_Wave_Format();
            return;
        }
        break;
    case Four_CC("AIFC"):
    case Four_CC("AIFF"):
        if (level != 2) break;
        // Tested ahead of the wait for the same reason as Wave64 data; the other AIFF chunks are
        // read whole.
        if (code == Four_CC("SSND")) {
            Parse_Aiff_Sound_Data();
            return;
        }
        if (!Wait_For_Whole_Chunk()) return;
        // The version chunk belongs to the compressed form. In a plain "AIFF" form the same code
        // drops through the chain to Parse_Aiff_Text, as does any code not named here.
        if (form == Four_CC("AIFC") && code == Four_CC("FVER")) {
            Label_Element("Format Version");
            Skip_UInt32_BE("Version");
        } else if (code == Four_CC("COMM")) {
            Parse_Aiff_Common();
        } else if (code == Four_CC("COMT")) {
            Parse_Aiff_Comments();
        } else if (code == Four_CC("ID3 ")) {
            // Tags are kept in the same chunk whether the sound is compressed ("AIFC") or not.
            Parse_Id3_Tag(true);
        } else {
            Parse_Aiff_Text();
        }
        return;
    case Four_CC("RMP3"):
        if (level == 2 && code == Four_CC("data")) {
            Parse_Rmp3_Data();
            return;
        }
        if (level == 2 && code == Four_CC("INFO")) {
            Mark_Element_As_Container();
            Label_Element("Tags");
            return;
        }
        // The INFO list stands at level 2 of this form, so its items are at level 3.
        if (level == 3 && Read_Level_Code(2) == Four_CC("INFO")) {
            Dispatch_Info(level, 3);
            return;
        }
        break;
    case Four_CC("rcrd"):
        Dispatch_Ancillary_Form();
        return;
    case Four_CC("INDX"):
        if (level == 2) {
            if (Wait_For_Whole_Chunk()) Parse_Indx_Child();
            return;
        }
        break;
    case Four_CC("CDDA"):
        if (level == 2 && code == Four_CC("fmt ")) {
            if (Wait_For_Whole_Chunk()) Parse_Cdda_Format();
            return;
        }
        break;
    case Four_CC("QLCM"):
        if (level == 2 && code == Four_CC("fmt ")) {
            if (Wait_For_Whole_Chunk()) Parse_Qlcm_Format();
            return;
        }
        break;
    default:
        break;
    }
    // Forms without a case end here too. The payload is still consumed, which leaves the parser at
    // the following chunk.
    Skip_Chunk(nullptr, "Unknown");
}

// ---------------------------------------------------------------------------------------------------------------
// Ancillary media packets (GXF ancillary-data tracks): field and sample descriptions, and the payloads, which go to
// the container's ancillary-data parser with the video line of the sample description before them.

void File_Riff::Dispatch_Ancillary_Form() {
    // Only the code is looked at, not the depth, so these chunks are recognised at whatever level
    // below the form they stand.
    switch (static_cast<std::uint32_t>(Current_Element_Code)) {
    case Four_CC("desc"): {
        if (!Wait_For_Whole_Chunk()) return;
        Label_Element("Ancillary media packet description");
        std::uint32_t version = 0;
        Read_UInt32_LE(version, "Version");
        // The four fields are known for version 2 alone. With any other version, or if the version
        // could not be read and stays 0, all that follows is skipped as unknown.
        if (version == 2) {
            Skip_UInt32_LE("Number of fields");
            Skip_UInt32_LE("Length of the ancillary data field descriptions");
            Skip_UInt32_LE("Byte size of the complete ancillary media packet");
            Skip_UInt32_LE("Format of the video");
        }
        Skip_Chunk(nullptr, "Unknown");
        return;
    }
    case Four_CC("fld "):
        Mark_Element_As_Container();
        Label_Element("Ancillary data field description");
        return;
    case Four_CC("anc "):
        Mark_Element_As_Container();
        Label_Element("Ancillary data sample description");
        // Cleared for each new sample, so that a payload with no "pos " chunk before it goes out
        // with 0xFFFFFFFF and not with the line of the previous sample.
        Ancillary_Line = 0xFFFFFFFF;
        return;
    case Four_CC("pos "):
        if (!Wait_For_Whole_Chunk()) return;
        Label_Element("Ancillary data sample description");
        // Kept in a member because the payload is a separate chunk. The "pos " chunk has to come
        // before its "pyld" for the line to reach the ancillary parser.
        Read_UInt32_LE(Ancillary_Line, "Video line number");
        Skip_UInt32_LE("Ancillary video color difference or luma space");
        Skip_UInt32_LE("Ancillary video space");
        return;
    case Four_CC("pyld"):
        if (!Wait_For_Whole_Chunk()) return;
        Label_Element("Ancillary data sample payload");
        // The slot points to a pointer, and either may be null. In that case the payload is simply
        // skipped.
        if (Ancillary_Parser_Slot && *Ancillary_Parser_Slot) {
            File__Analyze* ancillary = *Ancillary_Parser_Slot;
            // The times and the line are set before the bytes are fed, so that they apply to this
            // payload and not to the one after it.
            ancillary->Timing_Pending.PTS = Timing_Current.PTS;
            ancillary->Timing_Pending.DTS = Timing_Current.DTS;
            Set_Ancillary_Line(*ancillary, Ancillary_Line, false);
            Feed_Sub_Parser(ancillary, Getter_Position(), Getter_Bytes_Left());
        }
        // Needed after feeding as well: passing bytes to the sub-parser does not move this
        // element's own read position.
        Skip_Chunk(nullptr, "Data");
        return;
    case Four_CC("finf"):
        if (!Wait_For_Whole_Chunk()) return;
        Label_Element("Data field description");
        Skip_UInt32_LE("Video field identifier");
        return;
    default:
        Skip_Chunk(nullptr, "Unknown");
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// AVI and AVIX

void File_Riff::Dispatch_Avi(std::uint64_t level, bool continuation) {
    const auto code = static_cast<std::uint32_t>(Current_Element_Code);
    // For a deeper element this is the code of the list around it, which picks the handler further
    // down. At level 2 the element's own code is used instead.
    const auto level_2 = static_cast<std::uint32_t>(Read_Level_Code(2));

    if (level == 2) {
        // "movi" and "idx1" are tested before the continuation check because they are read in both
        // forms. Everything else in an "AVIX" form is skipped, so headers and tags come from the
        // "AVI " form alone.
        if (code == Four_CC("movi")) {
            Mark_Element_As_Container();
            Begin_Movi_List();
            return;
        }
        if (code == Four_CC("idx1")) {
            if (Wait_For_Whole_Chunk()) Parse_Avi_Old_Index();
            return;
        }
        if (continuation) {
            Skip_Chunk(nullptr, "Unknown");
            return;
        }
        switch (code) {
        case Four_CC("hdrl"):
            Mark_Element_As_Container();
            Label_Element("AVI Header");
            return;
        case Four_CC("INFO"):
            Mark_Element_As_Container();
            Label_Element("Tags");
            return;
        case Four_CC("Tdat"):
            Mark_Element_As_Container();
            Label_Element("Adobe Premiere Tdat");
            return;
        case Four_CC("exif"):
            Mark_Element_As_Container();
            Label_Element("Exif (Exchangeable Image File Format)");
            return;
        case Four_CC("goog"):
            Mark_Element_As_Container();
            Label_Element("Google specific");
            Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Google Video", true);
            return;
        case Four_CC("Cr8r"):
            if (!Wait_For_Whole_Chunk()) return;
            Label_Element("Adobe Premiere Cr8r");
            Skip_CharCode4("FourCC");
            Skip_UInt32_BE("Size");
            Skip_Chunk(nullptr, "Unknown");
            return;
        case Four_CC("PrmA"):
            if (Wait_For_Whole_Chunk()) Parse_Premiere_PrmA();
            return;
        case Four_CC("CSET"):
        case Four_CC("cset"):
            if (Wait_For_Whole_Chunk()) Parse_Regional_Settings();
            return;
        case Four_CC("GMET"):
            if (Wait_For_Whole_Chunk()) Parse_Google_Metadata();
            return;
        case Four_CC("JUNK"):
            // Junk at this level is given to a parser, whereas junk inside the header lists is
            // just skipped as garbage.
            if (Wait_For_Whole_Chunk()) Parse_Avi_Junk();
            return;
        case Four_CC("MD5 "):
            if (Wait_For_Whole_Chunk()) Parse_Md5();
            return;
        default:
            // An OpenDML index at the top of the file, or a chunk left unread.
            if (!Wait_For_Whole_Chunk()) return;
            Current_Stream_Key = code & 0xFFFF0000;
            if (Is_Index_Code(code)) {
                // Replaces the plain key set above, which would be wrong for codes that begin with
                // "ix": "ix01" gives 0x69780000 at first and 0x30310000 here.
                Current_Stream_Key = Index_Stream_Key(code);
                Parse_Avi_Index();
                Jump_To_Next_Wanted_Chunk();
                return;
            }
            Skip_Chunk(nullptr, "Unknown");
            return;
        }
    }

    // movi and its "rec " lists.
    if (level_2 == Four_CC("movi")) {
        // A "rec " list is opened only directly inside movi. Its chunks then stand at level 4.
        if (level == 3 && code == Four_CC("rec ")) {
            Mark_Element_As_Container();
            Label_Element("Syncronisation");
            Rec_Lists_Present = true;
            return;
        }
        // The two places where a stream chunk may stand: directly in movi at level 3, or inside a
        // "rec " list at level 4. Any other nesting is skipped.
        if (level == 3 || (level == 4 && Read_Level_Code(3) == Four_CC("rec "))) {
            if (Wait_For_Whole_Chunk()) Parse_Movi_Chunk();
            return;
        }
        Skip_Chunk(nullptr, "Unknown");
        return;
    }
    if (continuation) {
        Skip_Chunk(nullptr, "Unknown");
        return;
    }

    const auto level_3 = static_cast<std::uint32_t>(Read_Level_Code(3));
    switch (level_2) {
    case Four_CC("INFO"):
        Dispatch_Info(level, 3);
        return;
    case Four_CC("exif"):
        if (level == 3) {
            if (Wait_For_Whole_Chunk()) Parse_Exif_Item();
            return;
        }
        break;
    case Four_CC("Tdat"):
        if (level == 3 && (code == Four_CC("tc_A") || code == Four_CC("tc_O"))) {
            if (Wait_For_Whole_Chunk()) Parse_Adobe_Timecode();
            return;
        }
        if (level == 3 && (code == Four_CC("rn_A") || code == Four_CC("rn_O"))) {
            if (!Wait_For_Whole_Chunk()) return;
            Label_Element(code == Four_CC("rn_A") ? "rn_A" : "rn_O");
            Skip_Text_UTF8(Getter_Bytes_Left(), "Unknown");
            return;
        }
        break;
    case Four_CC("goog"):
        if (level == 3 && code == Four_CC("GDAT")) {
            if (Wait_For_Whole_Chunk()) Skip_Chunk("Google datas", "Data");
            return;
        }
        break;
    case Four_CC("hdrl"):
        if (level == 3) {
            switch (code) {
            case Four_CC("INFO"):
                Mark_Element_As_Container();
                Label_Element("Tags");
                return;
            case Four_CC("JUNK"):
                if (Wait_For_Whole_Chunk()) Skip_Chunk("Garbage", "Junk");
                return;
            case Four_CC("ON2h"):
                if (Wait_For_Whole_Chunk()) Skip_Chunk("On2 header", "Unknown");
                return;
            case Four_CC("avih"):
                if (Wait_For_Whole_Chunk()) Parse_Avi_Main_Header();
                return;
            case Four_CC("odml"):
                Mark_Element_As_Container();
                Label_Element("OpenDML");
                return;
            case Four_CC("strl"):
                Mark_Element_As_Container();
                Begin_Stream_List();
                return;
            default:
                // Some writers put INFO items among the header chunks; zeros where a writer left room stay junk.
                if (!Wait_For_Whole_Chunk()) return;
                if (code == 0)
                    Skip_Chunk(nullptr, "Unknown");
                else
                    Parse_Info_Item();
                return;
            }
        }
        // Here the INFO list is itself inside "hdrl", at level 3, so its items are one level
        // deeper than those of a list standing directly in the form.
        if (level_3 == Four_CC("INFO")) {
            Dispatch_Info(level, 4);
            return;
        }
        if (level == 4 && level_3 == Four_CC("odml") && code == Four_CC("dmlh")) {
            if (Wait_For_Whole_Chunk()) Parse_Odml_Header();
            return;
        }
        if (level == 4 && level_3 == Four_CC("strl")) {
            switch (code) {
            case Four_CC("JUNK"):
                if (Wait_For_Whole_Chunk()) Skip_Chunk("Garbage", "Junk");
                return;
            case Four_CC("indx"):
                // No key is derived from the code here, since "indx" carries no stream number.
                // Begin_Stream_List has already set the key for the list around it.
                if (Wait_For_Whole_Chunk()) Parse_Avi_Index();
                return;
            case Four_CC("strd"):
                if (Wait_For_Whole_Chunk()) Skip_Chunk("Stream datas", "Unknown");
                return;
            case Four_CC("strf"):
                if (Wait_For_Whole_Chunk()) Parse_Stream_Format();
                return;
            case Four_CC("strh"):
                if (Wait_For_Whole_Chunk()) Parse_Avi_Stream_Header();
                return;
            case Four_CC("strn"):
                if (Wait_For_Whole_Chunk()) Parse_Stream_Name();
                return;
            case Four_CC("vprp"):
                if (Wait_For_Whole_Chunk()) Parse_Avi_Video_Properties();
                return;
            default:
                break;
            }
        }
        break;
    default:
        break;
    }
    Skip_Chunk(nullptr, "Unknown");
}

// The item level is one below the INFO list: 3 when the list stands in the form, 4 when it stands
// in "hdrl". An element at another depth is skipped and not taken for a tag.
void File_Riff::Dispatch_Info(std::uint64_t level, std::uint64_t item_level) {
    if (level != item_level) {
        Skip_Chunk(nullptr, "Unknown");
        return;
    }
    if (!Wait_For_Whole_Chunk()) return;
    switch (static_cast<std::uint32_t>(Current_Element_Code)) {
    case Four_CC("ILYC"):
        Skip_Chunk("Lyrics", "Data");
        return;
    case Four_CC("IMP3"):
        Skip_Chunk("MP3 Information", "Data");
        return;
    case Four_CC("JUNK"):
        Skip_Chunk("Garbage", "Junk");
        return;
    case Four_CC("IID3"):
        Parse_Id3_Tag(false);
        return;
    case Four_CC("INFO"):
        // A list inside the list is no item: its bytes would make a field of garbage.
        Skip_Chunk(nullptr, "Unknown");
        return;
    // Any code not named above is treated as a tag and passed to Parse_Info_Item, so a new
    // exception needs its own case before this one.
    default:
        Parse_Info_Item();
        return;
    }
}

// Streams are numbered by the order of their "strl" lists. This runs when the list opens, before
// its header and format chunks, which rely on the key set here.
void File_Riff::Begin_Stream_List() {
    Label_Element("Stream info");
    if (Trace_Level >= 1.0F) Trace_ElementInfo_Add_UInt8(Open_Stream_Count);
    // Forgets the stream of the previous list, so that a list which sets up no stream cannot write
    // its name or format into the wrong one.
    Last_Stream_Kind = StreamKind::None;
    Last_Stream_Position = No_Value;
    // Made from the count before it is raised, so the number in the trace and the key agree.
    Current_Stream_Key = Stream_Key_Of_Number(Open_Stream_Count);
    // The count never wraps.
    if (Open_Stream_Count < 255) ++Open_Stream_Count;
}

// ---------------------------------------------------------------------------------------------------------------
// WAVE

void File_Riff::Dispatch_Wave(std::uint64_t level) {
    const auto code = static_cast<std::uint32_t>(Current_Element_Code);
    if (level == 3 && Read_Level_Code(2) == Four_CC("INFO")) {
        Dispatch_Info(level, 3);
        return;
    }
    if (level == 3 && Read_Level_Code(2) == Four_CC("adtl")) {
        if (!Wait_For_Whole_Chunk()) return;
        Parse_Associated_Data();
        return;
    }
    if (level != 2) {
        Skip_Chunk(nullptr, "Unknown");
        return;
    }
    // This first switch takes the lists and the chunks that may be too big to hold at once, so it
    // must stay ahead of the wait. Codes it does not know go on to the second switch, whose
    // handlers find the chunk whole in the buffer.
    switch (code) {
    case Four_CC("INFO"):
        Mark_Element_As_Container();
        Label_Element("Tags");
        return;
    case Four_CC("adtl"):
        Mark_Element_As_Container();
        Label_Element("Associated Data List");
        return;
    case Four_CC("axml"):
    case Four_CC("bxml"):
        Parse_Axml();
        return;
    case Four_CC("data"):
        Parse_Wave_Data();
        return;
    default:
        break;
    }

    if (!Wait_For_Whole_Chunk()) return;
    switch (code) {
    case Four_CC("bext"):
        Parse_Bext();
        return;
    case Four_CC("chna"):
        Parse_Chna();
        return;
    case Four_CC("ds64"):
        Parse_Ds64();
        return;
    case Four_CC("fact"):
        Parse_Fact();
        return;
    case Four_CC("fmt "):
        Parse_Wave_Format();
        return;
    // The XMP and iXML texts are only stepped over as text; no field is filled from them here.
    case Four_CC(" xmp"):
        Label_Element("XMP");
        Skip_Text_UTF8(Getter_Bytes_Left(), "XML data");
        return;
    case Four_CC("iXML"):
        Label_Element("iXML");
        Skip_Text_UTF8(Getter_Bytes_Left(), "XML data");
        return;
    case Four_CC("C2PA"):
        Parse_C2pa();
        return;
    case Four_CC("cue "):
        Parse_Cue_Points();
        return;
    case Four_CC("dbmd"):
        Parse_Dolby_Metadata();
        return;
    case Four_CC("mext"):
        Parse_Mpeg_Audio_Extension();
        return;
    case Four_CC("CSET"):
    case Four_CC("cset"):
        Parse_Regional_Settings();
        return;
    case Four_CC("MD5 "):
        Parse_Md5();
        return;
    case Four_CC("ID3 "):
    case Four_CC("id3 "):
        Parse_Id3_Tag(true);
        return;
    default:
        Skip_Chunk(nullptr, "Unknown");
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Chunks read here

void File_Riff::Parse_Premiere_PrmA() {
    Label_Element("Adobe Premiere PrmA");
    std::uint32_t four_cc = 0;
    std::uint32_t size = 0;
    Read_CharCode4(four_cc, "FourCC");
    // The size counts the eight bytes of the FourCC and the size itself, so the loop at the end
    // starts at 8. A size of 20 gives three values, at 8, 12 and 16; a size below 12 gives none.
    Read_UInt32_BE(size, "Size");
    if (four_cc == Four_CC("PARf")) {
        // Five 32-bit values make 20 bytes: FourCC, size, one unknown value and the two parts of
        // the ratio. With another size the layout is not known, and the ratio is not read.
        if (size != 20) {
            Skip_Chunk(nullptr, "Unknown");
            return;
        }
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        Skip_UInt32_BE("Unknown");
        Read_UInt32_BE(x, "PAR_X");
        Read_UInt32_BE(y, "PAR_Y");
        // A failed read or a zero divisor leaves the member as it was. With 40 and 33 the ratio
        // becomes about 1.212; the cast keeps the division from being done in integers.
        if (Is_Element_Usable() && y != 0) Premiere_Pixel_Aspect = static_cast<double>(x) / y;
        return;
    }
    // The rest of the record, up to its size, as 32-bit values.
    for (std::uint64_t done = 8; done + 4 <= size && Element_Has_Data_Left() && Is_Element_Usable(); done += 4)
        Skip_UInt32_BE("Unknown");
}

void File_Riff::Parse_Odml_Header() {
    Label_Element("OpenDML Header");
    // In OpenDML this is the frame count of the whole file, while the main AVI header counts just
    // the frames of the first RIFF form. It is kept in a member for later use.
    Read_UInt32_LE(Dmlh_Grand_Frames, "GrandFrames");
    Skip_Chunk(nullptr, "Unknown");
}

void File_Riff::Parse_Stream_Name() {
    Label_Element("Stream name");
    vosk::WideString name;
    Read_Text_Local(Getter_Bytes_Left(), name, "StreamName");
    // The title goes to the stream set up last. Begin_Stream_List resets these two values, so
    // until a stream of this list is known they are None and No_Value.
    if (Is_Element_Usable()) Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Title", name);
}

void File_Riff::Parse_Indx_Child() {
    const auto code = static_cast<std::uint32_t>(Current_Element_Code);
    Current_Stream_Key = code & 0xFFFF0000;
    // Only codes that start with "ix" are walked. The entries are shown in the trace and none is
    // stored.
    if ((code >> 16) == 0x6978) {
        std::uint32_t entries = 0;
        Skip_UInt16_LE("LongsPerEntry");
        Skip_UInt8("IndexSubType");
        Skip_UInt8("IndexType");
        Read_UInt32_LE(entries, "EntriesInUse");
        Skip_CharCode4("ChunkId");
        Skip_UInt32_LE("Unknown");
        Skip_UInt32_LE("Unknown");
        Skip_UInt32_LE("Unknown");
        std::uint64_t count = entries;
        const std::uint64_t left = Getter_Bytes_Left();
        // An entry takes 24 bytes: one 64-bit offset and four 32-bit values. The count is limited
        // to what the chunk can hold, so 100 bytes left allow 4 entries whatever the header says.
        Clamp_Count_To_Element(count, left, 24, "EntriesInUse");
        for (std::uint64_t k = 0; k < count && Is_Element_Usable(); ++k) {
            Skip_UInt64_LE("Offset");
            Skip_UInt32_LE("Size");
            Skip_UInt32_LE("Frame number?");
            Skip_UInt32_LE("Frame number?");
            Skip_UInt32_LE("Zero");
        }
    }
    // Clearing the index leaves the cursor invalid, so the two lines belong together: the cursor
    // must be set again before anything uses it.
    Chunk_Index.clear();
    Chunk_Index_Cursor = Chunk_Index.end();
}

void File_Riff::Parse_Midi_Header() {
    Label_Element("MIDI header");
    Skip_UInt16_BE("format");
    Skip_UInt16_BE("ntrks");
    Skip_UInt16_BE("division");
    // Three 16-bit fields make 6 bytes, and anything beyond them counts as a wrong size. The test
    // comes before the choice between accepting and rejecting so that it can weigh in it.
    if (Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    if (Is_Element_Usable()) {
        Accept_Parser("MIDI");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"MIDI");
    } else {
        Reject_Parser("MIDI");
    }
}

void File_Riff::Parse_Cmp4_Jpeg() {
    Label_Element("CMP4 - JPEG");
    Current_Stream_Key = 0;
    const std::uint64_t size = Element_Data_Size;
    std::unique_ptr<File__Analyze> jpeg = Make_Jpeg_Parser(StreamKind::Video);
    if (jpeg) {
        Start_Sub_Parser(jpeg.get());
        Feed_Element_Rest_To_Sub_Parser(jpeg.get());
    } else {
        Skip_Chunk(nullptr, "Data");
    }
    // The stream is created only after the payload has been read without trouble, so a broken
    // chunk adds no video stream.
    if (!Is_Element_Usable()) return;
    const std::uint64_t position = Create_Stream(StreamKind::Video);
    Fill_Field_By_Name_UInt64(StreamKind::Video, position, "StreamSize", size);
    if (jpeg) {
        Finish_Sub_Parser(jpeg.get());
        Import_Stream(*jpeg, StreamKind::Video, 0, position);
        // The move comes last because it leaves the local pointer empty, while finishing and
        // importing still need it. From here the stream's record owns the parser.
        Stream_Record(0).Parsers.push_back(std::move(jpeg));
    }
}

// One SMV block: a JPEG frame whose size comes first, then padding up to the block size. The first block describes
// the stream; the others are passed over.
void File_Riff::Parse_Smv_Block() {
    std::uint32_t size = 0;
    Read_UInt24_LE(size, "Size");
    std::unique_ptr<File__Analyze> jpeg = Make_Jpeg_Parser(StreamKind::Video);
    if (jpeg && Is_Element_Usable()) {
        Start_Sub_Parser(jpeg.get());
        // The declared frame size is checked against the bytes left before the frame is fed, so
        // the sub-parser is never given bytes past the chunk. If it is too large, nothing is fed
        // and the bytes are skipped as padding.
        if (size <= Getter_Bytes_Left()) {
            Feed_Sub_Parser(jpeg.get(), Buffer_Data + Buffer_Cursor + Element_Read_Offset, size);
            // The frame was fed by address, which does not advance this element, so the offset is
            // moved by hand. Without it the frame would be counted as padding.
            Element_Read_Offset += size;
        }
        Finish_Sub_Parser(jpeg.get());
        // The result goes into the last video stream, which must already exist. If either side has
        // no video stream, nothing is imported.
        if (Count_Streams(StreamKind::Video) != 0 && jpeg->Count_Streams(StreamKind::Video) != 0)
            Import_Stream(*jpeg, StreamKind::Video, 0, Count_Streams(StreamKind::Video) - 1);
    }
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Padding");
    const std::uint64_t block_end = Source_Offset + Buffer_Cursor + Element_Data_Size;
    // All remaining blocks are crossed in one jump. With 100 frames and blocks of 5000 bytes, that
    // is 99 times 5000, or 495,000 bytes past the end of this one. The product is formed in 64
    // bits, and a frame count of 0 is caught before 1 is taken from it.
    const std::uint64_t rest = Smv_Frame_Count != 0 ? std::uint64_t{Smv_Frame_Count - 1} * Smv_Block_Size : 0;
    // Cleared only after the distance has been computed; done earlier, the jump would go no
    // further than the end of this block.
    Smv_Block_Size = 0;
    Jump_To_Offset_Named(block_end + rest, "SMV");
}

void File_Riff::Parse_Rmp3_Data() {
    Label_Element("Raw datas");
    const std::uint64_t size = Data_End != 0 ? std::min(Source_Size, Data_End) - Data_Begin
                                             : (Element_Data_Size > Pad_Bytes ? Element_Data_Size - Pad_Bytes : 0);
    Fill_Field_By_Name_UInt64(StreamKind::Audio, Last_Stream_Position, "StreamSize", size);
    const std::uint64_t position = Create_Stream(StreamKind::Audio);
    // Raw MP3 data carries no stream number, so its record is filed under the fixed key
    // 0xFFFFFFFF.
    Riff_Stream& stream = Stream_Record(0xFFFFFFFF);
    stream.Stream_Kind = StreamKind::Audio;
    stream.Stream_Pos = position;
    if (auto parser = Make_Mpega_Parser(true)) {
        parser->Must_Continue = true;
        Start_Sub_Parser(parser.get());
        // The parser is started before this move, which hands it to the record and leaves the
        // local pointer empty.
        stream.Parsers.push_back(std::move(parser));
    }
    // With Data_End set, this method leaves the payload unread and only prepares the stream and
    // its parser.
    if (Data_End == 0) {
        // Held whole: its bytes go to the stream at once.
        Feed_Rmp3_Data();
        Element_Read_Offset = Element_Data_Size;
    }
}

void File_Riff::Parse_C2pa() {
    std::unique_ptr<File__Analyze> c2pa = Make_C2pa_Parser();
    if (!c2pa) {
        Skip_Chunk(nullptr, "Data");
        return;
    }
    Start_Sub_Parser(c2pa.get());
    // The box tree is read whole, then shown under the chunk.
    const bool traced = Trace_Active;
    Trace_Active = false;
    Feed_Element_Rest_To_Sub_Parser(c2pa.get());
    Trace_Active = traced;
    // Finishing comes before the trace is adopted and the streams are imported, so that both take
    // the sub-parser's final state.
    c2pa->Run_Finishing();
    if (Trace_Active) Adopt_Sub_Parser_Trace(c2pa.get());
    Import_Stream(*c2pa, StreamKind::General, 0, 0, false);
    Import_All_Streams(*c2pa);
}

void File_Riff::Parse_Associated_Data() {
    switch (static_cast<std::uint32_t>(Current_Element_Code)) {
    case Four_CC("labl"):
    case Four_CC("note"):
        // Labels and notes have the same layout, a cue point ID followed by text up to the end of
        // the chunk, so one branch reads both.
        Label_Element(Current_Element_Code == Four_CC("labl") ? "Label" : "Note");
        Skip_UInt32_LE("Cue Point ID");
        Skip_Text_UTF8(Getter_Bytes_Left(), "Text");
        return;
    // 20 bytes of fixed fields come before the text here: three 32-bit values and four 16-bit
    // ones.
    case Four_CC("ltxt"):
        Label_Element("Labeled Text");
        Skip_UInt32_LE("Cue Point ID");
        Skip_UInt32_LE("Sample Length");
        Skip_CharCode4("Purpose ID");
        Skip_UInt16_LE("Country");
        Skip_UInt16_LE("Language");
        Skip_UInt16_LE("Dialect");
        Skip_UInt16_LE("Code Page");
        Skip_Text_UTF8(Getter_Bytes_Left(), "Text");
        return;
    default:
        Skip_Chunk(nullptr, "Unknown");
        return;
    }
}

void File_Riff::Parse_Cue_Points() {
    Label_Element("Cue points");
    std::uint32_t points = 0;
    Read_UInt32_LE(points, "numCuePoints");
    std::uint64_t count = points;
    // Each cue point takes six 32-bit values, 24 bytes. A count of 1000 with 240 bytes left is cut
    // to 10, so the loop stays within the chunk.
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 24, "numCuePoints");
    for (std::uint64_t k = 0; k < count && Is_Element_Usable(); ++k) {
        Push_Element_Named("Cue point");
        Skip_UInt32_LE("ID");
        Skip_UInt32_LE("Position");
        Skip_CharCode4("DataChunkID");
        Skip_UInt32_LE("ChunkStart");
        Skip_UInt32_LE("BlockStart");
        Skip_UInt32_LE("SampleOffset");
        Pop_Element();
    }
}

void File_Riff::Parse_Dolby_Metadata() {
    Label_Element("Dolby Audio Metadata");
    std::unique_ptr<File__Analyze> metadata = Make_DolbyAudioMetadata_Parser();
    if (!metadata) {
        Skip_Chunk(nullptr, "Data");
        return;
    }
    Start_Sub_Parser(metadata.get());
    Feed_Element_Rest_To_Sub_Parser(metadata.get());
    // Kept in a member only if the sub-parser recognised the data; otherwise it is freed on
    // return. Nothing is imported from it here.
    if (metadata->Is_Accepted()) Dolby_Metadata_Parser = std::move(metadata);
}

void File_Riff::Parse_Mpeg_Audio_Extension() {
    Label_Element("MPEG Audio extension");
    std::uint16_t sound = 0;
    std::uint16_t ancillary = 0;
    // Bits are numbered from the lowest: 0x0005 shows homogeneous sound data and frames with the
    // padding bit set to 0. If the read fails, the value stays 0 and no flag is set. The flags are
    // only shown, not stored.
    Read_UInt16_LE(sound, "SoundInformation");
    Skip_Flag_Bit(sound, 0, "Homogeneous sound data");
    Skip_Flag_Bit(sound, 1, "Padding bit is used");
    Skip_Flag_Bit(sound, 2, "File contains a sequence of frames with padding bit set to 0");
    Skip_Flag_Bit(sound, 3, "Free format is used");
    Skip_UInt16_LE("FrameSize");
    Skip_UInt16_LE("AncillaryDataLength");
    Read_UInt16_LE(ancillary, "AncillaryDataDef");
    Skip_Flag_Bit(ancillary, 0, "Energy of left channel present");
    Skip_Flag_Bit(ancillary, 1, "A private byte is free for internal use");
    Skip_Flag_Bit(ancillary, 2, "Energy of right channel present ");
    Skip_UInt32_LE("Reserved");
}

} // namespace orbicle
