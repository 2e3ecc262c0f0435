/*
 * Walks a compound file by jumps, one sector per element: Step tells Read_Element_Header which
 * size to ask for and Read_Element_Payload which handler to run. Parse_Whole_Buffer reads the
 * header, then the steps run in a fixed order: DIFAT if needed, FAT, MiniFAT, directory, streams.
 * Each relies on the tables filled before it. Directory entries turn their chains into file
 * offsets at once, so the stream step only jumps along Sector_Offsets and passes each gathered
 * stream to Parse_Property_Stream. Chain_Visited, Chain_Link_Count and Sector_Offsets_Left bound
 * the work on looping or shared chains.
 */
#include "parsers/package/aaf/File_Aaf.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

// The compound-file signature, then the class id that AAF files write in the header.
constexpr std::uint8_t Aaf_Signature[24] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0x41, 0x41, 0x46, 0x42,
                                            0x0D, 0x00, 0x4F, 0x4D, 0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0xFF};
constexpr std::uint64_t Header_Size_Bytes = 512;
// The fields before the list take 76 bytes, and 109 numbers of 4 bytes fill the header exactly: 76
// + 436 = 512.
constexpr std::uint64_t Header_Fat_List_Offset = 76;
// Directory entry types.
constexpr std::uint8_t Entry_Stream = 2;
constexpr std::uint8_t Entry_Root = 5;

const char* Entry_Type_Name(std::uint8_t type) {
    switch (type) {
    case 0:
        return "unknown";
    case 1:
        return "storage";
    case 2:
        return "stream";
    case 3:
        return "ILockBytes";
    case 4:
        return "IPropertyStorage";
    case 5:
        return "root";
    default:
        return "";
    }
}

const char* Entry_Colour_Name(std::uint8_t flags) {
    switch (flags) {
    case 0:
        return "red";
    case 1:
        return "black";
    default:
        return "";
    }
}

} // namespace

// Extends the last run when the value fits it, else keeps the value as a literal until four in a
// row form a pattern. Pushing 1, 2, 3 gives three literals; 4 turns them into one Sequential run
// with Value 1 and Count 4; 5 equals 1 + 4 and only raises the count. Runs stay contiguous and
// ordered by First, which the lookup depends on.
void Aaf_Sector_Table::push_back(std::uint32_t value) {
    const std::uint64_t index = Count++;
    if (!Runs.empty()) {
        Run& last = Runs.back();
        if (last.Kind == Run_Kind::Constant && value == last.Value) {
            ++last.Count;
            return;
        }
        if (last.Kind == Run_Kind::Sequential && value == last.Value + last.Count) {
            ++last.Count;
            return;
        }
        if (last.Kind == Run_Kind::Literal) {
            // The last literals and this value as a run of their own, once they form one long enough.
            const std::uint64_t tail = Min_Pattern - 1;
            if (last.Count >= tail) {
                const std::uint32_t* values = Literals.data() + Literals.size() - tail;
                bool constant = true, sequential = true;
                for (std::uint64_t k = 0; k < tail; ++k) {
                    // The new value is not in Literals yet, so it stands in as the successor of
                    // the last literal.
                    const std::uint32_t next = k + 1 < tail ? values[k + 1] : value;
                    constant = constant && next == values[k];
                    sequential = sequential && next == values[k] + 1;
                }
                if (constant || sequential) {
                    Run run;
                    run.First = index - tail;
                    run.Count = tail + 1;
                    run.Value = values[0];
                    run.Kind = constant ? Run_Kind::Constant : Run_Kind::Sequential;
                    // The three literals move out of the old run, after their first value was
                    // saved above. A run left empty is removed, as it would share its First with
                    // the new one. The reference last must not be used after the changes to Runs.
                    last.Count -= tail;
                    Literals.resize(Literals.size() - tail);
                    if (last.Count == 0) Runs.pop_back();
                    Runs.push_back(run);
                    return;
                }
            }
            ++last.Count;
            Literals.push_back(value);
            return;
        }
    }
    Run run;
    run.First = index;
    run.Count = 1;
    run.Literal_At = Literals.size();
    Runs.push_back(run);
    Literals.push_back(value);
}

