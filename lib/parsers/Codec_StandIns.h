// Minimal codec parsers for the streams that Ogg and the containers around it hand over: each accepts its first
// packet, creates one stream of its kind with its format name and is then filled. Vorbis and Opus also read the
// channel count and sampling rate of their identification header. They keep their class names and settings, so
// the full parsers take their place without touching the callers.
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

class File_Vorbis : public Codec_StandIn {
public:
    File_Vorbis() : Codec_StandIn(StreamKind::Audio, u"Vorbis") {}

protected:
    void Read_First_Packet() override;
};

class File_Opus : public Codec_StandIn {
public:
    File_Opus() : Codec_StandIn(StreamKind::Audio, u"Opus") {}

protected:
    void Read_First_Packet() override;
};

class File_Speex : public Codec_StandIn {
public:
    File_Speex() : Codec_StandIn(StreamKind::Audio, u"Speex") {}
};

class File_Celt : public Codec_StandIn {
public:
    File_Celt() : Codec_StandIn(StreamKind::Audio, u"CELT") {}
};

class File_Theora : public Codec_StandIn {
public:
    File_Theora() : Codec_StandIn(StreamKind::Video, u"Theora") {}
};

// Vorbis comments: the vendor string and "NAME=value" entries. The encoder goes to the specific kind, the
// language to the per-stream kind, every other entry to the common kind; a picture entry becomes an Image stream.
class File_VorbisCom : public File__Analyze {
public:
    File_VorbisCom();

    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    StreamKind Specific_Stream_Kind = StreamKind::None;
    StreamKind Multiple_Stream_Kind = StreamKind::General;
    StreamKind Common_Stream_Kind = StreamKind::General;
};

} // namespace orbicle
