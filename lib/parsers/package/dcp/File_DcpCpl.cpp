/*
 * Turns a composition playlist into sources for the referenced-files resolver, made from the
 * tracks of its reels or segments and from its time code. Test_File_Header settles Is_Imf and
 * Root_Ns, which decide the element names that count, creates the resolver, then walks the
 * document through the Read_ methods and joins the tracks of successive parts. Up to then the
 * sources carry identifiers as file names; the package's asset map, opened as a companion,
 * supplies the paths that replace them. JPEG 2000 profiles from the essence descriptors are
 * attached last, by encoding identifier. Conclude_Streams opens the sources afterwards, so names
 * and order must be final by then.
 */
#include "parsers/package/dcp/File_DcpCpl.h"

#include "config/Analysis_Config.h"
#include "parsers/image/Jpeg2000_Profile_Names.h"
#include "parsers/package/Xml_Namespaces.h"
#include "parsers/package/dcp/File_DcpAm.h"

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

namespace orbicle {

namespace {

using vosk::WideString;

// Frame counts ("EntryPoint", "SourceDuration") are read as signed 32-bit numbers: a negative or larger value is not
// a frame count.
constexpr std::uint64_t Cpl_Max_Frame_Count = 0x7FFFFFFF;

// Compares the name as written, prefix included, and does not look at the namespace, unlike
// Xml_Is_Element, which takes a local name and a namespace.
bool Cpl_Named(const tinyxml2::XMLElement* element, const char* name) {
    return element->Name() && std::strcmp(element->Name(), name) == 0;
}

bool Cpl_Is_Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The decimal number at the start of the text; 0 when there is none or it is not finite.
double Cpl_Leading_Number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // std::from_chars stops at the first character that does not belong to the number ("24fps"
    // gives 24) and skips no blank. It also reads "inf" and "nan", hence the finite test.
    if (error != std::errc() || end == text.data() || !std::isfinite(value)) return 0;
    return value;
}

// "EditRate": a rational written as two numbers ("24000 1001"), or one number; blanks around the text do not
// count.
double Cpl_Edit_Rate(std::string_view text) {
    while (!text.empty() && Cpl_Is_Blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Cpl_Is_Blank(text.back()))
        text.remove_suffix(1);
    double rate = Cpl_Leading_Number(text);
    // For "24000 1001" the scan stops at index 5, the divisor is read from index 6, and the rate
    // becomes 24000 / 1001, about 23.976. A text without an inner blank, such as "25", has no
    // divisor.
    std::size_t blank = 0;
    while (blank < text.size() && !Cpl_Is_Blank(text[blank]))
        ++blank;
    if (blank < text.size()) {
        const double divisor = Cpl_Leading_Number(text.substr(blank + 1));
        // A divisor that is 0 or unreadable is ignored, so "25 0" stays 25 and does not become
        // infinite.
        if (divisor != 0) rate /= divisor;
    }
    // A rate that is not a positive finite number is not known.
    return std::isfinite(rate) && rate > 0 ? rate : 0;
}

// The low 16 bits of the decimal number at the start of the text.
std::uint16_t Cpl_Rsiz(const char* text) {
    // Masking at each digit gives the same low bits as masking at the end, and keeps the
    // intermediate value at 655359 or less, so no number of digits overflows. "65540" goes from
    // 6554 to 65540 and yields 4; a text without a leading digit yields 0.
    std::uint32_t value = 0;
    for (const char* c = text; *c >= '0' && *c <= '9'; ++c)
        value = (value * 10 + static_cast<std::uint32_t>(*c - '0')) & 0xFFFF;
    return static_cast<std::uint16_t>(value);
}

// The name holds a ".." segment (in any of the forms the resolver decodes: "%2e%2e", "\\" as separator).
bool Cpl_Climbs(const WideString& name) {
    // Decoded first so that an escaped ".." is seen too. Whole segments are compared:
    // "CPL/%2e%2e/a" climbs, "a..b/c" does not.
    WideString decoded;
    vosk::Decode_Percent_Escapes(name, decoded, false);
    std::size_t start = 0;
    // The start may equal the size, after a trailing separator or for an empty name. The
    // comparison accepts that position and finds an empty segment; one position further it would
    // throw, and there the loop ends.
    while (start <= decoded.size()) {
        std::size_t end = decoded.find_first_of(u"/\\", start);
        if (end == WideString::npos) end = decoded.size();
        if (decoded.compare(start, end - start, u"..") == 0) return true;
        start = end + 1;
    }
    return false;
}

} // namespace

