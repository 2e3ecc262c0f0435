// Fuzz target of the external-metadata merge: the input, cut at its first zero byte, is the CSV table and the XML
// template (both as UTF-8); the merge runs for the file "clip.dv" into an EBUCore-shaped tree with its format node,
// and the tree is written as XML or as JSON.
#include "Fuzz_Support.h"

#include "output/External_Metadata_Merge.h"
#include "output/Output_Node.h"
#include "output/Output_Writers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(text, 0, size);
    const std::size_t csv_size = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : size;
    const std::size_t template_start = zero ? csv_size + 1 : size;
    vosk::WideString csv;
    csv.Decode_Utf8_Range(text, 0, csv_size);
    vosk::WideString template_text;
    template_text.Decode_Utf8_Range(text, template_start, size - template_start);

    vosk::WideStringList paths;
    paths.push_back(u"ebucore:ebuCoreMain");
    paths.push_back(u"ebucore:coreMetadata");
    orbicle::Output_Node target("ebucore:coreMetadata", "", false);
    orbicle::Output_Node* format = new orbicle::Output_Node("ebucore:format", "", false);
    format->Append_Child_Text("ebucore:containerFormat", "DV");
    orbicle::Output_Node* slot = format;
    orbicle::Apply_External_Metadata(u"clip.dv", csv, template_text, paths, u"ebucore:format", &target, slot);
    // A tree is consumed by its writer: the merged tree goes to one of the two, chosen by the table's length.
    const std::string written = csv_size % 2 ? orbicle::Render_Node_As_Json(target, 0, true, true, true)
                                             : orbicle::Render_Node_As_Xml(target, 0, false, true);
    trelvox_fuzz::Consume(written.data(), written.size());
    if (slot) orbicle::Output_Node::Delete(slot);
    return 0;
}
