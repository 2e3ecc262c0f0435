// User data of AVC SEI messages that describe where the stream comes from: user_data_unregistered (ITU-T H.264
// D.2.6) recognised by its UUID (Blu-ray/AVCHD camera metadata "MDPM" and captions, the x264 and eavc encoder
// texts), and the MainConcept encoder text of payload type 32.
#include "parsers/video/avc/File_Avc.h"

#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/avc/Avc_Stream_Texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

constexpr std::uint64_t Avc_Uuid_Bluray = 0x17EE8C60F84D11D9ull;
constexpr std::uint64_t Avc_Uuid_X264 = 0xDC45E9BDE6D948B7ull;
constexpr std::uint64_t Avc_Uuid_Eavc = 0xFB574A60AC924E68ull;

constexpr const char* Avc_Mdpm_Ae_Modes[16] = {"full automatic", "gain priority mode", "shutter priority mode",
                                               "iris priority mode", "manual"};
constexpr const char* Avc_Mdpm_Wb_Modes[8] = {"automatic", "hold", "one push", "pre-set"};

std::string Avc_Two_Digits(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02u", value % 100);
    return text;
}

// Two BCD digits of a byte.
std::string Avc_Bcd(std::uint8_t byte) {
    return std::string{static_cast<char>('0' + (byte >> 4)), static_cast<char>('0' + (byte & 0x0F))};
}

// The text without the characters below '0' (spaces and punctuation) at its ends.
std::string Avc_Trim_Below_Zero(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) < '0')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) < '0')
        --end;
    return text.substr(begin, end - begin);
}

vosk::WideString Avc_Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

