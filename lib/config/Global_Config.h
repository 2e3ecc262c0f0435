// Global_Config: the process-wide configuration of OrbicleLib.
//
// One object (Global_Config::Instance) holds every library-wide setting, the built-in tables once they are
// loaded, the interface language, the custom output mappings and the global event callback. Every getter and
// setter takes the object's one re-entrant lock for its own access only and returns copies; the table lookups
// return references into tables that stay valid while the process runs, whatever another thread sets meanwhile:
// the built-in codec, format, encoder and language-code tables are loaded once and never changed. The field
// definitions are handed out as counted references (Field_Definitions_Ref): a change (a language, the shown and
// hidden fields, a forced reset) puts a whole new table in use, and a table that went out of use lives on while a
// reader holds it, then goes.
//
// The object is built empty; the first Reset_To_Defaults (run by every user of the library before anything
// else) sets the defaults and installs the default interface language. Settings are changed by option key and
// value text through Set_Option; parsers, stream completion, the outputs and the library core read them through
// the typed getters.
#pragma once

#include "config/Event_Records.h"
#include "config/Language_Tables.h"
#include "config/Stream_Kind.h"

#include "Mutex.h"
#include "WideString.h"
#include "WideStringMap.h"
#include "WideStringTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orbicle {

// The content of the file named by an option value of the form "file://NAME": only a regular file is read, at
// most Option_File_Max_Size bytes, decoded as UTF-8. A file that cannot be opened, is not a regular file or is
// not valid UTF-8 gives an empty text. Also used for the "file://" cells of output templates.
inline constexpr std::uint64_t Option_File_Max_Size = 4 * 1024 * 1024;
vosk::WideString Read_Option_File(const vosk::WideString& file_name);

// The field definitions of one stream kind, held by a reader: never changed, alive while held.
using Field_Definitions_Ref = std::shared_ptr<const vosk::WideStringTable>;

class Global_Config {
public:
    // ---- Constants of the build ----
    // The library maker's web host, the one constant every writer and reader of the maker's addresses uses.
    static constexpr char16_t Maker_Web_Host[] = u"orvane.example";

    // Container families of the codec tables (Get_Codec_Info_By_Container).
    static constexpr std::size_t Container_Matroska = 0;
    static constexpr std::size_t Container_Mpeg4 = 1;
    static constexpr std::size_t Container_Real = 2;
    static constexpr std::size_t Container_Riff = 3;
    static constexpr std::size_t Container_Count = 4;

    // Bits of Demux.
    static constexpr std::uint8_t Demux_Frame = 1;
    static constexpr std::uint8_t Demux_Container = 2;
    static constexpr std::uint8_t Demux_Elementary = 4;
    static constexpr std::uint8_t Demux_All = 7;

    // Bits of Output_Flags.
    static constexpr std::uint64_t Output_Cover_Data_Base64 = 1; // bit 0, "cover_data"
    static constexpr std::uint64_t Output_Enable_Ffmpeg = 2;     // bit 1, "enable_ffmpeg"
    static constexpr std::uint64_t Output_Mesh_Vertex_Data = 4;  // bit 2, "mesh_vertex_data"
    // Bits of Compression_Flags.
    static constexpr std::uint64_t Compress_Output_Zlib = 1;   // bit 0, "inform_compress"
    static constexpr std::uint64_t Compress_Output_Base64 = 2; // bit 1
    static constexpr std::uint64_t Compress_Input_Zlib = 4;    // bit 2, "input_compressed"
    static constexpr std::uint64_t Compress_Input_Base64 = 8;  // bit 3

    // Trace_Format values.
    static constexpr std::int32_t Trace_Format_Tree = 0;
    static constexpr std::int32_t Trace_Format_Csv = 1;
    static constexpr std::int32_t Trace_Format_Xml = 2;
    static constexpr std::int32_t Trace_Format_Micro_Xml = 3;

    // Bit 0 of Trace_Modificators.
    static constexpr std::uint32_t Trace_Modificator_Container1 = 1;

    // The event callback: (record, record size in bytes, user handle); called synchronously.
    using Event_Callback_Function = orbicle::Event_Callback_Function;

    // ITU-R BS.2076 version and EBU Tech 3392 profile constraints of the ADM parser.
    struct Adm_Profile_Setting {
        std::uint8_t Auto = 0;       // 1: detect automatically
        std::uint8_t Version = 0xFF; // BS.2076 version 0, 1 or 2; 0xFF none
        std::uint8_t Profile = 0xFF; // EBU Tech 3392 profile 1 to 4; 0xFF none
    };

