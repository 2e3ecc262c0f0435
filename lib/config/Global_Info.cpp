// The information answers of the global configuration: output formats, field listings, the codec table, the
// kind and field names of the library's own XML output, name and version.
#include "config/Global_Config.h"

#include "config/Codec_Tables.h"
#include "config/Field_Definitions.h"
#include "config/Xml_Text.h"

#include "WideStringList.h"
#include "WideStringTable.h"

#include <array>
#include <cstddef>
#include <string>

namespace orbicle {

namespace {

using vosk::WideString;

// One row of the format table. The pointers refer to string literals, so a row owns nothing and
// the table can be constexpr. Each pointer must be non-null, because Get_Output_Formats turns all
// three into text without testing them.
struct Output_Format {
    const char16_t* Name;
    const char16_t* Description;
    const char16_t* Mime;
};

// The order of the rows is the order of the answer in each form of Get_Output_Formats. Its JSON
// form writes the cells between quotes without escaping, so a quote or backslash in a new row
// would break that text.
constexpr std::array<Output_Format, 17> Output_Formats = {{
    {u"Text", u"Text", u"text/plain"},
    {u"HTML", u"HTML", u"text/html"},
    {u"XML", u"Orbicle XML", u"text/xml"},
    {u"JSON", u"Orbicle JSON", u"text/json"},
    {u"EBUCore_1.8_ps", u"EBUCore 1.8 (XML; acq. metadata: parameter then segment)", u"text/xml"},
    {u"EBUCore_1.8_sp", u"EBUCore 1.8 (XML; acq. metadata: segment then parameter)", u"text/xml"},
    {u"EBUCore_1.8_ps_JSON", u"EBUCore 1.8 (JSON; acq. metadata: parameter then segment)", u"text/json"},
    {u"EBUCore_1.8_sp_JSON", u"EBUCore 1.8 (JSON; acq. metadata: segment then parameter)", u"text/json"},
    {u"EBUCore_1.6", u"EBUCore 1.6", u"text/xml"},
    {u"FIMS_1.3", u"FIMS 1.3", u"text/xml"},
    {u"MPEG-7_Strict", u"MPEG-7 (Strict)", u"text/xml"},
    {u"MPEG-7_Relaxed", u"MPEG-7 (Relaxed)", u"text/xml"},
    {u"MPEG-7_Extended", u"MPEG-7 (Extended)", u"text/xml"},
    {u"PBCore_2.1", u"PBCore 2.1", u"text/xml"},
    {u"PBCore_2.0", u"PBCore 2.0", u"text/xml"},
    {u"PBCore_1.2", u"PBCore 1.2", u"text/xml"},
    {u"NISO_Z39.87", u"NISO Z39.87", u"text/xml"},
}};

// Row 3 of every definition table is StreamKind; its Value cell holds the kind's name.
constexpr std::size_t StreamKind_Row = 3;

} // namespace

vosk::WideString Global_Config::Get_Library_Version_Text() {
    return u"OrbicleLib - v26.10";
}

vosk::WideString Global_Config::Get_Library_Url() {
    // The first operand has to be a WideString, so that + joins text and does not add to a
    // pointer.
    return WideString(u"https://") + Maker_Web_Host + u"/orbicle";
}

// Form 3 answers JSON, form 1 comma-separated lines, and any other number the padded text view.
vosk::WideString Global_Config::Get_Output_Formats(int form) {
    if (form == 3) {
        // The JSON is collected as UTF-8 bytes and decoded once at the end. The comma goes before
        // each object but the first, so the array never ends in a comma.
        std::string json = "{\"output\":[";
        for (std::size_t i = 0; i < Output_Formats.size(); ++i) {
            const Output_Format& format = Output_Formats[i];
            if (i) json += ',';
            json += "{\"name\":\"" + WideString(format.Name).Encode_Utf8() + "\",\"desc\":\"" +
                    WideString(format.Description).Encode_Utf8() + "\",\"mime\":\"" +
                    WideString(format.Mime).Encode_Utf8() + "\"}";
        }
        json += "]}";
        WideString text;
        text.Decode_Utf8(json);
        return text;
    }
    if (form == 1) {
        vosk::WideStringTable table;
        table.Set_Separator(0, u"\r\n");
        table.Set_Separator(1, u",");
        for (const Output_Format& format : Output_Formats) {
            vosk::WideStringList row;
            row.push_back(format.Name);
            row.push_back(format.Description);
            row.push_back(format.Mime);
            table.Append_Row(row);
        }
        return table.Join_Text();
    }

    // Text: names padded to the longest name plus one, then ":"; one blank between the cells.
    std::size_t width = 0;
    // The width must be known before the first line is written. The longest name is
    // EBUCore_1.8_ps_JSON with 19 characters, so "Text" gets 16 blanks to reach 20 and the colon
    // follows as character 21.
    for (const Output_Format& format : Output_Formats)
        width = std::max(width, std::char_traits<char16_t>::length(format.Name));
    const WideString line_separator = Get_LineSeparator();
    WideString text;
    for (std::size_t i = 0; i < Output_Formats.size(); ++i) {
        const Output_Format& format = Output_Formats[i];
        if (i) text += line_separator;
        WideString name(format.Name);
        if (*format.Description) {
            // This only lengthens the name, never cuts it, since width is the maximum over the
            // same table.
            name.resize(width + 1, u' ');
            name += u':';
        }
        text += name + u' ' + format.Description + u' ' + format.Mime;
    }
    return text;
}

// Each kind gives a row with its name, a row per named field and an empty row as the end mark. The
// call is not a pure query: it also resets the field definitions and the language in use.
vosk::WideString Global_Config::Get_Parameters(bool complete) {
    vosk::WideStringTable listing;
    {
        // The guard lives in an inner scope, so this method no longer holds Lock when it calls
        // Set_Language.
        vosk::Mutex_Guard guard(Lock);
        for (std::size_t kind = 0; kind < StreamKind_Count; ++kind) {
            // The listing reads the definitions as built in; those in use go back to them (on their next use),
            // without a change to a table that a reader may hold.
            vosk::WideStringTable definitions;
            Load_Field_Definitions_By_Kind(static_cast<StreamKind>(kind), definitions);
            Field_Definitions[kind] = nullptr;
            vosk::WideStringList kind_row;
            kind_row.push_back(definitions.Get_Cell(StreamKind_Row, Index_Of(InfoColumn::Value)));
            listing.Append_Row(kind_row);
            for (const vosk::WideStringList& definition : definitions) {
                // Rows with an empty name are left out in both modes, so an empty row in the
                // listing marks the end of a kind.
                if (definition.Get_Item(Index_Of(InfoColumn::Name)).empty()) continue;
                if (complete) {
                    listing.Append_Row(definition);
                } else {
                    vosk::WideStringList row;
                    row.push_back(definition.Get_Item(Index_Of(InfoColumn::Name)));
                    row.push_back(definition.Get_Item(Index_Of(InfoColumn::Description)));
                    listing.Append_Row(row);
                }
            }
            listing.Append_Row(vosk::WideStringList());
        }
    }
    // Reinstalls the default language.
    Set_Language(vosk::WideStringTable());
    return listing.Join_Text();
}

vosk::WideString Global_Config::Get_Codecs_Text() {
    WideString text;
    // The lock covers the test for an empty table, the load and the walk, so two first callers
    // cannot both load it.
    vosk::Mutex_Guard guard(Lock);
    // The built-in table, loaded once: readers hold references into it.
    if (Codec_Table.empty()) Load_Codec_Table(Codec_Table);
    for (const auto& entry : Codec_Table) {
        text += entry.second.Join_Text();
        text += u"\r\n";
    }
    return text;
}

vosk::WideString Global_Config::Get_Kexml_StreamKinds() {
    WideString names;
    vosk::Mutex_Guard guard(Lock);
    for (std::size_t kind = 0; kind < StreamKind_Count; ++kind) {
        if (kind) names += u',';
        // The lock has to span both the lookup and the read of the cell, as Get_Parameters resets
        // the entries of Field_Definitions under the same lock.
        names += Field_Definitions_Locked(kind).Get_Cell(StreamKind_Row, Index_Of(InfoColumn::Value));
    }
    return names;
}

// The kind name must match exactly, case included; an unknown one gives an empty answer.
vosk::WideString Global_Config::Get_Kexml_Fields(const vosk::WideString& kind_name) {
    WideString names;
    vosk::Mutex_Guard guard(Lock);
    for (std::size_t kind = 0; kind < StreamKind_Count; ++kind) {
        const vosk::WideStringTable& definitions = Field_Definitions_Locked(kind);
        if (definitions.Get_Cell(StreamKind_Row, Index_Of(InfoColumn::Value)) != kind_name) continue;
        for (const vosk::WideStringList& definition : definitions) {
            if (definition.size() < 4) continue;
            const WideString& flags = definition[Index_Of(InfoColumn::Flags)];
            // The fifth flag decides, and Apply_Parameter_Visibility writes this same character.
            // The size is tested first because a shorter cell has no fifth flag; such a field
            // counts as hidden.
            if (flags.size() <= 4 || flags[4] != u'Y') continue;
            if (!names.empty()) names += u',';
            names += Make_Xml_Element_Name(definition[Index_Of(InfoColumn::Name)]);
        }
        break;
    }
    return names;
}

} // namespace orbicle