bool Avc_Starts_With(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

const char* Get_Avc_Camera_Maker_Name(std::uint16_t code) {
    switch (code) {
    case 0x0103:
        return "Panasonic";
    case 0x0108:
        return "Sony";
    case 0x1011:
        return "Canon";
    case 0x1104:
        return "JVC";
    default:
        return "";
    }
}

void File_Avc::Parse_Sei_User_Data_Unregistered(std::uint64_t payload_size) {
    if (payload_size < 16) {
        Skip_Bytes(Getter_Bytes_Left(), "data");
        return;
    }
    std::uint64_t uuid_high = 0;
    Peek_UInt64_BE(uuid_high);
    Skip_Uuid("uuid_iso_iec_11578");
    const std::uint64_t left = Getter_Bytes_Left();
    if (left >= 4 && std::memcmp(Getter_Position(), "\x06\x0E\x2B\x34", 4) == 0) ++Picture_Statistics.Klv_Sei_Count;
    switch (uuid_high) {
    case Avc_Uuid_Bluray: {
        Trace_ElementInfo_Add_Text("Blu-ray");
        if (left <= 3) {
            Skip_Bytes(left, "Unknown");
            return;
        }
        std::uint32_t identifier = 0;
        Read_CharCode4(identifier, "Identifier");
        if (identifier == 0x47413934) // "GA94"
            Parse_Sei_Cc_Data();
        else if (identifier == 0x4D44504D) // "MDPM"
            Parse_Sei_Mdpm(Getter_Bytes_Left());
        else
            Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    case Avc_Uuid_X264:
        Trace_ElementInfo_Add_Text("x264");
        Parse_Sei_Encoder_Options(payload_size - 16);
        return;
    case Avc_Uuid_Eavc:
        Trace_ElementInfo_Add_Text("eavc");
        Parse_Sei_Encoder_Options(payload_size - 16);
        return;
    default:
        Trace_ElementInfo_Add_Text("unknown");
        Skip_Bytes(left, "data");
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Modified DV pack metadata of Blu-ray and AVCHD cameras

void File_Avc::Parse_Sei_Mdpm(std::uint64_t bytes_left) {
    if (bytes_left == 0) {
        Skip_Bytes(0, "Unknown");
        return;
    }
    Trace_ElementInfo_Add_Text("Modified Digital Video Pack Metadata");
    Skip_UInt8("Count");
    std::string date, time, zone, model[3], f_number;
    std::uint16_t maker = 0;
    bool maker_seen = false;
    while (Getter_Bytes_Left() >= 5 && Is_Element_Usable()) {
        std::uint8_t id = 0;
        Peek_UInt8(id);
        const char* name = "";
        switch (id) {
        case 0x18:
            name = "Date/Time";
            break;
        case 0x19:
            name = "Date/Time (continue 1)";
            break;
        case 0x70:
            name = "Consumer Camera 1";
            break;
        case 0x71:
            name = "Consumer Camera 2";
            break;
        case 0x73:
            name = "Lens";
            break;
        case 0x7F:
            name = "Camera shutter";
            break;
        case 0xA1:
            name = "Iris (F)";
            break;
        case 0xE0:
            name = "Make Model";
            break;
        case 0xE1:
            name = "Rec Info";
            break;
        case 0xE4:
            name = "Model Name";
            break;
        case 0xE5:
        case 0xE6:
            name = "Model Name (continue 1)";
            break;
        default:
            break;
        }
        Push_Element_Named(name);
        Skip_UInt8("ID");
        const std::uint8_t* pack = Getter_Position();
        switch (id) {
        case 0x18: {
            bool sign = false, half = false;
            std::uint8_t hours = 0;
            Begin_BitReading();
            Skip_MarkBit_0();
            Skip_Bit_Flag("DST flag");
            Read_Bit_Flag(sign, "Time zone sign");
            Read_Bits_UInt8(4, hours, "Time zone hours");
            Read_Bit_Flag(half, "Time zone half-hour flag");
            End_BitReading();
            std::uint16_t year = 0;
            std::uint8_t month = 0;
            Read_UInt16_BE(year, "Year");
            Read_UInt8(month, "Month");
            date = Avc_Bcd(static_cast<std::uint8_t>(year >> 8)) + Avc_Bcd(static_cast<std::uint8_t>(year)) + "-" +
                   Avc_Bcd(month) + "-";
            zone = std::string(sign ? "-" : "+") + Avc_Two_Digits(hours) + ":" + (half ? "3" : "0") + "0";
            if (Trace_Active) {
                Trace_ElementInfo_Add_String(date);
                Trace_ElementInfo_Add_String(zone);
            }
            break;
        }
        case 0x19: {
            std::uint8_t day = 0, hour = 0, minute = 0, second = 0;
            Read_UInt8(day, "Day");
            Read_UInt8(hour, "Hour");
            Read_UInt8(minute, "Minute");
            Read_UInt8(second, "Second");
            time = Avc_Bcd(day) + " " + Avc_Bcd(hour) + ":" + Avc_Bcd(minute) + ":" + Avc_Bcd(second);
            if (Trace_Active) Trace_ElementInfo_Add_String(time);
            break;
        }
        case 0x70:
            Trace_Mdpm_Consumer_Camera_1();
            break;
        case 0x71:
            Trace_Mdpm_Consumer_Camera_2();
            break;
        case 0xA1: {
            std::uint16_t d = 0, n = 0;
            Read_UInt16_BE(d, "D");
            Read_UInt16_BE(n, "N");
            if (n != 0) {
                char text[32];
                std::snprintf(text, sizeof text, "%.6f", static_cast<double>(d) / n);
                f_number = text;
                if (Trace_Active) Trace_ElementInfo_Add_String(f_number);
            }
            break;
        }
        case 0xE0:
            Read_UInt16_BE(maker, "Name");
            maker_seen = true;
            Skip_UInt16_BE("Category");
            if (Trace_Active) Trace_ElementInfo_Add_Text(Get_Avc_Camera_Maker_Name(maker));
            break;
        case 0xE4:
        case 0xE5:
        case 0xE6: {
            std::string& part = model[id - 0xE4];
            part.assign(reinterpret_cast<const char*>(pack), 4);
            if (id == 0xE6)
                while (!part.empty() && part.back() == '\0')
                    part.pop_back();
            Skip_Bytes(4, "Data");
            break;
        }
        default:
            Skip_Bytes(4, "Data");
            break;
        }
        Pop_Element();
    }
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Unknown");

    if (!Is_Element_Usable() || Frame_Count != 0 || Sps_Store.empty() || Pps_Store.empty()) return;
    if (!date.empty() && !time.empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Recorded_Date", Avc_Wide(date + time + zone), true);
    const std::string maker_name = maker_seen ? Get_Avc_Camera_Maker_Name(maker) : "";
    // The model text: the three parts as they are, up to the first zero byte.
    std::string model_text = model[0] + model[1] + model[2];
    model_text.erase(std::find(model_text.begin(), model_text.end(), '\0'), model_text.end());
    if (!maker_name.empty() || !model[0].empty()) {
        if (!maker_name.empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application_CompanyName", Avc_Wide(maker_name), true);
        std::string application = maker_name;
        if (!maker_name.empty() && !model[0].empty()) application += ' ';
        application += model_text;
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application", Avc_Wide(application), true);
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application_Name", Avc_Wide(model_text), true);
    }
    if (!f_number.empty()) Fill_Field_By_Name(StreamKind::Video, 0, "IrisFNumber", Avc_Wide(f_number), true);
}

void File_Avc::Trace_Mdpm_Consumer_Camera_1() {
    Begin_BitReading();
    std::uint8_t ae = 0, wb = 0, white_balance = 0;
    bool fcm = false;
    Skip_MarkBit_1_WarnOnly();
    Skip_MarkBit_1_WarnOnly();
    Skip_Bits_UInt8(6, "iris");
    Read_Bits_UInt8(4, ae, "ae mode");
    if (Trace_Active) Trace_FieldInfo_Add_Text(ae < 5 ? Avc_Mdpm_Ae_Modes[ae] : "");
    Skip_Bits_UInt8(4, "agc(Automatic Gain Control)");
    Read_Bits_UInt8(3, wb, "wb mode (white balance mode)");
    if (Trace_Active) Trace_FieldInfo_Add_Text(wb < 4 ? Avc_Mdpm_Wb_Modes[wb] : "");
    Read_Bits_UInt8(5, white_balance, "white balance");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Dv_White_Balance_Mode_Name(white_balance));
    Read_Bit_Flag(fcm, "fcm (Focus mode)");
    if (Trace_Active) Trace_FieldInfo_Add_Text(fcm ? "manual focus" : "auto focus");
    Skip_Bits_UInt8(7, "focus (focal point)");
    End_BitReading();
}

void File_Avc::Trace_Mdpm_Consumer_Camera_2() {
    Begin_BitReading();
    std::uint8_t units = 0, tenths = 0;
    Skip_MarkBit_1_WarnOnly();
    Skip_MarkBit_1_WarnOnly();
    Skip_Bit_Flag("vpd");
    Skip_Bits_UInt8(5, "vertical panning speed");
    Skip_Bit_Flag("is");
    Skip_Bit_Flag("hpd");
    Skip_Bits_UInt8(6, "horizontal panning speed");
    Skip_Bits_UInt8(8, "focal length");
    Skip_Bit_Flag("zoom enable");
    Read_Bits_UInt8(3, units, "units of e-zoom");
    Read_Bits_UInt8(4, tenths, "1/10 of e-zoom");
    End_BitReading();
    if (Trace_Active) {
        char text[32];
        std::snprintf(text, sizeof text, "zoom=%.2f", units + tenths / 10.0);
        Trace_ElementInfo_Add_Text(text);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Encoder texts

void File_Avc::Parse_Sei_Encoder_Options(std::uint64_t text_size) {
    if (text_size > Getter_Bytes_Left()) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    // The text ends at its first zero byte (x264 writes one).
    std::string text(reinterpret_cast<const char*>(Getter_Position()), static_cast<std::size_t>(text_size));
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    std::size_t at = 0;
    std::size_t part_index = 0;
    while (at < text.size() && Is_Element_Usable()) {
        std::size_t end = text.find(" - ", at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, 9, "options: ") == 0) {
            // The options run to the end of the text, " - " included.
            Push_Element_Named("options");
            Library_Settings.clear();
            std::string settings;
            std::size_t option_at = at;
            while (option_at < text.size()) {
                std::size_t option_end = text.find(' ', option_at);
                if (option_end == std::string::npos) option_end = text.size();
                const std::string option = text.substr(option_at, option_end - option_at);
                Skip_Bytes(option.size(), "option");
                if (option != "options:" && !option.empty()) {
                    if (!settings.empty()) settings += " / ";
                    settings += option;
                    if (Avc_Starts_With(option, "bitrate=")) Nominal_Bit_Rate_Text = option.substr(8) + "000";
                }
                option_at = option_end;
                while (option_at < text.size() && text[option_at] == ' ') {
                    Skip_Bytes(1, "separator");
                    ++option_at;
                }
            }
            Library_Settings = Avc_Wide(settings);
            Pop_Element();
            break;
        }
        const std::string part = text.substr(at, end - at);
        Skip_Bytes(part.size(), "data");
        if (part_index == 0) {
            Library_Text = Avc_Wide(Avc_Trim_Below_Zero(part));
        } else if (part_index == 1) {
            const std::string library = Library_Text.Encode_Utf8();
            if (library.size() > 3 && Avc_Starts_With(library, "x264")) Library_Text = Avc_Wide(library + " - " + part);
        }
        ++part_index;
        at = end;
        if (at < text.size()) {
            Skip_Bytes(3, "separator");
            at += 3;
        }
    }
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Padding");

    const std::string library = Library_Text.Encode_Utf8();
    if (Avc_Starts_With(library, "eavc ")) {
        Library_Name = u"eavc";
        Library_Version = Avc_Wide(library.substr(5));
    } else if (Avc_Starts_With(library, "x264 - ")) {
        Library_Name = u"x264";
        Library_Version = Avc_Wide(library.substr(7));
    } else if (Avc_Starts_With(library, "SUPER(C) by eRightSoft ")) {
        Library_Name = u"SUPER(C) by eRightSoft";
    } else {
        Library_Name = Library_Text;
    }
}

void File_Avc::Parse_Sei_MainConcept_Text(std::uint64_t payload_size) {
    vosk::WideString text;
    Read_Text_UTF8(std::min(payload_size, Getter_Bytes_Left()), text, "text");
    if (text.size() <= 40 || text.find(u"produced by MainConcept H.264/AVC Codec v") == vosk::WideString::npos) return;
    Library_Text = text.Extract_Between(u"produced by ", u" MainConcept AG", 0);
    Library_Name = u"MainConcept H.264/AVC Codec";
    Library_Version = text.Extract_Between(u"produced by MainConcept H.264/AVC Codec v", u" (c) ", 0);
}

} // namespace orbicle
