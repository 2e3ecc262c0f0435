// Analysis_Config: everything one analysis may be told by option ("file_..." keys), plus the run-time state that
// the readers, the parser framework and the event sender share for that analysis.
//
// Options are set by key and value text through Set_Option (Analysis_Config_Options.cpp) or by their typed
// setters, and read by code inside the library through one getter per option. Every getter and setter takes the
// object's re-entrant lock for its own read or write only. The run-time state (public members below the
// "Run-time state" banner) is written and read by the analysing thread alone and takes no lock, except the
// terminate request, which another thread raises.
//
// The event sender, the stream filter with the duplicate targets and the linked-field expansion, and the caption
// probe rules are objects of their own that this one owns; the members that name them forward to them.
#pragma once

#include "config/Caption_Probe.h"
#include "config/Stream_Filter.h"

#include "Mutex.h"
#include "Smpte_Timecode.h"
#include "WideString.h"
#include "WideStringList.h"
#include "WideStringTable.h"
#include "Xml_Tokenizer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orbicle {

class File__Analyze;
class Event_Sender;
struct Shared_Event_Callback;
struct Piece_Sequence_Record;

// How the caption parsers hand over their captions ("file_displaycaptions").
enum class Display_Captions_Mode : std::uint32_t {
    Command = 0,
    Content = 1,
    Stream = 2,
};

// One time-code stream of the time-code XML output: filled by the parsers of time-code tracks, written by the
// report composer. The texts are UTF-8, already escaped for XML.
struct Timecode_Stream_Record {
    std::string Content_Text; // the element's content lines; empty: an empty element
    std::uint64_t Frame_Count = 0;
    std::string Attribute_Text;         // attributes after the element name, each with its leading blank
    std::string Closing_Attribute_Text; // attributes after the frame count (a start time code ...)
    // Streams that list every time code they meet (the SMPTE time-code parsers, the MXF system items): the previous
    // value (its discontinuity test) and the frame maximum, learned from the values or from the stream's rate (99
    // until known).
    vosk::Smpte_Timecode Last_Timecode;
    std::uint32_t Frame_Maximum = 99;
};

class Analysis_Config {
public:
    // All-ones: none, unknown, not set.
    static constexpr std::uint64_t No_Value = ~std::uint64_t(0);
    // Default of "file_buffer_read_size": 64 MiB.
    static constexpr std::uint64_t Default_Buffer_Read_Size = 0x4000000;
    // Bit n of the hash set asks for digest kind n (0 MD5 ... 5 SHA-512).
    static constexpr std::uint32_t Hash_Md5 = 0x01;

    // Makes sure the global configuration holds its settings, sets every member to its default and takes the
    // parse speed of the global configuration.
    Analysis_Config();
    ~Analysis_Config();
    Analysis_Config(const Analysis_Config&) = delete;
    Analysis_Config& operator=(const Analysis_Config&) = delete;

    // ---- Option dispatcher ----
    // Sets or reads one option by name. Keys are compared after lower-casing up to their first "=". Answers the
    // empty text on success, the value for the "_get" keys, or a message ("Option not known", ...).
    vosk::WideString Set_Option(const vosk::WideString& key, const vosk::WideString& value);
    // Every key and value given to Set_Option, one row per key as spelled by the caller, the last value given.
    vosk::WideStringTable Get_Given_Options() const;

    // The object's lock, for the objects it owns and for callers that need several members at once.
    vosk::Mutex& Get_Lock() const { return Lock; }

