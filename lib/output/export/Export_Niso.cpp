// NISO Z39.87 "Data Dictionary - Technical Metadata for Digital Still Images" in its MIX 2.0 XML form (Library of
// Congress): object, image, capture and assessment metadata of each Image stream.
#include "output/export/Export_Niso.h"

#include "output/External_Metadata_Merge.h"
#include "output/Output_Node.h"
#include "output/Output_Writers.h"
#include "output/Report_Forms.h"
#include "output/export/Export_Namespaces.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"

#include "WideStringList.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orbicle {

namespace {

using vosk::WideString;

// Namespace and schema location, as the Library of Congress publishes them.
constexpr char Mix_Namespace[] = "http://www.loc.gov/mix/v20";
// Second half of the "xsi:schemaLocation" pair that Make_Niso_Root writes: the namespace, one
// blank, then this address. XML Schema reads that attribute as blank-separated pairs, so neither
// half may contain a blank.
constexpr char Mix_Schema_Location[] = "http://www.loc.gov/standards/mix/mix20/mix20.xsd";
// The template asks for an EBUCore wrapper when it opens with one: its tag starts within this many characters.
constexpr std::size_t Niso_EbuCore_Search_Length = 100;
// The headroom 2^b - 1 is written for bit depths that fit 64 bits.
constexpr std::uint64_t Niso_Largest_Headroom_Depth = 63;

// Owns a node tree on every path out of a function, including the early returns of a failed merge.
// Code that hands the tree on must set Node to null, or the destructor deletes nodes that now
// belong to someone else. A holder must not be copied, since both copies would delete the same
// tree.
struct Niso_Root_Holder {
    Output_Node* Node = nullptr;
    ~Niso_Root_Holder() {
        if (Node) Output_Node::Delete(Node);
    }
};

// Reads General stream 0, so the value describes the whole file and is repeated in the document of
// each image.
WideString Niso_General(Orbicle_Internal& analysis, const char16_t* name) {
    return analysis.Get_Field_By_Name(StreamKind::General, 0, name);
}

// Only the two exact spellings are translated; any other text goes out unchanged. The caller skips
// empty values, so an empty byte order is not written.
std::string Niso_Byte_Order(const WideString& endianness) {
    if (endianness == u"Little") return "little endian";
    if (endianness == u"Big") return "big endian";
    return endianness.Encode_Utf8();
}

// "2021:03:04 05:06:07" (the Exif form) and "2021-03-04 05:06:07" both give "2021-03-04T05:06:07".
std::string Niso_Date_Time(const WideString& value) {
    std::string text = value.Encode_Utf8();
    // Each position is tested against the length first, so a short date is converted as far as it
    // reaches: "2021:03" has 7 characters, only index 4 changes, and the result is "2021-03". The
    // colons of the time sit at later positions and stay.
    if (text.size() > 4 && text[4] == ':') text[4] = '-';
    if (text.size() > 7 && text[7] == ':') text[7] = '-';
    if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
    return text;
}

// The characters of a text, each as its own UTF-8 text (a surrogate pair stays one character).
std::vector<std::string> Niso_Characters(const WideString& text) {
    std::vector<std::string> characters;
    for (std::size_t index = 0; index < text.size(); ++index) {
        std::size_t length = 1;
        // A high surrogate forms a pair only when a low surrogate follows within the text; an
        // unpaired one is taken alone. The bound on index + 1 has to come before the read of that
        // unit.
        if (text[index] >= 0xD800 && text[index] < 0xDC00 && index + 1 < text.size() && text[index + 1] >= 0xDC00 &&
            text[index + 1] < 0xE000)
            length = 2;
        characters.push_back(WideString(text.substr(index, length)).Encode_Utf8());
        // The loop advances by one itself, so this skips only the second unit of a pair.
        index += length - 1;
    }
    return characters;
}

// Identifier, size and format name come from the file, byte order and compression from the image
// stream. The section and its identifier type are written in any case, the other elements only
// when there is a value for them.
void Niso_Append_Basic_Digital_Object(Output_Node& root, Orbicle_Internal& analysis, std::uint64_t image) {
    Output_Node* basic = root.Append_Child("mix:BasicDigitalObjectInformation");
    Output_Node* identifier = basic->Append_Child("mix:ObjectIdentifier");
    identifier->Append_Child_Text("mix:objectIdentifierType", "Orbicle");
    const WideString name = Niso_General(analysis, u"CompleteName");
    if (!name.empty()) identifier->Append_Child_Wide("mix:objectIdentifierValue", name);
    const WideString size = Niso_General(analysis, u"FileSize");
    // The parsed number is only a test: a size of 0 writes no element, and otherwise the original
    // text goes into the document.
    if (size.Parse_Int64u()) basic->Append_Child_Wide("mix:fileSize", size);
    if (Niso_General(analysis, u"Format") == u"TIFF")
        basic->Append_Child("mix:FormatDesignation")->Append_Child_Text("mix:formatName", "image/tiff");
    const WideString endianness = analysis.Get_Field_By_Name(StreamKind::Image, image, u"Format_Settings_Endianness");
    if (!endianness.empty()) basic->Append_Child_Text("mix:byteOrder", Niso_Byte_Order(endianness));
    const WideString format = analysis.Get_Field_By_Name(StreamKind::Image, image, u"Format");
    if (!format.empty())
        basic->Append_Child("mix:Compression")
            ->Append_Child_Wide("mix:compressionScheme", format == u"Raw" ? WideString(u"Uncompressed") : format);
}

// Returns before creating a node when size and colour space are all unknown, which keeps an empty
// "mix:BasicImageInformation" out of the document. Width and height are written independently; the
// photometric part needs a colour space.
void Niso_Append_Basic_Image(Output_Node& root, Orbicle_Internal& analysis, std::uint64_t image,
                             const WideString& color_space, const WideString& bit_depth) {
    const WideString width = analysis.Get_Field_By_Name(StreamKind::Image, image, u"Width");
    const WideString height = analysis.Get_Field_By_Name(StreamKind::Image, image, u"Height");
    if (width.empty() && height.empty() && color_space.empty()) return;
    Output_Node* characteristics =
        root.Append_Child("mix:BasicImageInformation")->Append_Child("mix:BasicImageCharacteristics");
    if (!width.empty()) characteristics->Append_Child_Wide("mix:imageWidth", width);
    if (!height.empty()) characteristics->Append_Child_Wide("mix:imageHeight", height);
    if (color_space.empty()) return;
    Output_Node* photometric = characteristics->Append_Child("mix:PhotometricInterpretation");
    photometric->Append_Child_Wide("mix:colorSpace", color_space);
    Output_Node* reference = photometric->Append_Child("mix:ReferenceBlackWhite");
    const std::uint64_t depth = bit_depth.Parse_Int64u();
    // The range test protects the shift: shifting a 64-bit value by 64 or more is undefined in
    // C++. A depth of 8 gives 256 - 1 = 255, a depth of 16 gives 65535. Outside 1 to 63 the text
    // stays empty and the components get a footroom but no headroom.
    const bool headroom = depth >= 1 && depth <= Niso_Largest_Headroom_Depth;
    const std::string headroom_text = headroom ? std::to_string((std::uint64_t(1) << depth) - 1) : std::string();
    // Each character of the colour space stands for one component, so "RGB" at 8 bits gives the
    // components R, G and B, each with footroom 0 and headroom 255.
    for (const std::string& character : Niso_Characters(color_space)) {
        Output_Node* component = reference->Append_Child("mix:Component");
        component->Append_Child_Text("mix:componentPhotometricInterpretation", character);
        component->Append_Child("mix:footroom")->Append_Child_Text("mix:numerator", "0");
        if (headroom) component->Append_Child("mix:headroom")->Append_Child_Text("mix:numerator", headroom_text);
    }
}

// The two early returns keep empty parents out: with no value at all nothing is created, and with
// a date alone there is a general part but no scanner part.
void Niso_Append_Capture(Output_Node& root, Orbicle_Internal& analysis, std::uint64_t image) {
    const WideString date = analysis.Get_Field_By_Name(StreamKind::Image, image, u"Encoded_Date");
    const WideString company = Niso_General(analysis, u"Encoded_Application_CompanyName");
    const WideString library = Niso_General(analysis, u"Encoded_Library_Name");
    const WideString application = Niso_General(analysis, u"Encoded_Application_Name");
    if (date.empty() && company.empty() && library.empty() && application.empty()) return;
    Output_Node* capture = root.Append_Child("mix:ImageCaptureMetadata");
    if (!date.empty())
        capture->Append_Child("mix:GeneralCaptureInformation")
            ->Append_Child_Text("mix:dateTimeCreated", Niso_Date_Time(date));
    if (company.empty() && library.empty() && application.empty()) return;
    Output_Node* scanner = capture->Append_Child("mix:ScannerCapture");
    if (!company.empty()) scanner->Append_Child_Wide("mix:scannerManufacturer", company);
    if (!library.empty()) scanner->Append_Child("mix:ScannerModel")->Append_Child_Wide("mix:scannerModelName", library);
    if (!application.empty())
        scanner->Append_Child("mix:ScanningSystemSoftware")->Append_Child_Wide("mix:scanningSoftwareName", application);
}

void Niso_Append_Assessment(Output_Node& root, Orbicle_Internal& analysis, std::uint64_t image,
                            const WideString& color_space, const WideString& bit_depth) {
    const WideString density_x = analysis.Get_Field_By_Name(StreamKind::Image, image, u"Density_X");
    const WideString density_y = analysis.Get_Field_By_Name(StreamKind::Image, image, u"Density_Y");
    if (density_x.empty() && density_y.empty() && color_space.empty()) return;
    Output_Node* assessment = root.Append_Child("mix:ImageAssessmentMetadata");
    if (!density_x.empty() || !density_y.empty()) {
        Output_Node* metrics = assessment->Append_Child("mix:SpatialMetrics");
        const WideString unit = analysis.Get_Field_By_Name(StreamKind::Image, image, u"Density_Unit");
        // A unit that is set but is neither "dpi" nor "dpcm" writes no unit element; the sampling
        // frequencies still follow.
        if (unit.empty())
            metrics->Append_Child_Text("mix:samplingFrequencyUnit", "no absolute unit of measurement");
        else if (unit == u"dpi")
            metrics->Append_Child_Text("mix:samplingFrequencyUnit", "in.");
        else if (unit == u"dpcm")
            metrics->Append_Child_Text("mix:samplingFrequencyUnit", "cm");
        if (!density_x.empty()) Append_Niso_Rational(*metrics->Append_Child("mix:xSamplingFrequency"), density_x);
        if (!density_y.empty()) Append_Niso_Rational(*metrics->Append_Child("mix:ySamplingFrequency"), density_y);
    }
    if (color_space.empty()) return;
    Output_Node* encoding = assessment->Append_Child("mix:ImageColorEncoding");
    // Uses the same split as the component list, so the sample count and the components agree even
    // for characters outside the basic plane. "RGB" at 8 bits gives the value 8 three times and 3
    // samples per pixel.
    const std::size_t samples = Niso_Characters(color_space).size();
    if (!bit_depth.empty() && samples) {
        Output_Node* bits = encoding->Append_Child("mix:BitsPerSample");
        for (std::size_t sample = 0; sample < samples; ++sample)
            bits->Append_Child_Wide("mix:bitsPerSampleValue", bit_depth);
        bits->Append_Child_Text("mix:bitsPerSampleUnit", "integer");
    }
    encoding->Append_Child_Text("mix:samplesPerPixel", std::to_string(samples));
}

// The "mix:Extension" of the user's metadata, or null after the log message of a failed merge.
Output_Node* Niso_Make_Extension(Orbicle_Internal& analysis, const WideString& metadata_table,
                                 const WideString& metadata_template, bool& failed) {
    Global_Config& config = Global_Config::Instance();
    WideString file_name = Niso_General(analysis, u"FileName");
    const WideString extension = Niso_General(analysis, u"FileExtension");
    if (!extension.empty()) file_name += u"." + extension;
    if (file_name.empty()) {
        config.Send_Log_Event_Narrow(0xC0, 0xFF, 0, "File name not found in external metadata file");
        // Both null returns set this flag, and the caller tests the flag, not the pointer, to give
        // up the whole report.
        failed = true;
        return nullptr;
    }
    Niso_Root_Holder holder{Output_Node::Construct_Name_Only("mix:Extension")};
    // Points at the extension node or, with a wrapper, at its child. The holder owns the tree in
    // both cases, so target is never deleted on its own.
    Output_Node* target = holder.Node;
    const std::size_t wrapper = metadata_template.find(u"<ebucore:ebuCoreMain");
    // A tag first found at position 100 or later does not count as an opening wrapper; the merge
    // then receives the extension node itself.
    if (wrapper != WideString::npos && wrapper < Niso_EbuCore_Search_Length) {
        target = holder.Node->Append_Child("ebucore:ebuCoreMain");
        target->Append_Attribute("xmlns:dc", Dublin_Core_Namespace);
        target->Append_Attribute("xmlns:ebucore", EbuCore_Namespace);
        target->Append_Attribute("xmlns:xalan", Xalan_Namespace);
        target->Append_Attribute("xmlns:xsi", Schema_Instance_Namespace);
        std::string location(EbuCore_Namespace);
        location.append(" ")
            .append(config.Get_Https() ? "https://" : "http://")
            .append(Ebu_Schema_Host)
            .append(EbuCore_Schema_Path);
        target->Append_Attribute("xsi:schemaLocation", location);
        target->Append_Attribute("version", "1.8");
        target->Append_Attribute("writingLibraryName", "OrbicleLib");
        target->Append_Attribute_Wide("writingLibraryVersion", Library_Version_Number());
        WideString now;
        now.Format_Date_Seconds1970_Int32u(static_cast<std::uint32_t>(Report_Clock_Now()));
        // The cuts below need the date at index 0, so a leading "UTC " is dropped and "Z" added at
        // the end: "UTC 2021-03-04 05:06:07" becomes "2021-03-04 05:06:07Z". The first 10
        // characters are the date, and the rest from index 11 is "05:06:07Z". A text of 11
        // characters or fewer gives an empty time.
        if (now.compare(0, 4, u"UTC ") == 0) now = now.substr(4) + u"Z";
        target->Append_Attribute_Wide("dateLastModified", now.substr(0, 10));
        target->Append_Attribute_Wide("timeLastModified", now.size() > 11 ? now.substr(11) : WideString());
    }
    vosk::WideStringList path;
    path.push_back(u"mix:Extension");
    // The path names both levels whether or not the wrapper node was created above.
    path.push_back(u"ebucore:ebuCoreMain");
    Output_Node* no_slot = nullptr;
    if (!Apply_External_Metadata(file_name, metadata_table, metadata_template, path, WideString(), target, no_slot)) {
        failed = true;
        return nullptr;
    }
    // Ownership passes to the caller only once the merge has succeeded; clearing Node keeps the
    // destructor from deleting the returned tree.
    Output_Node* extension_node = holder.Node;
    holder.Node = nullptr;
    return extension_node;
}

WideString Niso_Render(Output_Node& root) {
    WideString text;
    text.Decode_Utf8(Render_Node_As_Xml(root, 0, true, true));
    return text;
}

} // namespace

