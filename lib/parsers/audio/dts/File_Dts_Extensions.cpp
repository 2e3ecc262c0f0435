// DTS frame payloads: the extensions a core frame or a substream asset carries, found by their 32-bit sync words
// on 4-byte boundaries (ETSI TS 102 114 annexes and clauses 6 to 8), with the headers of XBR, XLL, XXCH, XCh and
// X96 read and checked by their CRC-16. Audio is not decoded.
#include "parsers/audio/dts/File_Dts.h"

#include "parsers/audio/dts/Dts_Helpers.h"

#include <cstdio>

namespace orbicle {

namespace {

// Walks the data behind a DTS core header or inside substream assets and records in Presence_Flags
// which extensions it finds. Asset_Sizes drives the walk: Parse_Core_Payload adds what follows the
// core as one entry, and Parse_Extensions goes through the list, sends each sync word to its
// branch or parser and clears the list at the end. The element end, Element_Data_Size, is shared
// state: it is narrowed to an asset or an XLL frame while that is read and must be restored
// afterwards. Where a header carries a CRC, it is checked before the header is read and its flag
// set, and a mismatch leads to a search for the next sync word.
constexpr std::uint32_t Sync_Padding = 0x00000000;
constexpr std::uint32_t Sync_Core = 0x02B09261;
constexpr std::uint32_t Sync_Lbr = 0x0A801921;
constexpr std::uint32_t Sync_X96 = 0x1D95F262;
constexpr std::uint32_t Sync_Xll = 0x41A29547;
constexpr std::uint32_t Sync_Xxch = 0x47004A03;
constexpr std::uint32_t Sync_Xch = 0x5A5A5A5A;
constexpr std::uint32_t Sync_Xbr = 0x655E315E;
constexpr std::uint32_t Sync_Aux = 0x9A1105A0;

struct Extension_Name {
    std::uint32_t Sync;
    const char* Name;
};
// The position in this table is the case label in Parse_Extensions (4 is XLL, 5 is XXCH, 7 is
// XBR), so moving an entry would send its data to the wrong branch.
constexpr Extension_Name Extension_Names[9] = {
    {Sync_Padding, "Padding"},  {Sync_Core, "Core"},
    {Sync_Lbr, "LBR (Low Bit Rate)"}, {Sync_X96, "X96 (96 kHz / 24-bit)"},
    {Sync_Xll, "XLL (LossLess)"}, {Sync_Xxch, "XXCH (More Than 5.1 Channels)"},
    {Sync_Xch, "XCh (6.1 Channels)"}, {Sync_Xbr, "XBR (Extended Bit Rate)"},
    {Sync_Aux, "Aux"}};

// Eight digits and the NUL fit in the buffer. Leading zeros are dropped: 0x02000850 becomes
// "2000850".
std::string Hex_Name(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

} // namespace

void File_Dts::Skip_Rest_Unknown() {
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "(Unknown)");
}

// Extensions are looked for only if the core header announced auxiliary data or extended coding;
// acceptance is tested either way.
void File_Dts::Parse_Core_Payload() {
    Label_Element("Frame");
    Core_Seen = true;
    Presence_Flags |= Has_Core;
    In_Substream_Asset = false;
    if (Core_Aux_Data || Core_Extended_Coding) {
        // Moves over the core audio to the first announced sync word. If there is none, this ends
        // at the element end and no asset is added.
        Skip_To_Next_Sync(true);
        if (Element_Read_Offset < Element_Data_Size)
            Asset_Sizes.push_back(static_cast<std::uint32_t>(Element_Data_Size - Element_Read_Offset));
        Parse_Extensions();
    }
    Accept_After_Core();
}

// Expects the read offset at the start of the first asset. For core data the list holds at most
// the one entry made by Parse_Core_Payload, and no "Asset" level is opened.
void File_Dts::Parse_Extensions() {
    for (const std::uint32_t size : Asset_Sizes) {
        if (Substream_Frame) Push_Element_Named("Asset");
        In_Substream_Asset = Substream_Frame;
        // Too short for a sync word.
        if (size < 4) {
            Skip_Bytes(size, "?");
        } else {
            const std::uint64_t saved_end = Element_Data_Size;
            const std::uint64_t end = Element_Read_Offset + size;
            // An asset that claims more than the element holds is cut to the element: at offset
            // 100 in an element of 300 bytes, a size of 400 leaves the end at 300.
            if (end < Element_Data_Size) Element_Data_Size = end;
            // The sync word is consumed before a parser runs, so the loop advances by at least
            // four bytes even when that parser returns without reading.
            while (Element_Data_Size - Element_Read_Offset >= 4 && Is_Element_Usable()) {
                Push_Element();
                std::uint32_t sync = 0;
                Read_UInt32_BE(sync, "Sync Word");
                // 9 is one past the table and means that the word is not listed; it ends in the
                // default branch.
                std::size_t index = 9;
                for (std::size_t i = 0; i < 9; ++i)
                    if (Extension_Names[i].Sync == sync) index = i;
                if (index < 9)
                    Label_Element(Extension_Names[index].Name);
                else
                    Label_Element(Hex_Name(sync).c_str());
                switch (index) {
                case 0:
                case 8:
                    Skip_To_Next_Sync(true);
                    break;
                // LBR data is flagged by its sync word alone, without a CRC check.
                case 2:
                    if (Is_Element_Usable()) Presence_Flags |= Has_Lbr;
                    Skip_To_Next_Sync(true);
                    break;
                case 3:
                    if (Substream_Frame) {
                        std::uint8_t v = 0;
                        if (Element_Data_Size - Element_Read_Offset >= 1) Peek_UInt8(v);
                        // The top six bits hold the header size minus 1, sync word included. Above
                        // 3, at least one byte is left for the CRC check: 11 means 12 bytes, 8 of
                        // them after the sync word.
                        if ((v >> 2) > 3) {
                            if (Check_Crc16((v >> 2) - 3u) != 0) {
                                if (Trace_Active) Trace_ElementInfo_Add_Text("CRC NOK");
                                Skip_To_Next_Sync(false);
                            } else {
                                if (Is_Element_Usable()) Presence_Flags |= Has_X96;
                                Skip_To_Next_Sync(true);
                            }
                        }
                    } else {
                        std::uint16_t peeked = 0;
                        if (Element_Data_Size - Element_Read_Offset >= 2) Peek_UInt16_BE(peeked);
                        // In a core frame X96 has no header CRC to check here, so its 12-bit size
                        // field must match the data left. Both count the sync word and are one
                        // less than the size: with 196 bytes left r is 199, so f must be 199, and
                        // f - 3 skips those 196 bytes.
                        const std::uint64_t r = Element_Data_Size - Element_Read_Offset + 3;
                        const std::uint64_t f = peeked >> 4;
                        if (r >= 95 && f >= 95 && f == r) {
                            Skip_Bytes(f - 3, "(Not parsed)");
                            if (Is_Element_Usable()) Presence_Flags |= Has_Core_X96;
                            Skip_To_Next_Sync(true);
                        } else {
                            Skip_To_Next_Sync(false);
                        }
                    }
                    break;
                case 4:
                    Parse_Xll();
                    break;
                case 5:
                    Parse_Xxch();
                    break;
                case 6: {
                    std::uint16_t peeked = 0;
                    if (Element_Data_Size - Element_Read_Offset >= 2) Peek_UInt16_BE(peeked);
                    const std::uint64_t r = Element_Data_Size - Element_Read_Offset + 3;
                    const std::uint64_t f = peeked >> 6;
                    // The same test as for X96 with a 10-bit field, but the field may also hold
                    // the full size: with 196 bytes left, both 199 and 200 pass. If fewer than two
                    // bytes were left, the field stays 0 and fails.
                    if (r >= 95 && f >= 95 && (f == r || f == r + 1)) {
                        if (Is_Element_Usable()) Presence_Flags |= Substream_Frame ? Has_Xch : Has_Core_Xch;
                        std::uint8_t arrangement = 0;
                        Begin_BitReading();
                        Skip_Bits_UInt16(10, "Primary Frame Byte Size");
                        Read_Bits_UInt8(4, arrangement, "Extension Channel Arrangement");
                        End_BitReading();
                        if (Element_Read_Offset < Element_Data_Size)
                            Skip_Bytes(Element_Data_Size - Element_Read_Offset, "(Not parsed)");
                        // Only the arrangement from a core frame is kept, since the member
                        // describes the core with its XCh channel.
                        if (!Substream_Frame && Is_Element_Usable()) Core_XCh_AMODE = arrangement;
                        Skip_Padding();
                    }
                    break;
                }
                case 7:
                    Parse_Xbr();
                    break;
                default:
                    Skip_To_Next_Sync(false);
                    break;
                }
                // Keeps the unsigned subtraction in the loop condition from wrapping if a parser
                // went past the end.
                if (Element_Read_Offset > Element_Data_Size) Element_Read_Offset = Element_Data_Size;
                Pop_Element();
            }
            // Gives the element its full length back, so that the next asset is not cut at the end
            // of this one.
            Element_Data_Size = saved_end;
            if (Element_Read_Offset > Element_Data_Size) Element_Read_Offset = Element_Data_Size;
        }
        if (Substream_Frame) Pop_Element();
    }
    // The sizes belong to this frame; left in place they would be applied again to the next one.
    Asset_Sizes.clear();
    In_Substream_Asset = false;
    Accept_After_Extensions();
    if (Element_Data_Size - Element_Read_Offset >= 6) {
        std::uint64_t marker = 0;
        // Peeked and not read, so that without the marker these bytes are still there for
        // Skip_Rest_Unknown.
        Peek_UInt48_BE(marker);
        if (marker == 0x3A429B0A0011) {
            Push_Element_Named("After assets?");
            Push_Element_Named("Header");
            Skip_UInt48_BE("SyncWord");
            Pop_Element();
            Parse_Unknown_Extension();
            Pop_Element();
        }
    }
    Skip_Rest_Unknown();
}

// Searches the 4-byte boundaries of the element for a sync word that may occur here and skips up
// to it, or to the element end if there is none. With fewer than four bytes left it does not move.
// The argument only chooses the trace label.
void File_Dts::Skip_To_Next_Sync(bool known_data) {
    if (Element_Read_Offset > Element_Data_Size || Element_Data_Size - Element_Read_Offset < 4) return;
    const std::uint64_t start = Element_Read_Offset;
    // Rounds up to the boundary, counted from the element start: 10 becomes 12, and 12 stays.
    std::uint64_t at = (start + 3) & ~std::uint64_t{3};
    const std::uint8_t* base = Buffer_Data + Buffer_Cursor;
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    // The bytes are read straight from the buffer, so the search must not go past what is held,
    // even if the element is longer.
    const std::uint64_t end = Element_Data_Size < held ? Element_Data_Size : held;
    const bool core = !Substream_Frame;
    const std::uint8_t ext = Core_Extension_Audio_Id;
    // The first comparison guards the second: the rounding above can put the position past the
    // end, where the subtraction would wrap.
    for (; at <= end && end - at >= 4; at += 4) {
        const std::uint32_t w = static_cast<std::uint32_t>(base[at]) << 24 | base[at + 1] << 16 | base[at + 2] << 8 |
                                base[at + 3];
        if (!core) {
            // Inside a substream any of these three words ends the search.
            if (w == Sync_X96 || w == Sync_Xll || w == Sync_Xxch) break;
        } else {
            // Core audio can contain these patterns by chance, so a word counts only if the core
            // header announced that extension. Type 3 admits both X96 and XCh.
            if (w == Sync_X96 && Core_Extended_Coding && (ext == 2 || ext == 3)) break;
            if (w == Sync_Xxch && Core_Extended_Coding && ext == 6) break;
            if (w == Sync_Xch && Core_Extended_Coding && (ext == 0 || ext == 3)) break;
            if (w == Sync_Aux && Core_Aux_Data) break;
        }
    }
    if (at > end || end - at < 4) at = Element_Data_Size;
    if (at > start) Skip_Bytes(at - start, known_data ? "(Not parsed)" : "(Unknown)");
}

// Skips zero bytes up to the next 4-byte boundary and then whole zero words, stopping at the first
// word that is not zero. Call it right after an extension, so that the next read starts on a sync
// word.
void File_Dts::Skip_Padding() {
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    // The loops below read the buffer directly and rely on the whole element being held.
    if (Element_Data_Size > held) {
        Mark_Data_Untrusted("Invalid padding range");
        return;
    }
    const std::uint8_t* base = Buffer_Data + Buffer_Cursor;
    std::uint64_t at = Element_Read_Offset;
    const std::uint64_t aligned = (at + 3) & ~std::uint64_t{3};
    // From offset 13, bytes 13 to 15 must be zero before words are tested from 16 on. If one is
    // not, the bytes up to 16 are skipped as unknown and the search for padding ends.
    if (aligned != at && aligned <= Element_Data_Size) {
        for (std::uint64_t i = at; i < aligned; ++i)
            if (base[i] != 0) {
                Skip_Bytes(aligned - at, "(Unknown)");
                return;
            }
        at = aligned;
    }
    while (Element_Data_Size - at >= 4 && base[at] == 0 && base[at + 1] == 0 && base[at + 2] == 0 && base[at + 3] == 0)
        at += 4;
    if (at > Element_Read_Offset) Skip_Bytes(at - Element_Read_Offset, "Padding");
}

// Recognises the data by its sync word alone and skips the rest of the element, so nothing can be
// read after it. With fewer than four bytes left it does nothing.
void File_Dts::Parse_Unknown_Extension() {
    if (Element_Data_Size - Element_Read_Offset < 4) return;
    Push_Element();
    std::uint32_t sync = 0;
    Read_UInt32_BE(sync, "Sync Word");
    if (sync == 0x02000850 || (sync >= 0xF14000D1 && sync <= 0xF14000D4)) {
        Label_Element("X?");
        Presence_Flags |= Has_Objects;
    } else if (sync == 0xF14000D0) {
        // This word sets two flags, while the neighbouring values above set only Has_Objects.
        Label_Element("X IMAX?");
        Presence_Flags |= Has_Objects | Has_Imax;
    } else {
        Label_Element(Hex_Name(sync).c_str());
    }
    Skip_Rest_Unknown();
    Pop_Element();
}

// Checks the header CRC, reads the channel set sizes and skips the sets. When it returns early
// without a search, the caller goes on with the four bytes at the read offset as a possible sync
// word.
void File_Dts::Parse_Xbr() {
    if (Element_Data_Size - Element_Read_Offset < 5) return;
    std::uint8_t v = 0;
    Peek_UInt8(v);
    // The top six bits are the header size minus 1, so this refuses headers below 9 bytes and
    // keeps the subtractions of 3 and of 40 below from wrapping.
    if (v < 32) return;
    // One less than the size including the sync word: a first byte of 0x2C gives 11, a header of
    // 12 bytes. The 11 - 3 = 8 bytes after the sync word, CRC included, go through the check.
    const std::uint64_t header_bytes = v >> 2;
    if (Check_Crc16(header_bytes - 3) != 0) {
        if (Trace_Active) Trace_ElementInfo_Add_Text("CRC NOK");
        Skip_To_Next_Sync(false);
        return;
    }
    const std::uint64_t after_sync = Element_Read_Offset;
    if (Is_Element_Usable()) Presence_Flags |= Has_Xbr;
    Push_Element_Named("Header");
    std::uint8_t sets = 0;
    std::uint64_t total = 0;
    std::uint16_t sizes[4] = {};
    Begin_BitReading();
    Skip_Bits_UInt8(6, "HeaderSizeXBR minus 1");
    Read_Bits_UInt8(2, sets, "NumChSetsInXBR minus 1");
    // The two bits read give 0 to 3 for one to four sets, which is the length of the array.
    for (unsigned s = 0; s <= sets; ++s) {
        Read_Bits_UInt16(14, sizes[s], "ChSetFsize minus 1");
        total += sizes[s] + 1u;
    }
    const std::uint64_t used = Bit_Reader_Start_Bits - Bit_Reader.Bits_Remaining;
    // The bits between the sync word and the CRC: for 11 this is 88 - 40 = 48, the 12 bytes
    // without the 4 of the sync word and the 2 of the CRC.
    const std::uint64_t before_crc = header_bytes * 8 - 40;
    if (before_crc > used) {
        const std::uint64_t rest = before_crc - used;
        // Starts at 1 so that a remainder of 8 bits or more, which is not peeked, is labelled
        // unknown. A shorter one counts as padding if it is zero.
        std::uint8_t bits = 1;
        if (rest < 8) Peek_Bits_UInt8(static_cast<std::uint8_t>(rest), bits);
        Skip_Bits(rest, rest < 8 && bits == 0 ? "Padding" : "(Unknown)");
    }
    End_BitReading();
    Skip_UInt16_BE("CRC16Header");
    if (Trace_Active) Trace_FieldInfo_Add_Text("OK");
    Pop_Element();
    // The sets do not fit, so their sizes are not followed; the caller resumes right after the
    // sync word.
    if (Element_Data_Size - Element_Read_Offset < total) {
        Element_Read_Offset = after_sync;
        return;
    }
    for (unsigned s = 0; s <= sets; ++s) {
        Push_Element_Named("Channel Set");
        Skip_Bytes(sizes[s] + 1u, "(Not parsed)");
        Pop_Element();
    }
    Skip_Padding();
}

// Reads the XLL frame in the order its parts depend on each other: the common header gives the
// field widths, the channel set headers give resolution and sampling rate, the NAVI table gives
// the segment sizes, and the segments are then skipped. Once the element end is narrowed to the
// frame, each exit has to restore it.
void File_Dts::Parse_Xll() {
    if (Element_Data_Size - Element_Read_Offset < 5) return;
    std::uint16_t v = 0;
    Peek_UInt16_BE(v);
    // The two bytes hold a 4-bit version, the 8-bit header size minus 1 and four more bits. 0x00F0
    // gives h = 15, a header of 16 bytes with 12 after the sync word. A version other than 0, or a
    // header below 9 bytes, is left to the caller.
    const std::uint64_t h = (v >> 4) & 0xFF;
    if ((v >> 12) != 0 || h < 8) return;
    if (Check_Crc16(h - 3) != 0) {
        if (Trace_Active) Trace_ElementInfo_Add_Text("CRC NOK");
        Skip_To_Next_Sync(false);
        return;
    }
    if (Is_Element_Usable()) Presence_Flags |= Has_Xll;
    const std::uint64_t after_sync = Element_Read_Offset;
    const std::uint64_t saved_end = Element_Data_Size;
    Push_Element_Named("Header");
    std::uint8_t bits4_size = 0, sets = 0, segments = 0, samples = 0, z = 0, mask_bits = 0;
    std::uint32_t frame_size = 0;
    bool scalable = false;
    Begin_BitReading();
    Skip_Bits_UInt8(4, "Version");
    Skip_Bits_UInt8(8, "HeaderSize");
    Read_Bits_UInt8(5, bits4_size, "Bits4FrameFsize");
    // The width itself is read first, minus 1, so the frame size takes 1 to 32 bits.
    Read_Bits_UInt32(static_cast<std::uint8_t>(bits4_size + 1), frame_size, "LLFrameSize minus 1");
    const std::uint64_t n = frame_size;
    // The field is the frame size minus 1 with the sync word included, so n - 3 bytes follow that
    // word: 999 means 1000 bytes, 996 of them after it. Testing n < 6 first keeps n - 3 from
    // wrapping. The element end is still untouched here and needs no restoring.
    if (n < 6 || saved_end - after_sync < n - 3 || !Is_Element_Usable()) {
        End_BitReading();
        Pop_Element();
        Skip_Rest_Unknown();
        return;
    }
    // From here on reads are measured against this frame, so that wrong sizes inside it do not
    // reach the data behind it.
    Element_Data_Size = after_sync + n - 3;
    Read_Bits_UInt8(4, sets, "NumChSetsInFrame");
    ++sets;
    Read_Bits_UInt8(4, segments, "SegmentsInFrame");
    // Segments and samples per segment are stored as powers of two: a field of 3 means 8.
    if (Trace_Active) Trace_FieldInfo_Add_UInt32(1u << segments);
    Read_Bits_UInt8(4, samples, "SmplInSeg");
    if (Trace_Active) Trace_FieldInfo_Add_UInt32(1u << samples);
    Read_Bits_UInt8(5, z, "Bits4SSize");
    // Width in bits of a segment size in the NAVI table, 1 to 32.
    ++z;
    Skip_Bits_UInt8(2, "BandDataCRCEn");
    Read_Bit_Flag(scalable, "ScalableLSBs");
    Read_Bits_UInt8(5, mask_bits, "Bits4ChMask");
    ++mask_bits;
    if (scalable) Skip_Bits_UInt8(4, "FixedLSBWidth");
    const std::uint64_t used = Bit_Reader_Start_Bits - Bit_Reader.Bits_Remaining;
    // The same reckoning as in Parse_Xbr: h = 15 leaves 80 bits, or 10 bytes, between the sync
    // word and the CRC.
    const std::uint64_t before_crc = h * 8 - 40;
    if (before_crc > used) {
        const std::uint64_t rest = before_crc - used;
        std::uint8_t bits = 1;
        if (rest < 8) Peek_Bits_UInt8(static_cast<std::uint8_t>(rest), bits);
        Skip_Bits(rest, rest < 8 && bits == 0 ? "Padding" : "(Unknown)");
    }
    End_BitReading();
    Skip_UInt16_BE("CRC16Header");
    if (Trace_Active) Trace_FieldInfo_Add_Text("OK");
    Pop_Element();

    // The order matters: the skip must run to the narrowed end, so that the caller resumes behind
    // the XLL frame, and only then may the old end come back.
    const auto give_up = [&]() {
        Skip_Rest_Unknown();
        Element_Data_Size = saved_end;
    };
    for (std::uint8_t s = 0; s < sets && Is_Element_Usable(); ++s) {
        if (Element_Data_Size - Element_Read_Offset < 2) return give_up();
        std::uint16_t peeked = 0;
        Peek_UInt16_BE(peeked);
        // Ten bits with the set header size minus 1, CRC included. With l = 29 the CRC check
        // covers 30 bytes, of which the 28 before the CRC hold the fields.
        const std::uint64_t l = peeked >> 6;
        if (Element_Data_Size - Element_Read_Offset < l + 1 || Check_Crc16(l + 1) != 0) return give_up();
        Push_Element_Named("Channel Set");
        const std::uint64_t set_start = Element_Read_Offset;
        std::uint8_t channels = 0, resolution = 0, freq = 0, replacement = 0;
        bool primary = false, embedded = false, mask_enabled = false;
        Begin_BitReading();
        Skip_Bits_UInt16(10, "ChSetHeaderSize");
        Read_Bits_UInt8(4, channels, "ChSetLLChannel");
        ++channels;
        // One bit for each channel, hence the count is the width.
        Skip_Bits_UInt32(channels, "ResidualChEncode");
        Read_Bits_UInt8(5, resolution, "BitResolution");
        ++resolution;
        // Keeps the highest resolution over the channel sets; 0xFF means that none has been read.
        // The frequency index below is kept in the same way.
        if (Is_Element_Usable() && (Lossless_Bit_Resolution == 0xFF || resolution > Lossless_Bit_Resolution))
            Lossless_Bit_Resolution = resolution;
        Skip_Bits_UInt8(5, "BitWidth");
        Read_Bits_UInt8(4, freq, "FreqIndex");
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(Dts_Substream_Sampling_Rates[freq & 15], " Hz");
        if (Is_Element_Usable() && (Lossless_Freq_Index == 0xFF || freq > Lossless_Freq_Index))
            Lossless_Freq_Index = freq;
        Skip_Bits_UInt8(2, "FsInterpolate");
        Read_Bits_UInt8(2, replacement, "ReplacementSet");
        if (replacement != 0) Skip_Bit_Flag("ActiveReplaceSet");
        // One_To_One_Map decides the layout: without it, just the HierChSet flag is present here.
        // With it, the speaker mask follows only if no downmix coefficients are embedded.
        if (One_To_One_Map) {
            Read_Bit_Flag(primary, "PrimaryChSet");
            Read_Bit_Flag(embedded, "DownmixCoeffCodeEmbedded");
            if (embedded) {
                Skip_Bit_Flag("DownmixEmbedded");
                if (primary) Skip_Bits_UInt8(3, "LLDownmixType");
            }
            Skip_Bit_Flag("HierChSet");
            if (!embedded) {
                Read_Bit_Flag(mask_enabled, "ChMaskEnabled");
                if (mask_enabled) {
                    std::uint32_t mask = 0;
                    Read_Bits_UInt32(mask_bits, mask, "Mask");
                    if (Trace_Active)
                        Trace_FieldInfo_Add_Text(
                            Build_Dts_Channel_Positions_Text(static_cast<std::uint16_t>(mask), false, false).c_str());
                }
            }
        } else {
            Skip_Bit_Flag("HierChSet");
        }
        const std::uint64_t used_bits = Bit_Reader_Start_Bits - Bit_Reader.Bits_Remaining;
        const std::uint64_t header_bits = (l + 1 - 2) * 8;
        if (header_bits > used_bits) Skip_Bits(header_bits - used_bits, "(Not parsed)");
        End_BitReading();
        // Goes to the CRC by the declared size, since the fields after the mask are not read one
        // by one.
        Element_Read_Offset = set_start + l + 1 - 2;
        Skip_UInt16_BE("CRC16SubHeader");
        if (Trace_Active) Trace_FieldInfo_Add_Text("OK");
        Pop_Element();
    }
    if (!Is_Element_Usable()) {
        Element_Data_Size = saved_end;
        return;
    }

    // The number of NAVI entries, one for each segment of each channel set: 2 sets with a segments
    // field of 3 give 16.
    std::uint64_t e = std::uint64_t{sets} << segments;
    // Both indexes are checked against the table length, as Lossless_Freq_Index is 0xFF until a
    // set was read.
    if ((Presence_Flags & Has_Core) && Core_Sampling_Frequency < 16 && Lossless_Freq_Index < 16) {
        const std::uint32_t core_rate = Dts_Core_Sampling_Rates[Core_Sampling_Frequency];
        const std::uint32_t lossless_rate = Dts_Substream_Sampling_Rates[Lossless_Freq_Index];
        // A lossless rate above the core rate brings more entries: over a 48000 Hz core, 96000 Hz
        // doubles them and 192000 Hz gives four times as many.
        if (core_rate < lossless_rate) e *= 2u * core_rate < lossless_rate ? 4 : 2;
    }
    // The entries rounded up to whole bytes, plus two bytes of CRC: 16 entries of 10 bits take 20
    // + 2 = 22 bytes.
    std::uint64_t p = ((e * z + 7) >> 3) + 2;
    const std::uint64_t left = Element_Data_Size - Element_Read_Offset;
    if (p > left) {
        Mark_Data_Untrusted("Invalid navigation size");
        Element_Data_Size = saved_end;
        return;
    }
    const std::uint8_t* nav = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    // A run of bytes that ends with its own CRC gives a remainder of 0, so the table and its CRC
    // are tested together.
    if (Compute_Crc16_Ccitt(nav, p) != 0) {
        // A table of another size: it ends where its CRC closes.
        std::uint16_t crc = Compute_Crc16_Ccitt(nav, p);
        std::uint64_t found = 0;
        for (std::uint64_t k = p; k < left; ++k) {
            // Continues from the previous remainder, so trying one more byte does not mean
            // computing the table again from its start.
            crc = Compute_Crc16_Ccitt(nav + k, 1, crc);
            if (crc == 0) {
                found = k + 1;
                break;
            }
        }
        if (found == 0 || found * 8 < 16) return give_up();
        // Turns the length found back into entries: 42 bytes with z = 10 give (336 - 16) / 10 =
        // 32.
        e = (found * 8 - 16) / z;
    }
    // The division rounds down, so the size is computed again from the entries and has to pass the
    // CRC too. A match at 43 bytes also gives 32 entries, which need 42 bytes; if the CRC does not
    // close there, the table is refused.
    const std::uint64_t q = ((e * z + 7) >> 3) + 2;
    if (q > left || Compute_Crc16_Ccitt(nav, q) != 0) return give_up();
    Push_Element_Named("NAVI");
    std::uint64_t segment_total = 0;
    Begin_BitReading();
    for (std::uint64_t i = 0; i < e; ++i) {
        std::uint32_t size = 0;
        Read_Bits_UInt32(z, size, "SegmentSize");
        segment_total += size;
    }
    End_BitReading();
    Skip_UInt16_BE("CRC16");
    if (Trace_Active) Trace_FieldInfo_Add_Text("OK");
    Pop_Element();
    // The segments are followed by one byte for each entry; both must fit in the frame before they
    // are skipped.
    if (Element_Data_Size - Element_Read_Offset < e + segment_total) return give_up();
    Skip_Bytes(segment_total, "Segments");
    Skip_Bytes(e, "1 byte per segment?");
    Skip_Padding();
    // What remains of the XLL frame after the padding may be a further extension. It is read
    // before the end is restored, so it stays within the frame.
    if (Element_Read_Offset < Element_Data_Size) Parse_Unknown_Extension();
    Element_Data_Size = saved_end;
}

// Follows the same steps as Parse_Xbr for the header, then also opens the header of each channel
// set, which may have a CRC of its own.
void File_Dts::Parse_Xxch() {
    if (Element_Data_Size - Element_Read_Offset < 5) return;
    std::uint8_t v = 0;
    Peek_UInt8(v);
    // As in Parse_Xbr, this keeps the subtractions of 3 and 40 from wrapping.
    if (v < 32) return;
    const std::uint64_t header_bytes = v >> 2;
    if (Check_Crc16(header_bytes - 3) != 0) {
        if (Trace_Active) Trace_ElementInfo_Add_Text("CRC NOK");
        Skip_To_Next_Sync(false);
        return;
    }
    // The same extension has one flag for substreams and another for core frames.
    if (Is_Element_Usable()) Presence_Flags |= Substream_Frame ? Has_Xxch : Has_Core_Xxch;
    const std::uint64_t after_sync = Element_Read_Offset;
    Push_Element_Named("Header");
    bool crc = false;
    std::uint8_t mask_bits = 0, sets = 0;
    std::uint16_t sizes[4] = {};
    std::uint64_t total = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(6, "HeaderSizeXXCH minus 1");
    Read_Bit_Flag(crc, "CRCPresent4ChSetHeaderXXCH");
    Read_Bits_UInt8(5, mask_bits, "Bits4SpkrMaskXXCH minus 1");
    ++mask_bits;
    Read_Bits_UInt8(2, sets, "NumChSetsInXXCH minus 1");
    for (unsigned s = 0; s <= sets; ++s) {
        Read_Bits_UInt16(14, sizes[s], "ChSetFsizeXXCH minus 1");
        total += sizes[s] + 1u;
        // With a CRC, a set needs at least three bytes, one for its header size and two for the
        // CRC. The field is the size minus 1, so 0 and 1 are too small.
        if (crc && sizes[s] < 2) {
            End_BitReading();
            Pop_Element();
            Skip_Rest_Unknown();
            return;
        }
    }
    Skip_Bits_UInt32(mask_bits, "CoreSpkrActivityMask");
    const std::uint64_t used = Bit_Reader_Start_Bits - Bit_Reader.Bits_Remaining;
    const std::uint64_t before_crc = header_bytes * 8 - 40;
    if (before_crc > used) {
        const std::uint64_t rest = before_crc - used;
        std::uint8_t bits = 1;
        if (rest < 8) Peek_Bits_UInt8(static_cast<std::uint8_t>(rest), bits);
        Skip_Bits(rest, rest < 8 && bits == 0 ? "Padding" : "(Unknown)");
    }
    End_BitReading();
    Skip_UInt16_BE("CRC16Header");
    if (Trace_Active) Trace_FieldInfo_Add_Text("OK");
    Pop_Element();
    // As for XBR, sets that do not fit are not followed, and the caller resumes after the sync
    // word.
    if (Element_Data_Size - Element_Read_Offset < total) {
        Element_Read_Offset = after_sync;
        return;
    }
    for (unsigned s = 0; s <= sets; ++s) {
        std::uint8_t peeked = 0;
        Peek_UInt8(peeked);
        // The top seven bits are the set header size minus 1: a first byte of 0x1E gives k = 15, a
        // header of 16 bytes.
        const std::uint64_t k = peeked >> 1;
        if (crc && (Element_Data_Size - Element_Read_Offset < k + 1 || Check_Crc16(k + 1) != 0)) {
            Skip_Rest_Unknown();
            return;
        }
        Push_Element_Named("Channel Set");
        const std::uint64_t set_start = Element_Read_Offset;
        Push_Element_Named("Header");
        Begin_BitReading();
        Skip_Bits_UInt8(7, "XXCHChSetHeaderSize minus 1");
        // The header has (k + 1) * 8 bits, 7 of which are read. For k = 15 this leaves 121, or 105
        // when the last 16 are a CRC that is read separately.
        const std::uint64_t rest_bits = k * 8 + 1;
        Skip_Bits(crc ? (rest_bits > 16 ? rest_bits - 16 : 0) : rest_bits, "(Not parsed)");
        End_BitReading();
        if (crc) {
            Skip_UInt16_BE("CRC16HeaderChSet");
            if (Trace_Active) Trace_FieldInfo_Add_Text("OK");
        }
        Pop_Element();
        const std::uint64_t used_bytes = Element_Read_Offset - set_start;
        // The set size includes its header, so only the part behind the header is skipped; a
        // header that fills the set leaves nothing.
        if (sizes[s] + 1u > used_bytes) Skip_Bytes(sizes[s] + 1u - used_bytes, "(Not parsed)");
        Pop_Element();
        if (!Is_Element_Usable()) return;
    }
    Skip_Padding();
}

} // namespace orbicle