    // ---- Flags ----
    bool Get_File_IsSeekable() const { return Read(File_IsSeekable); }
    void Set_File_IsSeekable(bool on) { Write(File_IsSeekable, on); }
    bool Get_File_IsSub() const { return Read(File_IsSub); }
    void Set_File_IsSub(bool on) { Write(File_IsSub, on); }
    bool Get_File_IsDetectingDuration() const { return Read(File_IsDetectingDuration); }
    void Set_File_IsDetectingDuration(bool on) { Write(File_IsDetectingDuration, on); }
    bool Get_File_IsReferenced() const { return Read(File_IsReferenced); }
    void Set_File_IsReferenced(bool on) { Write(File_IsReferenced, on); }
    // The detection limit of this analysis's parsers in bytes (0: the process-wide "FormatDetection_MaximumOffset").
    std::uint64_t Get_File_FormatDetection_MaximumOffset() const { return Read(File_FormatDetection_MaximumOffset); }
    void Set_File_FormatDetection_MaximumOffset(std::uint64_t value) {
        Write(File_FormatDetection_MaximumOffset, value);
    }
    bool Get_File_TestContinuousFileNames() const { return Read(File_TestContinuousFileNames); }
    void Set_File_TestContinuousFileNames(bool on) { Write(File_TestContinuousFileNames, on); }
    bool Get_File_TestDirectory() const { return Read(File_TestDirectory); }
    void Set_File_TestDirectory(bool on) { Write(File_TestDirectory, on); }
    bool Get_File_KeepInfo() const { return Read(File_KeepInfo); }
    void Set_File_KeepInfo(bool on) { Write(File_KeepInfo, on); }
    bool Get_File_StopAfterFilled() const { return Read(File_StopAfterFilled); }
    void Set_File_StopAfterFilled(bool on) { Write(File_StopAfterFilled, on); }
    bool Get_File_StopSubStreamAfterFilled() const { return Read(File_StopSubStreamAfterFilled); }
    void Set_File_StopSubStreamAfterFilled(bool on) { Write(File_StopSubStreamAfterFilled, on); }
    bool Get_File_Audio_MergeMonoStreams() const { return Read(File_Audio_MergeMonoStreams); }
    void Set_File_Audio_MergeMonoStreams(bool on) { Write(File_Audio_MergeMonoStreams, on); }
    bool Get_File_Demux_Interleave() const { return Read(File_Demux_Interleave); }
    void Set_File_Demux_Interleave(bool on) { Write(File_Demux_Interleave, on); }
    bool Get_File_Id_OnlyRoot() const { return Read(File_Id_OnlyRoot); }
    void Set_File_Id_OnlyRoot(bool on) { Write(File_Id_OnlyRoot, on); }
    bool Get_File_IgnoreSequenceFileSize() const { return Read(File_IgnoreSequenceFileSize); }
    void Set_File_IgnoreSequenceFileSize(bool on) { Write(File_IgnoreSequenceFileSize, on); }
    bool Get_File_IgnoreSequenceFilesCount() const { return Read(File_IgnoreSequenceFilesCount); }
    void Set_File_IgnoreSequenceFilesCount(bool on) { Write(File_IgnoreSequenceFilesCount, on); }
    bool Get_File_Source_List() const { return Read(File_Source_List); }
    void Set_File_Source_List(bool on) { Write(File_Source_List, on); }
    bool Get_File_RiskyBitRateEstimation() const { return Read(File_RiskyBitRateEstimation); }
    void Set_File_RiskyBitRateEstimation(bool on) { Write(File_RiskyBitRateEstimation, on); }
    bool Get_File_MergeBitRateInfo() const { return Read(File_MergeBitRateInfo); }
    void Set_File_MergeBitRateInfo(bool on) { Write(File_MergeBitRateInfo, on); }
    bool Get_File_HighestFormat() const { return Read(File_HighestFormat); }
    void Set_File_HighestFormat(bool on) { Write(File_HighestFormat, on); }
    // True unless "file_channellayout" was given a value other than "2018".
    bool Get_File_ChannelLayout() const { return Read(File_ChannelLayout); }
    void Set_File_ChannelLayout(bool on) { Write(File_ChannelLayout, on); }
    bool Get_File_FrameIsAlwaysComplete() const { return Read(File_FrameIsAlwaysComplete); }
    void Set_File_FrameIsAlwaysComplete(bool on) { Write(File_FrameIsAlwaysComplete, on); }
    bool Get_File_Demux_Unpacketize_StreamLayoutChange_Skip() const {
        return Read(File_Demux_Unpacketize_StreamLayoutChange_Skip);
    }
    void Set_File_Demux_Unpacketize_StreamLayoutChange_Skip(bool on) {
        Write(File_Demux_Unpacketize_StreamLayoutChange_Skip, on);
    }
    bool Get_File_CheckSideCarFiles() const { return Read(File_CheckSideCarFiles); }
    void Set_File_CheckSideCarFiles(bool on) { Write(File_CheckSideCarFiles, on); }
    bool Get_File_NextPacket() const { return Read(File_NextPacket); }
    void Set_File_NextPacket(bool on) { Write(File_NextPacket, on); }
    bool Get_File_ParseUndecodableFrames() const { return Read(File_ParseUndecodableFrames); }
    void Set_File_ParseUndecodableFrames(bool on) { Write(File_ParseUndecodableFrames, on); }
    bool Get_File_MpegTs_ForceMenu() const { return Read(File_MpegTs_ForceMenu); }
    void Set_File_MpegTs_ForceMenu(bool on) { Write(File_MpegTs_ForceMenu, on); }
    bool Get_File_MpegTs_StreamTypeTrust() const { return Read(File_MpegTs_StreamTypeTrust); }
    void Set_File_MpegTs_StreamTypeTrust(bool on) { Write(File_MpegTs_StreamTypeTrust, on); }
    bool Get_File_MpegTs_Atsc_Transport_Stream_Id_Trust() const {
        return Read(File_MpegTs_Atsc_Transport_Stream_Id_Trust);
    }
    void Set_File_MpegTs_Atsc_Transport_Stream_Id_Trust(bool on) {
        Write(File_MpegTs_Atsc_Transport_Stream_Id_Trust, on);
    }
    bool Get_File_MpegTs_RealTime() const { return Read(File_MpegTs_RealTime); }
    void Set_File_MpegTs_RealTime(bool on) { Write(File_MpegTs_RealTime, on); }
    bool Get_File_Mxf_TimeCodeFromMaterialPackage() const { return Read(File_Mxf_TimeCodeFromMaterialPackage); }
    void Set_File_Mxf_TimeCodeFromMaterialPackage(bool on) { Write(File_Mxf_TimeCodeFromMaterialPackage, on); }
    bool Get_File_Mxf_ParseIndex() const { return Read(File_Mxf_ParseIndex); }
    void Set_File_Mxf_ParseIndex(bool on) { Write(File_Mxf_ParseIndex, on); }
    bool Get_File_Bdmv_ParseTargetedFile() const { return Read(File_Bdmv_ParseTargetedFile); }
    void Set_File_Bdmv_ParseTargetedFile(bool on) { Write(File_Bdmv_ParseTargetedFile, on); }
    bool Get_File_DvDif_DisableAudioIfIsInContainer() const { return Read(File_DvDif_DisableAudioIfIsInContainer); }
    void Set_File_DvDif_DisableAudioIfIsInContainer(bool on) { Write(File_DvDif_DisableAudioIfIsInContainer, on); }
    bool Get_File_DvDif_IgnoreTransmittingFlags() const { return Read(File_DvDif_IgnoreTransmittingFlags); }
    void Set_File_DvDif_IgnoreTransmittingFlags(bool on) { Write(File_DvDif_IgnoreTransmittingFlags, on); }
    bool Get_File_DvDif_Analysis() const { return Read(File_DvDif_Analysis); }
    void Set_File_DvDif_Analysis(bool on) { Write(File_DvDif_Analysis, on); }
    bool Get_File_GrowingFile_Force() const { return Read(File_GrowingFile_Force); }
    void Set_File_GrowingFile_Force(bool on) { Write(File_GrowingFile_Force, on); }
    bool Get_File_Ac3_IgnoreCrc() const { return Read(File_Ac3_IgnoreCrc); }
    void Set_File_Ac3_IgnoreCrc(bool on) { Write(File_Ac3_IgnoreCrc, on); }
    // True when the per-file flag is on, else the global try-to-fix flag.
    bool Get_File_TryToFix() const;
    void Set_File_TryToFix(bool on) { Write(File_TryToFix, on); }