    // The ShowFiles flags ("showfiles_set"), recorded only.
    struct Show_Files_Setting {
        std::uint64_t Nothing = 0;
        std::uint64_t VideoAudio = 0;
        std::uint64_t VideoOnly = 0;
        std::uint64_t AudioOnly = 0;
        std::uint64_t TextOnly = 0;
    };

    // ---- The process-wide object ----
    // Constructed before main runs (and on first use at the latest), destroyed at process exit.
    static Global_Config& Instance();

    // Builds every member empty (texts empty, tables without rows, numbers 0), AdmProfile (0, 0xFF, 0xFF). The
    // library uses Instance(); a separate object is useful only to tests.
    Global_Config();
    ~Global_Config();
    Global_Config(const Global_Config&) = delete;
    Global_Config& operator=(const Global_Config&) = delete;

    // Without force: does nothing when the configuration is already set up (LineSeparator not empty).
    // With force, or on the first call: clears the texts, mappings and language, sets every setting to its default
    // (the global callback is forgotten; AdmProfile, Mp4Profile and MxfProfile keep their values), puts the
    // field definitions back as built in, then installs the default interface language. The built-in tables are not
    // cleared (their content never changes), nor any table that a reader may hold.
    void Reset_To_Defaults(bool force = false);

    // The one shared empty text that lookups answer when they find nothing.
    static const vosk::WideString& Get_Empty_String();

    // ---- Option interface ----
    // Sets a setting or answers a question by key (case-insensitive up to the first "=") and value: empty on
    // success, an error text when the value is refused (nothing stored then), "Option not known" for an unknown
    // key. A value "file://NAME" stands for that file's text, "cstr://TEXT" for TEXT with C escapes resolved.
    vosk::WideString Set_Option(const vosk::WideString& key, const vosk::WideString& value);

