// File_SmpteSt0302: AES3 audio in MPEG transport stream PES packets (SMPTE ST 302). Each packet holds a 4-byte
// header and groups of two bit-reversed samples of a channel pair with their auxiliary bits; the samples are
// rebuilt as little-endian PCM and fed to two candidates, a burst parser (compressed audio in the AES3 channels)
// and a PCM parser. The first candidate that accepts stays and describes the stream.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orbicle {

class File_SmpteSt0302 : public File__Analyze {
public:
    File_SmpteSt0302();
    ~File_SmpteSt0302() override;

    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;

    // From the latest packet header.
    std::uint16_t Audio_Packet_Size = 0;
    std::uint8_t Channel_Code = 0; // channels = 2 x code + 2
    std::uint8_t Bits_Code = 0;    // bits = 16 + 4 x code

private:
    // Whether the samples of the packet must be rebuilt: for this parser's demux output, its trace, or a candidate
    // that reads them.
    bool Samples_Are_Read() const;

    std::vector<std::unique_ptr<File__Analyze>> Candidates;
    std::vector<std::uint8_t> Samples; // the block of the packet being parsed, kept for the next
};

// The samples of a ST 302 payload: groups of 5, 6 or 7 bytes (bits code 0, 1, 2) whose bytes are bit-reversed, two
// samples with 4 auxiliary bits each, written as two little-endian samples of 2, 2.5 or 3 bytes. out holds
// size / (bits code + 5) x (bits code + 4) bytes.
void Unpack_Aes3_Groups(const std::uint8_t* in, std::uint64_t size, std::uint8_t bits_code, std::uint8_t* out);

} // namespace orbicle