    // ---- Parse speed ----
    // Read without the lock: parsers ask for it at every element and frame.
    float Get_File_ParseSpeed() const { return File_ParseSpeed.load(std::memory_order_acquire); }
    // Not soft: stores the speed and marks it as given. Soft: stores it only while no speed was given, and
    // leaves it unmarked (the parser start passes the global speed this way).
    void Set_File_ParseSpeed(float speed, bool soft = false);

    // ---- Sequences, frame rate, time code ----
    std::uint64_t Get_File_SequenceFilesSkipFrames() const { return Read(File_SequenceFilesSkipFrames); }
    void Set_File_SequenceFilesSkipFrames(std::uint64_t frames) { Write(File_SequenceFilesSkipFrames, frames); }
    double Get_File_DefaultFrameRate() const { return Read(File_DefaultFrameRate); }
    void Set_File_DefaultFrameRate(double rate) { Write(File_DefaultFrameRate, rate); }
    // UTF-8.
    std::string Get_File_DefaultTimeCode() const { return Read(File_DefaultTimeCode); }
    void Set_File_DefaultTimeCode(const std::string& utf8) { Write(File_DefaultTimeCode, utf8); }
    // 255: not set; else 0 or 1.
    std::uint8_t Get_File_DefaultTimeCodeDropFrame() const { return Read(File_DefaultTimeCodeDropFrame); }
    void Set_File_DefaultTimeCodeDropFrame(std::uint8_t value) { Write(File_DefaultTimeCodeDropFrame, value); }

    // ---- Hashes ----
    // Bit set of digest kinds (bit 0 MD5 ... bit 5 SHA-512).
    std::uint32_t Get_File_Hash() const { return Read(File_Hash); }
    // Stores the bit set, with bit 0 forced on while the MD5 flag is on.
    void Set_File_Hash(std::uint32_t bits);
    bool Get_File_Md5() const { return Read(File_Md5); }
    // Stores the MD5 flag and sets or clears bit 0 of the hash set.
    void Set_File_Md5(bool on);