    // ---- Typed getters and setters (each takes the lock for its one member) ----
    std::int64_t Get_FormatDetection_MaximumOffset() const { return Read(FormatDetection_MaximumOffset); }
    void Set_FormatDetection_MaximumOffset(std::int64_t value) { Write(FormatDetection_MaximumOffset, value); }
    std::int64_t Get_VariableGopDetection_Occurrences() const { return Read(VariableGopDetection_Occurrences); }
    void Set_VariableGopDetection_Occurrences(std::int64_t value) { Write(VariableGopDetection_Occurrences, value); }
    bool Get_VariableGopDetection_GiveUp() const { return Read(VariableGopDetection_GiveUp); }
    void Set_VariableGopDetection_GiveUp(bool value) { Write(VariableGopDetection_GiveUp, value); }
    std::int64_t Get_InitDataNotRepeated_Occurrences() const { return Read(InitDataNotRepeated_Occurrences); }
    void Set_InitDataNotRepeated_Occurrences(std::int64_t value) { Write(InitDataNotRepeated_Occurrences, value); }
    bool Get_InitDataNotRepeated_GiveUp() const { return Read(InitDataNotRepeated_GiveUp); }
    void Set_InitDataNotRepeated_GiveUp(bool value) { Write(InitDataNotRepeated_GiveUp, value); }
    // Time-out of one analysis in seconds; -1 (all ones) = none.
    std::int64_t Get_TimeOut() const { return Read(TimeOut); }
    void Set_TimeOut(std::int64_t value) { Write(TimeOut, value); }
    bool Get_AcceptSignals() const { return Read(AcceptSignals); }
    void Set_AcceptSignals(bool value) { Write(AcceptSignals, value); }
    std::int64_t Get_MpegTs_MaximumOffset() const { return Read(MpegTs_MaximumOffset); }
    void Set_MpegTs_MaximumOffset(std::int64_t value) { Write(MpegTs_MaximumOffset, value); }
    // Nanoseconds.
    std::int64_t Get_MpegTs_MaximumScanDuration() const { return Read(MpegTs_MaximumScanDuration); }
    void Set_MpegTs_MaximumScanDuration(std::int64_t value) { Write(MpegTs_MaximumScanDuration, value); }
    bool Get_MpegTs_ForceStreamDisplay() const { return Read(MpegTs_ForceStreamDisplay); }
    void Set_MpegTs_ForceStreamDisplay(bool value) { Write(MpegTs_ForceStreamDisplay, value); }
    bool Get_MpegTs_ForceTextStreamDisplay() const { return Read(MpegTs_ForceTextStreamDisplay); }
    void Set_MpegTs_ForceTextStreamDisplay(bool value) { Write(MpegTs_ForceTextStreamDisplay, value); }
    double Get_MpegTs_VbrDetection_Delta() const { return Read(MpegTs_VbrDetection_Delta); }
    void Set_MpegTs_VbrDetection_Delta(double value) { Write(MpegTs_VbrDetection_Delta, value); }
    std::int64_t Get_MpegTs_VbrDetection_Occurrences() const { return Read(MpegTs_VbrDetection_Occurrences); }
    void Set_MpegTs_VbrDetection_Occurrences(std::int64_t value) { Write(MpegTs_VbrDetection_Occurrences, value); }
    bool Get_MpegTs_VbrDetection_GiveUp() const { return Read(MpegTs_VbrDetection_GiveUp); }
    void Set_MpegTs_VbrDetection_GiveUp(bool value) { Write(MpegTs_VbrDetection_GiveUp, value); }
    bool Get_Format_Profile_Split() const { return Read(Format_Profile_Split); }
    void Set_Format_Profile_Split(bool value) { Write(Format_Profile_Split, value); }
    bool Get_Graph_Adm_ShowTrackUIDs() const { return Read(Graph_Adm_ShowTrackUIDs); }
    void Set_Graph_Adm_ShowTrackUIDs(bool value) { Write(Graph_Adm_ShowTrackUIDs, value); }
    bool Get_Graph_Adm_ShowChannelFormats() const { return Read(Graph_Adm_ShowChannelFormats); }
    void Set_Graph_Adm_ShowChannelFormats(bool value) { Write(Graph_Adm_ShowChannelFormats, value); }
    // 0 default, 1 parameter then segment, 2 segment then parameter.
    std::int64_t Get_AcquisitionDataOutputMode() const { return Read(AcquisitionDataOutputMode); }
    void Set_AcquisitionDataOutputMode(std::int64_t value) { Write(AcquisitionDataOutputMode, value); }
    vosk::WideString Get_ExternalMetadata() const { return Read(ExternalMetadata); }
    // Appends the text after LineSeparator when some text is already held and the new one is a single non-empty
    // line; otherwise replaces it.
    void Set_ExternalMetadata(const vosk::WideString& value);
    vosk::WideString Get_ExternalMetadataConfig() const { return Read(ExternalMetadataConfig); }
    void Set_ExternalMetadataConfig(const vosk::WideString& value) { Write(ExternalMetadataConfig, value); }
    std::uint64_t Get_Complete() const { return Read(Complete); }
    void Set_Complete(std::uint64_t value) { Write(Complete, value); }
    std::uint64_t Get_BlockMethod() const { return Read(BlockMethod); }
    void Set_BlockMethod(std::uint64_t value) { Write(BlockMethod, value); }
    std::uint64_t Get_Internet() const { return Read(Internet); }
    void Set_Internet(std::uint64_t value) { Write(Internet, value); }
    std::uint64_t Get_MultipleValues() const { return Read(MultipleValues); }
    void Set_MultipleValues(std::uint64_t value) { Write(MultipleValues, value); }
    vosk::WideString Get_ParseOnlyKnownExtensions() const { return Read(ParseOnlyKnownExtensions); }
    void Set_ParseOnlyKnownExtensions(const vosk::WideString& value) { Write(ParseOnlyKnownExtensions, value); }
    // True when ParseOnlyKnownExtensions is not empty (folder expansion then filters by Get_Known_Extensions).
    bool Is_Known_Extensions_Only() const { return !Read(ParseOnlyKnownExtensions).empty(); }
    // The extensions that folder expansion keeps (ascending, no duplicates); empty: no filtering.
    std::set<vosk::WideString> Get_Known_Extensions();
    Show_Files_Setting Get_ShowFiles() const { return Read(ShowFiles); }
    float Get_ParseSpeed() const { return Read(ParseSpeed); }
    void Set_ParseSpeed(float value) { Write(ParseSpeed, value); }
    float Get_Verbosity() const { return Read(Verbosity); }
    void Set_Verbosity(float value) { Write(Verbosity, value); }
    // Element-trace detail; 0 = no trace.
    float Get_Trace_Level() const { return Read(Trace_Level); }
    // Sets the level; when Trace_Modificators is 0 it becomes all ones.
    void Set_Trace_Level(float value);
    // A one-cell table sets the level (as above); any other table sets Trace_Modificators from its
    // ("Container1", number) rows and leaves the level.
    void Set_Trace_Level(const vosk::WideStringTable& table);
    bool Get_Https() const { return Read(Https); }
    void Set_Https(bool value) { Write(Https, value); }
    bool Get_Trace_TimeSection_OnlyFirstOccurrence() const { return Read(Trace_TimeSection_OnlyFirstOccurrence); }
    void Set_Trace_TimeSection_OnlyFirstOccurrence(bool value) { Write(Trace_TimeSection_OnlyFirstOccurrence, value); }
    std::uint32_t Get_Trace_Modificators() const { return Read(Trace_Modificators); }
    void Set_Trace_Modificators(std::uint32_t value) { Write(Trace_Modificators, value); }
    // The named detail switch: 1 on, 0 off, -1 unknown name.
    int Get_Details_Modificator(const vosk::WideString& name) const;
    void Set_Details_Modificator(const vosk::WideString& name, bool on);
    bool Get_ReadByHuman() const { return Read(ReadByHuman); }
    void Set_ReadByHuman(bool value) { Write(ReadByHuman, value); }
    bool Get_Inform_Version() const { return Read(Inform_Version); }
    void Set_Inform_Version(bool value) { Write(Inform_Version, value); }
    bool Get_Inform_Timestamp() const { return Read(Inform_Timestamp); }
    void Set_Inform_Timestamp(bool value) { Write(Inform_Timestamp, value); }
    bool Get_Legacy() const { return Read(Legacy); }
    void Set_Legacy(bool value) { Write(Legacy, value); }
    bool Get_LegacyStreamDisplay() const { return Read(LegacyStreamDisplay); }
    void Set_LegacyStreamDisplay(bool value) { Write(LegacyStreamDisplay, value); }
    bool Get_SkipBinaryData() const { return Read(SkipBinaryData); }
    void Set_SkipBinaryData(bool value) { Write(SkipBinaryData, value); }
    // Bit set: Demux_Frame, Demux_Container, Demux_Elementary.
    std::uint8_t Get_Demux() const { return Read(Demux); }
    void Set_Demux(std::uint8_t value) { Write(Demux, value); }
    vosk::WideString Get_Version() const { return Read(Version); }
    void Set_Version(const vosk::WideString& value) { Write(Version, value); }
    vosk::WideString Get_ColumnSeparator() const { return Read(ColumnSeparator); }
    void Set_ColumnSeparator(const vosk::WideString& value) { Write(ColumnSeparator, value); }
    vosk::WideString Get_LineSeparator() const { return Read(LineSeparator); }
    void Set_LineSeparator(const vosk::WideString& value) { Write(LineSeparator, value); }
    vosk::WideString Get_TagSeparator() const { return Read(TagSeparator); }
    void Set_TagSeparator(const vosk::WideString& value) { Write(TagSeparator, value); }
    vosk::WideString Get_Quote() const { return Read(Quote); }
    void Set_Quote(const vosk::WideString& value) { Write(Quote, value); }
    vosk::WideString Get_DecimalPoint() const { return Read(DecimalPoint); }
    void Set_DecimalPoint(const vosk::WideString& value) { Write(DecimalPoint, value); }
    vosk::WideString Get_ThousandsPoint() const { return Read(ThousandsPoint); }
    void Set_ThousandsPoint(const vosk::WideString& value) { Write(ThousandsPoint, value); }
    vosk::WideString Get_CarriageReturnReplace() const { return Read(CarriageReturnReplace); }
    void Set_CarriageReturnReplace(const vosk::WideString& value) { Write(CarriageReturnReplace, value); }
    // The output template (section name, template text per row).
    vosk::WideStringTable Get_Inform() const { return Read(Inform); }
    // The first cell of the output template (the output form's name, "timecodexml", ...), without a copy of it all.
    vosk::WideString Get_Inform_Name() const {
        vosk::Mutex_Guard guard(Lock);
        return Inform.empty() ? vosk::WideString() : Inform[0].Get_Item(0);
    }
    // Installs an output template; "Details", "XML", "MICRO_XML" and "KEXML" steer the trace instead or too,
    // "Summary" loads the built-in summary templates, "file://" template cells are replaced by the file's text.
    void Set_Inform(const vosk::WideStringTable& table);
    // Adds or replaces (key, replacement) pairs: every row of exactly two cells.
    void Set_Inform_Replace(const vosk::WideStringTable& table);
    std::uint64_t Get_Output_Flags() const { return Read(Output_Flags); }
    // True when the bit (0 to 63) of Output_Flags is set (bit 0: "cover_data" is "base64").
    bool Test_Flag_Bit(unsigned bit) const { return bit < 64 && (Read(Output_Flags) >> bit & 1) != 0; }
    std::uint64_t Get_Compression_Flags() const { return Read(Compression_Flags); }
    std::int32_t Get_Trace_Format() const { return Read(Trace_Format); }
    void Set_Trace_Format(std::int32_t value) { Write(Trace_Format, value); }
    // Conformance messages kept per check; -1 = no limit.
    std::int64_t Get_Conformance_Limit() const { return Read(Conformance_Limit); }
    void Set_Conformance_Limit(std::int64_t value) { Write(Conformance_Limit, value); }
    // Positive: milliseconds; negative: -(count of frames).
    std::int64_t Get_Collection_Trigger() const { return Read(Collection_Trigger); }
    void Set_Collection_Trigger(std::int64_t value) { Write(Collection_Trigger, value); }
    // 0 never, 1 needed, 2 supported, 3 always.
    std::int32_t Get_Collection_Display() const { return Read(Collection_Display); }
    void Set_Collection_Display(std::int32_t value) { Write(Collection_Display, value); }
    Adm_Profile_Setting Get_AdmProfile() const { return Read(AdmProfile); }
    // Narrow texts: "cmfc" once per accepted item; canonical MXF profile names joined by ",".
    std::string Get_Mp4Profile() const { return Read(Mp4Profile); }
    std::string Get_MxfProfile() const { return Read(MxfProfile); }
    // MPEG-4 audio profile-and-level indication; 255 = no constraint.
    std::uint8_t Get_UsacProfile() const { return Read(UsacProfile); }
    bool Get_Warnings_Are_Errors() const { return Read(Warnings_Are_Errors); }
    void Set_Warnings_Are_Errors(bool value) { Write(Warnings_Are_Errors, value); }
    // 0 no, 1 guess, 2 yes.
    std::int32_t Get_UrlEncode() const { return Read(UrlEncode); }
    void Set_UrlEncode(std::int32_t value) { Write(UrlEncode, value); }
    vosk::WideString Get_Ssh_PublicKeyFileName() const { return Read(Ssh_PublicKeyFileName); }
    vosk::WideString Get_Ssh_PrivateKeyFileName() const { return Read(Ssh_PrivateKeyFileName); }
    vosk::WideString Get_Ssh_KnownHostsFileName() const { return Read(Ssh_KnownHostsFileName); }
    bool Get_Ssh_IgnoreSecurity() const { return Read(Ssh_IgnoreSecurity); }
    vosk::WideString Get_Ssl_CertificateFileName() const { return Read(Ssl_CertificateFileName); }
    vosk::WideString Get_Ssl_CertificateFormat() const { return Read(Ssl_CertificateFormat); }
    vosk::WideString Get_Ssl_PrivateKeyFileName() const { return Read(Ssl_PrivateKeyFileName); }
    vosk::WideString Get_Ssl_PrivateKeyFormat() const { return Read(Ssl_PrivateKeyFormat); }
    vosk::WideString Get_Ssl_CertificateAuthorityFileName() const { return Read(Ssl_CertificateAuthorityFileName); }
    vosk::WideString Get_Ssl_CertificateAuthorityPath() const { return Read(Ssl_CertificateAuthorityPath); }
    vosk::WideString Get_Ssl_CertificateRevocationListFileName() const {
        return Read(Ssl_CertificateRevocationListFileName);
    }
    bool Get_Ssl_IgnoreSecurity() const { return Read(Ssl_IgnoreSecurity); }
    bool Get_TryToFix() const { return Read(TryToFix); }
    void Set_TryToFix(bool value) { Write(TryToFix, value); }

