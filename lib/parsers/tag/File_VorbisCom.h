// Vorbis comment blocks (FLAC metadata, the comment headers of Ogg streams): the vendor string becomes the encoder
// fields, the comments fields of up to three streams, pictures Image streams and cover fields, chapter comments a
// Menu stream.
#pragma once

#include "WideStringList.h"
#include "framework/File__Analyze.h"

#include <cstdint>
#include <map>
#include <string>

namespace orbicle {

class File_VorbisCom : public File__Analyze {
public:
    // Set by the creator before feeding: the stream kind of the stream-specific fields (encoder, language, track
    // replay gain), of the per-track fields (track number, ISRC, rating, play data) and of the common tags.
    StreamKind Specific_Stream_Kind = StreamKind::General;
    StreamKind Multiple_Stream_Kind = StreamKind::General;
    StreamKind Common_Stream_Kind = StreamKind::General;

protected:
    void Populate_Streams() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    struct Cover_Record {
        vosk::WideString Mime;
        vosk::WideString Type;
        vosk::WideString File_Link;
        std::string Picture;
    };

    void Read_Vendor(vosk::WideString vendor);
    void Read_Comment(const vosk::WideString& key, const vosk::WideString& written_key, const vosk::WideString& value);
    void Read_Picture_Block(const vosk::WideString& value);
    void Read_Cover(const std::string& key, const vosk::WideString& value);
    void Read_Chapter(const std::string& key, const vosk::WideString& value);
    void Emit_Covers();
    // Parses the bytes as the current element for the duration of the handler.
    template <typename Handler> void Parse_Bytes(const std::string& bytes, Handler handler);

    std::uint32_t Remaining_Comments = 0;
    bool Block_Ended = false; // a comment longer than the block ends it
    vosk::WideString Chapter_Number, Chapter_Time;
    vosk::WideStringList Performers, Artists, Ensembles, Album_Artists;
    std::map<vosk::WideString, Cover_Record> Covers;
};

} // namespace orbicle
