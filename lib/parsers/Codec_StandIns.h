// Minimal codec parsers for the streams that Ogg and the containers around it hand over: each accepts its first
// packet, creates one stream of its kind with its format name and is then filled. They keep their class names and
// settings, so the full parsers take their place without touching the callers.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class Codec_StandIn : public File__Analyze {
public:
    Codec_StandIn(StreamKind kind, const char16_t* format);

    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    std::uint64_t Packets_Seen = 0; // packets handed to the parser

protected:
    // The first packet, after the stream was created (position 0 of the kind).
    virtual void Read_First_Packet() {}

private:
    StreamKind Kind;
    const char16_t* Format;
};

class File_Dirac : public Codec_StandIn {
public:
    File_Dirac() : Codec_StandIn(StreamKind::Video, u"Dirac") {}
    bool Ignore_Sequence_End = false;
};

} // namespace orbicle