    // ---- Option parsers of the richer keys (answer: empty, or the refusal text; nothing stored on refusal) ----
    vosk::WideString Set_Cover_Data(const vosk::WideString& value);
    vosk::WideString Set_Mesh_Vertex_Data(const vosk::WideString& value);
    vosk::WideString Set_Inform_Compress(const vosk::WideString& value);
    vosk::WideString Set_Input_Compressed(const vosk::WideString& value);
    // Letter "N" hides, "Y" shows the listed "Kind_Field" items in the default views and XML/JSON outputs.
    vosk::WideString Set_Parameter_Visibility(const vosk::WideString& value, char16_t letter);
    std::string Set_AdmProfile(const vosk::WideString& value);
    std::string Set_Mp4Profile(const vosk::WideString& value);
    std::string Set_MxfProfile(const vosk::WideString& value);
    std::string Set_UsacProfile(const vosk::WideString& value);
    vosk::WideString Set_Conformance_Limit(const vosk::WideString& value);
    void Set_Collection_Trigger(const vosk::WideString& value);
    vosk::WideString Set_Collection_Display(const vosk::WideString& value);
    // "format,field,output name".
    void Set_CustomMapping(const vosk::WideString& value);

    // ---- Lookups of the built-in tables (loaded on first use; ref: valid while the process runs) ----
    // Column of the identifier's first entry in the (family, kind) codec table; the shared empty text when the
    // family is above 3, the kind above 6, or nothing matches.
    const vosk::WideString& Get_Codec_Info_By_Container(StreamKind kind, std::size_t family,
                                                        const vosk::WideString& codec_id, std::size_t column);
    // Column of the identifier's first entry in the general codec table.
    const vosk::WideString& Get_Codec_Info(const vosk::WideString& codec_id, std::size_t column);
    // Column of the identifier's entry whose kind letter (column 3) is the kind's ("C" for Other).
    const vosk::WideString& Find_Codec_Info_By_Kind(const vosk::WideString& codec_id, std::size_t column,
                                                    StreamKind kind);
    const vosk::WideStringListMap& Get_Format_Table();
    const vosk::WideString& Get_Format_Info(const vosk::WideString& format, std::size_t column);
    // The parser that the format list gives for a file's extension (lower case, not all digits), or empty.
    vosk::WideString Get_Parser_Of_Extension(const vosk::WideString& extension);
    // Table 0 DivX, 1 Xvid, 2 AVC, 3 Vorbis.
    const vosk::WideString& Get_Encoder_Library_Info(std::size_t table, const vosk::WideString& key,
                                                     std::size_t column);
    // The kind's whole definition table in use (a shared empty table for a kind above 6), held for the caller: a
    // reader keeps the reference as long as it reads cells of it.
    Field_Definitions_Ref Get_Field_Definitions(StreamKind kind);
    Field_Definitions_Ref Get_Field_Definitions(std::size_t kind);
    vosk::WideString Get_Field_Info(StreamKind kind, std::size_t field_index, InfoColumn column);
    vosk::WideString Get_Field_Info(std::size_t kind, std::size_t field_index, std::size_t column);
    // Case-sensitive on the name.
    vosk::WideString Get_Field_Info_By_Name(StreamKind kind, const vosk::WideString& field_name, InfoColumn column);
    vosk::WideString Get_Field_Info_By_Name(std::size_t kind, const vosk::WideString& field_name, std::size_t column);
    // How many definition tables the process holds, those in use and those that readers still hold.
    static std::uint64_t Get_Field_Definition_Table_Count();
    // The output name stored for (format, field); asking for an absent pair adds it with an empty name.
    vosk::WideString Get_CustomMapping(const vosk::WideString& format, const vosk::WideString& field);
    bool Has_CustomMapping(const vosk::WideString& format, const vosk::WideString& field) const;
    // Template text of the first Inform row whose first cell is the name; empty when none.
    vosk::WideString Get_Inform_Section(const vosk::WideString& section) const;
    vosk::WideStringTable Get_Inform_Replace() const { return Read(Inform_Replace); }