    // ---- Texts ----
    vosk::WideString Get_File_FileName() const { return Read(File_FileName); }
    void Set_File_FileName(const vosk::WideString& text) { Write(File_FileName, text); }
    // Which files a name stored in a file may open: only those inside its package folder, any local file, or also
    // URLs ("file_references_scope": "Package", "Local", "All").
    static constexpr std::uint8_t References_Scope_Package = 0;
    static constexpr std::uint8_t References_Scope_Local = 1;
    static constexpr std::uint8_t References_Scope_All = 2;
    std::uint8_t Get_File_References_Scope() const { return Read(File_References_Scope); }
    void Set_File_References_Scope(std::uint8_t scope) { Write(File_References_Scope, scope); }
    vosk::WideString Get_File_FileNameFormat() const { return Read(File_FileNameFormat); }
    void Set_File_FileNameFormat(const vosk::WideString& text) { Write(File_FileNameFormat, text); }
    // Seconds; 0 = none.
    double Get_File_TimeToLive() const { return Read(File_TimeToLive); }
    void Set_File_TimeToLive(double seconds) { Write(File_TimeToLive, seconds); }
    vosk::WideString Get_File_Partial_Begin() const { return Read(File_Partial_Begin); }
    void Set_File_Partial_Begin(const vosk::WideString& text) { Write(File_Partial_Begin, text); }
    vosk::WideString Get_File_Partial_End() const { return Read(File_Partial_End); }
    void Set_File_Partial_End(const vosk::WideString& text) { Write(File_Partial_End, text); }
    vosk::WideString Get_File_ForceParser() const { return Read(File_ForceParser); }
    void Set_File_ForceParser(const vosk::WideString& text) { Write(File_ForceParser, text); }
    vosk::WideString Get_File_ForceParser_Config() const { return Read(File_ForceParser_Config); }
    void Set_File_ForceParser_Config(const vosk::WideString& text) { Write(File_ForceParser_Config, text); }

    // ---- Buffers ----
    // Where parsers write the buffer size they want next; null when none.
    std::uint64_t* Get_File_Buffer_Size_Hint_Pointer() const { return Read(File_Buffer_Size_Hint_Pointer); }
    void Set_File_Buffer_Size_Hint_Pointer(std::uint64_t* pointer) { Write(File_Buffer_Size_Hint_Pointer, pointer); }
    std::uint64_t Get_File_Buffer_Read_Size() const { return Read(File_Buffer_Read_Size); }
    void Set_File_Buffer_Read_Size(std::uint64_t size) { Write(File_Buffer_Read_Size, size); }

    // ---- Demux ----
    bool Get_File_Demux_ForceIds() const { return Read(File_Demux_ForceIds); }
    void Set_File_Demux_ForceIds(bool on) { Write(File_Demux_ForceIds, on); }
    bool Get_File_Demux_Pcm_20bitTo16bit() const { return Read(File_Demux_Pcm_20bitTo16bit); }
    void Set_File_Demux_Pcm_20bitTo16bit(bool on) { Write(File_Demux_Pcm_20bitTo16bit, on); }
    bool Get_File_Demux_Pcm_20bitTo24bit() const { return Read(File_Demux_Pcm_20bitTo24bit); }
    void Set_File_Demux_Pcm_20bitTo24bit(bool on) { Write(File_Demux_Pcm_20bitTo24bit, on); }
    // ISO/IEC 14496-15 to ISO/IEC 14496-10 (AVC), ISO/IEC 14496-15 to Annex B (HEVC).
    bool Get_File_Demux_Avc_Transcode() const { return Read(File_Demux_Avc_Transcode); }
    void Set_File_Demux_Avc_Transcode(bool on) { Write(File_Demux_Avc_Transcode, on); }
    bool Get_File_Demux_Hevc_Transcode() const { return Read(File_Demux_Hevc_Transcode); }
    void Set_File_Demux_Hevc_Transcode(bool on) { Write(File_Demux_Hevc_Transcode, on); }
    bool Get_File_Demux_Unpacketize() const { return Read(File_Demux_Unpacketize); }
    void Set_File_Demux_Unpacketize(bool on) { Write(File_Demux_Unpacketize, on); }
    bool Get_File_Demux_SplitAudioBlocks() const { return Read(File_Demux_SplitAudioBlocks); }
    void Set_File_Demux_SplitAudioBlocks(bool on) { Write(File_Demux_SplitAudioBlocks, on); }
    double Get_File_Demux_Rate() const { return Read(File_Demux_Rate); }
    void Set_File_Demux_Rate(double rate) { Write(File_Demux_Rate, rate); }
    // Nanoseconds; No_Value when not set.
    std::uint64_t Get_File_Demux_FirstDts() const { return Read(File_Demux_FirstDts); }
    void Set_File_Demux_FirstDts(std::uint64_t nanoseconds) { Write(File_Demux_FirstDts, nanoseconds); }
    std::uint64_t Get_File_Demux_FirstFrameNumber() const { return Read(File_Demux_FirstFrameNumber); }
    void Set_File_Demux_FirstFrameNumber(std::uint64_t frame) { Write(File_Demux_FirstFrameNumber, frame); }
    // False: initialisation data goes out as an event; true: as a field.
    bool Get_File_Demux_InitData() const { return Read(File_Demux_InitData); }
    void Set_File_Demux_InitData(bool as_field) { Write(File_Demux_InitData, as_field); }

