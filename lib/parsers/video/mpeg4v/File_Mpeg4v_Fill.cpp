// MPEG-4 Visual stream fill: the Video stream from what the headers, the VOPs and the user data left.
#include "parsers/video/mpeg4v/File_Mpeg4v.h"

#include "config/Global_Config.h"
#include "parsers/shared/Colour_Names.h"
#include "parsers/shared/Frame_Rate_Fraction.h"
#include "parsers/video/Mpeg4v_Profile_Names.h"

#include "WideStringTable.h"

#include <string>

namespace orbicle {

namespace {

// Turns what the header, VOP and user data parsers left in the members into fields of the first
// Video stream, plus a recording date in the General stream. Populate_Streams makes the main pass,
// and compares several members with values no header can yield to tell what was read from what was
// not. Fill_B_Vop_Run then edits the settings text which that pass has built, so it has to come
// after the coding tools are written. The order of the fills matters wherever one field is filled
// more than once, as with Format_Settings.
constexpr const char* Mpeg4v_Fill_Chroma_Names[4] = {"", "4:2:0", "4:2:2", "4:4:4"};
// CamPos is cut at fixed offsets up to index 15, so a value of any other length is not taken
// apart.
constexpr std::size_t Mpeg4v_Camera_Value_Size = 16;

// ISO/IEC 14496-2 Table 6-12, pixel aspect ratios by aspect_ratio_info.
float Mpeg4v_Pixel_Aspect_Ratio(std::uint8_t info, std::uint8_t par_width, std::uint8_t par_height) {
    // Codes without a case, 1 among them, count as square pixels. Code 15 uses the ratio carried
    // in the stream: 64 by 45 gives 1.422, and a height of 0 falls back to 1.0 instead of dividing
    // by zero.
    switch (info) {
    case 2:
        return 12.0F / 11;
    case 3:
        return 10.0F / 11;
    case 4:
        return 16.0F / 11;
    case 5:
        return 40.0F / 33;
    case 15:
        return par_height != 0 ? static_cast<float>(par_width) / par_height : 1.0F;
    default:
        return 1.0F;
    }
}

} // namespace

// The longest run of B-VOPs in place of the plain "BVOP" (once: a container may fill the stream before the first
// B-VOP, and the run is then given at the end).
void File_Mpeg4v::Fill_B_Vop_Run() {
    constexpr StreamKind V = StreamKind::Video;
    // The test for "Yes" is what makes this happen once: the last line below overwrites "Yes" with
    // the number, so a later call returns here. It also leaves low delay streams alone, whose
    // field says "No".
    if (B_Vop_Run_Longest == 0 || Count_Streams(V) == 0 || Query_Field_By_Name(V, 0, "Format_Settings_BVOP") != u"Yes")
        return;
    vosk::WideString settings = Query_Field_By_Name(V, 0, "Format_Settings");
    // With a longest run of 2, "BVOP" inside the settings text becomes "BVOP2" and the other
    // settings in it stay as they are.
    settings.Replace_Text(u"BVOP", vosk::WideString(u"BVOP") + vosk::Make_WideString_Int64u(B_Vop_Run_Longest));
    Fill_Field_By_Name(V, 0, "Format_Settings", settings, true);
    Fill_Field_By_Name_UInt64(V, 0, "Format_Settings_BVOP", B_Vop_Run_Longest, 10, true);
}

void File_Mpeg4v::Populate_Streams() {
    constexpr StreamKind V = StreamKind::Video;
    // An existing Video stream is reused, so a stream made earlier is filled in place and not
    // doubled.
    if (Count_Streams(V) == 0) Create_Stream(V);
    const auto text = [this](const char* name, const char* value, bool replace = false) {
        Fill_Field_By_Name_Text(StreamKind::Video, 0, name, value, No_Value, true, replace);
    };
    const auto wide = [this](const char* name, const vosk::WideString& value, bool replace = false) {
        Fill_Field_By_Name(StreamKind::Video, 0, name, value, replace);
    };

    text("Format", "MPEG-4 Visual");
    text("Codec", "MPEG-4V");
    // Zero stands for no profile and level seen, and both profile fields are then left out.
    if (Profile_And_Level_Indication != 0) {
        text("Format_Profile", Get_Mpeg4v_Profile_Level_Name(Profile_And_Level_Indication));
        text("Codec_Profile", Get_Mpeg4v_Profile_Level_Name(Profile_And_Level_Indication));
    }
    // The code is read as 4 bits, so a value that was read is at most 15; a larger one means that
    // no studio layer set it.
    if (Frame_Rate_Code <= 15)
        Fill_Field_By_Name_Float(V, 0, "FrameRate", Get_Mpeg4v_Studio_Frame_Rate(Frame_Rate_Code), 3);
    // Parse_Vbv_Parameters builds at most a 30-bit number, so 0xFFFFFFFF can only mean that no
    // rate was read. The rate counts units of 400 bit/s: 2500 gives 1000000.
    if (Bit_Rate != 0xFFFFFFFF)
        Fill_Field_By_Name_UInt32(V, 0, "BitRate_Nominal", static_cast<std::uint32_t>(std::uint64_t(Bit_Rate) * 400));
    // The size counts units of 2048 bytes, so 43 gives 88064. An 18-bit size cannot reach the
    // marker value either.
    if (Vbv_Buffer_Size != 0xFFFFFFFF)
        Fill_Field_By_Name_UInt32(V, 0, "BufferSize",
                                  static_cast<std::uint32_t>(std::uint64_t(Vbv_Buffer_Size) * 2048));
    // The rate of the VOP times (the fixed increment, else the smallest step seen), never of the groups' time codes.
    if (Vop_Frame_Step() != 0 && Vop_Time_Increment_Resolution != 0) {
        // Resolution 30000 with a step of 1001 gives 29.970. Both numbers are tested above because
        // the step is the divisor and a resolution of 0 would give no rate.
        Fill_Field_By_Name_Float(
            V, 0, "FrameRate",
            static_cast<double>(Vop_Time_Increment_Resolution) / static_cast<double>(Vop_Frame_Step()), 3);
        // The fraction is given the two integers themselves, since the rate above is kept to three
        // decimals only.
        Fill_Frame_Rate_Fraction(*this, V, 0, Vop_Time_Increment_Resolution, Vop_Frame_Step());
    }
    // Only rectangular layers carry a size, so a height of 0 leaves out the size and both ratios,
    // and protects the division below.
    if (Height != 0) {
        Fill_Field_By_Name_UInt16(V, 0, "Width", Width);
        Fill_Field_By_Name_UInt16(V, 0, "Height", Height);
        const float ratio = Mpeg4v_Pixel_Aspect_Ratio(Aspect_Ratio_Info, Par_Width, Par_Height);
        Fill_Field_By_Name_Float32(V, 0, "PixelAspectRatio", ratio, 3, true);
        // The cast comes before the division, which keeps the fraction: 720 by 576 is 1.25, and
        // with pixel ratio 12/11 the display ratio is 1.364.
        Fill_Field_By_Name_Float32(V, 0, "DisplayAspectRatio", static_cast<float>(Width) / Height * ratio, 3, true);
    }
    text("ColorSpace", Rgb_Components ? "RGB" : "YUV");
    Fill_Field_By_Name_UInt8(V, 0, "BitDepth", Bits_Per_Pixel);
    // The field has 2 bits, so 4 or more cannot come from a header; the test also keeps the index
    // inside the table.
    if (Chroma_Format < 4) text("ChromaSubsampling", Mpeg4v_Fill_Chroma_Names[Chroma_Format]);
    if (Colour_Description) {
        text("colour_description_present", "Yes");
        text("colour_primaries", Get_Colour_Primaries_Name(Colour_Primaries));
        text("transfer_characteristics", Get_Transfer_Characteristics_Name(Transfer_Characteristics));
        text("matrix_coefficients", Get_Matrix_Coefficients_Name(Matrix_Coefficients));
        // Replaces the "RGB" or "YUV" written above, because the matrix coefficients are the more
        // specific source.
        text("ColorSpace", Get_Colour_Space_From_Matrix(Matrix_Coefficients), true);
    }

    // Low_Delay only rules B-VOPs in or out. The "Yes" and "BVOP" written in the other branch are
    // what Fill_B_Vop_Run looks for later.
    if (Low_Delay) {
        text("Format_Settings_BVOP", "No");
        text("Codec_Settings_BVOP", "No");
    } else {
        text("Format_Settings", "BVOP");
        text("Format_Settings_BVOP", "Yes");
        text("Codec_Settings", "BVOP");
        text("Codec_Settings_BVOP", "Yes");
    }
    // Three warping points give "GMC3" in the settings and 3 in the GMC fields. The count is read
    // only for layers with a sprite, and 0 is written for the others.
    if (No_Of_Sprite_Warping_Points != 0) {
        const std::string gmc = "GMC" + std::to_string(No_Of_Sprite_Warping_Points);
        text("Format_Settings", gmc.c_str());
        Fill_Field_By_Name_UInt8(V, 0, "Format_Settings_GMC", No_Of_Sprite_Warping_Points);
        text("Codec_Settings", gmc.c_str());
        Fill_Field_By_Name_UInt8(V, 0, "Codec_Settings_GMC", No_Of_Sprite_Warping_Points);
    } else {
        Fill_Field_By_Name_UInt8(V, 0, "Format_Settings_GMC", 0);
        Fill_Field_By_Name_UInt8(V, 0, "Codec_Settings_GMC", 0);
    }
    if (Quarter_Sample) {
        text("Format_Settings", "QPel");
        text("Format_Settings_QPel", "Yes");
        text("Codec_Settings", "QPel");
        text("Codec_Settings_QPel", "Yes");
    } else {
        text("Format_Settings_QPel", "No");
        text("Codec_Settings_QPel", "No");
    }
    // Quant_Type has to be tested first: the load flags are read only when it is set, so without
    // it they may still describe an earlier layer.
    if (!Quant_Type) {
        text("Format_Settings_Matrix", "Default (H.263)");
        text("Codec_Settings_Matrix", "Default (H.263)");
    } else if (Load_Intra_Quant_Mat_Grayscale || Load_Nonintra_Quant_Mat_Grayscale) {
        text("Format_Settings", "Custom Matrix (Gray)");
        text("Format_Settings_Matrix", "Custom (Gray)");
        text("Codec_Settings", "Custom Matrix (Gray)");
        text("Codec_Settings_Matrix", "Custom (Gray)");
    } else if (Load_Intra_Quant_Mat || Load_Nonintra_Quant_Mat) {
        text("Format_Settings", "Custom Matrix");
        text("Format_Settings_Matrix", "Custom");
        // Either matrix may be the custom one. The other then holds the text "Default" from
        // Parse_Quant_Matrix.
        wide("Format_Settings_Matrix_Data", Intra_Matrix_Text);
        wide("Format_Settings_Matrix_Data", Nonintra_Matrix_Text);
        text("Codec_Settings", "Custom Matrix");
        text("Codec_Settings_Matrix", "Custom");
    } else {
        text("Format_Settings_Matrix", "Default (MPEG)");
        text("Codec_Settings_Matrix", "Default (MPEG)");
    }

    if (Interlaced) {
        text("ScanType", "Interlaced");
        // True when exactly one of the counts is nonzero. With 40 top and 0 bottom the order is
        // "TFF"; with 40 and 3 no single order holds, so ScanOrder is left out.
        if ((Top_Field_First_Count != 0) != (Bottom_Field_First_Count != 0)) {
            const char* order = Top_Field_First_Count != 0 ? "TFF" : "BFF";
            text("ScanOrder", order);
            text("Interlacement", order);
        } else {
            text("Interlacement", "Interlaced");
        }
    } else {
        text("ScanType", "Progressive");
        text("Interlacement", "PPF");
    }

    if (!Library.empty()) {
        wide("Encoded_Library", Library);
        wide("Encoded_Library_Name", Library_Name);
        wide("Encoded_Library_Version", Library_Version);
        wide("Encoded_Library_Date", Library_Date);
    }

    for (const vosk::WideStringList& row : Camera_Values) {
        // Key and value are taken by index just below, so a shorter row has to be passed over
        // first.
        if (row.size() < 2) continue;
        const vosk::WideString& key = row[0];
        const vosk::WideString& value = row[1];
        if (key == u"CamTim") {
            vosk::WideString date;
            date.Format_Date_From_Text(value.Encode_Utf8().c_str());
            Fill_Field_By_Name(StreamKind::General, 0, "Recorded_Date", date);
        } else if (key == u"FrmRate") {
            Fill_Field_By_Name_Float32(V, 0, "FrameRate", value.Parse_Float32(), 3);
        } else if (key == u"TimStamp") {
            Fill_Field_By_Name_UInt64(V, 0, "Delay", value.Parse_Int64u());
            text("Delay_Source", "Stream");
        } else if (key == u"CamPos" && value.size() == Mpeg4v_Camera_Value_Size) {
            // Three groups of four characters, read in base 16, start at 3, 7 and 11; the last
            // ends at 14, just before the status character.
            for (const std::size_t start : {3, 7, 11})
                Fill_Field_By_Name_UInt8(V, 0, "Pan / Tilt / Zoom / Status",
                                         vosk::WideString(value.substr(start, 4)).Parse_Int8u(16));
            // The length test above makes index 15 valid. A status other than M or S is given as
            // its character code, so 'A' gives 65.
            const char16_t status = value[15];
            if (status == u'M')
                text("Pan / Tilt / Zoom / Status", "Move");
            else if (status == u'S')
                text("Pan / Tilt / Zoom / Status", "Stop");
            else
                Fill_Field_By_Name_UInt32(V, 0, "Pan / Tilt / Zoom / Status", status);
        } else if (key == u"AlmEvent" && value.size() == Mpeg4v_Camera_Value_Size) {
            wide("Alarm event", value);
        }
    }

    // Layer_Seen is set only at the end of a layer that parsed well. A layer of shape 2 ends
    // before data_partitioned is read, so there is nothing to report for it.
    if (!(Profile_And_Level_Indication >= 0xE1 && Profile_And_Level_Indication <= 0xE8) && Layer_Seen &&
        Video_Object_Layer_Shape != 2 && !Complexity_Estimation_Disable) {
        text("data_partitioned", Data_Partitioned ? "Yes" : "No");
        Set_Field_Options(V, 0, "data_partitioned", "N NT");
        if (Data_Partitioned) {
            // The flag is read only in partitioned layers, so elsewhere its value would say
            // nothing about the stream.
            text("reversible_vlc", Reversible_Vlc ? "Yes" : "No");
            Set_Field_Options(V, 0, "reversible_vlc", "N NT");
        }
    }

    // Placed after the fills of Format_Settings and Format_Settings_BVOP, since it queries both.
    Fill_B_Vop_Run();

    // Exactly two VOPs in one block count as a packed bitstream; any other maximum, a larger one
    // included, gives "No".
    if (Most_Vops_In_Block == 2) {
        wide("MuxingMode", Global_Config::Instance().Translate(u"MuxingMode_PackedBitstream"));
        text("Codec_Settings", "Packed Bitstream");
        text("Codec_Settings_PacketBitStream", "Yes");
    } else {
        text("Codec_Settings_PacketBitStream", "No");
    }
}

} // namespace orbicle