    // Loads the kind's definitions when none are in use yet, with their translated columns filled. Takes no lock:
    // the caller holds it.
    void Load_Field_Definitions(StreamKind kind);
    // Puts in use a copy of the kind's loaded definitions with columns 4 and 5 filled again from the language.
    // Takes no lock.
    void Translate_Field_Definitions(StreamKind kind);

    // ---- Interface language ----
    // Installs a language ("raw", or rows overlaid on the built-in English table) and refills the translated
    // columns of every loaded definition table.
    void Set_Language(const vosk::WideStringTable& rows);
    // The answer of "language_get": always empty.
    vosk::WideString Get_Language() const { return {}; }
    bool Get_Language_Is_Raw() const;
    vosk::WideString Translate(const vosk::WideString& term);
    vosk::WideString Translate_With_Prefix(const vosk::WideString& prefix, const vosk::WideString& term);
    vosk::WideString Translate_Language_Code(const vosk::WideString& code);
    static vosk::WideString Find_Language_Code(const vosk::WideString& english_name);
    vosk::WideString Translate_Number_With_Unit(const vosk::WideString& number, const vosk::WideString& unit,
                                                bool no_plural_forms = false);
    const vosk::WideString& Get_Iso639_1_From_Iso639_2(const vosk::WideString& code);
    const vosk::WideString& Get_Iso639_2_From_Iso639_1(const vosk::WideString& code);