    // ---- Decryption ----
    // 0 none, 1 AES.
    std::uint32_t Get_File_Encryption_Format() const { return Read(File_Encryption_Format); }
    void Set_File_Encryption_Format(std::uint32_t format) { Write(File_Encryption_Format, format); }
    // Raw key bytes.
    std::string Get_File_Encryption_Key() const { return Read(File_Encryption_Key); }
    void Set_File_Encryption_Key(const std::string& bytes) { Write(File_Encryption_Key, bytes); }
    void Set_File_Encryption_Key_Bytes(const std::uint8_t* bytes, std::size_t length);
    // 0 none, 1 segment.
    std::uint32_t Get_File_Encryption_Method() const { return Read(File_Encryption_Method); }
    void Set_File_Encryption_Method(std::uint32_t method) { Write(File_Encryption_Method, method); }
    // 0 none, 1 CBC.
    std::uint32_t Get_File_Encryption_Mode() const { return Read(File_Encryption_Mode); }
    void Set_File_Encryption_Mode(std::uint32_t mode) { Write(File_Encryption_Mode, mode); }
    // 0 none, 1 PKCS #7.
    std::uint32_t Get_File_Encryption_Padding() const { return Read(File_Encryption_Padding); }
    void Set_File_Encryption_Padding(std::uint32_t padding) { Write(File_Encryption_Padding, padding); }
    // Raw bytes (16, the same vector for every file), or the text "Sequence number" (the vector is the sequence
    // number of the file: the sequence start plus the file's index in its sequence).
    std::string Get_File_Encryption_InitializationVector() const { return Read(File_Encryption_InitializationVector); }
    void Set_File_Encryption_InitializationVector(const std::string& bytes) {
        Write(File_Encryption_InitializationVector, bytes);
    }
    // The sequence number of the first file (an HLS playlist's media sequence).
    std::uint64_t Get_File_Encryption_SequenceStart() const { return Read(File_Encryption_SequenceStart); }
    void Set_File_Encryption_SequenceStart(std::uint64_t start) { Write(File_Encryption_SequenceStart, start); }

    // ---- Sub-files ----
    // No_Value when not set.
    std::uint64_t Get_File_SubFile_StreamID() const { return Read(File_SubFile_StreamID); }
    void Set_File_SubFile_StreamID(std::uint64_t id) { Write(File_SubFile_StreamID, id); }
    vosk::WideString Get_File_SubFile_IDs() const { return Read(File_SubFile_IDs); }
    void Set_File_SubFile_IDs(const vosk::WideString& text) { Write(File_SubFile_IDs, text); }

    // ---- Parsers' own settings ----
    std::int32_t Get_File_Macroblocks_Parse() const { return Read(File_Macroblocks_Parse); }
    void Set_File_Macroblocks_Parse(std::int32_t level) { Write(File_Macroblocks_Parse, level); }
    // Seconds.
    double Get_File_GrowingFile_Delay() const { return Read(File_GrowingFile_Delay); }
    void Set_File_GrowingFile_Delay(double seconds) { Write(File_GrowingFile_Delay, seconds); }
    Display_Captions_Mode Get_File_DisplayCaptions() const { return Read(File_DisplayCaptions); }
    void Set_File_DisplayCaptions(Display_Captions_Mode mode) { Write(File_DisplayCaptions, mode); }

    // ---- URL-reader options (names compared lower-cased) ----
    vosk::WideString Get_File_Curl_Option(const vosk::WideString& name) const;
    void Set_File_Curl_Option(const vosk::WideString& name, const vosk::WideString& value);

    // ---- Progress, 0 to 1 ----
    // Lock-free: the list polls it while the analysis's thread may hold the lock for as long as a callback runs.
    float Get_Progress() const { return Progress.load(std::memory_order_acquire); }
    void Set_Progress(float fraction) { Progress.store(fraction, std::memory_order_release); }
    // A parser's share of the bytes read stays below 1: only the end of the run, once the finishing pass has filled
    // the fields, makes the progress whole (a threaded list reads the fields of an analysis whose progress is whole).
    void Set_Read_Progress(float fraction) {
        constexpr float Most = 0.9999F;
        Set_Progress(fraction < Most ? fraction : Most);
    }

    // ---- Stream filter, duplicate targets, linked-field expansion (Stream_Filter) ----
    void Add_File_Filter_Id(std::uint16_t id);
    void Set_File_Filter_Audio(bool on);
    bool Get_File_Filter_Audio() const;
    // True while no id was given, or when the id was given.
    bool Is_Stream_Id_Selected(std::uint16_t id) const;
    bool Has_Stream_Filter() const;
    // Answers whether the filter changed since the last call, and clears the mark.
    bool Take_Filter_Changed();
    // Records a "file_duplicate" value and answers the target numbers; the source is no longer seekable.
    vosk::WideString Set_File_Duplicate(const vosk::WideString& value);
    vosk::WideString Get_Duplicate_Request(std::uint64_t index) const;
    bool Has_Duplicate_Request(std::uint64_t index) const;
    // Index of the target in the target list, No_Value when absent.
    std::uint64_t Find_Duplicate_Target(const vosk::WideString& target) const;
    // "file_expandsubs": while on, the linked-field step copies linked elements under the fields that link them.
    bool Get_File_ExpandSubs() const;
    void Set_File_ExpandSubs(bool on);
    // Remembers the parser's extra-field tables when given (call again whenever they change; never after they are
    // gone), then expands linked fields (with "file_expandsubs" on) and rebuilds the display names.
    void Expand_Linked_Fields(Stream_Filter::Extra_Field_Tables* tables = nullptr);

