/*
 * Decides whether a companion file may be opened, then runs a nested analysis on it with options
 * copied from the parser's own configuration. Open_Companion_Analysis checks the nesting depth
 * first, lets Companion_File_Allowed resolve the name, sets the options for the kind, extends the
 * reference chain, and only then opens the file. The chain ties the levels together: its length
 * bounds the nesting, and its last name is what Manifest_Package_Root takes as the referencing
 * document.
 */
#include "parsers/package/Package_Companion.h"

#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"
#include "framework/File__References_Resolver.h"

#include "Os_File.h"

#include <climits>
#include <unistd.h>

namespace orbicle {

namespace {

using vosk::WideString;

WideString Companion_Flag_Text(bool on) {
    return on ? WideString(u"1") : WideString(u"0");
}

std::uint8_t Companion_Scope(const File__Analyze& parser) {
    return parser.Per_File_Config ? parser.Per_File_Config->Get_File_References_Scope()
                                  : Analysis_Config::References_Scope_Package;
}

// The name the parser's own file is known by in the chain of referencing analyses (links followed).
WideString Companion_Chain_Name(const WideString& name) {
    // When the check refuses the name, the name is kept as given, so the chain still grows by one
    // entry and the depth count stays right.
    WideString canonical;
    if (File__References_Resolver::Check_Local_File(name, WideString(), WideString(),
                                                    Analysis_Config::References_Scope_Local, canonical))
        return canonical;
    return name;
}

} // namespace

WideString Companion_Name_From_Current_Folder(const WideString& name) {
    if (name.empty() || name[0] == u'/' || name.find(u"://") != WideString::npos) return name;
    char folder[PATH_MAX];
    // When the current folder can't be read, the name comes back still relative.
    if (!::getcwd(folder, sizeof folder)) return name;
    const WideString current = vosk::Decode_Os_Name(folder);
    // The root folder already ends in a slash; adding another would give "//name".
    return current == u"/" ? u"/" + name : current + u"/" + name;
}

bool Companion_File_Allowed(const File__Analyze& parser, const WideString& name, const WideString& package_folder,
                            WideString& opened) {
    const WideString folder = vosk::Get_Path_Directory(parser.Source_Name);
    // The package root: the one the parser declares, else its own folder (the current one for a bare name).
    const WideString root = !package_folder.empty() ? package_folder : !folder.empty() ? folder : WideString(u".");
    return File__References_Resolver::Check_Local_File(name, folder, root, Companion_Scope(parser), opened);
}

WideString Manifest_Package_Root(const File__Analyze& parser) {
    const Analysis_Config* config = parser.Per_File_Config;
    // An empty chain means that no document referenced this one, so there is no wider root to
    // take.
    if (!config || config->Reference_Chain.empty() || parser.Source_Name.find(u"://") != WideString::npos) return {};
    const WideString& referencing = config->Reference_Chain.back();
    if (referencing.find(u"://") != WideString::npos) return {};
    // The chain holds the referencing documents' names with their links followed; so is the manifest's own.
    WideString own;
    if (!File__References_Resolver::Check_Local_File(parser.Source_Name, WideString(), WideString(),
                                                    Analysis_Config::References_Scope_Local, own))
        return {};
    const WideString root = vosk::Get_Path_Directory(referencing);
    const WideString folder = vosk::Get_Path_Directory(own);
    if (root.empty() || folder.empty()) return {};
    // The character after the common start must be a slash: root "/a/b" holds "/a/b/c" but not
    // "/a/bc". Root "/" needs its own test, since the second character of "/a" is no slash.
    const bool holds = folder == root || root == u"/" ||
                       (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                        folder[root.size()] == u'/');
    return holds ? root : WideString();
}

std::unique_ptr<Nested_Analysis> Open_Companion_Analysis(File__Analyze& parser, const WideString& name,
                                                         const WideString& package_folder, Companion_Kind kind,
                                                         const std::function<void(Nested_Analysis&)>& prepare) {
    Analysis_Config* config = parser.Per_File_Config;
    // The chain has one name per level above this parser, so its size is the current depth.
    if (!config || config->Reference_Chain.size() >= File__References_Resolver::Max_Nesting) return nullptr;
    WideString opened;
    if (!Companion_File_Allowed(parser, name, package_folder, opened)) return nullptr;
    std::unique_ptr<Nested_Analysis> analysis = Make_Nested_Analysis();
    if (!analysis) return nullptr;
    Nested_Analysis& a = *analysis;
    Analysis_Config& options = a.Options();

    a.Set_Option(u"File_IsReferenced", u"1");
    a.Set_Option(u"File_KeepInfo", u"1");
    options.Set_File_References_Scope(config->Get_File_References_Scope());
    if (kind == Companion_Kind::Document) {
        options.Set_File_ParseSpeed(0);
        options.Demux_Off = true;
    } else if (kind == Companion_Kind::Structure) {
        a.Set_Option(u"File_DisplayCaptions", config->Set_Option(u"File_DisplayCaptions_Get", u""));
        options.Set_File_ParseSpeed(config->Get_File_ParseSpeed());
        options.Demux_Off = true;
    } else {
        a.Set_Option(u"File_DisplayCaptions", config->Set_Option(u"File_DisplayCaptions_Get", u""));
        const WideString probe = config->Get_File_ProbeCaption();
        if (!probe.empty()) a.Set_Option(u"File_ProbeCaption", probe);
        options.Set_File_ParseSpeed(config->Get_File_ParseSpeed());
        a.Set_Option(u"File_DvDif_Analysis", Companion_Flag_Text(config->Get_File_DvDif_Analysis()));
        // The media's events reach the parser's caller, named relative to the parser's folder.
        if (config->Has_Event_Callback())
            a.Set_Option(u"File_Event_CallBackFunction", config->Get_Event_Callback_Text());
        options.File_Folder = vosk::Get_Path_Directory(parser.Source_Name);
    }
    options.Reference_Chain = config->Reference_Chain;
    // The parser's own name goes last: one level down, Manifest_Package_Root reads it with back()
    // and the depth test counts one more.
    options.Reference_Chain.push_back(Companion_Chain_Name(parser.Source_Name));

    // This runs after the settings above, so the caller can replace them, and before the opening,
    // which uses them.
    if (prepare) prepare(a);

    // The resolved name is opened, not the one passed in, so the file read is the one the check
    // allowed.
    if (a.Open_File(opened) == 0) return nullptr;
    return analysis;
}

} // namespace orbicle