    // ---- Global event callback (log events that arise outside an analysis) ----
    // "CallBack=memory://ADDRESS;UserHandler=memory://HANDLE" (decimal); empty clears. Answers empty, or
    // "Problem during Event_CallBackFunction value parsing" (the items before the bad one stay applied).
    vosk::WideString Set_Event_Callback(const vosk::WideString& value);
    Event_Callback_Function Get_Event_Callback() const { return Read(Event_Callback); }
    std::uint64_t Get_Event_UserHandle() const { return Read(Event_UserHandle); }
    // Calls the global callback, when one is registered, without the lock (the callback may call the library).
    void Send_Global_Event(const void* record, std::uint64_t size);
    // Builds and sends a 352-byte log event record (code 0x000F0000) holding the message in wide and local
    // code-page form.
    void Send_Log_Event(std::uint8_t kind, std::uint8_t severity, std::uint32_t message_code,
                        const vosk::WideString& message);
    // The same with a null-terminated message in the local code page.
    void Send_Log_Event_Narrow(std::uint8_t kind, std::uint8_t severity, std::uint32_t message_code,
                               const char* message);

    // ---- Information answers ----
    // "OrbicleLib - v26.10".
    static vosk::WideString Get_Library_Version_Text();
    // The library's home page.
    static vosk::WideString Get_Library_Url();
    // The output-format list: form 0 text, 1 CSV, 3 JSON.
    vosk::WideString Get_Output_Formats(int form);
    // The field listing of every kind (puts the built-in definitions back in use and reinstalls the default
    // language).
    vosk::WideString Get_Parameters(bool complete);
    // The general codec table, one entry per CR LF-terminated line.
    vosk::WideString Get_Codecs_Text();
    // The seven kind names joined by ",".
    vosk::WideString Get_Kexml_StreamKinds();
    // The XML element names of the kind's fields that the XML outputs write, joined by ","; empty for a name
    // that is not a kind.
    vosk::WideString Get_Kexml_Fields(const vosk::WideString& kind_name);
    // Whether the URL library can be loaded ("info_canhandleurls").
    bool Can_Handle_Urls();
    // Whether the graph-rendering libraries are loaded, loading them first ("info_graph_svg_plugin_state").
    bool Get_Graph_Svg_Plugin_State();

private:
    template <class T> T Read(const T& member) const {
        vosk::Mutex_Guard guard(Lock);
        return member;
    }
    template <class T, class V> void Write(T& member, const V& value) {
        vosk::Mutex_Guard guard(Lock);
        member = value;
    }
    vosk::WideString Dispatch_Option(const vosk::WideString& key, const vosk::WideString& value);
    void Set_Inform_Locked(const vosk::WideStringTable& table);
    void Set_Defaults_Locked();
    // The kind's definitions in use (kind 0 to 6), loaded first when there are none. The lock is held.
    const vosk::WideStringTable& Field_Definitions_Locked(std::size_t kind);
    // Puts the table in use as the kind's definitions (the one in use stays when it has the same rows); the table
    // it replaces goes when its last reader lets it go. The lock is held.
    void Publish_Field_Definitions_Locked(std::size_t kind, vosk::WideStringTable&& table);

