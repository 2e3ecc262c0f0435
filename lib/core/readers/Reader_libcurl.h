// Reader_libcurl: reads a source named by a URL through libcurl, loaded at run time.
//
// It prepares one transfer for the URL (user agent, proxy, extra header lines, percent coding of the URL, S3
// request signing, TLS and SSH options), then feeds every piece that libcurl delivers straight to the analysis,
// without copying it. A seek of the parser stops the running transfer and starts it again at the wanted offset; a
// resource that grows is asked again for the bytes after its known size; in packet-by-packet mode
// ("file_nextpacket") the transfer runs through a multi handle and control returns after each packet.
//
// Only the schemes http, https, ftp, ftps, sftp and scp are read, also after a redirect. Messages name the source
// by its display form (no password, no query).
#pragma once

#include "config/Curl_Library.h"
#include "config/Event_Records.h"
#include "core/Reader__Base.h"

#include "WideString.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orbicle {

class Orbicle_Internal;

// One prepared transfer.
struct Transfer_State {
    std::int64_t Known_Size = -1; // total size announced by libcurl, -1 until known
    std::int64_t Position = -1;   // offset of the next byte to be received, -1 until the first write
    double Wait_Seconds = 0;      // one-second waits for a growing resource since it last grew
    Orbicle_Internal* Analysis = nullptr;
    CURL* Easy_Handle = nullptr;
    char Error_Buffer[CURL_ERROR_SIZE] = {};
    CURLM* Multi_Handle = nullptr;             // packet-by-packet mode only
    curl_slist* Header_List = nullptr;         // extra request header lines; null when empty
    std::atomic<std::uint32_t> Last_Status{0}; // status word of the last feed; a seek of another thread clears it
    // The source name as the caller gave it (messages show its display form). During set-up it holds the prepared
    // URL for a while.
    vosk::WideString Source_Name;
    std::string Ssl_Certificate;
    std::string Ssl_Certificate_Type;
    std::string Ssl_Key;
    std::string Ssl_Key_Type;
    std::string Ca_Info;
    std::string Ca_Path;
    std::string Crl_File;
    bool Ssl_Ignore_Security = false;
    std::string Known_Hosts_File;
    std::string Ssh_Public_Key;
    std::string Ssh_Private_Key;
    bool Ssh_Ignore_Security = false;
    bool Transfer_Started = false;  // the first write of the current transfer has been handled
    bool Restart_Requested = false; // libcurl announced a length of 0: start the transfer once more
    bool Multi_Mode = false;        // transfers run through Multi_Handle
    // Steady-clock milliseconds after which the write callback stops the transfer; 0 means none.
    std::uint64_t Deadline = 0;

    bool Status_Checked = false;    // the answer of the current request was judged (HTTP status)
    bool Resumed = false;           // the current request starts at an offset other than 0
    std::int64_t Resume_Offset = 0; // that offset
    bool Source_Is_Growing = false; // more bytes came than announced
    // The URL every request of the transfer uses (restarts and resumed requests included): the prepared one,
    // encoded and without S3 credentials, UTF-8.
    std::string Request_Url;
};

// The event sent for each piece of data received (0x00AF0200).
struct Transfer_Data_Event {
    Event_Record_Header Header; // the stream offset field holds the offset of the piece
    std::uint64_t Size;         // bytes in the piece
    const std::uint8_t* Bytes;  // valid only during the callback
};
static_assert(sizeof(Transfer_Data_Event) == 328);
static_assert(offsetof(Transfer_Data_Event, Size) == 312);
static_assert(offsetof(Transfer_Data_Event, Bytes) == 320);

class Reader_libcurl : public Reader__Base {
public:
    // Message codes of the reader's log events.
    static constexpr std::uint32_t Option_Unsupported_Code = 0xF1010102; // an SSH option unknown to the library
    static constexpr std::uint32_t Ssh_Host_Code = 0xF1010103;           // SSH host fingerprint refused
    static constexpr std::uint32_t Ssl_Certificate_Code = 0xF1010104;    // TLS certificate refused (result 51)
    static constexpr std::uint32_t Peer_Verification_Code = 0xF1010105;  // TLS peer verification failed (result 60)

    Reader_libcurl();
    // Destruct_And_Free: releases the multi handle, the easy handle and the header list of the transfer.
    ~Reader_libcurl() override;

    // True when libcurl is usable, loading it first. The name (the source, possibly empty) is used only in the
    // message sent when loading fails; an empty name sends none.
    static bool Load_Library(const vosk::WideString& name);
    // The loaded entry points (null members until Load_Library answered true).
    static const Curl_Entry_Points& Curl() { return Curl_Api(); }

    // Loads libcurl, announces the source (size not given) and prepares and runs the transfer: the answer of
    // Continue_Parsing, or 0 when the library cannot be loaded or the transfer cannot be prepared.
    int Open_And_Parse(Orbicle_Internal* analysis, const vosk::WideString& name) override;
    // Runs or resumes the transfer loop: 0 nothing accepted (or a handle could not be duplicated), 1 done, 2 a
    // packet is ready (packet-by-packet mode).
    int Continue_Parsing(Orbicle_Internal* analysis) override;
    // Forwards to the parser; a done or accepted seek lets the loop go on even when the parser had finished.
    std::uint64_t Seek_Source(Orbicle_Internal* analysis, std::uint64_t method, std::uint64_t value,
                              std::uint64_t id) override;

    // Creates the transfer state and handles, sets the request options and runs the loop (the answer of
    // Continue_Parsing), or answers 0 when a step fails.
    int Prepare_Transfer(Orbicle_Internal* analysis, const vosk::WideString& name);
    // Sets the TLS options of the easy handle; true when one was refused (the refusal is reported).
    bool Apply_Tls_Options();

    // Message "<display form>, <libcurl's text for the result>"; code 0xF1010105 for result 60, else 0.
    void Report_Curl_Error(CURLcode code);
    // Message "<display form><message>" with code 0xF1010102 for result 48 (an option this build of the library
    // does not know); any other result as Report_Curl_Error.
    void Report_Option_Error(CURLcode code, const vosk::WideString& message);
    // Message "<display form>, <text>" with the given code, the text's control characters replaced.
    void Report_Message(const vosk::WideString& text, std::uint32_t code);

    // The write callback (CURLOPT_WRITEFUNCTION, with the Transfer_State as CURLOPT_WRITEDATA).
    static std::size_t Receive_Data(char* bytes, std::size_t size, std::size_t count, void* state);
    // The progress callback (CURLOPT_XFERINFOFUNCTION, with the Transfer_State as data): ends the transfer on a
    // stop request or at the end of the time to live, also while no data comes.
    static int Receive_Progress(void* state, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    std::unique_ptr<Transfer_State> State;
};

// The text with a leading "$HOME", then a leading "~", replaced by the value of the environment variable HOME
// (when it is set); the rest of the text is not touched.
vosk::WideString Expand_Home_Directory(const vosk::WideString& text);

} // namespace orbicle