// The index must be below size(): an empty table has no run to step back to. With runs beginning
// at 0 and 4, index 5 finds the second run and offset 1 in it.
std::uint32_t Aaf_Sector_Table::operator[](std::uint64_t index) const {
    // The last run that begins at or before the index.
    const auto after = std::upper_bound(Runs.begin(), Runs.end(), index,
                                        [](std::uint64_t at, const Run& run) { return at < run.First; });
    const Run& run = *(after - 1);
    const std::uint64_t offset = index - run.First;
    switch (run.Kind) {
    case Run_Kind::Sequential:
        return static_cast<std::uint32_t>(run.Value + offset);
    case Run_Kind::Constant:
        return run.Value;
    default:
        return Literals[run.Literal_At + offset];
    }
}

File_Aaf::File_Aaf() {
    Parser_Label = "Aaf";
    Stream_Id_Formats[0] = 106; // the parser number of its events
    Stream_Id_Widths[0] = 16;
}

bool File_Aaf::Test_File_Header() {
    // The 512-byte header is the least a compound file holds.
    if (Source_Size != No_Value && Source_Size < Header_Size_Bytes) {
        Reject_Parser("Aaf");
        return false;
    }
    // The comparison keeps the unsigned subtraction from wrapping when the cursor is at or past
    // the end.
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // Too few bytes give false without a rejection, unlike a wrong signature, so the test can be
    // repeated once more data is held.
    if (held < sizeof Aaf_Signature) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, Aaf_Signature, sizeof Aaf_Signature) != 0) {
        Reject_Parser("Aaf");
        return false;
    }
    // The rest of the file is reached by jumps: only the header needs to be held. The file is taken once the
    // header's sector shifts are sound.
    if (held < Header_Size_Bytes) return false;
    Step = Step_Header;
    return true;
}

void File_Aaf::Parse_Whole_Buffer() {
    // The header is read once, at file offset 0; later sectors go through Read_Element_Header and
    // Read_Element_Payload.
    if (Step != Step_Header || Source_Offset + Buffer_Cursor != 0) return;

    Push_Element_Named("Header");
    std::uint32_t csectFat = 0, sectDifStart = 0, sectDif = 0;
    Skip_UInt64_LE("abSig");
    Skip_UInt128_LE("clsid");
    Skip_UInt16_LE("MinorVersion");
    Skip_UInt16_LE("DllVersion");
    Skip_UInt16_LE("ByteOrder");
    Read_UInt16_LE(SectorShift, "SectorShift");
    Read_UInt16_LE(MiniSectorShift, "MiniSectorShift");
    Skip_UInt16_LE("Reserved");
    Skip_UInt32_LE("Reserved");
    Skip_UInt32_LE("csectDir");
    Read_UInt32_LE(csectFat, "csectFat");
    Read_UInt32_LE(sectDirStart, "sectDirStart");
    Skip_UInt32_LE("signature");
    Read_UInt32_LE(MiniSectorCutoff, "MiniSectorCutoff");
    Read_UInt32_LE(sectMiniFatStart, "sectMiniFatStart");
    Skip_UInt32_LE("csectMiniFat");
    Read_UInt32_LE(sectDifStart, "sectDifStart");
    Read_UInt32_LE(sectDif, "sectDif");
    Push_Element_Named("sectFat");
    const std::uint32_t in_header = std::min(csectFat, Header_Fat_Sectors);
    for (std::uint32_t i = 0; i < in_header && Is_Element_Usable(); ++i) {
        std::uint32_t sector = 0;
        Read_UInt32_LE(sector, "sectFat");
        Fat_Sector_List.push_back(sector);
    }
    // The list has a fixed length whatever the count: with 2 FAT sectors, 512 - 76 - 8 = 428 bytes
    // are passed over.
    if (in_header < Header_Fat_Sectors)
        Skip_Bytes(Header_Size_Bytes - Header_Fat_List_Offset - 4 * std::uint64_t(in_header), "unused sectsFat");
    Pop_Element();
    Pop_Element();

    // Later shifts depend on these limits. Below 32, the offset of any 32-bit sector number fits
    // in 64 bits; a mini shift above the sector shift would make their difference wrap in
    // Read_Directory_Entry.
    if (SectorShift >= 32 || MiniSectorShift > SectorShift || !Is_Element_Usable()) {
        Reject_Parser("Aaf");
        return;
    }
    Accept_Parser("Aaf");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"AAF");
    Create_Resolver(this, Per_File_Config);
    Run_Fill();

    // FAT sectors beyond the header's come from the DIFAT chain, never more than the file has sectors.
    Fat_Sectors_Wanted = csectFat;
    // A count field can claim far more than exists: a file of 1 MiB with 512-byte sectors is held
    // to 2048.
    if (Source_Size != No_Value) Fat_Sectors_Wanted = std::min<std::uint64_t>(csectFat, Source_Size >> SectorShift);
    if (Fat_Sectors_Wanted > Fat_Sector_List.size() && sectDif != 0 && sectDifStart < Max_Regular_Sector) {
        Difat_Next = sectDifStart;
        Chain_Visited.clear();
        Step = Step_Difat;
        Jump_To_Offset(Sector_Offset(Difat_Next));
        return;
    }
    Start_Fat();
}