Output_Node* Make_Niso_Root() {
    Output_Node* root = Output_Node::Construct_Name_Only("mix:mix");
    root->Append_Attribute("xmlns:mix", Mix_Namespace);
    root->Append_Attribute("xmlns:xsi", Schema_Instance_Namespace);
    std::string location(Mix_Namespace);
    location.append(" ").append(Mix_Schema_Location);
    root->Append_Attribute("xsi:schemaLocation", location);
    return root;
}

void Append_Niso_Rational(Output_Node& node, const vosk::WideString& value) {
    std::string text = value.Encode_Utf8();
    // Zeros are stripped only from a text with a decimal point; without this test "100" would
    // shrink to "1".
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    // The denominator 10^d as its decimal text, exact for any number of decimals.
    std::string denominator;
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        // Must be computed before the point is erased, because the length still counts it: "2.54"
        // has 4 characters with the point at index 1, so 4 - 1 - 1 = 2 zeros give "100", and the
        // erase then leaves "254".
        denominator = "1" + std::string(text.size() - point - 1, '0');
        text.erase(point, 1);
    }
    node.Append_Child_Text("mix:numerator", text);
    if (!denominator.empty()) node.Append_Child_Text("mix:denominator", denominator);
}

vosk::WideString Compose_Niso_Report(Orbicle_Internal& analysis, const vosk::WideString& metadata_table,
                                     const vosk::WideString& metadata_template) {
    WideString result;
    const std::uint64_t images = analysis.Get_Stream_Count(StreamKind::Image);
    for (std::uint64_t image = 0; image < images; ++image) {
        Niso_Root_Holder root{Make_Niso_Root()};
        Niso_Root_Holder extension;
        if (!metadata_table.empty() && !metadata_template.empty()) {
            bool failed = false;
            // Built again for each image, since each document takes over its own extension tree.
            extension.Node = Niso_Make_Extension(analysis, metadata_table, metadata_template, failed);
            // A failed merge for one image also discards the documents already rendered for
            // earlier ones.
            if (failed) return {};
        }
        const WideString color_space = analysis.Get_Field_By_Name(StreamKind::Image, image, u"ColorSpace");
        const WideString bit_depth = analysis.Get_Field_By_Name(StreamKind::Image, image, u"BitDepth");
        Niso_Append_Basic_Digital_Object(*root.Node, analysis, image);
        Niso_Append_Basic_Image(*root.Node, analysis, image, color_space, bit_depth);
        Niso_Append_Capture(*root.Node, analysis, image);
        Niso_Append_Assessment(*root.Node, analysis, image, color_space, bit_depth);
        if (extension.Node) {
            // The root owns the extension from here on, so the holder has to let go of it;
            // otherwise the tree would be deleted twice at the end of the iteration.
            root.Node->Adopt_Child(extension.Node);
            extension.Node = nullptr;
        }
        result += Niso_Render(*root.Node);
    }
    if (result.empty()) {
        Niso_Root_Holder root{Make_Niso_Root()};
        result = Niso_Render(*root.Node) + u"\n";
    }
    // Converted once over the joined text, after all documents are in place, so the code above can
    // work with plain "\n".
    const WideString separator = Global_Config::Instance().Get_LineSeparator();
    if (separator != u"\n") result.Replace_Text(u"\n", separator, 0, WideString::Option_All);
    return result;
}

} // namespace orbicle
