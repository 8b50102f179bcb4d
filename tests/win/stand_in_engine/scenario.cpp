// The scenario file: JSON Lines, one object per line; empty lines and lines starting with "#" are
// skipped. Settings (any order, before or between events):
//   {"mode": "base" | "extended"}     which engine interfaces are shown (default base)
//   {"completion_delay_ms": N}         environment and controller creation complete N ms later
//   {"environment_delay_ms": N}, {"controller_delay_ms": N}, {"script_delay_ms": N}
//                                      that one stage completes N ms later (logged "environment
//                                      completion delivered", "controller completion delivered",
//                                      "script completion delivered scriptK"); a script's addition
//                                      otherwise completes on the next turn
//   {"fail": "<engine call>", "times": N}  that call answers kInjectedFailure (N times; always without
//                                      "times"), e.g. "get_Request", "GetDeferral",
//                                      "CreateWebResourceResponse", "put_IsZoomControlEnabled"
// Events, raised in file order once the shell has called Navigate, each after the previous one is
// done (a resource request is done when the shell completes its deferral or returns without one):
//   {"event": "navigation_starting", "id": I, "uri": U}          logs the Cancel decision; with
//                                      "user_initiated": true, IsUserInitiated answers TRUE
//   {"event": "content_loading", "id": I}                      the new document's content; with an id,
//                                      logs the handler's result (marks where the old document ended)
//   {"event": "navigation_completed", "id": I, "success": B, "web_error_status": N}
//                                      these three take "navigation_id": K (the engine's navigation
//                                      id, 1 by default); a redirect repeats navigation starting with
//                                      the same K. A navigation the engine turns into a download
//                                      ends as navigation completed with success false and status 9
//                                      (connection aborted; the real engine's HTTP status, on the
//                                      completion's second interface, which is not shown here, is 0),
//                                      followed by:
//   {"event": "download_starting", "id": I, "uri": U}            DownloadStarting (only with
//                                      ICoreWebView2_4, i.e. extended mode); logs whether the shell
//                                      set Cancel, Handled or ResultFilePath, cancelled the download
//                                      or took a deferral
//   {"event": "resource", "id": I, "method": M, "uri": U, "headers": [[name, value], ...],
//    "body": text | "body_bytes": N (a generated body of N bytes) | "body_error": true (reading fails),
//    "await": false (raise the next event without waiting for this answer)}
//                                      logs status, reason, every header and the body (hex), or that
//                                      no response was set; requests still unanswered at the end are
//                                      logged as unanswered. A request with an Origin other than its
//                                      address's and a header or method CORS does not safelist is
//                                      preceded, as Chromium does, by its preflight "I#preflight"
//                                      (OPTIONS with Origin, Access-Control-Request-Method and
//                                      -Headers); a preflight answer that does not let it through is
//                                      logged as "preflight_refused" and the request is not sent; a
//                                      passed preflight with a max age is not repeated for the address.
//                                      A request without a "body" field has a null content stream,
//                                      as the engine gives it for some binary and multipart bodies.
//   {"event": "message", "id": I, "source": U, "string": text | "json": json text}
//   {"event": "new_window", "id": I, "uri": U}                   logs Handled and whether NewWindow was set
//   {"event": "window_close"}
//   {"event": "fullscreen", "value": B}
//   {"event": "focus", "value": B}                              controller got (true) or lost (false) focus
//   {"event": "pause", "ms": N}
//   {"event": "gate", "name": N, "timeout_ms": T}              logs "gate N", then waits until the file N
//                                      exists in the folder STAND_IN_GATES ("gate N open"; after T ms,
//                                      60000 by default, "gate N timed out") while the queue runs
//   {"event": "fail", "call": C, "times": N}                    from here on, as the "fail" setting
//   {"event": "page_drag", "id": I, "text": T}                  the page drags T across its content window and
//                                      drops it there (DoDragDrop); logs the outcome
// The engine's content window logs every drop target call that reaches it as a "result" line with
// "drop_target" (enter, over, leave, drop), where the drag came from ("page" or "outside"), its text,
// files, position and the effect answered.
//   {"event": "process_failed", "kind": K, "await": true, "timeout_ms": T}
//                                      raises ProcessFailed with kind K ("browser_process_exited",
//                                      "render_process_exited", "render_process_unresponsive",
//                                      "frame_render_process_exited", "gpu_process_exited" or the
//                                      number); for the browser process, the web view and controller
//                                      made so far answer every later call with an error (logged as
//                                      "after the browser process exited: <call>"). Logs the result,
//                                      then waits until the shell asks for a page again (Navigate or
//                                      Reload; for the browser process, in a controller made again),
//                                      T ms at most (20000 by default), and logs "recovered" and how;
//                                      "await": false goes on at once
// Text fields may hold "{{key}}", replaced by the invoke key found in the shell's document scripts,
// and "{{answer:ID}}" / "{{answer:ID#N}}", replaced by the body of the answer to the earlier resource
// request ID (or item N of it, read as a JSON list): a scenario uses the ids the shell handed out.
// Every engine call the shell makes is logged as text lines; answers as "result <json>" lines; the
// end of the events as "scenario done". What the real engine would not take is logged as
// "failure {"id": I, "failure": text}": a deferral completed without a response set (the request
// would go to the network), a deferral completed after the controller's Close (the engine fails inside
// Complete), a deferral released without being completed, a preflight refused.
#include "stand_in_engine/scenario.h"