File_DcpCpl::File_DcpCpl() {
    Parser_Label = "DcpCpl";
    Stream_Id_Widths[0] = 16;
    Stream_Id_Formats[0] = 0x66;
    References_Flag = 1;
    Pause_After_References = true;
}

// Replaces the identifiers held as file names by paths, so it must run once the sources are all
// added. With a playlist in "CPL/" and the asset map one folder above, the prefix is "../" and the
// path "video.mxf" becomes "../video.mxf".
void File_DcpCpl::Apply_Asset_Map(const std::vector<Dcp_Asset>& asset_map, const WideString& prefix) {
    if (!Resolver) return;
    std::vector<std::pair<WideString, WideString>> replacements;
    std::set<WideString> made; // the names given the prefix
    for (const Dcp_Asset& asset : asset_map) {
        // An asset without a path gives no replacement, so a source naming it keeps the
        // identifier.
        if (asset.Paths.empty()) continue;
        WideString path = Dcp_Text(asset.Paths[0].c_str());
        // A relative path lies in the asset map's folder; an absolute one or a URL stays as written.
        if (!prefix.empty() && !path.empty() && path[0] != u'/' && path.find(u':') == WideString::npos) {
            path.insert(0, prefix);
            // Recorded before the path is moved into the replacements, and in its final form,
            // since the check further down looks names up as they stand after the replacement.
            made.insert(path);
        }
        replacements.emplace_back(Dcp_Text(asset.Id.c_str()), std::move(path));
    }
    Resolver->Replace_File_Names(replacements);
    if (prefix.empty()) return;
    // The climb to the asset map's folder is this parser's own: the names it made are let through the resolver's
    // refusal of "..", which still refuses any other climb (and every name stays inside the package root).
    for (const auto& source : Resolver->Sources) {
        // Each name the prefix was added to is judged without it: "../video.mxf" is looked at as
        // "video.mxf" and passes, while "../../x.mxf", made from the path "../x.mxf", still
        // climbs. A single climbing name in any piece leaves the whole source under the resolver's
        // refusal.
        bool own_climb_only = true;
        for (const auto& piece : source->Pieces)
            for (const WideString& name : piece->FileNames)
                if (Cpl_Climbs(made.contains(name) ? WideString(name.substr(prefix.size())) : name))
                    own_climb_only = false;
        if (own_climb_only) source->Names_Built = true;
    }
}

// Writes the count only on success, so on a refusal the caller's value stands, which is what
// Read_Resource relies on when it ignores the result.
bool File_DcpCpl::Read_Repeat_Count(const char* text, std::uint64_t& count) {
    // SMPTE ST 2067-3: a positive integer; anything else (0, a sign, more than a frame count can be) plays once.
    std::uint64_t value = 0;
    // Zero is a valid number for Read_Count and has to be excluded here.
    if (Read_Count(text, value) && value != 0) {
        count = value;
        return true;
    }
    if (!Bad_Repeat_Count_Reported) {
        // One message per playlist, however many resources repeat the mistake.
        Bad_Repeat_Count_Reported = true;
        Add_Conformance_Message("Resource", "RepeatCount is not a positive number below 2^31, read as 1", 1,
                                StreamKind::General, 0);
    }
    return false;
}

// Unlike a repeat count, 0 is accepted: an entry point at the first frame is ordinary. On false
// the caller skips the element, which is then the same as one not written.
bool File_DcpCpl::Read_Frame_Count(const char* text, std::uint64_t& frames) {
    if (Read_Count(text, frames)) return true;
    if (!Bad_Frame_Count_Reported) {
        Bad_Frame_Count_Reported = true;
        Add_Conformance_Message("Resource", "EntryPoint or SourceDuration is negative or too large, read as absent", 1,
                                StreamKind::General, 0);
    }
    return false;
}

