// The per-analysis option dispatcher: every "file_..." key with its value form, its effect and its answer.
#include "config/Analysis_Config.h"
#include "config/Referenced_Analyses.h"

#include "Base64.h"

#include "Digest.h"

#include <atomic>
#include <cmath>
#include <string_view>

namespace orbicle {

namespace {

using vosk::WideString;

// An initialisation vector written as up to 32 hexadecimal digits (after its "0x"): 16 bytes, the digits
// right-aligned; a text that is not that gives no vector.
std::string Hexadecimal_Vector(const std::string& digits) {
    if (digits.empty() || digits.size() > 32) return {};
    std::string bytes(16, '\0');
    std::size_t nibble = 32 - digits.size();
    for (const char c : digits) {
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return {};
        bytes[nibble / 2] = static_cast<char>(bytes[nibble / 2] | (nibble % 2 ? value : value << 4));
        ++nibble;
    }
    return bytes;
}

const char16_t Hash_Unknown_Suffix[] = u" hash functions are unknown or disabled due to compilation options";

// Empty or "0" is false, anything else true.
bool Flag_Value(const WideString& value) {
    return !value.empty() && value != u"0";
}

// An unsigned decimal integer; a fraction rounds to nearest, an unreadable text gives 0.
std::uint64_t Integer_Value(const WideString& value) {
    return value.Parse_Int64u();
}

bool Number_Flag_Value(const WideString& value) {
    return Integer_Value(value) != 0;
}

WideString Get_Answer(bool on) {
    return on ? WideString(u"1") : WideString(u"0");
}

void Lower_Ascii_In_Place(WideString& text, std::size_t end) {
    for (std::size_t i = 0; i < end && i < text.size(); ++i)
        if (text[i] >= u'A' && text[i] <= u'Z') text[i] = static_cast<char16_t>(text[i] - u'A' + u'a');
}

WideString Option_Lower_Ascii(const WideString& text) {
    WideString lower(text);
    Lower_Ascii_In_Place(lower, lower.size());
    return lower;
}

// "30000/1001" is a ratio; "29.97" or "59.94" (at most two decimals, and 999 times the distance to the next
// integer) stands for the NTSC rate 30/1.001 or 60/1.001; anything else is the number as written.
double Frame_Rate_Value(const WideString& value) {
    double rate = value.Parse_Float64();
    std::size_t slash = value.find(u'/');
    if (slash != WideString::npos) {
        double denominator = WideString(value.substr(slash + 1)).Parse_Float64();
        if (denominator != 0) rate /= denominator;
        return rate;
    }
    std::size_t dot = value.find(u'.');
    if (dot != WideString::npos && value.size() - dot - 1 <= 2) {
        double ceiling = std::ceil(rate);
        double gap = ceiling - rate;
        if (gap > 0 && std::round(rate / gap) == 999.0) rate = ceiling / 1.001;
    }
    return rate;
}

std::uint64_t Decimal_Digits_Value(const WideString& text) {
    return text.Parse_Int64u(10, 0);
}

// Nanoseconds, or a clock text "hours:minutes[:seconds[.fraction]]".
std::uint64_t First_Dts_Value(const WideString& value) {
    constexpr std::uint64_t Second = 1000000000;
    std::size_t colon1 = value.find(u':');
    if (colon1 == WideString::npos) return Integer_Value(value);
    std::uint64_t hours = Decimal_Digits_Value(value.substr(0, colon1));
    std::size_t colon2 = value.find(u':', colon1 + 1);
    std::uint64_t minutes = Decimal_Digits_Value(value.substr(colon1 + 1, colon2 - colon1 - 1));
    std::uint64_t seconds = 0, fraction = 0;
    if (colon2 != WideString::npos) {
        std::size_t dot = value.find(u'.', colon2 + 1);
        seconds = Decimal_Digits_Value(value.substr(colon2 + 1, dot - colon2 - 1));
        if (dot != WideString::npos) {
            // Digits beyond the ninth are below one nanosecond: they do not change the whole result.
            std::uint64_t scale = Second;
            for (std::size_t i = dot + 1; i < value.size() && value[i] >= u'0' && value[i] <= u'9' && scale > 1; ++i) {
                scale /= 10;
                fraction += static_cast<std::uint64_t>(value[i] - u'0') * scale;
            }
        }
    }
    return hours * 3600 * Second + minutes * 60 * Second + seconds * Second + fraction;
}

} // namespace

struct Analysis_Config_Dispatch {
    using Handler = WideString (*)(Analysis_Config& config, const WideString& value);
    struct Row {
        std::u16string_view Key;
        Handler Act;
    };