#include <cstring>
#include <fstream>
#include <map>

#include "stand_in_engine/com_object.h"

namespace stand_in {

namespace {

Scenario readScenario() {
    Scenario scenario;
    wchar_t path[MAX_PATH];
    if (!GetEnvironmentVariableW(L"STAND_IN_SCENARIO", path, MAX_PATH)) return scenario;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_object()) {
            record("scenario: unreadable line " + line);
            continue;
        }
        if (entry.contains("event")) scenario.events.push_back(entry);
        if (entry.contains("mode")) scenario.extended = entry["mode"] == "extended";
        if (entry.contains("completion_delay_ms"))
            scenario.environmentDelayMs = scenario.controllerDelayMs = entry["completion_delay_ms"].get<UINT>();
        if (entry.contains("environment_delay_ms"))
            scenario.environmentDelayMs = entry["environment_delay_ms"].get<UINT>();
        if (entry.contains("controller_delay_ms"))
            scenario.controllerDelayMs = entry["controller_delay_ms"].get<UINT>();
        if (entry.contains("script_delay_ms")) scenario.scriptDelayMs = entry["script_delay_ms"].get<UINT>();
        if (entry.contains("fail")) scenario.failing[entry["fail"].get<std::string>()] = entry.value("times", -1);
    }
    return scenario;
}

std::map<UINT_PTR, std::function<void()>>& timers() {
    static std::map<UINT_PTR, std::function<void()>> tasks;
    return tasks;
}

void CALLBACK runTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    auto it = timers().find(timer);
    if (it == timers().end()) return;
    std::function<void()> task = std::move(it->second);
    timers().erase(it);
    task();
}

}  // namespace

Scenario& scenario() {
    static Scenario read = readScenario();
    return read;
}

void record(const std::string& line) {
    wchar_t path[MAX_PATH];
    if (!GetEnvironmentVariableW(L"STAND_IN_LOG", path, MAX_PATH)) return;
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string text = line;
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    text += '\n';
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

void record(const std::wstring& line) { record(narrow(line)); }

void recordResult(const nlohmann::json& result) {
    record("result " + result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void later(UINT milliseconds, std::function<void()> task) {
    UINT_PTR timer = SetTimer(nullptr, 0, milliseconds, runTimer);
    if (timer) timers()[timer] = std::move(task);
}

HRESULT textOut(const std::wstring& text, LPWSTR* out) {
    if (!out) return E_POINTER;
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*out) return E_OUTOFMEMORY;
    std::memcpy(*out, text.c_str(), bytes);
    return S_OK;
}

std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

}  // namespace stand_in