    // ---- Caption probe rules (Caption_Probe) ----
    // Empty on success, else "File_ProbeCaption option malformed" (the earlier rules stay).
    vosk::WideString Set_File_ProbeCaption(const vosk::WideString& text);
    vosk::WideString Get_File_ProbeCaption() const;
    // The rule that applies to the format ("MPEG-4", "MXF", ...) at the present parse speed.
    ProbeCaption_Rule Get_ProbeCaption_Rule(const std::string& format) const;

    // ---- Events (Event_Sender) ----
    // Registration text "CallBack=memory://<address>;UserHandler=memory://<handle>"; empty on success, else
    // "Problem during Event_CallBackFunction value parsing".
    vosk::WideString Set_Event_Callback(const vosk::WideString& value);
    vosk::WideString Get_Event_Callback_Text() const;
    bool Has_Event_Callback() const;
    // Shifts, holds back, aligns and delivers one event record. The key is the producing parser while it is not
    // yet accepted, null otherwise.
    void Send_Event(const File__Analyze* key, void* record, std::uint64_t size, const vosk::WideString& source_name);
    void Send_File_Change_Event(const vosk::WideString& full_name);
    void Send_File_Missing_Event(const vosk::WideString& full_name);
    void Send_Missing_Reference_Event(const vosk::WideString& name);
    // Sends the events held back for the parser, in order. In packet-by-packet mode ("file_nextpacket") it stops
    // after a demux event and keeps the rest for the next call.
    void Flush_Pending_Events(const File__Analyze* parser);
    // Forgets, unsent, the events held back for a parser that will never be accepted (rejected or destroyed).
    void Discard_Pending_Events(const File__Analyze* parser);
    bool Has_Pending_Events(const File__Analyze* parser) const;
    // The parser whose held events a flush left unsent (null when none), and whether a flush stopped early.
    const void* Get_Parser_With_Events_Left() const;
    bool Get_Flush_Stopped_Early() const;
    void Set_Flush_Stopped_Early(bool stopped);

    // ==== Run-time state: analysing thread only, no lock ====

    // Source files (several names when the source is a file sequence), their sizes, the index of the current one.
    vosk::WideStringList File_Names;
    std::vector<std::uint64_t> File_Sizes;
    std::uint64_t File_Names_Pos = 0;
    // The repaired copy "<name>.Fixed" of the analysis: 0 no repair yet, 1 made by this analysis's first repair, 2 it
    // could not be made (a file of that name existed, or the copy failed). Every parser that repairs shares it.
    std::uint8_t Fixed_Copy_State = 0;

    // Read buffer of the file reader: capacity, wanted size (capped at 64 MiB by the reader), bytes held.
    std::uint64_t Read_Buffer_Capacity = 0;
    std::uint64_t Read_Buffer_Size_Wanted = 65536;
    std::uint64_t Read_Buffer_Length = 0;
    std::unique_ptr<std::uint8_t[]> Read_Buffer;
    // The buffer being fed when it lies in memory that also holds the source's bytes just before it (a view of a
    // mapped file), and how many of those may be read: the parser then takes its kept tail from there, uncopied.
    const std::uint8_t* Fed_Buffer = nullptr;
    std::uint64_t Fed_Buffer_Bytes_Before = 0;
    // Set when the buffer fed (Fed_Buffer) and the bytes before it lie in memory that this keeps allocated, which the
    // reader neither writes nor lets go of until it feeds again or the parser copies what it holds
    // (File__Analyze::Keep_Lent_Bytes): the parser may then hold the end of the buffer where it lies.
    std::shared_ptr<const void> Fed_Buffer_Keeper;

    // The XML root element that a parser on trial looked for last (File__Analyze::Look_Xml_Root), with the bytes of
    // the document's start it was read from: the answer depends on those alone, so the parsers tried after it on the
    // same bytes take it from here.
    std::string Xml_Root_Source;
    int Xml_Root_Result = 0;
    vosk::Xml_Root Xml_Root_Found;