void File_Aaf::Start_Fat() {
    Step = Step_Fat;
    Fat_Sector_Index = 0;
    if (Fat_Sector_List.empty()) {
        Run_Finishing();
        return;
    }
    Jump_To_Offset(Sector_Offset(Fat_Sector_List[0]));
}

void File_Aaf::Conclude_Streams() {
    Open_Referenced_Sources();
}

std::int64_t File_Aaf::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_Referenced_Sources(method, value);
}

void File_Aaf::Read_Element_Header() {
    switch (Step) {
    case Step_Fat:
        Set_Header_Code_Named(Step, "FAT");
        Set_Header_Size(std::uint64_t(1) << SectorShift);
        return;
    case Step_MiniFat:
        Set_Header_Code_Named(Step, "MiniFAT");
        Set_Header_Size(std::uint64_t(1) << SectorShift);
        return;
    case Step_Directory:
        Set_Header_Code_Named(Step, "Directory");
        Set_Header_Size(std::uint64_t(1) << SectorShift);
        return;
    case Step_Difat:
        Set_Header_Code_Named(Step, "DIFAT");
        Set_Header_Size(std::uint64_t(1) << SectorShift);
        return;
    case Step_Stream: {
        Set_Header_Code_Named(Step, "Stream");
        // The choice between mini and full sectors must match the one made in
        // Read_Directory_Entry, since the offsets listed there point to units of that size.
        const bool mini = Stream_Index < Streams.size() && Streams[Stream_Index]->Size < MiniSectorCutoff;
        Set_Header_Size(std::uint64_t(1) << (mini ? MiniSectorShift : SectorShift));
        return;
    }
    default:
        return;
    }
}

void File_Aaf::Read_Element_Payload() {
    switch (Step) {
    case Step_Fat:
        Read_Fat_Sector();
        return;
    case Step_Difat:
        Read_Difat_Sector();
        return;
    case Step_MiniFat:
        Read_MiniFat_Sector();
        // MiniFAT and directory sectors are chained through the FAT, so both go on with
        // Follow_Chain; the FAT, DIFAT and stream handlers choose their next jump themselves.
        Follow_Chain();
        return;
    case Step_Directory:
        while (Element_Has_Data_Left() && Is_Element_Usable())
            Read_Directory_Entry();
        Follow_Chain();
        return;
    case Step_Stream:
        Read_Stream_Sector();
        return;
    default:
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        Follow_Chain();
        return;
    }
}

void File_Aaf::Follow_Chain() {
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    // This is the inverse of Sector_Offset, as the header takes the place of one sector: with
    // shift 9, position 1536 is sector 3 - 1 = 2. A position inside the first sector size wraps to
    // a huge number and ends the parsing at the test below.
    const std::uint64_t sector = (position >> SectorShift) - 1;
    if (sector >= Fat.size()) {
        Run_Finishing();
        return;
    }
    // The sector is recorded before its successor is looked up, so an entry that points to itself
    // is caught too.
    Chain_Visited.insert(static_cast<std::uint32_t>(sector));
    const std::uint32_t next = Fat[sector];
    if (next < Max_Regular_Sector) {
        ++Chain_Link_Count;
        // A chain that comes back to a sector it read loops: it ends there.
        if (Chain_Link_Count > Fat.size() || Chain_Visited.count(next) != 0) {
            Mark_Data_Untrusted("FAT chain not valid");
        } else {
            Jump_To_Offset(Sector_Offset(next));
            return;
        }
    }
    // Reached at the end of a chain and also after a loop: what was read so far is kept and the
    // next step starts.
    if (Step == Step_MiniFat) {
        Start_Directory();
    } else if (Step == Step_Directory) {
        Start_Streams();
    } else {
        Run_Finishing();
    }
}

