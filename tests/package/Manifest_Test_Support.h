// Helpers of the manifest tests: a manifest parser given a document under a name (in a scratch folder), stopped
// once it has read the document, so that the references it describes can be looked at before the resolver opens
// them.
#pragma once

#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

#include "refs/Refs_Test_Support.h"
#include "support/File_Bytes.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace manifest_test {

// What a parser made of a document.
struct Read_Result {
    std::unique_ptr<orbicle::Analysis_Config> Config = std::make_unique<orbicle::Analysis_Config>();
    std::unique_ptr<orbicle::File__Analyze> Parser;

    bool Accepted() const { return Parser->Is_Accepted(); }
    const orbicle::File__References_Resolver* Resolver() const {
        const auto* owner = dynamic_cast<const orbicle::File__HasReferences*>(Parser.get());
        return owner ? owner->Resolver.get() : nullptr;
    }
    std::size_t Count() const { return Resolver() ? Resolver()->Sources.size() : 0; }
    const orbicle::Referenced_Source& Source(std::size_t i) const { return *Resolver()->Sources.at(i); }
    // The file names of reference i, joined by " ".
    // The reference's names, or, for one made of pieces, each piece's in brackets.
    std::string Names(std::size_t i) const {
        const auto join = [](const vosk::WideStringList& names) {
            std::string text;
            for (const vosk::WideString& name : names)
                text += (text.empty() ? "" : " ") + name.Encode_Utf8();
            return text;
        };
        if (Source(i).Pieces.empty()) return join(Source(i).FileNames);
        std::string text;
        for (const auto& piece : Source(i).Pieces)
            text += (text.empty() ? "[" : " [") + join(piece->FileNames) + "]";
        return text;
    }
    std::string Field(const char* name) const {
        return Parser->Query_Field_By_Name(orbicle::StreamKind::General, 0, name).Encode_Utf8();
    }
};

// The parser P reads the bytes as the file at path (which need not exist), whole, in one buffer.
template <class P> Read_Result Read_Document(const std::string& bytes, const std::string& path = "manifest") {
    Read_Result result;
    result.Parser = std::make_unique<P>();
    result.Parser->Attach_Analysis(result.Config.get(), nullptr);
    result.Parser->Source_Name = refs_test::Wide(path);
    result.Parser->Open_Input(bytes.size());
    result.Parser->Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return result;
}

// The text up to and including the last separator of a name (its folder), and what follows.
inline std::pair<std::string, std::string> Split_Folder(const std::string& name) {
    const std::size_t cut = name.find_last_of("/\\") + 1;
    return {name.substr(0, cut), name.substr(cut)};
}

// DASH manifests whose one Representation lists the segment named by its last segment in a SegmentList, the rest
// of the name in a BaseURL at each level in turn: the MPD, the Period, the AdaptationSet, the Representation.
inline std::vector<std::pair<std::string, std::string>> Dash_Base_Levels(const std::string& url) {
    const std::pair<std::string, std::string> split = Split_Folder(url);
    const std::string base = "<BaseURL>" + split.first + "</BaseURL>";
    const std::string& leaf = split.second;
    const auto manifest = [&](int level) {
        return "<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\">" +
               std::string(level == 0 ? base : "") + "<Period>" + (level == 1 ? base : "") +
               "<AdaptationSet mimeType=\"video/mp2t\">" + (level == 2 ? base : "") +
               "<Representation id=\"1\" bandwidth=\"1\"><SegmentList><SegmentURL media=\"" + leaf +
               "\"/></SegmentList>" + (level == 3 ? base : "") + "</Representation></AdaptationSet></Period></MPD>\n";
    };
    return {{"mpd-base.mpd", manifest(0)},
            {"period-base.mpd", manifest(1)},
            {"set-base.mpd", manifest(2)},
            {"representation-base.mpd", manifest(3)}};
}

} // namespace manifest_test