    // Flags of the buffer feeder, the MXF and the MPEG-TS parsers.
    bool Packet_Pause = false; // the parse returns to the caller (packet-by-packet mode)
    bool Packet_Ready = false; // a top-level parser was accepted in packet-by-packet mode
    // Shared by every PES header reader of the analysis: a time stamp near 0 or near the 33-bit wrap opened it, so
    // later values within one hour below the wrap read as 0.
    bool Timestamps_Near_Zero = false;
    // A nested analysis that must not demux, whatever the process-wide "Demux" says: its parsers ignore it.
    bool Demux_Off = false;
    // A nested analysis that is of use only as the forced parser's format (File_ForceParser): when that parser
    // does not accept the file, no other is tried.
    bool Forced_Parser_Only = false;
    bool Packet_Pending = false;      // a packet is ready and not yet taken
    bool Demux_Event_Sent = false;    // an event was delivered by an accepted parser in packet-by-packet mode
    bool End_Hold = false;            // the end of data is not handled yet
    bool Keep_Caller_Buffer = false;  // the caller's buffer may stay unconsumed
    bool Buffer_Not_Consumed = false; // the caller's buffer was left unconsumed
    bool Goto_Is_File_Index = false;  // the pending jump target is a file index, not a byte offset
    // Flag of the MPEG program stream parser.
    bool MpegPs_Flag = false;
    // Set to 1 by the ATSC caption service descriptor; the transport-stream parser reads it with the flags that the
    // caption parsers set when they start.
    std::uint8_t Caption_Descriptor_Seen = 0;
    // Set by the SCTE 20 and the DTVCC transport parsers when they start: captions that the transport-stream parser
    // may look for in the middle of the file too.
    bool Scte20_Captions_Exist = false;
    bool Dtvcc_Transport_Exists = false;

    // Start and end offset of the current file within the sequence.
    std::uint64_t File_Current_Start_Offset = 0;
    std::uint64_t File_Current_End_Offset = No_Value;

    // Edit range that the MXF parser sets: frames to remove from the start of the event timestamps (0 = none),
    // the last frame kept (No_Value = none) and the rate that turns frames into time (0 = none).
    std::uint64_t Edit_Range_Start = 0;
    std::uint64_t Edit_Range_End = No_Value;
    double Edit_Range_Rate = 0;

    // Caption probing also runs at a parse speed of 0 or less.
    bool Probe_Caption_Override = false;

    // Total size of the source in bytes (No_Value = unknown).
    std::uint64_t File_Size = No_Value;

    // Guards the end-of-input step of the framework against running twice.
    bool Finalize_Input_Done = false;

    // A container's finishing is resetting a track parser that it stopped feeding: the parsers below it see the
    // reset, which is no discontinuity of the stream (caption decoders keep their screens and statistics).
    bool Finishing_Reset = false;

    // Folder of the source files: the file-change and file-missing events name a file relative to it (the full
    // name without the folder and "/"), or by its base name when it is empty.
    vosk::WideString File_Folder;

    // The analyses that referenced files opened, from the outermost down to this one: the names they read (a name
    // met again is a loop of references) and their number (the nesting depth).
    vosk::WideStringList Reference_Chain;

    // Holder of the referenced-files helper's callback, made by the first analysis with references and shared with
    // every analysis it opens for them (the last one to go frees it); null when none.
    std::shared_ptr<Shared_Event_Callback> Shared_Callback;

    // The sequence of pieces this analysis reads one piece of (config/Piece_Sequence.h); null when none.
    std::shared_ptr<Piece_Sequence_Record> Piece_Sequence;

    // Event offsets: added to frame numbers, added to both timestamps, subtracted from both timestamps
    // (No_Value = none).
    std::uint64_t Event_Frame_Offset = No_Value;
    std::uint64_t Event_Time_Offset = No_Value;
    std::uint64_t Event_Start_Time = No_Value;

    // Flag of the missing-reference event.
    bool Missing_Reference_Flag = false;
    // Event-sender release flag: set to 1 by a PAT when more than one program awaits its PMT, after which stream
    // events are sent as they come.
    std::uint8_t Event_Release_Flag = 0;

    // Time-code report by stream id; exists only when the output template asks for it.
    std::unique_ptr<std::map<std::string, Timecode_Stream_Record>> TimeCode_Report_Store;

    // Set by "file_requestterminate" (from any thread), or for the whole process by Request_Interruption; the
    // reader loop stops when it is set, and the analysis completes with what it read.
    bool Is_Terminate_Requested() const {
        return Terminate_Requested.load(std::memory_order_relaxed) || Is_Interruption_Requested();
    }
    void Request_Terminate() { Terminate_Requested.store(true, std::memory_order_relaxed); }

    // Every analysis of the process is asked to stop, the running one and those opened later (Ctrl+C, SIGTERM).
    // Lock-free: a signal handler may call it.
    static void Request_Interruption() noexcept;
    static bool Is_Interruption_Requested() noexcept;
    static void Clear_Interruption() noexcept;

private:
    friend struct Analysis_Config_Dispatch;

    // First member, so that it outlives the owned services, which take it while they are destroyed.
    mutable vosk::Mutex Lock{vosk::Mutex::Kind::Released_Around_Calls};