void File_Aaf::Read_Difat_Sector() {
    // The insertion comes first so that a sector naming itself as the next one counts as a loop.
    Chain_Visited.insert(Difat_Next);
    // Each DIFAT sector lists sector size / 4 - 1 FAT sectors, then the next DIFAT sector.
    const std::uint64_t count = (std::uint64_t(1) << SectorShift) / 4 - 1;
    for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
        std::uint32_t sector = 0;
        Read_UInt32_LE(sector, "sectFat");
        if (sector < Max_Regular_Sector && Fat_Sector_List.size() < Fat_Sectors_Wanted)
            Fat_Sector_List.push_back(sector);
    }
    // An unreadable link counts as the end of the chain, and the FAT is read from the sectors
    // listed so far.
    std::uint32_t next = End_Of_Chain;
    Read_UInt32_LE(next, "Next DIFAT sector");
    if (!Is_Element_Usable()) next = End_Of_Chain;
    if (Fat_Sector_List.size() < Fat_Sectors_Wanted && next < Max_Regular_Sector) {
        if (Chain_Visited.count(next) == 0) {
            Difat_Next = next;
            Jump_To_Offset(Sector_Offset(next));
            return;
        }
        Mark_Data_Untrusted("DIFAT chain not valid");
    }
    Start_Fat();
}

void File_Aaf::Read_Fat_Sector() {
    while (Element_Has_Data_Left() && Is_Element_Usable()) {
        std::uint32_t pointer = 0;
        Read_UInt32_LE(pointer, "Pointer");
        if (!Is_Element_Usable()) break;
        if (Trace_Active) Trace_FieldInfo_Add_UInt64(Fat.size());
        // An entry's position in the table is its sector number, so FAT sectors must be read in
        // the order of Fat_Sector_List.
        Fat.push_back(pointer);
    }
    ++Fat_Sector_Index;
    if (Fat_Sector_Index < Fat_Sector_List.size()) {
        Jump_To_Offset(Sector_Offset(Fat_Sector_List[Fat_Sector_Index]));
        return;
    }
    // Each sector belongs to one stream at most: the stream chains list at most as many sectors as the tables.
    Sector_Offsets_Left = Fat.size();
    // The MiniFAT comes before the directory because entries of small streams follow their mini
    // chains as soon as they are read.
    Start_MiniFat();
}

void File_Aaf::Start_MiniFat() {
    Step = Step_MiniFat;
    Chain_Link_Count = 0;
    Chain_Visited.clear();
    // A file without mini streams has no MiniFAT: the directory follows.
    if (sectMiniFatStart >= Max_Regular_Sector) {
        Start_Directory();
        return;
    }
    Jump_To_Offset(Sector_Offset(sectMiniFatStart));
}

void File_Aaf::Read_MiniFat_Sector() {
    while (Element_Has_Data_Left() && Is_Element_Usable()) {
        std::uint32_t pointer = 0;
        Read_UInt32_LE(pointer, "Pointer");
        if (!Is_Element_Usable()) break;
        if (Trace_Active) Trace_FieldInfo_Add_UInt64(MiniFat.size());
        MiniFat.push_back(pointer);
        // Mini sectors have offsets of their own: 128 FAT entries and 128 MiniFAT entries allow
        // 256 offsets in all.
        ++Sector_Offsets_Left;
    }
}

void File_Aaf::Start_Directory() {
    Directory_Entry_Count = 0;
    Chain_Link_Count = 0;
    Chain_Visited.clear();
    Step = Step_Directory;
    Jump_To_Offset(Sector_Offset(sectDirStart));
}

void File_Aaf::Start_Streams() {
    Step = Step_Stream;
    Stream_Sector_Index = 0;
    if (!Streams.empty() && !Streams[0]->Sector_Offsets.empty()) {
        Stream_Index = 0;
        Jump_To_Offset(Streams[0]->Sector_Offsets[0]);
        return;
    }
    // The first stream has no sector: the next one that has.
    Stream_Index = 0;
    // Next_Stream moves on before it tests, so index 0, just found unusable, is not tried again.
    // With no streams at all it goes straight to the end.
    Next_Stream();
}

