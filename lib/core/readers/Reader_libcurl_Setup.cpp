// URL reader: the set-up of a transfer (settings, handles, request options, URL preparation, TLS and SSH).
#include "core/Orbicle_Internal.h"
#include "core/readers/Reader_libcurl.h"
#include "core/readers/S3_Signing.h"
#include "core/readers/Url_Parts.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include "Os_File.h"
#include "WideStringList.h"

#include <chrono>
#include <cstdlib>

namespace orbicle {

namespace {

// The only schemes read, for requests and for redirects.
constexpr const char* Allowed_Protocols = "http,https,ftp,ftps,sftp,scp";
constexpr long Maximum_Redirects = 3;
// Header lines with this prefix are sent only when an S3 request is signed with them.
constexpr std::u16string_view S3_Header_Prefix = u"x-amz-";
// A time to live longer than this is no limit.
constexpr double Longest_Time_To_Live = 1e9;

const char* Home_Directory() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : nullptr;
}

vosk::WideString Wide(const char* text) {
    vosk::WideString value;
    value.Decode_Local(text);
    return value;
}

// A key file of the user's own folder, when it exists. Without HOME nothing is taken: a key of the current folder
// could be anybody's.
std::string Default_Key_File(const char16_t* name_in_home) {
    if (!Home_Directory()) return {};
    const vosk::WideString file = Expand_Home_Directory(name_in_home);
    return vosk::Os_File::Test_Exists(file) ? file.Encode_Local() : std::string();
}

bool Ends_With_S3_Suffix(const std::string& host) {
    const std::size_t found = host.find(S3_Host_Suffix);
    return found != std::string::npos && found + S3_Host_Suffix.size() == host.size();
}

// Whether the URL parts must be encoded: a part that would change the meaning of the URL or that is not allowed in
// it, with the query judged name by name and value by value.
bool Parts_Need_Encoding(const Url_Parts& parts, int path_class) {
    if (path_class == Url_Component_Needs_Encoding) return true;
    if (Classify_Url_Component(parts.Host, false) == Url_Component_Needs_Encoding) return true;
    if (Classify_Url_Component(parts.Fragment, false) == Url_Component_Needs_Encoding) return true;
    std::size_t start = 0;
    while (start <= parts.Query.size()) {
        std::size_t end = parts.Query.find_first_of("&=", start);
        if (end == std::string::npos) end = parts.Query.size();
        if (Classify_Url_Component(parts.Query.substr(start, end - start), false) == Url_Component_Needs_Encoding)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

vosk::WideString Expand_Home_Directory(const vosk::WideString& text) {
    vosk::WideString result = text;
    const char* home = Home_Directory();
    if (!home) return result;
    const vosk::WideString home_text = Wide(home);
    if (result.starts_with(u"$HOME"))
        result = home_text + result.substr(5);
    else if (result.starts_with(u"~"))
        result = home_text + result.substr(1);
    return result;
}

bool Reader_libcurl::Apply_Tls_Options() {
    const Curl_Entry_Points& api = Curl();
    Transfer_State& state = *State;
    const std::pair<CURLoption, const std::string*> files[] = {
        {CURLOPT_SSLCERT, &state.Ssl_Certificate}, {CURLOPT_SSLCERTTYPE, &state.Ssl_Certificate_Type},
        {CURLOPT_SSLKEY, &state.Ssl_Key},          {CURLOPT_SSLKEYTYPE, &state.Ssl_Key_Type},
        {CURLOPT_CAINFO, &state.Ca_Info},          {CURLOPT_CAPATH, &state.Ca_Path},
        {CURLOPT_CRLFILE, &state.Crl_File}};
    for (const auto& [option, text] : files) {
        if (text->empty()) continue;
        const CURLcode result = api.Easy_Setopt(state.Easy_Handle, option, text->c_str());
        if (result != CURLE_OK) {
            Report_Curl_Error(result);
            return true;
        }
    }
    if (state.Ssl_Ignore_Security) {
        for (const CURLoption option : {CURLOPT_SSL_VERIFYPEER, CURLOPT_SSL_VERIFYHOST}) {
            const CURLcode result = api.Easy_Setopt(state.Easy_Handle, option, 0L);
            if (result != CURLE_OK) {
                Report_Curl_Error(result);
                return true;
            }
        }
    }
    return false;
}

int Reader_libcurl::Prepare_Transfer(Orbicle_Internal* analysis, const vosk::WideString& name) {
    const Curl_Entry_Points& api = Curl();
    if (!analysis || !api.Easy_Init) return Result_Not_Accepted;
    State = std::make_unique<Transfer_State>();
    Transfer_State& state = *State;
    Analysis_Config& config = analysis->Config;
    Global_Config& global = Global_Config::Instance();

    state.Ssl_Certificate = global.Get_Ssl_CertificateFileName().Encode_Local();
    state.Ssl_Certificate_Type = global.Get_Ssl_CertificateFormat().Encode_Local();
    state.Ssl_Key = global.Get_Ssl_PrivateKeyFileName().Encode_Local();
    state.Ssl_Key_Type = global.Get_Ssl_PrivateKeyFormat().Encode_Local();
    state.Ca_Info = global.Get_Ssl_CertificateAuthorityFileName().Encode_Local();
    state.Ca_Path = global.Get_Ssl_CertificateAuthorityPath().Encode_Local();
    state.Crl_File = global.Get_Ssl_CertificateRevocationListFileName().Encode_Local();
    state.Ssl_Ignore_Security = global.Get_Ssl_IgnoreSecurity();

    state.Ssh_Public_Key = Expand_Home_Directory(global.Get_Ssh_PublicKeyFileName()).Encode_Local();
    if (state.Ssh_Public_Key.empty()) state.Ssh_Public_Key = Default_Key_File(u"$HOME/.ssh/id_rsa.pub");
    state.Ssh_Private_Key = Expand_Home_Directory(global.Get_Ssh_PrivateKeyFileName()).Encode_Local();
    if (state.Ssh_Private_Key.empty()) state.Ssh_Private_Key = Default_Key_File(u"$HOME/.ssh/id_rsa");
    state.Known_Hosts_File = Expand_Home_Directory(global.Get_Ssh_KnownHostsFileName()).Encode_Local();
    if (state.Known_Hosts_File.empty() && Home_Directory())
        state.Known_Hosts_File = Expand_Home_Directory(u"$HOME/.ssh/known_hosts").Encode_Local();
    state.Ssh_Ignore_Security = global.Get_Ssh_IgnoreSecurity();

    state.Easy_Handle = api.Easy_Init();
    if (!state.Easy_Handle) return Result_Not_Accepted;
    if (config.Get_File_NextPacket()) {
        state.Multi_Handle = api.Multi_Init();
        if (!state.Multi_Handle) return Result_Not_Accepted;
        if (api.Multi_Add_Handle(state.Multi_Handle, state.Easy_Handle) != CURLM_OK) return Result_Not_Accepted;
        state.Multi_Mode = true;
    }

    state.Analysis = analysis;
    state.Source_Name = name;
    const double time_to_live = config.Get_File_TimeToLive();
    if (time_to_live > 0) {
        const std::uint64_t seconds =
            static_cast<std::uint64_t>(time_to_live < Longest_Time_To_Live ? time_to_live : Longest_Time_To_Live);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        state.Deadline =
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) +
            seconds * 1000;
    }

    // Only the allowed schemes, also after a redirect; no signals (the reader may run on any thread); the progress
    // callback sees stop requests while no data comes. Set first: the bucket-location request of S3 uses the handle.
    CURLcode result = api.Easy_Setopt(state.Easy_Handle, CURLOPT_PROTOCOLS_STR, Allowed_Protocols);
    if (result == CURLE_OK) result = api.Easy_Setopt(state.Easy_Handle, CURLOPT_REDIR_PROTOCOLS_STR, Allowed_Protocols);
    if (result != CURLE_OK) {
        // A library that cannot restrict the schemes is not used.
        Report_Curl_Error(result);
        return Result_Not_Accepted;
    }
    api.Easy_Setopt(state.Easy_Handle, CURLOPT_NOSIGNAL, 1L);
    api.Easy_Setopt(state.Easy_Handle, CURLOPT_XFERINFOFUNCTION, &Reader_libcurl::Receive_Progress);
    api.Easy_Setopt(state.Easy_Handle, CURLOPT_XFERINFODATA, &state);
    api.Easy_Setopt(state.Easy_Handle, CURLOPT_NOPROGRESS, 0L);
    api.Easy_Setopt(state.Easy_Handle, CURLOPT_ERRORBUFFER, state.Error_Buffer);

    // User agent: the option, else the library's name and version ("OrbicleLib/26.10").
    const vosk::WideString user_agent = config.Get_File_Curl_Option(u"UserAgent");
    if (!user_agent.empty()) {
        api.Easy_Setopt(state.Easy_Handle, CURLOPT_USERAGENT, user_agent.Encode_Local().c_str());
    } else {
        vosk::WideString library = Global_Config::Get_Library_Version_Text();
        library.Replace_Text(u" - v", u"/");
        api.Easy_Setopt(state.Easy_Handle, CURLOPT_USERAGENT, library.Encode_Local().c_str());
    }
    const vosk::WideString proxy = config.Get_File_Curl_Option(u"Proxy");
    if (!proxy.empty()) api.Easy_Setopt(state.Easy_Handle, CURLOPT_PROXY, proxy.Encode_Local().c_str());
    if (!state.Ca_Info.empty()) api.Easy_Setopt(state.Easy_Handle, CURLOPT_PROXY_CAINFO, state.Ca_Info.c_str());
    if (!state.Ca_Path.empty()) api.Easy_Setopt(state.Easy_Handle, CURLOPT_PROXY_CAPATH, state.Ca_Path.c_str());
    if (state.Ssl_Ignore_Security) {
        api.Easy_Setopt(state.Easy_Handle, CURLOPT_PROXY_SSL_VERIFYPEER, 0L);
        api.Easy_Setopt(state.Easy_Handle, CURLOPT_PROXY_SSL_VERIFYHOST, 0L);
    }

    // Extra header lines; those of the S3 signature are sent only by the signing.
    vosk::WideStringList header_lines;
    header_lines.Set_Separator(0, u"\r\n");
    header_lines.Split_Text(config.Get_File_Curl_Option(u"HttpHeader"));
    for (const vosk::WideString& line : header_lines) {
        if (line.empty() || line.starts_with(S3_Header_Prefix)) continue;
        state.Header_List = api.Slist_Append(state.Header_List, line.Encode_Local().c_str());
    }

    // The URL: encoded unless it is plainly encoded already ("urlencode" 0 always, 1 when needed, 2 never).
    Url_Parts parts;
    parts.Parse(state.Source_Name.Encode_Utf8());
    // The user part was split at its first ":" as written; each half is then decoded (RFC 3986 3.2.1), so an
    // escaped colon belongs to the user name.
    const std::string user = Percent_Decode(parts.User);
    const std::string password = Percent_Decode(parts.Password);
    const bool has_password = !parts.Password.empty();
    bool escaped = true;
    const std::int32_t url_encode = global.Get_UrlEncode();
    if (url_encode != 2) {
        bool encode = url_encode == 0;
        if (!encode) {
            const int path_class = Classify_Url_Component(parts.Path, true);
            encode = Parts_Need_Encoding(parts, path_class);
            escaped = path_class == Url_Component_Escaped;
        }
        if (encode) {
            for (std::string* part :
                 {&parts.User, &parts.Password, &parts.Host, &parts.Path, &parts.Query, &parts.Fragment})
                *part = Percent_Encode(*part);
            state.Source_Name.Decode_Utf8(parts.Build());
            escaped = true;
        }
    }

    // S3 objects: user and password are the access key and the secret; the request is signed with them and the
    // URL sent goes without them.
    if ((parts.Scheme == "http" || parts.Scheme == "https") && !parts.User.empty() && Ends_With_S3_Suffix(parts.Host)) {
        if (escaped) {
            parts.User = Percent_Decode(parts.User);
            parts.Password = Percent_Decode(parts.Password);
        }
        if (S3_Prepare_Request(parts, *this, header_lines)) return Result_Not_Accepted;
    }

    if (parts.Scheme == "sftp" || parts.Scheme == "scp") {
        const std::pair<CURLoption, const std::string*> keys[] = {
            {CURLOPT_SSH_PUBLIC_KEYFILE, &state.Ssh_Public_Key}, {CURLOPT_SSH_PRIVATE_KEYFILE, &state.Ssh_Private_Key}};
        for (const auto& [option, file] : keys) {
            if (file->empty()) continue;
            result = api.Easy_Setopt(state.Easy_Handle, option, file->c_str());
            if (result != CURLE_OK) {
                Report_Option_Error(result, u", The Curl library you use has no support for secure connections.");
                return Result_Not_Accepted;
            }
        }
        if (!state.Ssh_Ignore_Security) {
            // Without a known-hosts file the host could not be checked: the transfer is refused before it connects.
            if (state.Known_Hosts_File.empty()) {
                Report_Message(u"The remote server's SSH fingerprint was deemed not OK (not in your known_host file).",
                               Ssh_Host_Code);
                return Result_Not_Accepted;
            }
            result = api.Easy_Setopt(state.Easy_Handle, CURLOPT_SSH_KNOWNHOSTS, state.Known_Hosts_File.c_str());
            if (result != CURLE_OK) {
                Report_Option_Error(result, u", The Curl library you use has no support for known_host security "
                                            u"file, transfer would not be secure.");
                return Result_Not_Accepted;
            }
        }
    }

    if ((parts.Scheme == "https" || parts.Scheme == "ftps") && Apply_Tls_Options()) return Result_Not_Accepted;

    // Other credentials (S3 took its own) go to the library as they were split, never in the URL.
    if (!parts.User.empty() || !parts.Password.empty()) {
        api.Easy_Setopt(state.Easy_Handle, CURLOPT_USERNAME, user.c_str());
        if (has_password) api.Easy_Setopt(state.Easy_Handle, CURLOPT_PASSWORD, password.c_str());
        parts.User.clear();
        parts.Password.clear();
        state.Source_Name.clear();
        state.Source_Name.Decode_Utf8(parts.Build());
    }

    // Every request of the transfer uses the prepared URL; messages show the caller's name.
    state.Request_Url = state.Source_Name.Encode_Utf8();
    state.Source_Name = name;
    api.Easy_Setopt(state.Easy_Handle, CURLOPT_URL, state.Request_Url.c_str());
    api.Easy_Setopt(state.Easy_Handle, CURLOPT_FOLLOWLOCATION, 1L);
    api.Easy_Setopt(state.Easy_Handle, CURLOPT_MAXREDIRS, Maximum_Redirects);
    api.Easy_Setopt(state.Easy_Handle, CURLOPT_WRITEFUNCTION, &Reader_libcurl::Receive_Data);
    api.Easy_Setopt(state.Easy_Handle, CURLOPT_WRITEDATA, &state);
    api.Easy_Setopt(state.Easy_Handle, CURLOPT_HTTPHEADER, state.Header_List);
    return Continue_Parsing(analysis);
}

} // namespace orbicle
