// Fuzz target of the audio tag parsers, fed as their hosts feed them: the exact bytes of one tag in one buffer,
// then the finish. The first input byte chooses the parser: its low three bits ID3v2, ID3v1, APE, Lyrics3,
// Lyrics3 v2 (both with the tag's size as total size) or Vorbis comments (5 to 7), whose stream kinds come from the
// byte's upper bits; the rest of the input is the tag.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Tag_Parsers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    using orbicle::StreamKind;
    using orbicle::Tag_Kind;
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    Fuzz_Plan plan;
    plan.Source = data + 1;
    plan.Source_Size = size - 1;

    static constexpr Tag_Kind Kinds[] = {Tag_Kind::Id3v2, Tag_Kind::Id3, Tag_Kind::ApeTag, Tag_Kind::Lyrics3,
                                         Tag_Kind::Lyrics3v2};
    static constexpr StreamKind Streams[] = {StreamKind::General, StreamKind::Audio, StreamKind::Video,
                                             StreamKind::Text};
    std::unique_ptr<orbicle::File__Analyze> parser;
    const unsigned which = choice & 7;
    if (which < 5) {
        parser = orbicle::Make_Tag_Parser_Of_Kind(Kinds[which], plan.Source_Size);
    } else {
        const StreamKind specific = Streams[choice >> 3 & 3];
        parser = orbicle::Make_VorbisCom_Parser(specific, (choice & 0x20) ? specific : StreamKind::General,
                                                (choice & 0x40) ? specific : StreamKind::General);
    }

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    std::string trace_text;
    const Trace_Scope trace(plan);
    Feed_Sub_Parser_Frames(*parser, plan, config, trace_text);
    Read_All_Fields(*parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
