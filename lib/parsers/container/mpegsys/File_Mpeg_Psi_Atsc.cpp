// ATSC program and system information (ATSC A/65) and the SCTE program name message: the master guide table, the
// virtual channel tables, the rating region table, the event information and extended text tables and the system
// time table, with the multilingual text readers they use.
#include "parsers/container/mpegsys/File_Mpeg_Psi.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpegsys/Atsc_Multiple_String.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"
#include "parsers/container/mpegsys/Mpeg_Psi_Names.h"

namespace orbicle {

namespace {

// Reads ATSC and SCTE sections field by field and files what it keeps in the shared tables by
// transport stream, program or source. Parse_Service_Information picks the handler by table_id.
// The master guide handler prepares the PIDs it lists and gives them a table number; the event and
// extended text handlers look that number up by Pid, so an event and its text meet under one key.
// The system time handler records the GPS-to-UTC offset that the event handler uses in its trace.
// Header fields such as table_id_extension and program_number are members that some handlers
// overwrite before the descriptors are parsed.
constexpr std::uint32_t Gps_Epoch_In_Unix = 315964800; // 1980-01-06 00:00:00 in seconds since 1970

// The table_id whose section bookkeeping an MGT table_type creates on its PID; 0 for none.
std::uint8_t Mgt_Table_Type_Slot(std::uint16_t table_type) {
    if (table_type == 0x0000) return 0xC8;
    if (table_type == 0x0002) return 0xC9;
    // 0x0004 and the range 0x0200 to 0x027F share slot 0xCC because sections of both kinds carry
    // that table_id and end up in Parse_Atsc_Ett.
    if (table_type == 0x0004) return 0xCC;
    // The bounds are inclusive and exact: 0x0105 gives 0xCB and 0x0205 gives 0xCC, while 0x0180
    // and 0x0300 fall between ranges and give 0.
    if (table_type >= 0x0100 && table_type <= 0x017F) return 0xCB;
    if (table_type >= 0x0200 && table_type <= 0x027F) return 0xCC;
    if (table_type >= 0x0301 && table_type <= 0x03FF) return 0xCA;
    if (table_type >= 0x1000 && table_type <= 0x10FE) return 0xD6;
    if (table_type >= 0x1100 && table_type <= 0x11FE) return 0xD7;
    if (table_type >= 0x1600 && table_type <= 0x16FE) return 0xDA;
    return 0;
}

// "UTC YYYY-MM-DD HH:MM:SS" of a GPS time, counted in 32 bits.
vosk::WideString Gps_Date_Text(std::uint32_t gps_seconds) {
    vosk::WideString text;
    text.Format_Date_Seconds1970_Int32u(gps_seconds + Gps_Epoch_In_Unix);
    return text;
}

// Pads to two digits but never cuts: 0 gives "00", 7 gives "07" and 291 stays "291", which the
// hours of a long event need.
vosk::WideString Two_Digits_At_Least(std::uint32_t value) {
    vosk::WideString text;
    if (value < 10) text = u"0";
    text += vosk::Make_WideString_Int64u(value);
    return text;
}

} // namespace

// The offset is taken off before the epoch is added, and both steps wrap in 32 bits, so an early
// time still comes out right: 0 seconds with an offset of 18 wraps below zero and back to
// 315964782, 18 seconds before the GPS epoch. With 1000000000 seconds and an offset of 15 the Unix
// time is 1315964785, or "2011-09-14 01:46:25 UTC".
vosk::WideString Format_Atsc_Utc_Time(std::uint32_t gps_seconds, std::uint8_t gps_utc_offset) {
    vosk::WideString text = Gps_Date_Text(gps_seconds - gps_utc_offset);
    // The formatter puts "UTC " in front, and this moves it to the end. An empty text stays empty
    // instead of turning into a bare " UTC", so callers can still test for it.
    if (!text.empty()) {
        text.Replace_Text(u"UTC ", u"");
        text += u" UTC";
    }
    return text;
}

// Hours are not wrapped into days. 3725 seconds give "01:02:05", and 1048575, the most the 20-bit
// length_in_seconds can hold, gives "291:16:15".
vosk::WideString Format_Atsc_Duration(std::uint32_t seconds) {
    vosk::WideString text = Two_Digits_At_Least(seconds / 3600);
    text += u":";
    text += Two_Digits_At_Least(seconds % 3600 / 60);
    text += u":";
    text += Two_Digits_At_Least(seconds % 60);
    return text;
}

// Delegates to a template over the parser type, which this class declares as a friend so that it
// can use the protected and private members here. The last argument is its "local" switch, which
// stays off for strings in sections.
void File_Mpeg_Psi::Read_Atsc_Multiple_String(vosk::WideString& text, const char* name) {
    Read_Atsc_Multiple_String_With(*this, text, name, false);
}

// Walks segments of a mode byte, usually followed by a count byte and that many bytes. For length
// 7 and the bytes 00 05 "Movie", mode 0 reads a count of 5, text becomes "Movie" and the offset
// reaches end, which stops the loop. A length of 0 leaves text empty.
void File_Mpeg_Psi::Read_Scte_Text_String(std::uint8_t length, vosk::WideString& text, const char* name) {
    Push_Element_Named(name);
    const std::uint64_t end = Element_Read_Offset + length;
    text.clear();
    // The second bound matters when length promises more than the section holds; the offset is
    // tested only between segments.
    while (Element_Read_Offset < end && Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        std::uint8_t mode = 0, count = 0;
        Read_UInt8(mode, "mode");
        if (mode == 0x00) {
            Read_UInt8(count, "eightbit_string_length");
            vosk::WideString segment;
            Read_Text_ISO_8859_1(count, segment, "eightbit_string");
            // A segment is taken over only if its read left the element usable, so a broken one
            // does not replace the text decoded before it.
            if (Is_Element_Usable()) text = segment;
        } else if (mode < 0x3F) {
            // These modes select character sets that are not decoded here. The count must still be
            // read and its bytes skipped, or the next mode byte would be taken from inside the
            // string.
            Read_UInt8(count, "eightbit_string_length");
            Skip_Bytes(count, "eightbit_string (unsupporeted)");
        } else if (mode == 0x3F) {
            Read_UInt8(count, "sixteenbit_string_length");
            vosk::WideString segment;
            Read_Text_UTF16BE(count, segment, "sixteenbit_string");
            if (Is_Element_Usable()) text = segment;
        } else if (mode >= 0xA0) {
            // Modes 0xA0 and up carry parameters with their own count. Modes 0x40 to 0x9F match no
            // branch, so they use up just the mode byte and the loop goes on with the next one.
            Read_UInt8(count, "format_effector_param_length");
            Skip_Bytes(count, "format_effector_data");
        }
    }
    Pop_Element();
}

// Makes the listed PIDs ready for their sections and records which table each one carries. Tables
// must be set: Parse_Service_Information tests the pointer before it dispatches, and the handlers
// do not test it again.
void File_Mpeg_Psi::Parse_Atsc_Mgt() {
    MpegTs_Tables& tables = *Tables;
    std::uint8_t protocol_version = 0;
    Read_UInt8(protocol_version, "protocol_version");
    // Any version but 0 may have another layout, so nothing after this byte is interpreted and no
    // PID is touched.
    if (protocol_version != 0) {
        Skip_Rest("data");
        return;
    }
    std::uint16_t tables_defined = 0;
    Read_UInt16_BE(tables_defined, "tables_defined");
    for (unsigned n = 0; n < tables_defined && Is_Element_Usable(); ++n) {
        Push_Element();
        std::uint16_t table_type = 0, pid = 0;
        Read_UInt16_BE(table_type, "table_type");
        const char* type_name = Get_Mgt_Table_Type_Name(table_type);
        if (Trace_Active) Trace_FieldInfo_Add_Text(type_name);
        Begin_BitReading();
        Skip_Bits_UInt8(3, "reserved");
        Read_Bits_UInt16(13, pid, "table_type_PID");
        Skip_Bits_UInt8(3, "reserved");
        Skip_Bits_UInt8(5, "table_type_version_number");
        End_BitReading();
        Skip_UInt32_BE("number_bytes");
        Begin_BitReading();
        Skip_Bits_UInt8(4, "reserved");
        Read_Bits_UInt16(12, Descriptors_Length, "table_type_descriptors_length");
        End_BitReading();
        if (Descriptors_Length != 0) Parse_Descriptors();
        if (Trace_Active) {
            Trace_ElementInfo_Add_Text(type_name);
            if (table_type >= 0x0100 && Trace_Level >= 1.0F)
                Trace_ElementInfo_Add_UInt8(static_cast<std::uint8_t>(table_type & 0xFF));
        }
        vosk::WideString name;
        Pop_Element_Retitled(name.Format_Hex4(pid));
        // Leaves before the table is changed, since pid and table_type may come from a failed
        // read.
        if (!Is_Element_Usable()) break;
        // The 13-bit read keeps pid at or below 0x1FFF, so Pids has to hold a non-null entry for
        // that whole range.
        MpegTs_PidEntry& entry = *tables.Pids[pid];
        // Only a PID with no role yet is claimed, so one already given a kind keeps it and its
        // slots. Types 0x0001 and 0x0003 do not claim a PID at all.
        if (entry.Pid_Kind == 0 && table_type != 0x0001 && table_type != 0x0003) {
            entry.Wants_Section_Start = true;
            entry.Update_Any_Wanted();
            entry.Pid_Kind = 2;
            // Has to come before the slot test below, which reads the size of Table_Slots and
            // creates the version table in it.
            entry.Reset_Slots();
        }
        const std::uint8_t slot = Mgt_Table_Type_Slot(table_type);
        // An existing version table is kept: master guides are repeated, and replacing it would
        // lose the section versions already recorded for the PID.
        if (slot != 0 && entry.Table_Slots.size() == 256 && !entry.Table_Slots[slot])
            entry.Table_Slots[slot] = std::make_unique<Section_Version_Table>();
        // Brings the text table of an event table down to the number of that event table: 0x0203
        // becomes 0x0103, the number the event PID already has. Parse_Atsc_Eit and Parse_Atsc_Ett
        // then use the same key for one event. Type 0x0004 is unchanged, and Parse_Atsc_Ett tests
        // for that value. If several types name one PID, the last one read wins.
        entry.Atsc_Table_Number = static_cast<std::uint16_t>((table_type & 0x0200) ? table_type - 0x0100 : table_type);
    }
    Begin_BitReading();
    Skip_Bits_UInt8(4, "reserved");
    Read_Bits_UInt16(12, Descriptors_Length, "descriptors_length");
    End_BitReading();
    if (Descriptors_Length != 0) Parse_Descriptors();
}

// Handles three table_ids with one loop. 0xDA uses a longer name and a different order of tuning
// fields, and 0xC8 alone has the two path bits; the rest of each channel entry is common.
void File_Mpeg_Psi::Parse_Atsc_Vct() {
    MpegTs_Tables& tables = *Tables;
    const bool satellite = table_id == 0xDA;
    std::uint8_t channels = 0;
    Skip_UInt8("protocol_version");
    Read_UInt8(channels, "num_channels_in_section");
    for (unsigned n = 0; n < channels && Is_Element_Usable(); ++n) {
        Push_Element();
        vosk::WideString short_name;
        std::uint16_t major = 0, minor = 0, source_id = 0;
        std::uint8_t modulation_mode = 0, service_type = 0;
        // The size is in bytes of UTF-16, so 14 bytes are seven code units and 16 are eight.
        Read_Text_UTF16BE(satellite ? 16 : 14, short_name, "short_name");
        Begin_BitReading();
        Skip_Bits_UInt8(4, "reserved");
        Read_Bits_UInt16(10, major, "major_channel_number");
        Read_Bits_UInt16(10, minor, "minor_channel_number");
        // The satellite fields stay in the same bit run because they are not byte aligned: 24 bits
        // come before the 6-bit mode, and only with all of them does the run reach 104 bits, or 13
        // bytes. In the other form the 24 bits end on a byte boundary, so byte reads can follow.
        if (satellite) {
            Read_Bits_UInt8(6, modulation_mode, "modulation_mode");
            Skip_Bits_UInt32(32, "carrier_frequency");
            Skip_Bits_UInt32(32, "carrier_symbol_rate");
            Skip_Bits_UInt8(2, "polarization");
            Skip_Bits_UInt8(8, "FEC_Inner");
        }
        End_BitReading();
        if (!satellite) {
            Read_UInt8(modulation_mode, "modulation_mode");
            Skip_UInt32_BE("carrier_frequency");
        }
        Skip_UInt16_BE("channel_TSID");
        // Goes into the member, not a local, because the descriptor loop below gets its program
        // from there.
        Read_UInt16_BE(program_number, "program_number");
        Begin_BitReading();
        Skip_Bits_UInt8(2, "ETM_location");
        Skip_Bit_Flag(satellite ? "reserved" : "access_controlled");
        Skip_Bit_Flag("hidden");
        if (table_id == 0xC8) {
            Skip_Bit_Flag("path_select");
            Skip_Bit_Flag("out_of_band");
        } else {
            Skip_Bits_UInt8(2, "reserved");
        }
        Skip_Bit_Flag("hide_guide");
        Skip_Bits_UInt8(3, "reserved");
        Read_Bits_UInt8(6, service_type, "service_type");
        End_BitReading();
        Read_UInt16_BE(source_id, "source_id");
        if (satellite) Skip_UInt8("feed_id");
        Begin_BitReading();
        Skip_Bits_UInt8(6, "reserved");
        Read_Bits_UInt16(10, Descriptors_Length, "descriptors_length");
        End_BitReading();
        if (Is_Element_Usable()) {
            // With the setting off, the transport stream id in the section header is replaced by
            // the one already held in the tables, and everything stored below is filed under that.
            // Without a per-file configuration the header's id is used.
            if (Per_File_Config && !Per_File_Config->Get_File_MpegTs_Atsc_Transport_Stream_Id_Trust())
                table_id_extension = tables.Transport_Stream_Id;
            vosk::WideString channel = vosk::Make_WideString_Int64u(major);
            // Major 7 with minor 1 gives "7-1"; a minor of 0 gives just "7".
            if (minor != 0) {
                channel += u"-";
                channel += vosk::Make_WideString_Int64u(minor);
            }
            vosk::WideString type_name;
            type_name.Decode_Utf8(Get_Atsc_Service_Type_Name(service_type));
            const auto store = [&](std::map<std::string, vosk::WideString>& infos) {
                infos["ServiceName"] = short_name;
                infos["ServiceChannel"] = channel;
                infos["ServiceType"] = type_name;
            };
            // Such an entry is taken to describe the transport stream as a whole, so its name,
            // channel, type and source go there and not to a program.
            if (minor == 0 || program_number == 0xFFFF) {
                MpegTs_TransportStreamEntry& stream = tables.Transport_Streams[table_id_extension];
                store(stream.Infos);
                stream.Source_Id = source_id;
                stream.Source_Id_Known = true;
            } else if (program_number < 0x2000) {
                if (MpegTs_ProgramEntry* program = tables.Find_Or_Add_Program(table_id_extension, program_number)) {
                    store(program->Infos);
                    program->Source_Id = source_id;
                    program->Source_Id_Known = true;
                }
            }
            if (modulation_mode != 0)
                if (MpegTs_ProgramEntry* program = tables.Find_Or_Add_Program(table_id_extension, program_number))
                    program->Infos["ModulationMode"].Decode_Utf8(Get_Atsc_Modulation_Mode_Text(modulation_mode));
        }
        // Tells the descriptor loop that its descriptors belong to program_number. It is cleared
        // straight afterwards so that the additional descriptors at the end of the section are not
        // credited to the last channel.
        In_Program_Loop = true;
        if (Descriptors_Length != 0) Parse_Descriptors();
        In_Program_Loop = false;
        vosk::WideString name;
        Pop_Element_Retitled(name.Format_Hex4(program_number));
    }
    Begin_BitReading();
    Skip_Bits_UInt8(6, "reserved");
    Read_Bits_UInt16(10, Descriptors_Length, "additional_descriptors_length");
    End_BitReading();
    if (Descriptors_Length != 0) Parse_Descriptors();
}

// Stores nothing in the tables itself: the names are read to move through the section and to label
// the trace. Both loops stop once the element is unusable, so a damaged count cannot keep them
// running.
void File_Mpeg_Psi::Parse_Atsc_Rrt() {
    const bool detailed = Trace_Active && Trace_Level >= 1.0F;
    std::uint8_t dimensions = 0;
    Skip_UInt8("protocol_version");
    Skip_UInt8("rating_region_name_length");
    vosk::WideString region;
    Read_Atsc_Multiple_String(region, "rating_region_name");
    Read_UInt8(dimensions, "dimensions_defined");
    for (unsigned d = 0; d < dimensions && Is_Element_Usable(); ++d) {
        Push_Element_Named("dimension");
        vosk::WideString dimension_name;
        std::uint8_t values = 0;
        Skip_UInt8("dimension_name_length");
        Read_Atsc_Multiple_String(dimension_name, "dimension_name");
        Begin_BitReading();
        Skip_Bits_UInt8(3, "reserved");
        Skip_Bit_Flag("graduated_scale");
        Read_Bits_UInt8(4, values, "values_defined");
        End_BitReading();
        for (unsigned v = 0; v < values && Is_Element_Usable(); ++v) {
            Push_Element_Named("value");
            vosk::WideString abbrev, value;
            Skip_UInt8("abbrev_rating_value_length");
            Read_Atsc_Multiple_String(abbrev, "abbrev_rating_value");
            Skip_UInt8("rating_value_length");
            Read_Atsc_Multiple_String(value, "rating_value");
            if (detailed) {
                Trace_ElementInfo_Add_WideString(abbrev);
                Trace_ElementInfo_Add_WideString(value);
            }
            Pop_Element();
        }
        if (detailed) Trace_ElementInfo_Add_WideString(dimension_name);
        Pop_Element();
    }
    Begin_BitReading();
    Skip_Bits_UInt8(6, "reserved");
    Read_Bits_UInt16(10, Descriptors_Length, "descriptors_length");
    End_BitReading();
    if (Descriptors_Length != 0 && Is_Element_Usable()) Parse_Descriptors();
}

void File_Mpeg_Psi::Parse_Atsc_Pnm() {
    // Set before the version test, so even a message whose body is skipped marks the stream. From
    // then on Parse_Dvb_Nit on this parser treats table_id 0x40 as unknown data.
    ATSC_PNM_Seen = true;
    std::uint8_t protocol_version = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(3, "reserved");
    Read_Bits_UInt8(5, protocol_version, "protocol_version");
    End_BitReading();
    if (protocol_version != 0) {
        Skip_Rest("data");
        return;
    }
    Skip_UInt24_BE("ISO_639_language_code");
    Skip_UInt16_BE("program_number");
    Skip_UInt8("reserved");
    Skip_UInt8("sequence");
    Skip_UInt8("program_epoch_number");
    Begin_BitReading();
    Skip_Bit_Flag("display_name_when_not_auth");
    Skip_Bit_Flag("use_alt_name_in_purchase_history");
    Skip_Bit_Flag("use_alt_name_if_not_auth");
    Skip_Bit_Flag("display_ratings");
    Skip_Bits_UInt8(4, "reserved");
    End_BitReading();
    // One text and one length serve all the names in turn; each call clears text first, and the
    // names are shown but not stored.
    vosk::WideString text;
    std::uint8_t length = 0;
    Read_UInt8(length, "program_name_length");
    Read_Scte_Text_String(length, text, "program_name");
    Read_UInt8(length, "alternate_program_name_length");
    Read_Scte_Text_String(length, text, "alternate_program_name");
    std::uint8_t packages = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(3, "reserved");
    Read_Bits_UInt8(5, packages, "package_count");
    End_BitReading();
    for (unsigned n = 0; n < packages && Is_Element_Usable(); ++n) {
        Read_UInt8(length, "package_name_length");
        Read_Scte_Text_String(length, text, "package_name");
    }
    // The descriptor block is optional: its length field is read only if bytes remain after the
    // packages.
    if (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        Begin_BitReading();
        Skip_Bits_UInt8(6, "reserved");
        Read_Bits_UInt16(10, Descriptors_Length, "descriptors_length");
        End_BitReading();
        if (Descriptors_Length != 0) Parse_Descriptors();
    }
}

// The low byte of table_id_extension is the only part this form uses, so a nonzero high byte marks
// a layout that is skipped whole.
void File_Mpeg_Psi::Parse_Atsc_Aeit() {
    if ((table_id_extension >> 8) != 0) {
        Skip_Rest("reserved");
        return;
    }
    std::uint8_t sources = 0;
    Read_UInt8(sources, "num_sources_in_section");
    for (unsigned n = 0; n < sources && Is_Element_Usable(); ++n) {
        // Overwrites the header field with the source, because Parse_Atsc_Eit takes its source
        // from table_id_extension. One section thus runs that parser once for each source.
        Read_UInt16_BE(table_id_extension, "source_id");
        Parse_Atsc_Eit();
    }
}

// Serves both the plain event table, entered from the dispatch, and the aggregate one, entered
// from Parse_Atsc_Aeit once per source. In the aggregate form the version byte is absent here.
void File_Mpeg_Psi::Parse_Atsc_Eit() {
    MpegTs_Tables& tables = *Tables;
    const bool aggregate = table_id == 0xD6;
    tables.Atsc_Sources[table_id_extension].Changed = true;
    // The guide refresh runs on the tables' flag: without it, events that no extended text follows would never show.
    tables.Atsc_Epg_Changed = true;
    Status_Word |= Status_Updated;
    if (!aggregate) Skip_UInt8("protocol_version");
    std::uint8_t events = 0;
    Read_UInt8(events, "num_events_in_section");
    // The number set by Parse_Atsc_Mgt for this PID. The bound also covers the default Pid of
    // 0xFFFF, which would otherwise index past the end; the number is then 0.
    const std::uint16_t table_number =
        Pid < tables.Pids.size() ? tables.Pids[Pid]->Atsc_Table_Number : std::uint16_t(0);
    for (unsigned n = 0; n < events && Is_Element_Usable(); ++n) {
        vosk::WideString title;
        std::uint32_t start_time = 0, length_in_seconds = 0;
        Push_Element();
        Begin_BitReading();
        Skip_Bits_UInt8(2, "reserved");
        Read_Bits_UInt16(14, event_id, "event_id");
        End_BitReading();
        Read_UInt32_BE(start_time, "start_time");
        if (Trace_Active) {
            Trace_FieldInfo_Add_WideString(Gps_Date_Text(start_time));
            if (Trace_Level >= 1.0F)
                Trace_ElementInfo_Add_WideString(Gps_Date_Text(start_time - tables.Gps_Utc_Offset));
        }
        Begin_BitReading();
        Skip_Bits_UInt8(2, "reserved");
        Skip_Bits_UInt8(2, aggregate ? "reserved" : "ETM_location");
        Read_Bits_UInt32(20, length_in_seconds, "length_in_seconds");
        End_BitReading();
        Skip_UInt8("title_length");
        Read_Atsc_Multiple_String(title, "title");
        Begin_BitReading();
        Skip_Bits_UInt8(6, "reserved");
        Read_Bits_UInt16(10, Descriptors_Length, "descriptors_length");
        End_BitReading();
        In_Event_Loop = true;
        if (Descriptors_Length != 0) Parse_Descriptors();
        In_Event_Loop = false;
        vosk::WideString name;
        Pop_Element_Retitled(name.Format_Hex4(event_id));
        if (!Is_Element_Usable()) break;
        // Filed only after the whole event, descriptors included, has been read. A repeated event
        // overwrites these three fields and leaves Texts, which Parse_Atsc_Ett fills, as they are.
        MpegTs_AtscEvent& event = tables.Atsc_Sources[table_id_extension].Eit_Tables[table_number][event_id];
        event.Start_Time = start_time;
        event.Duration = Format_Atsc_Duration(length_in_seconds);
        event.Title = title;
    }
}

// Splits the 32-bit ETM_id into 16 bits of source, 14 of event and 2 low bits. The source comes
// from here and not from table_id_extension, which in this table serves as the key of the text.
void File_Mpeg_Psi::Parse_Atsc_Ett() {
    MpegTs_Tables& tables = *Tables;
    std::uint16_t source_id = 0, ett_event_id = 0;
    Skip_UInt8("protocol_version");
    Push_Element_Named("ETM_id");
    Read_UInt16_BE(source_id, "source_id");
    Begin_BitReading();
    Read_Bits_UInt16(14, ett_event_id, "event_id");
    Skip_Bits_UInt8(2, "lsb");
    End_BitReading();
    Pop_Element();
    vosk::WideString text;
    Read_Atsc_Multiple_String(text, "extended_text_message");
    if (!Is_Element_Usable()) return;
    const std::uint16_t table_number =
        Pid < tables.Pids.size() ? tables.Pids[Pid]->Atsc_Table_Number : std::uint16_t(0);
    MpegTs_AtscSource& source = tables.Atsc_Sources[source_id];
    // Table number 4 marks text about the channel itself, so it goes to the source and the event
    // id is not used.
    if (table_number == 4) {
        source.Channel_Texts[table_id_extension] = text;
        return;
    }
    source.Eit_Tables[table_number][ett_event_id].Texts[table_id_extension] = text;
    source.Changed = true;
    tables.Atsc_Epg_Changed = true;
}

void File_Mpeg_Psi::Parse_Atsc_Stt() {
    MpegTs_Tables& tables = *Tables;
    std::uint32_t system_time = 0;
    std::uint8_t gps_utc_offset = 0;
    Skip_UInt8("protocol_version");
    Read_UInt32_BE(system_time, "system_time");
    if (Trace_Active) Trace_FieldInfo_Add_WideString(Gps_Date_Text(system_time));
    Read_UInt8(gps_utc_offset, "GPS_UTC_offset");
    Push_Element_Named("daylight_savings");
    Begin_BitReading();
    Skip_Bit_Flag("DS_status");
    Skip_Bit_Flag("Reserved");
    Skip_Bit_Flag("Reserved");
    Skip_Bits_UInt8(5, "DS_day_of_month");
    End_BitReading();
    Skip_UInt8("DS_hour");
    Pop_Element();
    // This table has no length field for its descriptors, so they take up all that is left of the
    // element. The comparison keeps the subtraction from wrapping when nothing is left.
    Descriptors_Length = static_cast<std::uint16_t>(
        Element_Read_Offset < Element_Data_Size ? Element_Data_Size - Element_Read_Offset : 0);
    if (Descriptors_Length != 0) Parse_Descriptors();
    // Neither the time nor the offset is kept from a section that failed at any point, descriptors
    // included.
    if (!Is_Element_Usable()) return;
    Store_Utc_Time(Format_Atsc_Utc_Time(system_time, gps_utc_offset));
    tables.Gps_Utc_Offset = gps_utc_offset;
}

} // namespace orbicle
