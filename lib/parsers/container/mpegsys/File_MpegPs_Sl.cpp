// Stream_id 0xFA: an MPEG-4 SL-packetized stream (ISO/IEC 14496-1 synchronization layer in PES packets). The SL
// packet header is read as the stream's SLConfigDescriptor lays it out, and the rest goes to the stream's parsers:
// the one that the transport stream's initial object descriptor made, else AAC candidates by the stream type.
#include "parsers/container/mpegsys/File_MpegPs.h"

#include "parsers/container/mpeg4/File_Mpeg4_Descriptors.h"

namespace orbicle {

// Builds the list first and starts each parser in one loop, so a parser handed over by the
// transport stream and a freshly created one get the same setup. Type 0x00 yields two candidates,
// and a type not listed leaves the record without parsers.
void File_MpegPs::Start_Sl_Parsers(MpegPs_Stream& record) {
    std::vector<std::unique_ptr<File__Analyze>> made;
    if (Transport_Es_Parser) {
        // Ownership moves into the record and the member is left null. This parser does not pass
        // through Create_Parser, so no demux handover is applied to it here.
        made.push_back(std::move(Transport_Es_Parser));
    } else if (Transport_Stream_Type == 0x00) {
        made.push_back(Create_Parser(Stream_Parser_Kind::Adts));
        made.push_back(Create_Parser(Stream_Parser_Kind::Latm));
    } else if (Transport_Stream_Type == 0x0F) {
        made.push_back(Create_Parser(Stream_Parser_Kind::Adts));
    } else if (Transport_Stream_Type == 0x11) {
        made.push_back(Create_Parser(Stream_Parser_Kind::Latm));
    }
    for (auto& parser : made) {
        if (!parser) continue; // a class this build does not have
        parser->Payload_Encrypted = Payload_Encrypted;
        // The raw pointer has to be taken before the move below, which leaves the local pointer
        // null.
        Start_Sub_Parser(parser.get());
        record.Parsers.push_back(std::move(parser));
    }
}

void File_MpegPs::Read_Sl_Packet_Header() {
    const Mpeg4_SL_Config& config = *Sl_Config;
    bool start = true, ocr = false, idle = false, padding = false;
    std::uint8_t padding_bits = 0;
    Begin_BitReading();
    if (config.useAccessUnitStartFlag)
        Read_Bit_Flag(start, "accessUnitStartFlag");
    else
        start = config.useAccessUnitEndFlag ? Sl_Last_Au_End : true;
    if (config.useAccessUnitEndFlag) Read_Bit_Flag(Sl_Last_Au_End, "accessUnitEndFlag");
    if (config.OCRLength > 0) Read_Bit_Flag(ocr, "OCRflag");
    if (config.useIdleFlag) Read_Bit_Flag(idle, "idleFlag");
    if (config.usePaddingFlag) Read_Bit_Flag(padding, "paddingFlag");
    if (padding) Read_Bits_UInt8(3, padding_bits, "paddingBits");
    // An idle packet, or one with the padding flag set and a padding count of 0, carries no
    // further header fields, so reading stops after the flags.
    if (!idle && (!padding || padding_bits != 0)) {
        if (config.packetSeqNumLength > 0) Skip_Sl_Bits(config.packetSeqNumLength, "packetSequenceNumber");
        if (config.degradationPriorityLength > 0) {
            bool priority = false;
            Read_Bit_Flag(priority, "DegPrioflag");
            if (priority) Skip_Sl_Bits(config.degradationPriorityLength, "degradationPriority");
        }
        if (ocr) Skip_Sl_Bits(config.OCRLength, "objectClockReference");
        if (start) {
            bool dts = false, cts = false, bitrate = false;
            if (config.useRandomAccessPointFlag) Skip_Bit_Flag("randomAccessPointFlag");
            if (config.AU_seqNumLength > 0) Skip_Sl_Bits(config.AU_seqNumLength, "AU_sequenceNumber");
            if (config.useTimeStampsFlag) {
                Read_Bit_Flag(dts, "decodingTimeStampFlag");
                Read_Bit_Flag(cts, "compositionTimeStampFlag");
            }
            if (config.instantBitrateLength > 0) Read_Bit_Flag(bitrate, "instantBitrateFlag");
            if (dts) Skip_Sl_Bits(config.timeStampLength, "decodingTimeStamp");
            if (cts) Skip_Sl_Bits(config.timeStampLength, "compositionTimeStamp");
            if (config.AU_Length > 0) Skip_Sl_Bits(config.AU_Length, "accessUnitLength");
            if (bitrate) Skip_Sl_Bits(config.instantBitrateLength, "instantBitrate");
        }
    }
    End_BitReading();
}

// A field of a bit count that the configuration gives (8 bits of the descriptor: up to 255), read in pieces of at
// most 64 bits.
void File_MpegPs::Skip_Sl_Bits(std::uint8_t count, const char* name) {
    // A count of 150 is read as 64, 64 and 22 bits. The loop also stops once the element is no
    // longer usable, so a truncated header does not keep it going.
    while (count > 64 && Is_Element_Usable()) {
        Skip_Bits_UInt64(64, name);
        count = static_cast<std::uint8_t>(count - 64);
    }
    if (count != 0) Skip_Bits_UInt64(count, name);
}

// The first packet does the one-time setup and starts the parsers. Each packet then has its SL
// header consumed before the demux event and the feed, because both work from the current read
// position and would otherwise take header bits as payload.
void File_MpegPs::Read_Sl_Packetized_Stream() {
    Label_Element("SL-packetized_stream");
    MpegPs_Stream& record = Main_Streams[0xFA];
    if (record.Packet_Count == 0) {
        if (Pes_Input) {
            if (Awaited_Video == 255 && Awaited_Audio == 255) {
                Set_Awaited(0);
                Awaited_Sl = 1;
                record.Stream_Type = Transport_Stream_Type;
            } else if (!Is_Sub_Parser) {
                // With the awaited counts already set and no parent parser, the input stops being
                // treated as PES from a transport stream. Choose_Parsers then takes types and
                // registrations from the records instead of the Transport_ members.
                Set_Awaited(255);
                Pes_Input = false;
            }
        }
        record.First_Packet_Order = First_Packet_Counter++;
        Accept_Program_Stream();
        record.Want_Start_Timestamp = true;
        Start_Sl_Parsers(record);
    }
    ++record.Packet_Count;
    if (Sl_Config) Read_Sl_Packet_Header();
    Emit_Demux_Event(Getter_Position(), Getter_Bytes_Left());
    Feed_Parsers(record, Awaited_Sl);
    Remember_Demux_Resume(0, 0xFA);
}

} // namespace orbicle