    template <typename T> T Read(const T& member) const {
        vosk::Mutex_Guard guard(Lock);
        return member;
    }
    template <typename T, typename V> void Write(T& member, V&& value) {
        vosk::Mutex_Guard guard(Lock);
        member = std::forward<V>(value);
    }

    std::atomic<bool> Terminate_Requested{false};

    // Owned services.
    std::unique_ptr<Event_Sender> Events;
    Stream_Filter Filter;
    Caption_Probe Probe;

    // Parse speed, and whether "file_parsespeed" gave it.
    std::atomic<float> File_ParseSpeed{0}; // written under Lock
    bool File_ParseSpeed_Given = false;

    bool File_IsSeekable = true;
    bool File_IsSub = false;
    bool File_IsDetectingDuration = false;
    bool File_IsReferenced = false;
    std::uint64_t File_FormatDetection_MaximumOffset = 0;
    bool File_TestContinuousFileNames = true;
    bool File_TestDirectory = true;
    bool File_KeepInfo = false;
    bool File_StopAfterFilled = false;
    bool File_StopSubStreamAfterFilled = false;
    bool File_Audio_MergeMonoStreams = false;
    bool File_Demux_Interleave = false;
    bool File_Id_OnlyRoot = false;

    bool File_IgnoreSequenceFileSize = false;
    bool File_IgnoreSequenceFilesCount = false;
    std::uint64_t File_SequenceFilesSkipFrames = 0;
    double File_DefaultFrameRate = 0;
    std::string File_DefaultTimeCode;

    std::uint8_t File_DefaultTimeCodeDropFrame = 255;
    bool File_Source_List = false;
    bool File_RiskyBitRateEstimation = false;
    bool File_MergeBitRateInfo = true;
    bool File_HighestFormat = true;
    bool File_ChannelLayout = true;
    bool File_FrameIsAlwaysComplete = false;
    bool File_Demux_Unpacketize_StreamLayoutChange_Skip = false;

    std::uint32_t File_Hash = 0;
    bool File_Md5 = false;
    bool File_CheckSideCarFiles = false;

    vosk::WideString File_FileName;
    vosk::WideString File_FileNameFormat;
    std::uint8_t File_References_Scope = References_Scope_Package;
    double File_TimeToLive = 0;
    vosk::WideString File_Partial_Begin;
    vosk::WideString File_Partial_End;
    vosk::WideString File_ForceParser;
    vosk::WideString File_ForceParser_Config;

    std::uint64_t* File_Buffer_Size_Hint_Pointer = nullptr;
    std::uint64_t File_Buffer_Read_Size = Default_Buffer_Read_Size;

    std::uint32_t File_Encryption_Format = 0;
    std::string File_Encryption_Key;
    std::uint32_t File_Encryption_Method = 0;
    std::uint32_t File_Encryption_Mode = 0;
    std::uint32_t File_Encryption_Padding = 0;
    std::string File_Encryption_InitializationVector;
    std::uint64_t File_Encryption_SequenceStart = 0;

    bool File_NextPacket = false;

    vosk::WideStringTable Given_Options;

    std::uint64_t File_SubFile_StreamID = No_Value;
    bool File_ParseUndecodableFrames = false;
    vosk::WideString File_SubFile_IDs;

    double File_Demux_Rate = 0;
    bool File_Demux_ForceIds = false;
    bool File_Demux_Pcm_20bitTo16bit = false;
    bool File_Demux_Pcm_20bitTo24bit = false;
    bool File_Demux_Avc_Transcode = false;
    bool File_Demux_Hevc_Transcode = false;
    bool File_Demux_Unpacketize = false;
    bool File_Demux_SplitAudioBlocks = false;
    std::uint64_t File_Demux_FirstDts = No_Value;
    std::uint64_t File_Demux_FirstFrameNumber = No_Value;
    bool File_Demux_InitData = false;

    bool File_TryToFix = false;
    bool File_MpegTs_ForceMenu = false;
    bool File_MpegTs_StreamTypeTrust = true;
    bool File_MpegTs_Atsc_Transport_Stream_Id_Trust = true;
    bool File_MpegTs_RealTime = false;
    bool File_Mxf_TimeCodeFromMaterialPackage = false;
    bool File_Mxf_ParseIndex = false;
    bool File_Bdmv_ParseTargetedFile = true;
    bool File_DvDif_DisableAudioIfIsInContainer = false;
    bool File_DvDif_IgnoreTransmittingFlags = false;
    bool File_DvDif_Analysis = false;

    std::int32_t File_Macroblocks_Parse = 0;
    double File_GrowingFile_Delay = 10.0;
    bool File_GrowingFile_Force = false;
    Display_Captions_Mode File_DisplayCaptions = Display_Captions_Mode::Command;

    bool File_Ac3_IgnoreCrc = false;
    std::atomic<float> Progress{0};

    std::map<vosk::WideString, vosk::WideString> File_Curl_Options;
};

} // namespace orbicle
