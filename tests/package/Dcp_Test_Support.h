// Documents of DCP and IMF packages written by the tests: asset maps, packing lists and composition playlists of
// each namespace, with the assets, reels, segments and resources a test needs.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dcp_test {

// Builds the XML text of asset maps, packing lists and composition playlists by joining strings,
// and returns it to the caller. Fragments nest by hand: resources go into Imf_Sequence, the
// sequences of one segment are joined into a single string for Imf_Cpl, and the text of
// Imf_Time_Code can be handed to Imf_Cpl as what comes before its segment list. Values are
// inserted without XML escaping, so an "&" or "<" in an argument reaches the document as markup.
// Identifiers come from Uuid with fixed number ranges, which keeps a document's own parts apart
// from the assets a test numbers itself.
inline const std::string Am_Smpte = "http://www.smpte-ra.org/schemas/429-9/2007/AM";
inline const std::string Am_Interop = "http://www.digicine.com/PROTO-ASDCP-AM-20040311#";
inline const std::string Pkl_Imf = "http://www.smpte-ra.org/schemas/2067-2/2016/PKL";
inline const std::string Pkl_Smpte = "http://www.smpte-ra.org/schemas/429-8/2007/PKL";
inline const std::string Pkl_Interop = "http://www.digicine.com/PROTO-ASDCP-PKL-20040311#";
inline const std::string Cpl_Imf = "http://www.smpte-ra.org/schemas/2067-3/2016";
inline const std::string Cpl_Smpte = "http://www.smpte-ra.org/schemas/429-7/2006/CPL";
inline const std::string Cpl_Interop = "http://www.digicine.com/PROTO-ASDCP-CPL-20040511#";
inline const std::string Core_Constraints = "http://www.smpte-ra.org/schemas/2067-2/2013";

// Has to stay at the very start of each document: XML allows no text, not even a blank, before its
// declaration.
inline const std::string Xml_Head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

// An identifier of the urn:uuid form, told apart by its number.
inline std::string Uuid(int number) {
    // Pads to the 12 digits of the last group: 901 has three digits, so nine zeros precede it. A
    // 32-bit int takes at most 11 characters with its sign, so the subtraction below cannot wrap.
    std::string digits = std::to_string(number);
    return "urn:uuid:00000000-0000-0000-0000-" + std::string(12 - digits.size(), '0') + digits;
}

// The identifier is written as given, so the caller passes the whole urn:uuid text, as Uuid
// returns it.
struct Am_Asset {
    std::string Id;
    std::vector<std::string> Paths; // one chunk each
    // When false the element is left out altogether, not written as "false".
    bool Packing_List = false;
};

// The head argument is raw markup placed between the identifier and the asset list, so a test can
// swap the creator, date and issuer for other elements or drop them with an empty string.
inline std::string Asset_Map(const std::vector<Am_Asset>& assets, const std::string& ns = Am_Smpte,
                             const std::string& head = "<Creator>Mastering 1.0</Creator><IssueDate>2024-05-06T07:08:09"
                                                       "+00:00</IssueDate><Issuer>Studio</Issuer>") {
    std::string text = Xml_Head + "<AssetMap xmlns=\"" + ns + "\"><Id>" + Uuid(900) + "</Id>" + head + "<AssetList>";
    for (const Am_Asset& asset : assets) {
        text += "<Asset><Id>" + asset.Id + "</Id>";
        if (asset.Packing_List) text += "<PackingList>true</PackingList>";
        // An asset without paths still gets its chunk list, an empty one.
        text += "<ChunkList>";
        for (const std::string& path : asset.Paths)
            text += "<Chunk><Path>" + path + "</Path><VolumeIndex>1</VolumeIndex></Chunk>";
        text += "</ChunkList></Asset>";
    }
    return text + "</AssetList></AssetMap>\n";
}

struct Pkl_Asset {
    std::string Id;
    std::string Type;
    std::string Original_File_Name;
};

inline std::string Packing_List(const std::vector<Pkl_Asset>& assets, const std::string& ns = Pkl_Imf) {
    std::string text = Xml_Head + "<PackingList xmlns=\"" + ns + "\"><Id>" + Uuid(901) + "</Id><AssetList>";
    for (const Pkl_Asset& asset : assets) {
        // Hash and size are fixed fillers that match no real file. The annotation is written even
        // when the name is empty, unlike the original file name below.
        text += "<Asset><Id>" + asset.Id + "</Id><AnnotationText>" + asset.Original_File_Name +
                "</AnnotationText><Hash>AAAA</Hash><Size>1</Size><Type>" + asset.Type + "</Type>";
        if (!asset.Original_File_Name.empty())
            text += "<OriginalFileName>" + asset.Original_File_Name + "</OriginalFileName>";
        text += "</Asset>";
    }
    return text + "</AssetList></PackingList>\n";
}