    std::int64_t FormatDetection_MaximumOffset = 0;
    std::int64_t VariableGopDetection_Occurrences = 0;
    bool VariableGopDetection_GiveUp = false;
    std::int64_t InitDataNotRepeated_Occurrences = 0;
    bool InitDataNotRepeated_GiveUp = false;
    std::int64_t TimeOut = 0;
    bool AcceptSignals = false;
    std::int64_t MpegTs_MaximumOffset = 0;
    std::int64_t MpegTs_MaximumScanDuration = 0;
    bool MpegTs_ForceStreamDisplay = false;
    bool MpegTs_ForceTextStreamDisplay = false;
    double MpegTs_VbrDetection_Delta = 0.0;
    std::int64_t MpegTs_VbrDetection_Occurrences = 0;
    bool MpegTs_VbrDetection_GiveUp = false;
    bool Format_Profile_Split = false;
    bool Graph_Adm_ShowTrackUIDs = false;
    bool Graph_Adm_ShowChannelFormats = false;
    std::int64_t AcquisitionDataOutputMode = 0;
    vosk::WideString ExternalMetadata;
    vosk::WideString ExternalMetadataConfig;
    std::uint64_t Complete = 0;
    std::uint64_t BlockMethod = 0;
    std::uint64_t Internet = 0;
    std::uint64_t MultipleValues = 0;
    vosk::WideString ParseOnlyKnownExtensions;
    Show_Files_Setting ShowFiles{};
    float ParseSpeed = 0.0F;
    float Verbosity = 0.0F;
    float Trace_Level = 0.0F;
    bool Https = false;
    bool Trace_TimeSection_OnlyFirstOccurrence = false;
    std::uint32_t Trace_Modificators = 0;
    std::map<vosk::WideString, bool> Details_Modificators;
    bool ReadByHuman = false;
    bool Inform_Version = false;
    bool Inform_Timestamp = false;
    bool Legacy = false;
    bool LegacyStreamDisplay = false;
    bool SkipBinaryData = false;
    std::uint8_t Demux = 0;
    vosk::WideString Version;
    vosk::WideString ColumnSeparator;
    vosk::WideString LineSeparator;
    vosk::WideString TagSeparator;
    vosk::WideString Quote;
    vosk::WideString DecimalPoint;
    vosk::WideString ThousandsPoint;
    vosk::WideString CarriageReturnReplace;
    Language_Table Language; // Language_Map and Language_Is_Raw
    vosk::WideStringTable Inform;
    vosk::WideStringTable Inform_Replace;
    std::uint64_t Output_Flags = 0;
    std::uint64_t Compression_Flags = 0;
    std::int32_t Trace_Format = 0;
    std::array<std::array<vosk::WideStringListMap, StreamKind_Count>, Container_Count> Codec_Tables_By_Container;
    Format_List_Table Format_Table;
    vosk::WideStringListMap Codec_Table;
    Encoder_Library_Table_Set Encoder_Library_Tables;
    Iso639_Code_Maps Iso639_Tables; // Iso639_1_Table and Iso639_2_Table
    // The definitions in use per kind, null before the first use (and after a forced reset). A table is never
    // changed once in use: readers hold it (counted) and read it without the lock.
    std::array<Field_Definitions_Ref, StreamKind_Count> Field_Definitions{};
    std::int64_t Conformance_Limit = 0;
    std::int64_t Collection_Trigger = 0;
    std::int32_t Collection_Display = 0;
    std::map<vosk::WideString, std::map<vosk::WideString, vosk::WideString>> CustomMapping;
    mutable vosk::Mutex Lock;
    Event_Callback_Function Event_Callback = nullptr;
    std::uint64_t Event_UserHandle = 0;
    Adm_Profile_Setting AdmProfile{};
    std::string Mp4Profile;
    std::string MxfProfile;
    std::uint8_t UsacProfile = 0;
    bool Warnings_Are_Errors = false;
    std::int32_t UrlEncode = 0;
    vosk::WideString Ssh_PublicKeyFileName;
    vosk::WideString Ssh_PrivateKeyFileName;
    vosk::WideString Ssh_KnownHostsFileName;
    bool Ssh_IgnoreSecurity = false;
    vosk::WideString Ssl_CertificateFileName;
    vosk::WideString Ssl_CertificateFormat;
    vosk::WideString Ssl_PrivateKeyFileName;
    vosk::WideString Ssl_PrivateKeyFormat;
    vosk::WideString Ssl_CertificateAuthorityFileName;
    vosk::WideString Ssl_CertificateAuthorityPath;
    vosk::WideString Ssl_CertificateRevocationListFileName;
    bool Ssl_IgnoreSecurity = false;
    bool TryToFix = false;
};

} // namespace orbicle