// Reads blanks, one optional sign, then digits up to the first other character: " +12 " gives 12,
// and a text without digits gives 0. The count is left untouched when the answer is false.
bool File_DcpCpl::Read_Count(const char* text, std::uint64_t& count) {
    std::string_view digits(text);
    while (!digits.empty() && Cpl_Is_Blank(digits.front()))
        digits.remove_prefix(1);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    std::uint64_t value = 0;
    bool too_large = false;
    for (std::size_t i = 0; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(digits[i] - '0');
        // Tested at each digit, so the value before a step is below 2^31 and ten times it fits
        // easily in 64 bits, however long the text is. 2147483647 passes, 2147483648 is refused.
        if (value > Cpl_Max_Frame_Count) {
            too_large = true;
            break;
        }
    }
    // "-0" is let through as 0; any other negative number is refused.
    if ((negative && value != 0) || too_large) return false;
    count = value;
    return true;
}

// Makes both a source of the resolver and a stream of this parser from one time code, with the
// same fields and the same ID.
void File_DcpCpl::Read_Time_Code(const tinyxml2::XMLElement* element) {
    auto source = std::make_unique<Referenced_Source>();
    source->StreamKind = static_cast<std::int32_t>(StreamKind::Other);
    source->Fields["Type"] = u"Time code";
    source->Fields["Format"] = u"CPL TC";
    source->Fields["TimeCode_Stripped"] = u"Yes";
    bool drop_frame = false;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* text = child->GetText();
        if (!text) continue;
        if (Xml_Is_Element(child, "TimecodeDropFrame", Root_Ns))
            drop_frame = std::string_view(text) != "0";
        else if (Xml_Is_Element(child, "TimecodeRate", Root_Ns))
            source->Fields["FrameRate"] = Dcp_Text(text);
        else if (Xml_Is_Element(child, "TimecodeStartAddress", Root_Ns))
            source->Fields["TimeCode_FirstFrame"] = Dcp_Text(text);
    }
    // Drop-frame time code is written with ";" before the frames (SMPTE ST 12-1).
    if (drop_frame) {
        // Done after the loop because the drop-frame flag may follow the start address in the
        // document. In "01:00:00:00", 11 characters long, index 8 is the separator before the
        // frames, giving "01:00:00;00"; a shorter text is left as written.
        const auto first = source->Fields.find("TimeCode_FirstFrame");
        if (first != source->Fields.end() && first->second.size() >= 11 && first->second[8] != u';')
            first->second[8] = u';';
    }
    const std::uint64_t id = Resolver->Count_Sources() + 1;
    source->StreamID = id;
    // Copied because the source is given away on the next line, while the stream still needs the
    // fields.
    const std::map<std::string, WideString> fields = source->Fields;
    // A source the resolver refuses gets no stream either, so no stream carries an ID without a
    // source behind it.
    if (!Resolver->Add_Source(std::move(source))) return;
    const std::uint64_t position = Create_Stream(StreamKind::Other);
    Fill_Field_By_Name(StreamKind::Other, position, "ID", vosk::Make_WideString_Int64u(id));
    for (const auto& [name, value] : fields)
        Fill_Field_By_Name(StreamKind::Other, position, name.c_str(), value);
}

// Keeps, by descriptor Id, the Rsiz of the JPEG 2000 sub-descriptors, which Test_File_Header turns
// into profile names once the whole playlist is read.
void File_DcpCpl::Read_Essence_Descriptors(const tinyxml2::XMLElement* list) {
    for (const tinyxml2::XMLElement* descriptor = list->FirstChildElement(); descriptor;
         descriptor = descriptor->NextSiblingElement()) {
        if (!Cpl_Named(descriptor, "EssenceDescriptor")) continue;
        auto node = std::make_unique<Dcp_Descriptor_Node>();
        std::string id;
        for (const tinyxml2::XMLElement* child = descriptor->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            if (Cpl_Named(child, "Id")) {
                if (child->GetText()) id = child->GetText();
                continue;
            }
            if (!Cpl_Named(child, "m:RGBADescriptor") && !Cpl_Named(child, "m:CDCIDescriptor")) continue;
            for (const tinyxml2::XMLElement* subs = child->FirstChildElement(); subs;
                 subs = subs->NextSiblingElement()) {
                if (!Cpl_Named(subs, "m:SubDescriptors")) continue;
                for (const tinyxml2::XMLElement* sub = subs->FirstChildElement(); sub;
                     sub = sub->NextSiblingElement()) {
                    // A node is added for each sub-descriptor, whatever its type; those without a
                    // readable "m:Rsiz" keep the initial value.
                    auto sub_node = std::make_unique<Dcp_Descriptor_Node>();
                    if (Cpl_Named(sub, "m:JPEG2000PictureSubDescriptor"))
                        for (const tinyxml2::XMLElement* item = sub->FirstChildElement(); item;
                             item = item->NextSiblingElement())
                            if (Cpl_Named(item, "m:Rsiz") && item->GetText())
                                sub_node->Rsiz = Cpl_Rsiz(item->GetText());
                    node->Children.push_back(std::move(sub_node));
                }
            }
        }
        // Stored after the children are read, as the Id may come after the picture descriptor.
        // Without an Id no resource could refer to it, so it is dropped; a repeated Id replaces
        // the earlier descriptor.
        if (!id.empty()) Descriptors[id] = std::move(node);
    }
}