void File_Aaf::Next_Stream() {
    Stream_Sector_Index = 0;
    do
        ++Stream_Index;
    while (Stream_Index < Streams.size() && Streams[Stream_Index]->Sector_Offsets.empty());
    if (Stream_Index < Streams.size()) {
        Jump_To_Offset(Streams[Stream_Index]->Sector_Offsets[0]);
        return;
    }
    Run_Finishing();
}

// Reads one 128-byte entry, four to a 512-byte sector, and resolves its chain at once. The root
// entry has to come before the small streams, because their offsets are computed from
// Mini_Stream_Sectors, which it fills.
void File_Aaf::Read_Directory_Entry() {
    Push_Element_Named("Directory entry");
    if (Trace_Active) Trace_ElementInfo_Add_UInt64(Directory_Entry_Count);
    vosk::WideString name;
    std::uint8_t type = 0, flags = 0;
    std::uint64_t create_time = 0, modify_time = 0, size = 0;
    std::uint32_t start = 0;
    Read_Text_UTF16LE(64, name, "ab");
    Skip_UInt16_LE("cb");
    Read_UInt8(type, "mse");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Entry_Type_Name(type));
    Read_UInt8(flags, "flags");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Entry_Colour_Name(flags));
    const bool stream = type == Entry_Stream;
    const bool storage = type == 1;
    Skip_UInt32_LE("LeftSib SID");
    Skip_UInt32_LE("RightSib SID");
    Skip_UInt32_LE(stream ? "0" : "Child SID");
    Skip_UInt128_LE(stream ? "0" : "clsId");
    Skip_UInt32_LE("UserFlags");
    Read_UInt64_LE(create_time, stream ? "0" : "Create time");
    if (!stream && Trace_Active)
        Trace_FieldInfo_Add_WideString(
            create_time ? vosk::WideString().Format_Date_Milliseconds1601(create_time / 10000) : vosk::WideString());
    Read_UInt64_LE(modify_time, stream ? "0" : "Modify time");
    if (!stream && Trace_Active)
        Trace_FieldInfo_Add_WideString(
            modify_time ? vosk::WideString().Format_Date_Milliseconds1601(modify_time / 10000) : vosk::WideString());
    Read_UInt32_LE(start, storage ? "0" : "SectStart");
    // Both branches take 8 bytes, which keeps the entries aligned; with sectors of 512 bytes or
    // less, only the low 4 are the size.
    if (SectorShift > 9) {
        Read_UInt64_LE(size, storage ? "0" : "Size");
    } else {
        std::uint32_t size32 = 0;
        Read_UInt32_LE(size32, storage ? "0" : "Size");
        size = size32;
        Skip_UInt32_LE("PropType");
    }
    const bool usable = Is_Element_Usable();
    Pop_Element();
    // A truncated entry is dropped and not counted.
    if (!usable) return;

    if (type == Entry_Root && size != 0) {
        // The sectors of the mini stream; a chain that loops ends where it comes back.
        std::set<std::uint32_t> visited;
        for (std::uint32_t m = start; m < Fat.size() && m < Max_Regular_Sector; m = Fat[m]) {
            if (Mini_Stream_Sectors.size() >= Fat.size() || !visited.insert(m).second) {
                Trace_ElementInfo_Add_Text("MiniFAT root chain not valid");
                break;
            }
            Mini_Stream_Sectors.push_back(m);
        }
    } else if (stream && size != 0) {
        auto record = std::make_unique<Aaf_Stream>();
        record->Name = name;
        record->Entry_Number = Directory_Entry_Count;
        record->Size = size;
        const bool mini = size < MiniSectorCutoff;
        const Aaf_Sector_Table& table = mini ? MiniFat : Fat;
        const std::uint64_t shift = mini ? MiniSectorShift : SectorShift;
        // With shifts 9 and 6 this is 3: each sector of the mini stream holds 8 mini sectors.
        const std::uint64_t mini_shift = SectorShift - MiniSectorShift;
        // A stream that is never assembled needs no sector list beyond its first sector.
        const std::uint64_t limit = size >= Max_Stream_Size ? 0 : size >> shift;
        std::uint64_t m = start;
        for (std::uint64_t n = 0; m < table.size() && m != End_Of_Chain && n <= limit; ++n) {
            // The budget is shared by all entries, so many entries that point to the same long
            // chain can't multiply the memory used.
            if (Sector_Offsets_Left == 0) {
                if (!Sector_Offsets_Reported)
                    Trace_ElementInfo_Add_Text("Stream chains list more sectors than the file has");
                Sector_Offsets_Reported = true;
                break;
            }
            std::uint64_t offset;
            if (mini) {
                // With shifts 9 and 6, mini sector 10 lies in the second sector of the mini stream
                // (10 >> 3 = 1), at place 2, or 128 bytes in. If that sector is number 5, the
                // offset is 3072 + 128 = 3200.
                const std::uint64_t k = m >> mini_shift;
                if (k >= Mini_Stream_Sectors.size()) break;
                offset = ((m & ((std::uint64_t(1) << mini_shift) - 1)) << MiniSectorShift) +
                         Sector_Offset(Mini_Stream_Sectors[k]);
            } else {
                offset = Sector_Offset(m);
            }
            record->Sector_Offsets.push_back(offset);
            --Sector_Offsets_Left;
            m = table[m];
        }
        // A stream without any offset is kept as well; Start_Streams and Next_Stream pass over it.
        Streams.push_back(std::move(record));
    }
    ++Directory_Entry_Count;
}

