// URL reader: loading of libcurl, the transfer loop, the write callback and the error reports.
#include "core/readers/Reader_libcurl.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "config/Run_Stop_Scope.h"
#include "core/Orbicle_Internal.h"
#include "framework/File__Analyze.h"
#include "framework/Url_Display_Form.h"

#include "Thread.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint64_t Curl_No_Size = ~std::uint64_t(0);
// Messages of the readers: kind and severity of their log events.
constexpr std::uint8_t Message_Kind = 0xC0;
constexpr std::uint8_t Message_Severity = 0xFF;
// HTTP answers that carry the resource: the whole of it, or the range that a resumed request asked for.
constexpr long Http_Ok = 200;
constexpr long Http_Partial_Content = 206;
// Transfer results with a message of their own. 51 is the certificate or host-key refusal of older libraries.
constexpr int Result_Peer_Refused = 51;
constexpr int Result_Peer_Verification = 60;
// A growing resource is asked again once a second; the waits are cut into slices so that a stop request is seen.
constexpr std::uint64_t Growing_Wait_Milliseconds = 1000;
constexpr std::uint64_t Stop_Poll_Milliseconds = 50;
// The announced length as a 64-bit float, for libraries older than its 64-bit integer form (which the headers
// mark as deprecated).
constexpr CURLINFO Content_Length_Download_Double = static_cast<CURLINFO>(CURLINFO_DOUBLE + 15);
// Resume offsets below this go through the 32-bit option.
constexpr std::uint64_t Large_Resume_Offset = std::uint64_t(1) << 31;

std::uint64_t Steady_Milliseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool Curl_Stop_Wanted(Orbicle_Internal& analysis) {
    // A Close of an analysis that this one runs inside (a package reading its references) stops it too.
    return analysis.Is_Stop_Requested() || Is_Stop_Requested(analysis.Config);
}

bool Deadline_Passed(const Transfer_State& state) {
    return state.Deadline != 0 && Steady_Milliseconds() >= state.Deadline;
}

// Seconds to a whole count of one-second waits; negative or not-a-number gives none, a huge value saturates.
std::uint64_t Curl_Wait_Limit(double seconds) {
    if (!(seconds > 0)) return 0;
    if (seconds >= 18446744073709551616.0) return Curl_No_Size;
    return static_cast<std::uint64_t>(seconds);
}

// The scheme of a source name: the text before its first ":", lower-cased; empty without ":".
std::string Scheme_Of(const vosk::WideString& name) {
    const std::size_t colon = name.find(u':');
    if (colon == vosk::WideString::npos) return {};
    std::string scheme;
    for (std::size_t index = 0; index < colon; ++index) {
        const char16_t unit = name[index];
        scheme += unit < 0x80 ? static_cast<char>(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit) : '?';
    }
    return scheme;
}

bool Is_Http(const vosk::WideString& name) {
    const std::string scheme = Scheme_Of(name);
    return scheme == "http" || scheme == "https";
}

// Text that came from a server or from libcurl, for a message: UTF-8 read leniently (a byte that does not decode
// becomes U+FFFD), and every control character replaced by U+FFFD so that no terminal escape or line break
// reaches the log.
vosk::WideString Message_Text(const char* bytes, std::size_t size) {
    constexpr char32_t Replacement = 0xFFFD;
    std::u16string text;
    std::size_t index = 0;
    while (index < size) {
        const auto lead = static_cast<unsigned char>(bytes[index]);
        char32_t code = Replacement;
        std::size_t length = 1;
        std::size_t follow = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1, code = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2, code = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3, code = lead & 0x07, minimum = 0x10000;
        }
        if (follow) {
            bool valid = follow < size - index;
            for (std::size_t step = 1; valid && step <= follow; ++step) {
                const auto next = static_cast<unsigned char>(bytes[index + step]);
                valid = (next & 0xC0) == 0x80;
                code = (code << 6) | (next & 0x3F);
            }
            valid = valid && code >= minimum && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
            if (valid)
                length = follow + 1;
            else
                code = Replacement;
        } else if (lead >= 0x80) {
            code = Replacement;
        }
        if (code < 0x20 || (code >= 0x7F && code < 0xA0)) code = Replacement;
        if (code >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(code);
        }
        index += length;
    }
    return vosk::WideString(text);
}