// Makes one piece of a track from a resource. Its elements are taken in whatever order they come,
// and those without text or outside the playlist's namespace are skipped.
std::unique_ptr<Referenced_Source_Piece> File_DcpCpl::Read_Resource(const tinyxml2::XMLElement* resource) {
    auto piece = std::make_unique<Referenced_Source_Piece>();
    WideString resource_id;
    bool resource_id_read = false;
    for (const tinyxml2::XMLElement* child = resource->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const char* text = child->GetText();
        const char* child_ns = nullptr;
        const std::string_view local = Xml_Get_Element_Namespace(child, child_ns);
        if (!text || !child_ns || Root_Ns != child_ns) continue;
        std::uint64_t frames = 0;
        if (local == "EditRate") {
            piece->EditRate = Cpl_Edit_Rate(text);
        } else if (local == "EntryPoint") {
            if (!Read_Frame_Count(text, frames)) continue;
            piece->Entry_Frame = frames;
            // The duration came first and the end was computed without the entry point, so it is
            // moved now. In the usual order EntryPoint 24 is already held when SourceDuration 48
            // arrives, and the end is 72.
            if (piece->End_Frame != No_Value) piece->End_Frame += frames;
        } else if (local == "Id") {
            // The first Id with text is kept; it matters only when no track file is named.
            if (!resource_id_read) {
                resource_id = Dcp_Text(text);
                resource_id_read = true;
            }
        } else if (local == "SourceDuration") {
            if (!Read_Frame_Count(text, frames)) continue;
            piece->End_Frame = piece->Entry_Frame + frames;
        } else if (local == "RepeatCount") {
            Read_Repeat_Count(text, piece->Repeat_Count);
        } else if (local == "SourceEncoding") {
            // Matched later against the Ids of the essence descriptors, to give the piece its JPEG
            // 2000 profile.
            piece->Encoding_IDs.emplace_back(text);
        } else if (local == "TrackFileId") {
            piece->FileNames.push_back(Dcp_Text(text));
        }
    }
    // Ensures that the piece has a name to look up in the asset map; the name is empty if the
    // resource has no Id either.
    if (piece->FileNames.empty()) piece->FileNames.push_back(resource_id);
    return piece;
}