// The constructor is not explicit, so a std::string holding a track-file identifier converts to a
// resource with the defaults. Numbers are kept as text, which lets a test write malformed ones.
struct Imf_Resource {
    Imf_Resource(std::string track_file_id, std::string entry_point = "0", std::string source_duration = "",
                 std::string edit_rate = "25 1", std::string source_encoding = "", std::string repeat_count = "")
        : Track_File_Id(std::move(track_file_id)), Entry_Point(std::move(entry_point)),
          Source_Duration(std::move(source_duration)), Edit_Rate(std::move(edit_rate)),
          Source_Encoding(std::move(source_encoding)), Repeat_Count(std::move(repeat_count)) {}
    std::string Track_File_Id;
    std::string Entry_Point;
    std::string Source_Duration;
    std::string Edit_Rate;
    std::string Source_Encoding;
    std::string Repeat_Count;
};

// An empty optional value leaves its element out, while the edit rate is written even if empty.
// The xsi prefix is declared by Imf_Cpl, so the fragment is namespace-correct only inside such a
// playlist.
inline std::string Imf_Resource_Text(const Imf_Resource& resource, int id) {
    std::string text = "<Resource xsi:type=\"TrackFileResourceType\"><Id>" + Uuid(id) + "</Id><EditRate>" +
                       resource.Edit_Rate + "</EditRate><IntrinsicDuration>100</IntrinsicDuration>";
    if (!resource.Entry_Point.empty()) text += "<EntryPoint>" + resource.Entry_Point + "</EntryPoint>";
    if (!resource.Source_Duration.empty()) text += "<SourceDuration>" + resource.Source_Duration + "</SourceDuration>";
    if (!resource.Source_Encoding.empty()) text += "<SourceEncoding>" + resource.Source_Encoding + "</SourceEncoding>";
    if (!resource.Repeat_Count.empty()) text += "<RepeatCount>" + resource.Repeat_Count + "</RepeatCount>";
    return text + "<TrackFileId>" + resource.Track_File_Id + "</TrackFileId></Resource>";
}

// One sequence of a segment: element is "cc:MainImageSequence", "cc:MainAudioSequence" ...
inline std::string Imf_Sequence(const std::string& element, int id, const std::vector<Imf_Resource>& resources) {
    std::string text =
        "<" + element + "><Id>" + Uuid(id) + "</Id><TrackId>" + Uuid(id + 50) + "</TrackId><ResourceList>";
    // Resources are numbered from id * 100 + 1: sequence 2 has track 52 and resources 201, 202 and
    // so on. Sequence 8 would start at 801, the number Imf_Cpl gives its first segment.
    int resource_id = id * 100;
    for (const Imf_Resource& resource : resources)
        text += Imf_Resource_Text(resource, ++resource_id);
    return text + "</ResourceList></" + element + ">";
}

// A playlist of segments, each the sequences given; before: what comes before the segment list (a time code, the
// essence descriptors); core: the namespace of the "cc:" sequences.
inline std::string Imf_Cpl(const std::vector<std::string>& segments, const std::string& before = "",
                           const std::string& ns = Cpl_Imf, const std::string& core = Core_Constraints) {
    std::string text = Xml_Head + "<CompositionPlaylist xmlns=\"" + ns + "\" xmlns:cc=\"" + core +
                       "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><Id>" + Uuid(902) +
                       "</Id><ContentTitle>Title</ContentTitle><EditRate>25 1</EditRate>" + before + "<SegmentList>";
    int id = 0;
    for (const std::string& sequences : segments)
        text += "<Segment><Id>" + Uuid(800 + ++id) + "</Id><SequenceList>" + sequences + "</SequenceList></Segment>";
    return text + "</SegmentList></CompositionPlaylist>\n";
}

// The elements carry no prefix, so they take the default namespace of the playlist they are put
// in.
inline std::string Imf_Time_Code(const std::string& drop_frame, const std::string& rate, const std::string& start) {
    return "<CompositionTimecode><TimecodeDropFrame>" + drop_frame + "</TimecodeDropFrame><TimecodeRate>" + rate +
           "</TimecodeRate><TimecodeStartAddress>" + start + "</TimecodeStartAddress></CompositionTimecode>";
}

// A DCP playlist of reels; each reel's assets as (element, track-file id) pairs.
struct Reel_Asset {
    // Used for both the opening and the closing tag, so it must be a bare element name without
    // attributes.
    std::string Element;
    std::string Id;
};

inline std::string Dcp_Cpl(const std::vector<std::vector<Reel_Asset>>& reels, const std::string& ns = Cpl_Smpte) {
    std::string text = Xml_Head + "<CompositionPlaylist xmlns=\"" + ns + "\"><Id>" + Uuid(903) +
                       "</Id><ContentTitleText>Feature</ContentTitleText><ReelList>";
    // Incremented before use, so the reels are numbered 701, 702 and on. Each asset lasts 48 units
    // at 24 per second, two seconds.
    int id = 0;
    for (const auto& reel : reels) {
        text += "<Reel><Id>" + Uuid(700 + ++id) + "</Id><AssetList>";
        for (const Reel_Asset& asset : reel)
            text += "<" + asset.Element + "><Id>" + asset.Id + "</Id><EditRate>24 1</EditRate><IntrinsicDuration>48" +
                    "</IntrinsicDuration></" + asset.Element + ">";
        text += "</AssetList></Reel>";
    }
    return text + "</ReelList></CompositionPlaylist>\n";
}

} // namespace dcp_test