void Curl_Send_Growing_Wait_Begin(Analysis_Config& config) {
    Growing_Wait_Begin_Record record;
    Init_General_Event_Header(&record, Event_Code_Growing_Wait_Begin, sizeof record);
    record.Delay_Seconds = config.Get_File_GrowingFile_Delay();
    config.Send_Event(nullptr, &record, sizeof record, vosk::WideString());
}

void Curl_Send_Growing_Wait_End(Analysis_Config& config, double waits, bool gave_up) {
    Growing_Wait_End_Record record;
    Init_General_Event_Header(&record, Event_Code_Growing_Wait_End, sizeof record);
    record.Delay_Seconds = config.Get_File_GrowingFile_Delay();
    record.Waited_Seconds = waits;
    record.Timed_Out = gave_up ? 1 : 0;
    std::fill(std::begin(record.Reserved), std::end(record.Reserved), std::uint8_t(0));
    config.Send_Event(nullptr, &record, sizeof record, vosk::WideString());
}

void Send_Transfer_Data(Analysis_Config& config, std::uint64_t offset, const char* bytes, std::uint64_t size) {
    Transfer_Data_Event record;
    Init_General_Event_Header(&record, Event_Code_Transfer, sizeof record);
    record.Header.Stream_Id_Depth = 0;
    record.Header.Stream_Offset = offset;
    record.Size = size;
    record.Bytes = reinterpret_cast<const std::uint8_t*>(bytes);
    config.Send_Event(nullptr, &record, sizeof record, vosk::WideString());
}

// Message "<display form of the source>, <text>".
void Send_Message(const vosk::WideString& source, const vosk::WideString& text, std::uint32_t code) {
    vosk::WideString message = Url_Display_Form(source);
    message += u", ";
    message += text;
    Global_Config::Instance().Send_Log_Event(Message_Kind, Message_Severity, code, message);
}

// Sleeps a growing-resource wait, in slices, until it is over or a stop is asked.
void Wait_For_Growth(Orbicle_Internal& analysis) {
    for (std::uint64_t slept = 0; slept < Growing_Wait_Milliseconds && !Curl_Stop_Wanted(analysis);
         slept += Stop_Poll_Milliseconds)
        vosk::Thread::Sleep_For(Stop_Poll_Milliseconds);
}

} // namespace

// ---- Loading ----

bool Reader_libcurl::Load_Library(const vosk::WideString& name) {
    const Curl_Load_State state = Load_Curl_Library();
    if (state == Curl_Load_State::Loaded) return true;
    if (!name.empty()) {
        vosk::WideString text = Url_Display_Form(name);
        text += state == Curl_Load_State::Not_Found ? u", Libcurl library is not found"
                                                    : u", Libcurl library is not correctly loaded";
        Global_Config::Instance().Send_Log_Event(Message_Kind, Message_Severity, 0, text);
    }
    return false;
}

// ---- Life cycle ----

Reader_libcurl::Reader_libcurl() = default;

Reader_libcurl::~Reader_libcurl() {
    if (!State) return;
    const Curl_Entry_Points& api = Curl();
    if (State->Multi_Handle) {
        if (State->Easy_Handle) api.Multi_Remove_Handle(State->Multi_Handle, State->Easy_Handle);
        api.Multi_Cleanup(State->Multi_Handle);
    }
    if (State->Easy_Handle) api.Easy_Cleanup(State->Easy_Handle);
    if (State->Header_List) api.Slist_Free_All(State->Header_List);
}