// Adds the source of one track and raises the count only if the resolver took it: the counts are
// used to find where each reel or segment begins among the sources, and an uncounted or
// overcounted one would shift all that follow.
void File_DcpCpl::Read_Track(const tinyxml2::XMLElement* track, std::uint64_t& count) {
    // Tested before anything is read, so the resources of a track that will be refused are not
    // gathered.
    if (Resolver->Count_Sources() >= File__References_Resolver::Max_Sources) {
        Resolver->Add_Source(std::make_unique<Referenced_Source>()); // counted: the resolver says so once
        return;
    }
    auto source = std::make_unique<Referenced_Source>();
    const char* track_ns = nullptr;
    const std::string_view local = Xml_Get_Element_Namespace(track, track_ns);
    const std::string_view ns = track_ns ? track_ns : "";
    // The tracks of a DCP reel are in the playlist's own namespace. IMF sequences are in that of
    // the core constraints, whose edition need not be the playlist's. Other tracks still become
    // sources, with the kind left at its initial value.
    if (!Is_Imf && ns == Root_Ns) {
        if (local == "MainPicture") source->StreamKind = static_cast<std::int32_t>(StreamKind::Video);
        if (local == "MainSound") source->StreamKind = static_cast<std::int32_t>(StreamKind::Audio);
        if (local == "MainSubtitle") source->StreamKind = static_cast<std::int32_t>(StreamKind::Text);
    } else if (Is_Imf && Dcp_Is_Imf_Namespace(ns, dcp_ns::Imf_Core_Part)) {
        if (local == "MainImageSequence") source->StreamKind = static_cast<std::int32_t>(StreamKind::Video);
        if (local == "MainAudioSequence") source->StreamKind = static_cast<std::int32_t>(StreamKind::Audio);
    }

    WideString track_id;
    for (const tinyxml2::XMLElement* child = track->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (Xml_Is_Element(child, "Id", Root_Ns)) {
            if (track_id.empty() && child->GetText()) track_id = Dcp_Text(child->GetText());
        } else if (Is_Imf && Xml_Is_Element(child, "ResourceList", Root_Ns)) {
            for (const tinyxml2::XMLElement* resource = child->FirstChildElement(); resource;
                 resource = resource->NextSiblingElement()) {
                if (!Xml_Is_Element(resource, "Resource", Root_Ns)) continue;
                // Tested before the resource is read, so nothing is built beyond the limit. The
                // break leaves this list only, but a further list of the same track stops at its
                // first resource for the same reason, without a second message.
                if (source->Pieces.size() >= Max_Pieces) {
                    if (!Pieces_Dropped) {
                        Pieces_Dropped = true;
                        Add_Conformance_Message("References",
                                                "More than 1048576 resources in a track, the rest is "
                                                "ignored",
                                                1, StreamKind::General, 0);
                    }
                    break;
                }
                source->Insert_Piece(Read_Resource(resource));
            }
        }
    }
    // The usual case for a DCP, whose tracks have no resource list read here: the asset's own Id
    // is the identifier that the asset map resolves. It also covers an IMF sequence without
    // resources.
    if (source->Pieces.empty()) {
        auto piece = std::make_unique<Referenced_Source_Piece>();
        piece->FileNames.push_back(track_id);
        source->Insert_Piece(std::move(piece));
    }
    // IDs start at 1 and continue across reels, segments and time codes, as Read_Time_Code numbers
    // from the same count.
    source->StreamID = Resolver->Count_Sources() + 1;
    if (Resolver->Add_Source(std::move(source))) ++count;
}