    template <bool Analysis_Config::*Member> static WideString Store_Flag(Analysis_Config& c, const WideString& v) {
        c.Write(c.*Member, Flag_Value(v));
        return {};
    }
    template <bool Analysis_Config::*Member>
    static WideString Store_Number_Flag(Analysis_Config& c, const WideString& v) {
        c.Write(c.*Member, Number_Flag_Value(v));
        return {};
    }
    template <bool Analysis_Config::*Member> static WideString Get_Flag(Analysis_Config& c, const WideString&) {
        return Get_Answer(c.Read(c.*Member));
    }
    template <WideString Analysis_Config::*Member>
    static WideString Store_Text(Analysis_Config& c, const WideString& v) {
        c.Write(c.*Member, v);
        return {};
    }
    template <WideString Analysis_Config::*Member> static WideString Get_Text(Analysis_Config& c, const WideString&) {
        return c.Read(c.*Member);
    }

    static WideString Set_Hash(Analysis_Config& c, const WideString& value) {
        std::uint32_t bits = 0;
        WideString unknown;
        std::size_t start = 0;
        while (start <= value.size()) {
            std::size_t end = value.find(u',', start);
            if (end == WideString::npos) end = value.size();
            WideString item = value.substr(start, end - start);
            start = end + 1;
            // "md5," asks for MD5 alone: an empty item names nothing.
            if (item.empty()) continue;
            WideString lower = Option_Lower_Ascii(item);
            bool known = false;
            for (unsigned kind = 0; kind < vosk::Digest_Kind_Count; ++kind) {
                if (lower == Option_Lower_Ascii(Digest_Name(kind))) {
                    bits |= 1U << kind;
                    known = true;
                    break;
                }
            }
            if (!known) {
                if (!unknown.empty()) unknown += u',';
                unknown += item;
            }
        }
        c.Set_File_Hash(bits);
        if (unknown.empty()) return {};
        return unknown + Hash_Unknown_Suffix;
    }

    static WideString Get_Hash(Analysis_Config& c, const WideString&) {
        std::uint32_t bits = c.Get_File_Hash();
        WideString names;
        for (unsigned kind = 0; kind < vosk::Digest_Kind_Count; ++kind) {
            if (!(bits & (1U << kind))) continue;
            if (!names.empty()) names += u',';
            names += Digest_Name(kind);
        }
        return names;
    }

    static WideString Digest_Name(unsigned kind) {
        WideString name;
        name.Decode_Utf8(vosk::Get_Digest_Name(kind));
        return name;
    }

    static WideString Set_Curl(Analysis_Config& c, const WideString& value) {
        std::size_t cut = value.find(u',');
        if (cut == WideString::npos) cut = value.find(u';');
        if (cut == WideString::npos) return {};
        c.Set_File_Curl_Option(value.substr(0, cut), value.substr(cut + 1));
        return {};
    }

    static WideString Set_Display_Captions(Analysis_Config& c, const WideString& value) {
        if (value == u"Command")
            c.Set_File_DisplayCaptions(Display_Captions_Mode::Command);
        else if (value == u"Content")
            c.Set_File_DisplayCaptions(Display_Captions_Mode::Content);
        else if (value == u"Stream")
            c.Set_File_DisplayCaptions(Display_Captions_Mode::Stream);
        else
            return u"Unknown value";
        return {};
    }