int Reader_libcurl::Open_And_Parse(Orbicle_Internal* analysis, const vosk::WideString& name) {
    if (!analysis || !Load_Library(name)) return Result_Not_Accepted;
    {
        vosk::Mutex_Guard guard(analysis->Analysis_Lock);
        analysis->File_Start_Sent = false;
    }
    // Events show the source as every report does: without password and query.
    const vosk::WideString display = Url_Display_Form(name);
    analysis->Send_File_Start_Event(Curl_No_Size, &display);
    return Prepare_Transfer(analysis, name);
}

std::uint64_t Reader_libcurl::Seek_Source(Orbicle_Internal* analysis, std::uint64_t method, std::uint64_t value,
                                          std::uint64_t id) {
    if (!analysis) return 0;
    const std::uint64_t result = analysis->Seek_Parser(method, value, id);
    if ((result == 0 || result == 1) && State) State->Last_Status = 0;
    return result;
}

// ---- Reports ----

void Reader_libcurl::Report_Message(const vosk::WideString& text, std::uint32_t code) {
    Send_Message(State ? State->Source_Name : vosk::WideString(), text, code);
    if (State) State->Error_Buffer[0] = 0;
}

void Reader_libcurl::Report_Curl_Error(CURLcode code) {
    const char* text = State && State->Error_Buffer[0] ? State->Error_Buffer : nullptr;
    if (!text && Curl().Easy_Strerror) text = Curl().Easy_Strerror(code);
    if (!text) text = "";
    const std::size_t length = strnlen(text, CURL_ERROR_SIZE);
    Report_Message(Message_Text(text, length), code == Result_Peer_Verification ? Peer_Verification_Code : 0);
}

void Reader_libcurl::Report_Option_Error(CURLcode code, const vosk::WideString& message) {
    if (code != CURLE_UNKNOWN_OPTION) {
        Report_Curl_Error(code);
        return;
    }
    vosk::WideString text = Url_Display_Form(State ? State->Source_Name : vosk::WideString());
    text += message;
    Global_Config::Instance().Send_Log_Event(Message_Kind, Message_Severity, Option_Unsupported_Code, text);
    if (State) State->Error_Buffer[0] = 0;
}