bool File_DcpCpl::Test_File_Header() {
    // The root is looked at before the document is held and parsed: any other document is refused at its start.
    vosk::Xml_Root look;
    if (!Look_Xml_Root(look)) return false;
    const std::string_view ns = look.Namespace();
    // The DCP namespaces are compared whole; for IMF any edition of the part is taken.
    const bool dcp = ns == dcp_ns::Interop_Cpl || ns == dcp_ns::Smpte_Cpl;
    Is_Imf = Dcp_Is_Imf_Namespace(ns, dcp_ns::Imf_Cpl_Part);
    if (look.Local_Name() != "CompositionPlaylist" || (!dcp && !Is_Imf)) {
        Reject_Parser("DcpCpl");
        return false;
    }
    tinyxml2::XMLDocument document;
    if (!Load_Xml_Buffer(document)) return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        Reject_Parser("DcpCpl");
        return false;
    }
    // Must be set before the walk, since the Read_ methods compare each element's namespace with
    // it.
    Root_Ns = ns;
    Accept_Parser("DcpCpl");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", Is_Imf ? u"IMF CPL" : u"DCP CPL");
    if (Per_File_Config) Per_File_Config->Set_File_Id_OnlyRoot(false);
    // Created before the walk: Read_Time_Code and Read_Track use Resolver without a test.
    Create_Resolver(this, Per_File_Config);

    const char* const list_name = Is_Imf ? "SegmentList" : "ReelList";
    const char* const part_name = Is_Imf ? "Segment" : "Reel";
    const char* const tracks_name = Is_Imf ? "SequenceList" : "AssetList";
    // How many sources each reel or segment added, in document order.
    std::vector<std::uint64_t> counts;
    // The references of reels and segments begin after what came before the first of them (a time code); a
    // time code met after that leaves the tracks unjoined.
    std::uint64_t first_track = No_Value;
    bool time_code_among_tracks = false;
    for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (!child->Name()) continue;
        if (Is_Imf && Xml_Is_Element(child, "CompositionTimecode", Root_Ns)) {
            // Becomes true once a time code follows the first reel or segment, and stays so.
            time_code_among_tracks = time_code_among_tracks || first_track != No_Value;
            Read_Time_Code(child);
        }
        if (Is_Imf && Cpl_Named(child, "EssenceDescriptorList")) Read_Essence_Descriptors(child);
        if (!Xml_Is_Element(child, list_name, Root_Ns)) continue;
        for (const tinyxml2::XMLElement* part = child->FirstChildElement(); part; part = part->NextSiblingElement()) {
            if (!Xml_Is_Element(part, part_name, Root_Ns)) continue;
            std::uint64_t count = 0;
            // Set before the first part adds anything. With one time code and then two segments of
            // two tracks each, the time code is source 0, first_track is 1 and the counts are 2
            // and 2.
            if (first_track == No_Value) first_track = Resolver->Count_Sources();
            for (const tinyxml2::XMLElement* tracks = part->FirstChildElement(); tracks;
                 tracks = tracks->NextSiblingElement()) {
                if (!Xml_Is_Element(tracks, tracks_name, Root_Ns)) continue;
                for (const tinyxml2::XMLElement* track = tracks->FirstChildElement(); track;
                     track = track->NextSiblingElement()) {
                    const char* track_ns = nullptr;
                    const std::string_view local = Xml_Get_Element_Namespace(track, track_ns);
                    // A marker sequence labels points in time and names no track file, so it makes
                    // no source.
                    if (track_ns && local != "MarkerSequence") Read_Track(track, count);
                }
            }
            // Kept even when 0, so that an empty reel or segment still holds its place in the
            // sequence.
            counts.push_back(count);
        }
    }

    // The join takes the tracks as one unbroken run from first_track, cut up by the counts. A time
    // code source inside that run would put each later cut one place off, so the sources then stay
    // separate.
    if (!time_code_among_tracks) Resolver->Merge_Sources_By_Segment(counts, first_track == No_Value ? 0 : first_track);

    // The package's asset map gives the files of the track-file identifiers (also when this playlist is itself
    // a reference of the package's packing list or asset map).
    // A playlist kept in a folder of its own finds the asset map at the package root above it, whose paths lie
    // there: the track files are named from the playlist's folder, inside that root.
    const Dcp_Asset_Map_Place asset_map = Dcp_Find_Asset_Map(*this, Asset_Map_Parent_Levels);
    // Without an asset map, or when it does not open as one, the sources keep the identifiers as
    // names.
    if (!asset_map.Name.empty())
        if (const auto companion =
                Dcp_Open_Companion(*this, asset_map.Name, asset_map.Root, u"DcpAm", u"DCP AM", u"IMF AM"))
            if (const auto* parsed = dynamic_cast<const File_DcpAm*>(companion->Result_Parser())) {
                Apply_Asset_Map(parsed->Assets, asset_map.Prefix);
                // Names beginning with the prefix lie outside the playlist's folder, so the folder
                // they must stay in becomes the package root.
                if (!asset_map.Root.empty()) Resolver->Package_Folder = asset_map.Root;
            }
    Resolver->Pieces_Per_File = true;

    // The JPEG 2000 profile of each essence descriptor (its last sub-descriptor that gives one).
    std::map<std::string, std::string> profiles;
    // 0xFFFF marks a sub-descriptor that gave no Rsiz. The children are visited in order and each
    // assignment replaces the one before, so the last that gives a profile counts.
    for (const auto& [id, node] : Descriptors)
        for (const auto& child : node->Children)
            if (child->Rsiz != 0xFFFF) profiles[id] = Get_Jpeg2000_Rsiz_Name(child->Rsiz);
    // The keys are descriptor Ids, the same identifiers that the pieces hold from
    // "SourceEncoding".
    if (!profiles.empty()) Resolver->Set_Piece_Fields_By_Encoding(profiles, "Format_Profile");

    // The whole document is read.
    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    return true;
}

void File_DcpCpl::Conclude_Streams() {
    // Left until here because the names must first have been replaced and the tracks joined by
    // Test_File_Header.
    Open_Referenced_Sources();
}

std::int64_t File_DcpCpl::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    // The playlist holds no media data of its own, so a seek is handed on to the sources; the
    // third argument plays no part.
    return Seek_Referenced_Sources(method, value);
}

} // namespace orbicle