    static const std::vector<Row>& Rows();
    static WideString Dispatch(Analysis_Config& config, const WideString& key, const WideString& value);
};

// In the order in which the keys are tested; a key and its "_get" twin follow each other.
const std::vector<Analysis_Config_Dispatch::Row>& Analysis_Config_Dispatch::Rows() {
    using C = Analysis_Config;
    using D = Analysis_Config_Dispatch;
    static const std::vector<Row> rows = {
        {u"file_requestterminate",
         [](C& c, const WideString&) {
             c.Request_Terminate();
             return WideString();
         }},
        {u"file_isseekable", D::Store_Flag<&C::File_IsSeekable>},
        {u"file_isseekable_get", D::Get_Flag<&C::File_IsSeekable>},
        {u"file_issub", D::Store_Flag<&C::File_IsSub>},
        {u"file_issub_get", D::Get_Flag<&C::File_IsSub>},
        {u"file_parsespeed",
         [](C& c, const WideString& v) {
             c.Set_File_ParseSpeed(v.Parse_Float32(), false);
             return WideString();
         }},
        {u"file_parsespeed_get", [](C& c, const WideString&) { return WideString().Format_Float32(c.Get_File_ParseSpeed(), 1); }},
        {u"file_isdetectingduration", D::Store_Flag<&C::File_IsDetectingDuration>},
        {u"file_isdetectingduration_get", D::Get_Flag<&C::File_IsDetectingDuration>},
        {u"file_isreferenced", D::Store_Flag<&C::File_IsReferenced>},
        {u"file_isreferenced_get", D::Get_Flag<&C::File_IsReferenced>},
        {u"file_testcontinuousfilenames", D::Store_Flag<&C::File_TestContinuousFileNames>},
        {u"file_testcontinuousfilenames_get", D::Get_Flag<&C::File_TestContinuousFileNames>},
        {u"file_testdirectory", D::Store_Flag<&C::File_TestDirectory>},
        {u"file_testdirectory_get", D::Get_Flag<&C::File_TestDirectory>},
        {u"file_keepinfo", D::Store_Flag<&C::File_KeepInfo>},
        {u"file_keepinfo_get", D::Get_Flag<&C::File_KeepInfo>},
        {u"file_stopafterfilled", D::Store_Flag<&C::File_StopAfterFilled>},
        {u"file_stopafterfilled_get", D::Get_Flag<&C::File_StopAfterFilled>},
        {u"file_stopsubstreamafterfilled", D::Store_Flag<&C::File_StopSubStreamAfterFilled>},
        {u"file_stopsubstreamafterfilled_get", D::Get_Flag<&C::File_StopSubStreamAfterFilled>},
        {u"file_audio_mergemonostreams", D::Store_Flag<&C::File_Audio_MergeMonoStreams>},
        {u"file_audio_mergemonostreams_get", D::Get_Flag<&C::File_Audio_MergeMonoStreams>},
        {u"file_demux_interleave", D::Store_Flag<&C::File_Demux_Interleave>},
        {u"file_demux_interleave_get", D::Get_Flag<&C::File_Demux_Interleave>},
        {u"file_id_onlyroot", D::Store_Flag<&C::File_Id_OnlyRoot>},
        {u"file_expandsubs",
         [](C& c, const WideString& v) {
             c.Set_File_ExpandSubs(Flag_Value(v));
             return WideString();
         }},
        {u"file_id_onlyroot_get", D::Get_Flag<&C::File_Id_OnlyRoot>},
        {u"file_ignoresequencefilesize", D::Store_Flag<&C::File_IgnoreSequenceFileSize>},
        {u"file_ignoresequencefilescount", D::Store_Flag<&C::File_IgnoreSequenceFilesCount>},
        {u"file_sequencefilesskipframes",
         [](C& c, const WideString& v) {
             c.Set_File_SequenceFilesSkipFrames(Integer_Value(v));
             return WideString();
         }},
        {u"file_sequencefileskipframes",
         [](C& c, const WideString& v) {
             c.Set_File_SequenceFilesSkipFrames(Integer_Value(v));
             return WideString();
         }},
        {u"file_defaultframerate",
         [](C& c, const WideString& v) {
             double rate = Frame_Rate_Value(v);
             c.Set_File_DefaultFrameRate(rate);
             c.Set_File_Demux_Rate(rate);
             return WideString();
         }},
        {u"file_defaulttimecode",
         [](C& c, const WideString& v) {
             c.Set_File_DefaultTimeCode(v.Encode_Utf8());
             return WideString();
         }},
        {u"file_defaulttimecodedropframe",
         [](C& c, const WideString& v) {
             if (v.empty())
                 c.Set_File_DefaultTimeCodeDropFrame(255);
             else if (v == u"0")
                 c.Set_File_DefaultTimeCodeDropFrame(0);
             else if (v == u"1")
                 c.Set_File_DefaultTimeCodeDropFrame(1);
             else
                 return WideString(u"File_DefaultTimeCodeDropFrame value must be empty, 0 or 1");
             return WideString();
         }},
        {u"file_source_list", D::Store_Flag<&C::File_Source_List>},
        {u"file_riskybitrateestimation", D::Store_Flag<&C::File_RiskyBitRateEstimation>},
        {u"file_mergebitrateinfo", D::Store_Flag<&C::File_MergeBitRateInfo>},
        {u"file_highestformat", D::Store_Flag<&C::File_HighestFormat>},
        {u"file_channellayout",
         [](C& c, const WideString& v) {
             c.Set_File_ChannelLayout(v == u"2018");
             return WideString();
         }},
        {u"file_frameisalwayscomplete", D::Store_Flag<&C::File_FrameIsAlwaysComplete>},
        {u"file_demux_unpacketize_streamlayoutchange_skip",
         D::Store_Flag<&C::File_Demux_Unpacketize_StreamLayoutChange_Skip>},
        {u"file_md5",
         [](C& c, const WideString& v) {
             c.Set_File_Md5(Flag_Value(v));
             return WideString();
         }},
        {u"file_hash", D::Set_Hash},
        {u"file_hash_get", D::Get_Hash},
        {u"file_checksidecarfiles", D::Store_Flag<&C::File_CheckSideCarFiles>},
        {u"file_filename", D::Store_Text<&C::File_FileName>},
        {u"file_filename_get", D::Get_Text<&C::File_FileName>},
        {u"file_filenameformat", D::Store_Text<&C::File_FileNameFormat>},
        {u"file_filenameformat_get", D::Get_Text<&C::File_FileNameFormat>},
        {u"file_references_scope",
         [](C& c, const WideString& v) {
             const WideString scope = Option_Lower_Ascii(v);
             if (scope.empty() || scope == u"package")
                 c.Set_File_References_Scope(C::References_Scope_Package);
             else if (scope == u"local")
                 c.Set_File_References_Scope(C::References_Scope_Local);
             else if (scope == u"all")
                 c.Set_File_References_Scope(C::References_Scope_All);
             else
                 return WideString(u"File_References_Scope value must be Package, Local or All");
             return WideString();
         }},
        {u"file_references_scope_get",
         [](C& c, const WideString&) {
             switch (c.Get_File_References_Scope()) {
             case C::References_Scope_Local:
                 return WideString(u"Local");
             case C::References_Scope_All:
                 return WideString(u"All");
             default:
                 return WideString(u"Package");
             }
         }},
        // Read by the referenced-files helper from the given options (Referenced_Analyses_Limit).
        {u"file_references_limit", [](C&, const WideString&) { return WideString(); }},
        {u"file_references_limit_get",
         [](C& c, const WideString&) { return vosk::Make_WideString_Int64u(Referenced_Analyses_Limit(c)); }},
        {u"file_timetolive",
         [](C& c, const WideString& v) {
             c.Set_File_TimeToLive(v.Parse_Float64());
             return WideString();
         }},
        {u"file_timetolive_get", [](C& c, const WideString&) { return WideString().Format_Float64(c.Get_File_TimeToLive(), 9); }},
        {u"file_partial_begin", D::Store_Text<&C::File_Partial_Begin>},
        {u"file_partial_begin_get", D::Get_Text<&C::File_Partial_Begin>},
        {u"file_partial_end", D::Store_Text<&C::File_Partial_End>},
        {u"file_partial_end_get", D::Get_Text<&C::File_Partial_End>},
        {u"file_forceparser", D::Store_Text<&C::File_ForceParser>},
        {u"file_forceparser_get", D::Get_Text<&C::File_ForceParser>},
        {u"file_forceparser_config", D::Store_Text<&C::File_ForceParser_Config>},
        // The address of a caller's 64-bit integer: the library's programmatic interface only.
        {u"file_buffer_size_hint_pointer",
         [](C& c, const WideString& v) {
             c.Set_File_Buffer_Size_Hint_Pointer(reinterpret_cast<std::uint64_t*>(Integer_Value(v)));
             return WideString();
         }},
        {u"file_buffer_size_hint_pointer_get",
         [](C& c, const WideString&) {
             return WideString().Format_Int64u(reinterpret_cast<std::uint64_t>(c.Get_File_Buffer_Size_Hint_Pointer()));
         }},
        {u"file_buffer_read_size",
         [](C& c, const WideString& v) {
             c.Set_File_Buffer_Read_Size(Integer_Value(v));
             return WideString();
         }},
        {u"file_buffer_read_size_get", [](C& c, const WideString&) { return WideString().Format_Int64u(c.Get_File_Buffer_Read_Size()); }},
        {u"file_filter",
         [](C& c, const WideString& v) {
             if (Option_Lower_Ascii(v) == u"audio")
                 c.Set_File_Filter_Audio(true);
             else
                 c.Add_File_Filter_Id(static_cast<std::uint16_t>(Integer_Value(v)));
             return WideString();
         }},
        {u"file_filter_get", [](C&, const WideString&) { return WideString(); }},
        {u"file_duplicate", [](C& c, const WideString& v) { return c.Set_File_Duplicate(v); }},
        {u"file_duplicate_get", [](C&, const WideString&) { return WideString(u"1"); }},
        {u"file_demux_forceids", D::Store_Number_Flag<&C::File_Demux_ForceIds>},
        {u"file_demux_pcm_20bitto16bit", D::Store_Number_Flag<&C::File_Demux_Pcm_20bitTo16bit>},
        {u"file_demux_pcm_20bitto24bit", D::Store_Number_Flag<&C::File_Demux_Pcm_20bitTo24bit>},
        {u"file_demux_avc_transcode_iso14496_15_to_iso14496_10", D::Store_Number_Flag<&C::File_Demux_Avc_Transcode>},
        {u"file_demux_hevc_transcode_iso14496_15_to_annexb", D::Store_Number_Flag<&C::File_Demux_Hevc_Transcode>},
        {u"file_demux_unpacketize", D::Store_Number_Flag<&C::File_Demux_Unpacketize>},
        {u"file_demux_splitaudioblocks", D::Store_Flag<&C::File_Demux_SplitAudioBlocks>},
        {u"file_demux_rate",
         [](C& c, const WideString& v) {
             c.Set_File_Demux_Rate(v.Parse_Float64());
             return WideString();
         }},
        {u"file_demux_firstdts",
         [](C& c, const WideString& v) {
             c.Set_File_Demux_FirstDts(First_Dts_Value(v));
             return WideString();
         }},
        {u"file_demux_firstframenumber",
         [](C& c, const WideString& v) {
             c.Set_File_Demux_FirstFrameNumber(Integer_Value(v));
             return WideString();
         }},
        {u"file_demux_initdata",
         [](C& c, const WideString& v) {
             WideString lower = Option_Lower_Ascii(v);
             if (lower == u"event")
                 c.Set_File_Demux_InitData(false);
             else if (lower == u"field")
                 c.Set_File_Demux_InitData(true);
             else
                 return WideString(u"Invalid value");
             return WideString();
         }},
        {u"file_ibi", [](C&, const WideString&) { return WideString(u"IBI support is disabled due to compilation options"); }},
        {u"file_ibi_create", [](C&, const WideString&) { return WideString(u"IBI support is disabled due to compilation options"); }},
        {u"file_ibi_useibiinfoifavailable",
         [](C&, const WideString&) { return WideString(u"IBI support is disabled due to compilation options"); }},
        {u"file_encryption_format",
         [](C& c, const WideString& v) {
             c.Set_File_Encryption_Format(v.Encode_Utf8() == "AES" ? 1 : 0);
             return WideString();
         }},
        {u"file_encryption_key",
         [](C& c, const WideString& v) {
             c.Set_File_Encryption_Key(vosk::Decode_Base64(v.Encode_Utf8()));
             return WideString();
         }},
        {u"file_encryption_method",
         [](C& c, const WideString& v) {
             c.Set_File_Encryption_Method(v.Encode_Utf8() == "Segment" ? 1 : 0);
             return WideString();
         }},
        {u"file_encryption_mode",
         [](C& c, const WideString& v) {
             c.Set_File_Encryption_Mode(v.Encode_Utf8() == "CBC" ? 1 : 0);
             return WideString();
         }},
        {u"file_encryption_modeofoperation",
         [](C& c, const WideString& v) {
             c.Set_File_Encryption_Mode(v.Encode_Utf8() == "CBC" ? 1 : 0);
             return WideString();
         }},
        {u"file_encryption_padding",
         [](C& c, const WideString& v) {
             c.Set_File_Encryption_Padding(v.Encode_Utf8() == "PKCS7" ? 1 : 0);
             return WideString();
         }},
        {u"file_encryption_initializationvector",
         [](C& c, const WideString& v) {
             std::string text = v.Encode_Utf8();
             if (text == "Sequence number")
                 c.Set_File_Encryption_InitializationVector(text);
             else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
                 c.Set_File_Encryption_InitializationVector(Hexadecimal_Vector(text.substr(2)));
             else
                 c.Set_File_Encryption_InitializationVector(vosk::Decode_Base64(text));
             return WideString();
         }},
        {u"file_encryption_sequencestart",
         [](C& c, const WideString& v) {
             c.Set_File_Encryption_SequenceStart(v.Parse_Int64u());
             return WideString();
         }},
        {u"file_nextpacket", D::Store_Number_Flag<&C::File_NextPacket>},
        {u"file_subfile_streamid_set",
         [](C& c, const WideString& v) {
             c.Set_File_SubFile_StreamID(v.empty() ? Analysis_Config::No_Value : Integer_Value(v));
             return WideString();
         }},
        {u"file_subfile_ids_set", D::Store_Text<&C::File_SubFile_IDs>},
        {u"file_parseundecodableframes", D::Store_Flag<&C::File_ParseUndecodableFrames>},
        {u"file_mpegts_forcemenu", D::Store_Flag<&C::File_MpegTs_ForceMenu>},
        {u"file_mpegts_forcemenu_get", D::Get_Flag<&C::File_MpegTs_ForceMenu>},
        {u"file_mpegts_stream_type_trust", D::Store_Flag<&C::File_MpegTs_StreamTypeTrust>},
        {u"file_mpegts_stream_type_trust_get", D::Get_Flag<&C::File_MpegTs_StreamTypeTrust>},
        {u"file_mpegts_atsc_transport_stream_id_trust", D::Store_Flag<&C::File_MpegTs_Atsc_Transport_Stream_Id_Trust>},
        {u"file_mpegts_atsc_transport_stream_id_trust_get", D::Get_Flag<&C::File_MpegTs_Atsc_Transport_Stream_Id_Trust>},
        {u"file_mpegts_realtime", D::Store_Flag<&C::File_MpegTs_RealTime>},
        {u"file_mpegts_realtime_get", D::Get_Flag<&C::File_MpegTs_RealTime>},
        {u"file_mxf_timecodefrommaterialpackage", D::Store_Flag<&C::File_Mxf_TimeCodeFromMaterialPackage>},
        {u"file_mxf_timecodefrommaterialpackage_get", D::Get_Flag<&C::File_Mxf_TimeCodeFromMaterialPackage>},
        {u"file_mxf_parseindex", D::Store_Flag<&C::File_Mxf_ParseIndex>},
        {u"file_mxf_parseindex_get", D::Get_Flag<&C::File_Mxf_ParseIndex>},
        {u"file_bdmv_parsetargetedfile", D::Store_Flag<&C::File_Bdmv_ParseTargetedFile>},
        {u"file_bdmv_parsetargetedfile_get", D::Get_Flag<&C::File_Bdmv_ParseTargetedFile>},
        {u"file_dvdif_disableaudioifisincontainer", D::Store_Flag<&C::File_DvDif_DisableAudioIfIsInContainer>},
        {u"file_dvdif_disableaudioifisincontainer_get", D::Get_Flag<&C::File_DvDif_DisableAudioIfIsInContainer>},
        {u"file_dvdif_ignoretransmittingflags", D::Store_Flag<&C::File_DvDif_IgnoreTransmittingFlags>},
        {u"file_dvdif_ignoretransmittingflags_get", D::Get_Flag<&C::File_DvDif_IgnoreTransmittingFlags>},
        {u"file_dvdif_analysis", D::Store_Flag<&C::File_DvDif_Analysis>},
        {u"file_dvdif_analysis_get", D::Get_Flag<&C::File_DvDif_Analysis>},
        {u"file_macroblocks_parse",
         [](C& c, const WideString& v) {
             c.Set_File_Macroblocks_Parse(v.Parse_Int32s());
             return WideString();
         }},
        {u"file_macroblocks_parse_get", [](C& c, const WideString&) { return WideString().Format_Int32s(c.Get_File_Macroblocks_Parse()); }},
        {u"file_growingfile_delay",
         [](C& c, const WideString& v) {
             c.Set_File_GrowingFile_Delay(v.Parse_Float64());
             return WideString();
         }},
        {u"file_growingfile_delay_get", [](C& c, const WideString&) { return WideString().Format_Float64(c.Get_File_GrowingFile_Delay(), 3); }},
        {u"file_growingfile_force",
         [](C& c, const WideString& v) {
             c.Set_File_GrowingFile_Force(v.Parse_Float64() != 0);
             return WideString();
         }},
        {u"file_curl", D::Set_Curl},
        {u"file_trytofix", D::Store_Flag<&C::File_TryToFix>},
        // Keys beginning "file_curl," or "file_curl;" come here in the order of testing (see Dispatch).
        {u"file_curl_get", [](C& c, const WideString& v) { return c.Get_File_Curl_Option(v); }},
        {u"file_mmsh_describe_only",
         [](C&, const WideString&) { return WideString(u"Libmms support is disabled due to compilation options"); }},
        {u"file_mmsh_describe_only_get",
         [](C&, const WideString&) { return WideString(u"Libmms support is disabled due to compilation options"); }},
        {u"file_displaycaptions", D::Set_Display_Captions},
        {u"file_displaycaptions_get",
         [](C& c, const WideString&) {
             switch (c.Get_File_DisplayCaptions()) {
             case Display_Captions_Mode::Content:
                 return WideString(u"Content");
             case Display_Captions_Mode::Stream:
                 return WideString(u"Stream");
             default:
                 return WideString(u"Command");
             }
         }},
        {u"file_eia708_displayemptystream",
         [](C& c, const WideString& v) { return D::Set_Display_Captions(c, v == u"0" ? u"Command" : u"Stream"); }},
        {u"file_eia608_displayemptystream",
         [](C& c, const WideString& v) { return D::Set_Display_Captions(c, v == u"0" ? u"Command" : u"Stream"); }},
        {u"file_commandonlymeansempty",
         [](C& c, const WideString& v) { return D::Set_Display_Captions(c, v == u"0" ? u"Command" : u"Content"); }},
        {u"file_probecaption", [](C& c, const WideString& v) { return c.Set_File_ProbeCaption(v); }},
        {u"file_probecaption_get", [](C& c, const WideString&) { return c.Get_File_ProbeCaption(); }},
        {u"file_ac3_ignorecrc", D::Store_Flag<&C::File_Ac3_IgnoreCrc>},
        {u"file_ac3_ignorecrc_get", D::Get_Flag<&C::File_Ac3_IgnoreCrc>},
        // The callback's address as text: the library's programmatic interface only.
        {u"file_event_callbackfunction", [](C& c, const WideString& v) { return c.Set_Event_Callback(v); }},
    };
    return rows;
}

WideString Analysis_Config_Dispatch::Dispatch(Analysis_Config& config, const WideString& key, const WideString& value) {
    // Only what stands before the first "=" is lower-cased: "file_isseekable=1" stays unknown.
    WideString lower(key);
    Lower_Ascii_In_Place(lower, lower.find(u'='));
    std::u16string_view wanted(lower);
    for (const Row& row : Rows())
        if (row.Key == wanted) return row.Act(config, value);
    // No key of the table begins so, so testing these after the whole table keeps the order of testing.
    if (wanted.starts_with(u"file_curl,") || wanted.starts_with(u"file_curl;")) {
        config.Set_File_Curl_Option(key.substr(10), value);
        return {};
    }
    return u"Option not known";
}

namespace {
std::atomic<std::uint64_t> Kept_Streams_Limit{Referenced_Analyses_Kept_Streams_Default};
} // namespace

std::uint64_t Referenced_Analyses_Kept_Streams_Limit() {
    return Kept_Streams_Limit.load(std::memory_order_relaxed);
}

void Set_Referenced_Analyses_Kept_Streams_Limit(std::uint64_t limit) {
    Kept_Streams_Limit.store(limit, std::memory_order_relaxed);
}

std::uint64_t Referenced_Analyses_Limit(const Analysis_Config& config) {
    const vosk::WideStringTable given = config.Get_Given_Options();
    std::uint64_t limit = Referenced_Analyses_Limit_Default;
    for (const vosk::WideStringList& row : given) {
        if (row.size() < 2) continue;
        WideString key(row[0]);
        Lower_Ascii_In_Place(key, key.find(u'='));
        if (key == u"file_references_limit")
            limit = row[1].empty() ? Referenced_Analyses_Limit_Default : row[1].Parse_Int64u();
    }
    return limit;
}

WideString Analysis_Config::Set_Option(const WideString& key, const WideString& value) {
    {
        // Recorded first, the failed calls included. Under the lock: the list replays these into other analyses
        // while the caller may still be setting options from its own thread.
        vosk::Mutex_Guard guard(Lock);
        Given_Options.Get_Cell_By_Key(key, 0, 1) = value;
    }
    return Analysis_Config_Dispatch::Dispatch(*this, key, value);
}

} // namespace orbicle