namespace {

// The report of a transfer that ended with a result other than success or a stop of ours.
void Report_Transfer_Result(Reader_libcurl& reader, CURLcode result) {
    if (result == Result_Peer_Refused) {
        const std::string scheme = Scheme_Of(reader.State->Source_Name);
        if (scheme == "sftp" || scheme == "scp") {
            reader.Report_Message(u"The remote server's SSH fingerprint was deemed not OK (not in your known_host "
                                  u"file).",
                                  Reader_libcurl::Ssh_Host_Code);
            return;
        }
        if (scheme == "https" || scheme == "ftps") {
            reader.Report_Message(u"The remote server's SSL certificate was deemed not OK.",
                                  Reader_libcurl::Ssl_Certificate_Code);
            return;
        }
    }
    reader.Report_Curl_Error(result);
}

// Sets the offset at which the next request of the transfer starts.
CURLcode Resume_At(Transfer_State& state, std::uint64_t offset) {
    const Curl_Entry_Points& api = Reader_libcurl::Curl();
    state.Resumed = offset != 0;
    state.Resume_Offset = static_cast<std::int64_t>(std::min<std::uint64_t>(offset, INT64_MAX));
    if (offset < Large_Resume_Offset)
        return api.Easy_Setopt(state.Easy_Handle, CURLOPT_RESUME_FROM, static_cast<long>(offset));
    return api.Easy_Setopt(state.Easy_Handle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
}

// A new easy handle with every option of the old one and no transfer under way, in place of the old one, set to
// start at the offset before it joins the multi handle. False when the handle could not be duplicated; resumed
// receives the answer of the offset option.
bool Replace_Handle(Transfer_State& state, std::uint64_t offset, CURLcode& resumed) {
    const Curl_Entry_Points& api = Reader_libcurl::Curl();
    CURL* fresh = api.Easy_Duphandle(state.Easy_Handle);
    if (!fresh) return false;
    if (state.Multi_Mode) api.Multi_Remove_Handle(state.Multi_Handle, state.Easy_Handle);
    api.Easy_Cleanup(state.Easy_Handle);
    state.Easy_Handle = fresh;
    state.Status_Checked = false;
    resumed = Resume_At(state, offset);
    if (state.Multi_Mode) api.Multi_Add_Handle(state.Multi_Handle, fresh);
    return true;
}

// One request on the easy handle; a transfer stopped because the resource announced a length of 0 goes once more.
CURLcode Perform(Transfer_State& state) {
    const Curl_Entry_Points& api = Reader_libcurl::Curl();
    state.Status_Checked = false;
    CURLcode result = api.Easy_Perform(state.Easy_Handle);
    if (result == CURLE_WRITE_ERROR && state.Restart_Requested) {
        state.Restart_Requested = false;
        state.Status_Checked = false;
        api.Easy_Setopt(state.Easy_Handle, CURLOPT_URL, state.Request_Url.c_str());
        result = api.Easy_Perform(state.Easy_Handle);
    }
    return result;
}

} // namespace

// ---- The transfer loop ----

int Reader_libcurl::Continue_Parsing(Orbicle_Internal* analysis) {
    if (!analysis || !State || !State->Easy_Handle) return Result_Not_Accepted;
    Transfer_State& state = *State;
    Orbicle_Internal& owner = *analysis;
    Analysis_Config& config = owner.Config;
    const Curl_Entry_Points& api = Curl();
    const bool stop_after_filled = config.Get_File_StopAfterFilled();
    const auto finished = [&] {
        return (state.Last_Status & File__Analyze::Status_Finished) ||
               (stop_after_filled && (state.Last_Status & File__Analyze::Status_Filled));
    };

    bool ended = false;
    // Back after a delivered packet: the parser goes on with what it holds.
    if (config.Packet_Ready) {
        config.Packet_Ready = false;
        state.Last_Status = owner.Feed_Buffer(nullptr, 0);
        if (config.Packet_Ready) return Result_Packet_Ready;
        if (Curl_Stop_Wanted(owner)) return Result_Done;
        ended = finished();
    }

    // As if the previous transfer had been stopped by the write callback.
    CURLcode result = CURLE_WRITE_ERROR;
    while (!ended && !finished() && result == CURLE_WRITE_ERROR) {
        // A seek of the parser: the same transfer on a fresh handle, from the wanted offset.
        const std::uint64_t request = owner.Get_Seek_Request();
        if (request != Curl_No_Size) {
            CURLcode resumed = CURLE_OK;
            if (!Replace_Handle(state, request, resumed)) return Result_Not_Accepted;
            if (resumed != CURLE_OK) {
                // The request would be asked again at every pass.
                Report_Curl_Error(resumed);
                break;
            }
            state.Position = static_cast<std::int64_t>(std::min<std::uint64_t>(request, INT64_MAX));
            owner.Start_Buffer_Feed_At_Offset(Curl_No_Size, request);
        }

        if (!state.Multi_Mode) {
            result = Perform(state);
            // A resource that grew, or that may grow: asked again for the bytes after its known size until it
            // stays the same for the configured delay.
            const bool follow = state.Source_Is_Growing || config.Get_File_GrowingFile_Force();
            if (follow && result == CURLE_OK && state.Known_Size >= 0 && !finished()) {
                Curl_Send_Growing_Wait_Begin(config);
                state.Wait_Seconds = 0;
                while (static_cast<double>(Curl_Wait_Limit(config.Get_File_GrowingFile_Delay())) > state.Wait_Seconds &&
                       !Curl_Stop_Wanted(owner) && !finished()) {
                    const std::int64_t known = state.Known_Size;
                    state.Transfer_Started = false;
                    Resume_At(state, static_cast<std::uint64_t>(known));
                    result = Perform(state);
                    if (result != CURLE_OK) break;
                    if (state.Known_Size == known) Wait_For_Growth(owner);
                    state.Wait_Seconds += 1;
                }
                if (result == CURLE_OK) {
                    Curl_Send_Growing_Wait_End(config, state.Wait_Seconds, true);
                    state.Source_Is_Growing = false;
                }
            }
            if (result == CURLE_WRITE_ERROR) {
                if (owner.Get_Seek_Request() == Curl_No_Size) break;
            } else if (result != CURLE_OK && result != CURLE_ABORTED_BY_CALLBACK) {
                // A stop request or the time to live ended the transfer through the progress callback: no fault.
                Report_Transfer_Result(*this, result);
            }
        } else {
            bool waited = false;
            std::int64_t asked_from = -1; // offset of the last growing follow-up
            int running = 0;
            for (;;) {
                CURLMcode step = api.Multi_Perform(state.Multi_Handle, &running);
                if (state.Restart_Requested) {
                    // The stopped transfer starts again: a handle finished in a multi handle is added anew.
                    state.Restart_Requested = false;
                    state.Status_Checked = false;
                    api.Multi_Remove_Handle(state.Multi_Handle, state.Easy_Handle);
                    api.Easy_Setopt(state.Easy_Handle, CURLOPT_URL, state.Request_Url.c_str());
                    api.Multi_Add_Handle(state.Multi_Handle, state.Easy_Handle);
                    step = api.Multi_Perform(state.Multi_Handle, &running);
                }
                if (step != CURLM_OK && step != CURLM_CALL_MULTI_PERFORM) break;
                if (config.Packet_Ready) return Result_Packet_Ready;
                if (running != 0) {
                    if (Curl_Stop_Wanted(owner) || Deadline_Passed(state)) break;
                    continue;
                }
                if (!state.Source_Is_Growing && !config.Get_File_GrowingFile_Force()) break;
                if (state.Known_Size < 0 || finished() || Curl_Stop_Wanted(owner)) break;
                // As without packets: a follow-up that brought nothing is followed by a wait.
                if (asked_from >= 0) {
                    if (state.Known_Size == asked_from) Wait_For_Growth(owner);
                    state.Wait_Seconds += 1;
                }
                const std::uint64_t limit = Curl_Wait_Limit(config.Get_File_GrowingFile_Delay());
                if (static_cast<double>(limit) > state.Wait_Seconds && !Curl_Stop_Wanted(owner)) {
                    if (!waited) {
                        Curl_Send_Growing_Wait_Begin(config);
                        state.Wait_Seconds = 0;
                    }
                    waited = true;
                    state.Transfer_Started = false;
                    asked_from = state.Known_Size;
                    CURLcode resumed = CURLE_OK;
                    if (!Replace_Handle(state, static_cast<std::uint64_t>(asked_from), resumed))
                        return Result_Not_Accepted;
                    continue;
                }
                if (waited) {
                    Curl_Send_Growing_Wait_End(config, state.Wait_Seconds, true);
                    state.Source_Is_Growing = false;
                }
                break;
            }
            result = CURLE_WRITE_ERROR;
            if (running == 0 && owner.Get_Seek_Request() == Curl_No_Size) break;
            if (running != 0 && (Curl_Stop_Wanted(owner) || Deadline_Passed(state))) break;
        }

        if (config.Packet_Ready) return Result_Packet_Ready;
        if (Curl_Stop_Wanted(owner)) break;
    }

    if (state.Last_Status & File__Analyze::Status_Accepted) {
        owner.Finish_Buffer_Feed();
        return config.Packet_Ready ? Result_Packet_Ready : Result_Done;
    }
    return Result_Not_Accepted;
}

// ---- Callbacks ----

std::size_t Reader_libcurl::Receive_Data(char* bytes, std::size_t size, std::size_t count, void* data) {
    auto& state = *static_cast<Transfer_State*>(data);
    if (!state.Analysis) return 0;
    Orbicle_Internal& owner = *state.Analysis;
    Analysis_Config& config = owner.Config;
    const Curl_Entry_Points& api = Curl();
    // libcurl gives size 1; a product that does not fit is refused.
    if (size != 0 && count > SIZE_MAX / size) return 0;
    const std::size_t length = size * count;

    // Every request of the transfer is judged on its first piece: an HTTP answer that does not carry the resource
    // (an error page) is reported, never fed.
    if (!state.Status_Checked) {
        if (Is_Http(state.Source_Name)) {
            long status = 0;
            const CURLcode got = api.Easy_Getinfo(state.Easy_Handle, CURLINFO_RESPONSE_CODE, &status);
            const bool carries =
                got == CURLE_OK && (status == Http_Ok || (state.Resumed && status == Http_Partial_Content));
            if (!carries) {
                Send_Message(state.Source_Name, Message_Text(bytes, length), 0);
                return length;
            }
        }
        state.Status_Checked = true;
    }

    if (!state.Transfer_Started) {
        curl_off_t announced = -1;
        CURLcode got = api.Easy_Getinfo(state.Easy_Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (got == CURLE_UNKNOWN_OPTION) {
            double value = -1;
            got = api.Easy_Getinfo(state.Easy_Handle, Content_Length_Download_Double, &value);
            announced = value >= 0 && value < 9.2e18 ? static_cast<curl_off_t>(value) : -1;
        }
        // A resumed request (a growing follow-up, or a seek before any data came) announces the length from its
        // offset on.
        const std::int64_t start = state.Resumed ? state.Resume_Offset : 0;
        if (got != CURLE_OK || announced < 0) {
            owner.Start_Buffer_Feed(Curl_No_Size, state.Source_Name);
        } else if (announced == 0) {
            state.Restart_Requested = true;
            return 0;
        } else if (state.Known_Size < 0) {
            state.Known_Size = announced > INT64_MAX - start ? INT64_MAX : start + announced;
            owner.Start_Buffer_Feed(static_cast<std::uint64_t>(state.Known_Size), state.Source_Name);
        } else {
            // A growing follow-up brought new data.
            Curl_Send_Growing_Wait_End(config, state.Wait_Seconds, false);
            state.Wait_Seconds = 0;
            state.Known_Size = announced > INT64_MAX - start ? INT64_MAX : start + announced;
            owner.Start_Buffer_Feed_At_Offset(static_cast<std::uint64_t>(state.Known_Size),
                                              static_cast<std::uint64_t>(start));
        }
        state.Position = start;
        state.Transfer_Started = true;
    }

    if (length != 0) {
        Send_Transfer_Data(config, static_cast<std::uint64_t>(state.Position), bytes, length);
        state.Position += static_cast<std::int64_t>(length);
        // More than announced: the resource grows while it is read.
        if (state.Known_Size >= 0 && state.Position > state.Known_Size) {
            state.Source_Is_Growing = true;
            state.Position = state.Known_Size;
        }
    }

    state.Last_Status = owner.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes), length);
    if ((state.Last_Status & File__Analyze::Status_Finished) || Deadline_Passed(state) ||
        owner.Get_Seek_Request() != Curl_No_Size)
        return 0;
    return length;
}

int Reader_libcurl::Receive_Progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& state = *static_cast<Transfer_State*>(data);
    if (!state.Analysis) return 0;
    // A stop request or the end of the time to live ends the transfer even while no data comes.
    return Curl_Stop_Wanted(*state.Analysis) || Deadline_Passed(state) ? 1 : 0;
}

} // namespace orbicle
