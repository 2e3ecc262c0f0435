// The MPEG-7 classification schemes (ISO/IEC 15938-5) as the MPEG-7 export uses them: the number and URN of a term,
// the rules that choose the term of a file or stream from its fields, the English names of the terms, and the term
// element that writes one into the document.
#pragma once

#include "WideString.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbicle {

class Orbicle_Internal;
class Output_Node;

// X * 10000 + Y * 100 + Z for the term X.Y.Z (Y, Z 0: no such level); X of 50 or more: the library's own extended
// terms; 0: no term.
using Mpeg7_Term_Id = std::uint32_t;

// The namespace of the library's own terms, roles and title types.
inline constexpr char Mpeg7_Extended_Urn_Prefix[] = "urn:x-mpeg7-orbicle";

// One shape for every scheme, so that the term element takes any pair. The schemes of the whole file ignore the
// stream position.
using Mpeg7_Term_Function = Mpeg7_Term_Id (*)(Orbicle_Internal& analysis, std::uint64_t stream);
using Mpeg7_Name_Function = vosk::WideString (*)(Mpeg7_Term_Id term, Orbicle_Internal& analysis, std::uint64_t stream);

// "urn:mpeg:mpeg7:cs:<scheme>:2001:<X.Y.Z>" for a published term, the library's own namespace with 2009 for an
// extended term, and its "unknown" term for 0.
vosk::WideString Build_Mpeg7_Term_Urn(Mpeg7_Term_Id term, std::string_view scheme);

// ContentCS: audio, audiovisual, image, video, text.
Mpeg7_Term_Id Get_Content_Term_Id(Orbicle_Internal& analysis, std::uint64_t stream = 0);
vosk::WideString Get_Content_Term_Name(Mpeg7_Term_Id term, Orbicle_Internal& analysis, std::uint64_t stream = 0);

// FileFormatCS, from the General format and, for MPEG-4 and wave files, the brands and the header kind.
Mpeg7_Term_Id Get_File_Format_Term_Id(Orbicle_Internal& analysis, std::uint64_t stream = 0);
Mpeg7_Term_Id Get_File_Format_Extended_Term_Id(Orbicle_Internal& analysis);
vosk::WideString Get_File_Format_Term_Name(Mpeg7_Term_Id term, Orbicle_Internal& analysis, std::uint64_t stream = 0);
// " WAVEFORMAT", " PCMWAVEFORMAT", " WAVEFORMATEX", " WAVEFORMATEXTENSIBLE" for 1 to 4; empty otherwise.
std::string Get_Wave_Header_Kind_Suffix(std::uint32_t kind);

// AudioCodingFormatCS.
Mpeg7_Term_Id Get_Audio_Coding_Format_Term_Id(Orbicle_Internal& analysis, std::uint64_t audio_stream);
Mpeg7_Term_Id Get_Audio_Coding_Format_Extended_Term_Id(Orbicle_Internal& analysis, std::uint64_t audio_stream);
vosk::WideString Get_Audio_Coding_Format_Term_Name(Mpeg7_Term_Id term, Orbicle_Internal& analysis,
                                                   std::uint64_t audio_stream);

// VisualCodingFormatCS; the names are those of Describe_Mpeg_Video_Profile.
Mpeg7_Term_Id Get_Visual_Coding_Format_Term_Id(Orbicle_Internal& analysis, std::uint64_t video_stream);
Mpeg7_Term_Id Get_Visual_Coding_Format_Extended_Term_Id(Orbicle_Internal& analysis, std::uint64_t video_stream);

// SystemCS, from the "Standard" of the video stream: PAL, SECAM, NTSC; the standard itself names any other.
Mpeg7_Term_Id Get_System_Term_Id(Orbicle_Internal& analysis, std::uint64_t video_stream);
vosk::WideString Get_System_Term_Name(Mpeg7_Term_Id term, Orbicle_Internal& analysis, std::uint64_t video_stream);

// TextualCodingFormatCS, from the "Format" of the text stream.
Mpeg7_Term_Id Get_Textual_Coding_Format_Term_Id(Orbicle_Internal& analysis, std::uint64_t text_stream);
vosk::WideString Get_Textual_Coding_Format_Term_Name(Mpeg7_Term_Id term, Orbicle_Internal& analysis,
                                                     std::uint64_t text_stream);

// AudioPresentationCS, from the channel layout of the audio stream (Mpeg7_Audio_Presentation.cpp).
struct Audio_Presentation_Row {
    std::uint32_t Key;       // the term number divided by 100
    std::uint64_t Positions; // one bit per position of Speaker_Position_Names
    const char* Name;
};
inline constexpr std::size_t Speaker_Position_Count = 39;
inline constexpr std::size_t Audio_Presentation_Row_Count = 111;
extern const std::array<std::string_view, Speaker_Position_Count> Speaker_Position_Names;
extern const std::array<Audio_Presentation_Row, Audio_Presentation_Row_Count> Audio_Presentation_Table;
Mpeg7_Term_Id Get_Audio_Presentation_Term_Id(Orbicle_Internal& analysis, std::uint64_t audio_stream);
// The row's full name for a second-level term; for a top-level term the name of its first row, cut before " with";
// the stream's "ChannelLayout" when no row has the key.
vosk::WideString Get_Audio_Presentation_Term_Name(Mpeg7_Term_Id term, Orbicle_Internal& analysis,
                                                  std::uint64_t audio_stream);

// "Multimedia", "Video", "Audio", "Image" or "AudioVisual": the name of the content element of the document.
vosk::WideString Get_Mpeg7_Content_Kind(Orbicle_Internal& analysis);
// "color", "graylevel" or empty, from the chroma subsampling of the video stream.
vosk::WideString Get_Mpeg7_Color_Domain(Orbicle_Internal& analysis, std::uint64_t video_stream);

// Appends the element of a term: its "href" names the top term (with full_number, the whole number), then its
// mpeg7:Name and, below it, the nested mpeg7:Term elements of the second and third levels. Nothing is written (null
// answered) when the name is empty, unless always is set.
Output_Node* Append_Mpeg7_Term_Element(Output_Node& parent, const std::string& element_name, std::string_view scheme,
                                       Mpeg7_Term_Function term_function, Mpeg7_Name_Function name_function,
                                       Orbicle_Internal& analysis, std::uint64_t stream, bool always, bool full_number);

} // namespace orbicle