void File_Aaf::Read_Stream_Sector() {
    if (Stream_Index >= Streams.size()) return;
    Aaf_Stream& stream = *Streams[Stream_Index];
    // A stream that is not assembled is passed over; the next one is read.
    if (stream.Size >= Max_Stream_Size) {
        Skip_Bytes(Getter_Bytes_Left(), "Stream data");
        if (Trace_Active) Trace_ElementInfo_Add_Text("Too large, not parsed");
        Next_Stream();
        return;
    }
    // A stream of a single sector is parsed straight from the buffer, so Data stays null for it.
    if (stream.Sector_Offsets.size() != 1) {
        Skip_Bytes(Getter_Bytes_Left(), "Stream data");
        const std::uint64_t shift = stream.Size < MiniSectorCutoff ? MiniSectorShift : SectorShift;
        bool copied = false;
        if (shift >= 6 && shift <= 31) {
            if (!stream.Data) {
                // Rounds up to whole sectors: 5000 bytes with shift 9 give (9 + 1) << 9 = 5120. If
                // the chain has only 3 sectors, 1536 bytes are allocated.
                const std::uint64_t capacity = ((stream.Size >> shift) + 1) << shift;
                if (capacity >= stream.Size) {
                    // No more than the sectors its chain has can be copied.
                    const std::uint64_t held = std::min<std::uint64_t>(capacity, stream.Sector_Offsets.size() << shift);
                    stream.Data = std::make_unique<std::uint8_t[]>(held);
                    stream.Data_Capacity = held;
                }
            }
            const std::uint64_t at = Stream_Sector_Index << shift;
            // The test of at comes first so that the subtraction can't wrap; together they keep
            // the copy inside the allocation.
            if (stream.Data && at < stream.Data_Capacity && Element_Data_Size <= stream.Data_Capacity - at) {
                std::memcpy(stream.Data.get() + at, Buffer_Data + Buffer_Cursor, Element_Data_Size);
                copied = true;
            }
        }
        if (!copied) {
            if (Trace_Active) Trace_ElementInfo_Add_Text("Sector does not fit the stream, stream not parsed");
            // A stream with a gap is given up whole: its memory is freed and its remaining sectors
            // are not visited.
            stream.Data.reset();
            Next_Stream();
            return;
        }
    }
    ++Stream_Sector_Index;
    if (Stream_Sector_Index >= stream.Sector_Offsets.size()) {
        // Skip_Bytes moved the read position to the sector's end for an assembled stream; the
        // property sets are read from the start.
        Element_Read_Offset = 0;
        Parse_Property_Stream();
        // The stream's offsets are used up here, so the walk goes on to the next stream, or
        // finishes after the last one.
        Next_Stream();
        return;
    }
    Jump_To_Offset(stream.Sector_Offsets[Stream_Sector_Index]);
}

} // namespace orbicle
