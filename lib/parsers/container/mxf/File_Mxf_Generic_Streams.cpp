// Generic-stream data elements and their metadata parsers, and the finishing of what they found: the ADM channel
// mappings handed to the ADM parser, the video metadata and generic streams, and the object-based audio merge.
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"

#include "Digest.h"

#include <algorithm>

namespace orbicle {

namespace {

// Turns each generic-stream element into a parser result, then merges those results into the
// file's own streams. Parse_GenericStreamData tries candidate parsers on the payload and records
// the winner by file position in Parsed_Generic_Stream_Positions, except that ADM and Dolby audio
// results move to Adm_Parser and Dolby_Metadata_Parser. Finish_Adm adds channel mappings to
// Adm_Parser, creating it if necessary, so it belongs before Merge_Object_Audio, which finishes
// and imports that parser. Merge_Metadata_Streams uses the parsers still held by the recorded
// elements for the video and Other streams.
constexpr std::uint32_t Chunk_Dbmd = 0x64626D64; // "dbmd"
// The digest is fed in pieces of at most this size.
constexpr std::uint64_t Digest_Piece = 0x10000000;
// Track indexes a chna list holds (1-based).
constexpr std::uint64_t Max_Chna_Track_Index = 0x10000;
constexpr std::uint64_t Item_Local_Channel_ID = 0x0402030904000000;
constexpr std::uint64_t Item_Audio_Track_UID = 0x0402030905000000;

// A UTF-16 big-endian value whose characters are ASCII; other characters are dropped.
vosk::WideString Decode_Ascii_Utf16BE(const std::string& value) {
    std::string text;
    // Bytes are read in pairs, high byte first, and an odd last byte is ignored. NUL characters
    // are dropped wherever they stand, so 00 41 00 00 00 42 gives "AB".
    for (std::size_t i = 0; i + 1 < value.size(); i += 2)
        if (value[i] == 0 && static_cast<unsigned char>(value[i + 1]) < 0x80 && value[i + 1] != 0) text += value[i + 1];
    vosk::WideString out;
    out.Decode_Utf8(text);
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Generic-stream data elements

std::vector<std::unique_ptr<File__Analyze>> File_Mxf::Make_Generic_Stream_Candidates(std::uint32_t chunk_id) {
    // Order is priority: the caller keeps the first candidate that accepts the payload.
    std::vector<std::unique_ptr<File__Analyze>> candidates;
    if (chunk_id == Chunk_Dbmd) {
        candidates.push_back(orbicle::Make_DolbyAudioMetadata_Parser());
        return candidates;
    }
    candidates.push_back(orbicle::Make_DolbyVisionMetadata_Parser());
    candidates.push_back(orbicle::Make_HdrVividMetadata_Parser());
    std::unique_ptr<File__Analyze> adm = orbicle::Make_Adm_Parser();
    // The factory may return null, hence the test; a null entry can still go into the list because
    // the caller skips it.
    if (adm && chunk_id == Chunk_Axml) Set_Adm_Source_Chunk(*adm, "axml");
    candidates.push_back(std::move(adm));
    candidates.push_back(orbicle::Make_Xml_DolbyAudioMetadata_Parser());
    return candidates;
}

void File_Mxf::Parse_GenericStreamData() {
    const std::uint64_t size = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    // The payload is parsed only as a whole, so a split element is skipped before its position is
    // recorded.
    if (Split_Element_Start >= 0) {
        Skip_Bytes(size, "Data");
        return;
    }
    const std::uint64_t position = Position_In_File();
    // The file position identifies an element, so reaching the same one again neither parses nor
    // lists it twice. This test precedes the limit below, so a known element never counts as one
    // too many.
    if (Parsed_Generic_Stream_Positions.count(position) != 0) {
        Skip_Bytes(size, "(Already parsed)");
        return;
    }
    if (Parsed_Generic_Stream_Positions.size() >= Mxf_Max_Generic_Stream_Elements) {
        Report_Overflow_Once(Too_Many_Generic_Stream_Elements_Reported, "Too many generic-stream elements");
        Skip_Bytes(size, "Data");
        return;
    }
    // Indexing creates the entry at once, which marks the position as parsed whatever the
    // candidates make of it.
    Mxf_GenericStreamElement& element = Parsed_Generic_Stream_Positions[position];
    if (Current_Partition_Index < Partitions.size()) element.BodySID = Partitions[Current_Partition_Index].BodySID;

    std::uint32_t chunk_id = 0;
    bool defined = false;
    // BodySID stays at its default when the partition is unknown. Zero means there is no stream to
    // look up, and chunk_id then remains 0, which selects the general candidate list. Otherwise
    // the first matching descriptor decides.
    if (element.BodySID != 0)
        for (const auto& [uid, descriptor] : Descriptors)
            if (descriptor.Type == 14 && descriptor.Generic_Stream_ID == element.BodySID) {
                chunk_id = descriptor.Riff_Chunk_ID;
                defined = true;
                break;
            }
    element.Key = Current_Key.Low;
    // File offset of the element's key, found by stepping back over the bytes already read and the
    // header. With position 1020, nothing read and a 20-byte header it is 1000.
    const std::uint64_t key_offset =
        position - Element_Read_Offset >= Header_Size ? position - Element_Read_Offset - Header_Size : 0;
    element.First_In_Partition = GenericStream_Payload_Start == key_offset;
    // The start offset is used up by the first element parsed after it was set, so later elements
    // do not compare equal to a stale value.
    GenericStream_Payload_Start = No_Value;

    // The payload as the buffer holds it (the dispatch made the element whole).
    const std::uint64_t at = Buffer_Cursor + Element_Read_Offset;
    // Bytes of the payload really in the buffer. With size 100 and 60 bytes left after the start,
    // held is 60; parsers and digest see only those, and the other 40 are skipped at the end. A
    // start beyond the buffer gives 0 instead of an unsigned wrap.
    const std::uint64_t held = at <= Buffer_Length ? std::min(size, Buffer_Length - at) : 0;
    const std::uint8_t* payload = Buffer_Data + at;

    // The digest is computed only for a stream that a descriptor declares; otherwise Sha1 is left
    // untouched.
    if (defined) {
        vosk::Sha1_Context context;
        vosk::Sha1_Init(context);
        for (std::uint64_t done = 0; done < held;) {
            // For 0x18000000 held bytes the pieces are 0x10000000 and 0x08000000.
            const std::uint64_t piece = std::min(held - done, Digest_Piece);
            vosk::Sha1_Update(context, payload + done, static_cast<std::size_t>(piece));
            done += piece;
        }
        std::uint8_t digest[20];
        vosk::Sha1_Final(context, digest);
        element.Sha1.assign(reinterpret_cast<const char*>(digest), sizeof digest);
    }

    // Every candidate is fed; the first that accepts stays.
    for (std::unique_ptr<File__Analyze>& candidate : Make_Generic_Stream_Candidates(chunk_id)) {
        if (!candidate) continue;
        Start_Sub_Parser(candidate.get());
        Feed_Sub_Parser(candidate.get(), payload, held);
        // Moving the winner out leaves the other candidates to be destroyed with the list after
        // the loop.
        if (!element.Parser && candidate->Is_Accepted()) element.Parser = std::move(candidate);
    }
    // A placeholder with one Other stream takes over when nobody accepts, so the Format query
    // below always has a parser to ask.
    if (!element.Parser) {
        auto unknown = Make_Unknown_Parser();
        Start_Sub_Parser(unknown.get());
        unknown->Create_Stream(StreamKind::Other);
        element.Parser = std::move(unknown);
    }
    element.Format = element.Parser->Query_Field_By_Name(StreamKind::General, 0, "Format").Encode_Utf8();
    if (element.Format == "ADM") {
        // Adm_Parser may still be null here, and the next line replaces it, so the chna exchange
        // has to come first. After the move element.Parser is null, and Merge_Metadata_Streams
        // passes over this element.
        Copy_Adm_Chna(*element.Parser, Adm_Parser.get());
        Adm_Parser = std::move(element.Parser);
    } else if (element.Format == "Dolby Audio Metadata") {
        Dolby_Metadata_Parser = std::move(element.Parser);
    }

    vosk::WideString text;
    Read_Text_ISO_8859_1(held, text, "Data");
    if (size > held) Skip_Bytes(size - held, "Data");
    Unsuppress_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// ADM channel mappings: each mapping's channel among all audio channels of the file, handed to the ADM parser

void File_Mxf::Finish_Adm() {
    const std::vector<std::pair<std::uint64_t, vosk::WideString>> pairs = Collect_Adm_Channel_Pairs();
    // Without mappings no ADM parser is created merely to stay empty.
    if (pairs.empty()) return;
    if (!Adm_Parser) {
        Adm_Parser = orbicle::Make_Adm_Parser();
        if (!Adm_Parser) return;
        Start_Sub_Parser(Adm_Parser.get());
    }
    // Indexes start at 1, since the collection rejects a local ID of 0; those above 65536 are left
    // out.
    for (const auto& [index, uid] : pairs)
        if (index <= Max_Chna_Track_Index) Add_Adm_Chna_Track_Uid(*Adm_Parser, index, uid);
}

// Works in three passes: chna descriptors under a sound descriptor with a stream position, then
// the remaining chna descriptors, then mappings no chna refers to. Local channel IDs become
// file-wide in the first pass by adding the channels of all earlier streams. With streams of 2 and
// 6 channels, local ID 3 in the second becomes 5.
std::vector<std::pair<std::uint64_t, vosk::WideString>> File_Mxf::Collect_Adm_Channel_Pairs() const {
    std::vector<const Mxf_Descriptor*> chna_list;
    // The pointers collected here refer into Descriptors, which must not change while they are in
    // use.
    std::vector<vosk::Unsigned128> mapping_list;
    std::map<std::int64_t, const Mxf_Descriptor*> sound_map;
    std::set<const Mxf_Descriptor*> streamless, assigned;
    std::set<vosk::Unsigned128, Mxf_Uid_Less> referenced;
    std::vector<std::pair<std::uint64_t, vosk::WideString>> pairs;

    // Looks one level down only; references that resolve to no descriptor are ignored.
    const auto sub_chnas = [this](const Mxf_Descriptor& descriptor) {
        std::vector<const Mxf_Descriptor*> out;
        for (const vosk::Unsigned128& uid : descriptor.SubDescriptors) {
            const auto found = Descriptors.find(uid);
            if (found != Descriptors.end() && found->second.Type == 17) out.push_back(&found->second);
        }
        return out;
    };
    for (const auto& [uid, descriptor] : Descriptors) {
        if (descriptor.Type == 17) {
            chna_list.push_back(&descriptor);
        } else if (descriptor.Type == 18) {
            mapping_list.push_back(uid);
        } else if (descriptor.StreamKind == StreamKind::Audio) {
            // Descriptors without a stream position cannot be placed in channel order, so their
            // chna descriptors are only remembered. The map sorts the others by position, and for
            // a repeated position the first descriptor stays.
            if (descriptor.StreamPos == -1)
                for (const Mxf_Descriptor* chna : sub_chnas(descriptor))
                    streamless.insert(chna);
            else
                sound_map.emplace(descriptor.StreamPos, &descriptor);
        }
    }
    if (mapping_list.empty()) return pairs;

    // The pair of one channel mapping at a base, within a limit (No_Value: none).
    const auto add_mapping = [&](const vosk::Unsigned128& mapping, std::uint64_t base, std::uint64_t limit) {
        const auto items = Set_Properties.find(mapping);
        if (items == Set_Properties.end()) return;
        const std::string* id = Find_Mxf_Property_Value(items->second, Item_Local_Channel_ID);
        const std::string* track_uid = Find_Mxf_Property_Value(items->second, Item_Audio_Track_UID);
        // The ID must be exactly four bytes, big-endian: 00 00 00 03 is 3. A mapping lacking
        // either value is dropped.
        if (!id || id->size() != 4 || !track_uid) return;
        const auto* b = reinterpret_cast<const unsigned char*>(id->data());
        const std::uint32_t n = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
        const vosk::WideString text = Decode_Ascii_Utf16BE(*track_uid);
        // The limit keeps an ID from running into the channels of the next stream: in a 2-channel
        // stream, ID 3 is refused.
        if (n == 0 || (limit != No_Value && n > limit) || text.empty()) return;
        pairs.emplace_back(base + n, text);
    };
    const auto add_chna = [&](const Mxf_Descriptor& chna, std::uint64_t base, std::uint64_t limit) {
        for (const vosk::Unsigned128& mapping : chna.Adm_Channel_Mappings)
            add_mapping(mapping, base, limit);
    };

    std::uint64_t offset = 0;
    bool offsets_valid = true;
    for (const auto& [position, descriptor] : sound_map) {
        std::uint64_t channels = No_Value;
        // The declared count wins. Otherwise it is block size divided by whole bytes per sample: 6
        // bytes at 20 bits gives 6 / 3 = 2 channels. The range 1 to 32 keeps the divisor between 1
        // and 4, never zero.
        if (descriptor->ChannelCount != 0xFFFFFFFF)
            channels = descriptor->ChannelCount;
        else if (descriptor->BlockAlign != 0xFFFF && descriptor->QuantizationBits >= 1 &&
                 descriptor->QuantizationBits <= 32)
            channels = descriptor->BlockAlign / ((descriptor->QuantizationBits + 7) / 8);
        for (const Mxf_Descriptor* chna : sub_chnas(*descriptor)) {
            // A chna shared by several sound descriptors counts only for the first in stream
            // order.
            if (!assigned.insert(chna).second) continue;
            if (offsets_valid)
                add_chna(*chna, offset, sound_map.size() == 1 ? No_Value : channels);
            else
                add_chna(*chna, 0, No_Value);
        }
        // An unknown count leaves this stream's own base valid but not those after it. From then
        // on IDs are used as they stand, with base 0.
        if (channels == No_Value)
            offsets_valid = false;
        else
            offset += channels;
    }
    for (const Mxf_Descriptor* chna : chna_list) {
        // Chna descriptors of positionless sound descriptors serve only as a fallback when none
        // was assigned to a positioned stream.
        if (assigned.count(chna) == 0 && !(!assigned.empty() && streamless.count(chna) != 0))
            add_chna(*chna, 0, No_Value);
        // Mappings of a skipped chna are recorded too, or the last loop would bring them back as
        // unreferenced.
        referenced.insert(chna->Adm_Channel_Mappings.begin(), chna->Adm_Channel_Mappings.end());
    }
    for (const vosk::Unsigned128& mapping : mapping_list)
        if (referenced.count(mapping) == 0) add_mapping(mapping, 0, No_Value);

    return pairs;
}

// ---------------------------------------------------------------------------------------------------------------
// Video metadata parsers and generic streams

void File_Mxf::Merge_Metadata_Streams() {
    for (std::unique_ptr<File__Analyze>& metadata : Video_Metadata_Parsers) {
        if (!metadata || metadata->Count_Streams(StreamKind::Video) == 0) continue;
        const vosk::WideString format = metadata->Query_Field_By_Name(StreamKind::General, 0, "Format");
        // Generic streams of the same Format are folded into the metadata parser first, so a
        // single import carries both into the file's first video stream.
        for (auto& [offset, element] : Parsed_Generic_Stream_Positions)
            if (element.Parser && element.Parser->Count_Streams(StreamKind::Video) != 0 &&
                element.Parser->Query_Field_By_Name(StreamKind::General, 0, "Format") == format)
                metadata->Import_Stream(*element.Parser, StreamKind::Video, 0, 0);
        if (Count_Streams(StreamKind::Video) == 0) Create_Stream(StreamKind::Video);
        Import_Stream(*metadata, StreamKind::Video, 0, 0);
    }
    Video_Metadata_Parsers.clear();

    for (auto& [offset, element] : Parsed_Generic_Stream_Positions) {
        // Elements whose parser was moved away have nothing to list, and a file with no Other
        // stream beforehand gets none added here.
        if (!element.Parser || Count_Streams(StreamKind::Other) == 0) continue;
        const std::uint64_t position = Create_Stream(StreamKind::Other);
        Fill_Field_By_Name(StreamKind::Other, position, "MuxingMode", u"Generic Stream Data");
        Fill_Field_By_Name(StreamKind::Other, position, "MuxingMode_MoreInfo",
                           u"Contains additional metadata for other tracks");
        if (element.Parser->Count_Streams(StreamKind::Other) != 0)
            Import_Stream(*element.Parser, StreamKind::Other, 0, position);
        // Zero is no usable ID and could match descriptors that have none set.
        if (element.BodySID == 0) continue;
        for (const auto& [uid, descriptor] : Descriptors)
            if (descriptor.Generic_Stream_ID == element.BodySID)
                for (const auto& [name, value] : descriptor.Infos)
                    Fill_Field_By_Name(StreamKind::Other, position, name.c_str(), value);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Object-based audio: Dolby audio metadata, ADM and IAB

void File_Mxf::Merge_Object_Audio() {
    // Taken once, before any import: object metadata is merged into an existing audio stream and
    // never creates one.
    const bool has_audio = Count_Streams(StreamKind::Audio) != 0;
    if (Dolby_Metadata_Parser && has_audio && Dolby_Metadata_Parser->Count_Streams(StreamKind::Audio) != 0)
        Import_Stream(*Dolby_Metadata_Parser, StreamKind::Audio, 0, 0);
    if (Adm_Parser) {
        // Filling, cross-checking and finishing run even without an audio stream; only the import
        // depends on one.
        Run_Fill_Of(Adm_Parser.get());
        Crosscheck_Adm_Profiles();
        Finish_Sub_Parser(Adm_Parser.get());
        if (has_audio && Adm_Parser->Count_Streams(StreamKind::Audio) != 0)
            Import_Stream(*Adm_Parser, StreamKind::Audio, 0, 0);
    }
    if (Iab_Parser && Iab_Parser->Count_Streams(StreamKind::Audio) != 0) {
        // Comparing the field count before and after the summary isolates the fields it appended:
        // 40 before and 46 after means indexes 40 to 45 are checked.
        const std::uint64_t before = Iab_Parser->Count_Streams(StreamKind::Audio, 0);
        Fill_Iab_Adm_Summary(*Iab_Parser);
        // With ADM present, the IAB fields are only compared with the audio stream, not imported.
        // Without it, the IAB stream is imported, summary included.
        if (Adm_Parser && has_audio) {
            const std::uint64_t after = Iab_Parser->Count_Streams(StreamKind::Audio, 0);
            const bool counts_objects =
                !Query_Field_By_Name_Ref(StreamKind::Audio, 0, "NumberOfDynamicObjects").empty();
            for (std::uint64_t index = before; index < after; ++index) {
                const vosk::WideString name =
                    Iab_Parser->Get_Field_By_Index(StreamKind::Audio, 0, index, InfoColumn::Name);
                const vosk::WideString value = Iab_Parser->Get_Field_By_Index(StreamKind::Audio, 0, index);
                if (Is_Iab_Adm_Field_Coherent(name, value, counts_objects)) continue;
                // One mismatch is enough, so the warning is written at most once.
                Fill_Field_By_Name(StreamKind::Audio, 0, "Warnings", u"Potential IAB/ADM coherency issues detected");
                break;
            }
        } else if (has_audio) {
            Import_Stream(*Iab_Parser, StreamKind::Audio, 0, 0);
        }
    }
    if (Dolby_Metadata_Parser && has_audio) Merge_DolbyAudioMetadata_Into(*Dolby_Metadata_Parser, *this);
    // Runs after all imports, because it judges the profile fields as they ended up in the audio
    // stream. A "Dolby Atmos Master" profile is kept only if the Dolby metadata has an Atmos
    // segment.
    if (Adm_Parser && has_audio && (!Dolby_Metadata_Parser || !Has_DolbyAtmos_Segment(*Dolby_Metadata_Parser)) &&
        Query_Field_By_Name_Ref(StreamKind::Audio, 0, "AdmProfile_Format") == u"Dolby Atmos Master")
        for (const char* name : {"AdmProfile", "AdmProfile_Format", "AdmProfile_Version"})
            Clear_Field_By_Name(StreamKind::Audio, 0, name);
}

bool File_Mxf::Is_Iab_Adm_Field_Coherent(const vosk::WideString& name, const vosk::WideString& value,
                                         bool counts_objects) {
    // If the audio stream gives no object count, object and bed fields have nothing to be compared
    // with and pass as coherent.
    if (!counts_objects &&
        (name == u"NumberOfDynamicObjects" || name == u"NumberOfBeds" || name.starts_with(u"BedChannel")))
        return true;
    const vosk::WideString container = Query_Field_By_Name(StreamKind::Audio, 0, name.Encode_Utf8().c_str());
    // "Yes" only states presence, so any non-empty value on the other side agrees.
    if (value == u"Yes") return !container.empty();
    if (value == container) return true;
    // Only channel layouts get a second chance, since ADM and IAB may write the same layout
    // differently; any other unequal value is a mismatch.
    if (name.find(u" ChannelLayout") == vosk::WideString::npos && name != u"BedChannelConfiguration") return false;
    return Normalize_Channel_Layout(container, "ADM") == Normalize_Channel_Layout(value, "IAB");
}

} // namespace orbicle
