// Raises the scenario's events on the handlers the shell registered, one after the other, from the
// message queue.
#include <memory>

#include "stand_in_engine/content_window.h"
#include "stand_in_engine/engine.h"
#include "stand_in_engine/scenario.h"

namespace stand_in {

namespace {

// How long the player waits for one answer before it goes on (the test then sees it unanswered).
constexpr UINT kAnswerWaitMs = 10000;
constexpr UINT kStepMs = 5;
// How long a gate waits for the test to open it, and how often it looks.
constexpr ULONGLONG kGateWaitMs = 60000;
constexpr UINT kGatePollMs = 50;

class NavigationStartingArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
public:
    NavigationStartingArgs(std::wstring uri, UINT64 navigationId, BOOL userInitiated)
        : uri_(std::move(uri)), navigationId_(navigationId), userInitiated_(userInitiated) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return textOut(uri_, uri); }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
        if (!value) return E_POINTER;
        *value = userInitiated_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
        if (!cancel) return E_POINTER;
        *cancel = cancel_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancel_ = cancel;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
        if (!id) return E_POINTER;
        *id = navigationId_;
        return S_OK;
    }
    BOOL cancel_ = FALSE;

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2NavigationStartingEventArgs>(iid); }

private:
    std::wstring uri_;
    UINT64 navigationId_;
    BOOL userInitiated_;
};

class NavigationCompletedArgs final : public Object<ICoreWebView2NavigationCompletedEventArgs> {
public:
    NavigationCompletedArgs(BOOL success, int status, UINT64 navigationId)
        : success_(success), status_(status), navigationId_(navigationId) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
        if (!success) return E_POINTER;
        *success = success_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
        if (!status) return E_POINTER;
        *status = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
        if (!id) return E_POINTER;
        *id = navigationId_;
        return S_OK;
    }

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2NavigationCompletedEventArgs>(iid); }

private:
    BOOL success_;
    int status_;
    UINT64 navigationId_;
};

class ContentLoadingArgs final : public Object<ICoreWebView2ContentLoadingEventArgs> {
public:
    explicit ContentLoadingArgs(UINT64 navigationId) : navigationId_(navigationId) {}
    HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override {
        if (!value) return E_POINTER;
        *value = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
        if (!id) return E_POINTER;
        *id = navigationId_;
        return S_OK;
    }

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2ContentLoadingEventArgs>(iid); }

private:
    UINT64 navigationId_;
};

// The download a navigation became, as DownloadStarting hands it over.
class DownloadOperation final : public Object<ICoreWebView2DownloadOperation> {
public:
    explicit DownloadOperation(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return textOut(uri_, uri); }
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override { return textOut(kDownloadPath, path); }
    HRESULT STDMETHODCALLTYPE Cancel() override {
        cancelled_ = true;
        return S_OK;
    }
    static constexpr const wchar_t* kDownloadPath = L"C:\\users\\player\\Downloads\\file";
    bool cancelled_ = false;

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2DownloadOperation>(iid); }

private:
    std::wstring uri_;
};

class DownloadStartingArgs final : public Object<ICoreWebView2DownloadStartingEventArgs> {
public:
    explicit DownloadStartingArgs(std::wstring uri) : operation_(new DownloadOperation(std::move(uri))) {}
    HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** operation) override {
        if (!operation) return E_POINTER;
        *operation = operation_.get();
        operation_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
        if (!cancel) return E_POINTER;
        *cancel = cancel_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancel_ = cancel;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override { return textOut(path_, path); }
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override {
        path_ = path ? path : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
        if (!handled) return E_POINTER;
        *handled = handled_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override {
        deferralTaken_ = true;
        return E_NOTIMPL;
    }
    nlohmann::json outcome() const {
        return {{"cancel", cancel_ != FALSE || operation_->cancelled_},
                {"handled", handled_ != FALSE},
                {"result_file_path_changed", path_ != DownloadOperation::kDownloadPath},
                {"deferral", deferralTaken_}};
    }

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2DownloadStartingEventArgs>(iid); }

private:
    ComPtr<DownloadOperation> operation_;
    BOOL cancel_ = FALSE;
    BOOL handled_ = FALSE;
    std::wstring path_ = DownloadOperation::kDownloadPath;
    bool deferralTaken_ = false;
};

class ProcessFailedArgs final : public Object<ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ProcessFailedArgs(int kind) : kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
        if (!kind) return E_POINTER;
        *kind = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind_);
        return S_OK;
    }

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2ProcessFailedEventArgs>(iid); }

private:
    int kind_;
};

// The failure kinds by the names a scenario uses.
int processFailedKind(const nlohmann::json& kind) {
    if (kind.is_number_integer()) return kind.get<int>();
    static const std::map<std::string, int> kinds = {
        {"browser_process_exited", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED},
        {"render_process_exited", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED},
        {"render_process_unresponsive", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE},
        {"frame_render_process_exited", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED},
        {"gpu_process_exited", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED},
    };
    auto found = kinds.find(kind.is_string() ? kind.get<std::string>() : std::string());
    return found == kinds.end() ? COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED : found->second;
}

class NewWindowArgs final : public Object<ICoreWebView2NewWindowRequestedEventArgs> {
public:
    explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return textOut(uri_, uri); }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override {
        newWindow_ = window != nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
        if (!handled) return E_POINTER;
        *handled = handled_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
        if (!value) return E_POINTER;
        *value = TRUE;
        return S_OK;
    }
    BOOL handled_ = FALSE;
    bool newWindow_ = false;

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2NewWindowRequestedEventArgs>(iid); }

private:
    std::wstring uri_;
};

class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    MessageArgs(std::wstring source, std::wstring json, bool isString, std::wstring text)
        : source_(std::move(source)), json_(std::move(json)), isString_(isString), text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return textOut(source_, source); }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override { return textOut(json_, json); }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
        if (!text) return E_POINTER;
        *text = nullptr;
        if (!isString_) return E_INVALIDARG;
        return textOut(text_, text);
    }

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2WebMessageReceivedEventArgs>(iid); }

private:
    std::wstring source_;
    std::wstring json_;
    bool isString_;
    std::wstring text_;
};

void step(size_t index);
void next(size_t index);

constexpr UINT kRecoveryPollMs = 20;
constexpr ULONGLONG kRecoveryWaitMs = 20000;

// After a process failure: waits until the shell loads a page again (for an ended browser process:
// in a web view made again), then logs how, or that it did not within the time.
void awaitRecovery(const nlohmann::json& id, bool browser, unsigned controllers, unsigned loads, ULONGLONG deadline,
                   size_t index) {
    const Engine& e = engine();
    const bool recovered = e.loadsAsked > loads && (!browser || e.controllersMade > controllers);
    if (recovered || GetTickCount64() >= deadline) {
        nlohmann::json result = {{"id", id}, {"event", "process_failed"}, {"recovered", recovered}};
        if (recovered) {
            result["by"] = e.lastLoad;
            result["controllers"] = e.controllersMade - controllers;
        }
        recordResult(result);
        return next(index);
    }
    later(kRecoveryPollMs, [id, browser, controllers, loads, deadline, index] {
        awaitRecovery(id, browser, controllers, loads, deadline, index);
    });
}

UINT64 navigationId(const nlohmann::json& event) { return event.value("navigation_id", UINT64{1}); }

void next(size_t index) { later(kStepMs, [index] { step(index + 1); }); }

// A gate opens when the test creates the file of its name in the folder STAND_IN_GATES.
void waitAtGate(const std::string& name, ULONGLONG deadline, size_t index) {
    wchar_t folder[MAX_PATH];
    const bool hasFolder = GetEnvironmentVariableW(L"STAND_IN_GATES", folder, MAX_PATH) != 0;
    const std::wstring file = std::wstring(folder) + L"\\" + widen(name);
    if (hasFolder && GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
        record("gate " + name + " open");
        return next(index);
    }
    if (!hasFolder || GetTickCount64() >= deadline) {
        record("gate " + name + " timed out");
        return next(index);
    }
    later(kGatePollMs, [name, deadline, index] { waitAtGate(name, deadline, index); });
}

template <class Handler>
bool present(const ComPtr<Handler>& handler, const nlohmann::json& event) {
    if (handler) return true;
    recordResult({{"event", event["event"]}, {"error", "no handler registered"}});
    return false;
}

void raise(const nlohmann::json& event, size_t index) {
    Engine& e = engine();
    const std::string kind = event["event"].get<std::string>();
    const nlohmann::json id = event.value("id", nlohmann::json());
    if (e.closed && kind != "pause") {
        recordResult({{"id", id}, {"event", kind}, {"skipped", "the web view was closed"}});
        next(index);
        return;
    }
    if (kind == "resource") {
        if (!present(e.webResourceRequested, event)) return next(index);
        const bool await = event.value("await", true);
        auto finished = std::make_shared<bool>(false);
        raiseResourceRequest(event, [finished, index, await] {
            if (await && !*finished) {
                *finished = true;
                next(index);
            }
        });
        if (!await) {
            next(index);
        } else {
            later(kAnswerWaitMs, [finished, index] {
                if (*finished) return;
                *finished = true;
                next(index);
            });
        }
        return;
    }
    if (kind == "process_failed") {
        if (!present(e.processFailed, event)) return next(index);
        const int failedKind = processFailedKind(event.value("kind", nlohmann::json()));
        const bool browser = failedKind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
        const unsigned controllers = e.controllersMade;
        const unsigned loads = e.loadsAsked;
        // The browser process is gone: its web view moved to the closed state before the event.
        if (browser) {
            ++e.browserGeneration;
            e.recreationExpected = true;
        }
        ComPtr<ICoreWebView2> sender = e.webview;
        ComPtr<ProcessFailedArgs> args(new ProcessFailedArgs(failedKind));
        HRESULT result = e.processFailed->Invoke(sender.get(), args.get());
        recordResult({{"id", id}, {"event", kind}, {"kind", failedKind}, {"handler_result", result}});
        if (!event.value("await", true)) return next(index);
        awaitRecovery(id, browser, controllers, loads, GetTickCount64() + event.value("timeout_ms", kRecoveryWaitMs),
                      index);
        return;
    }
    if (kind == "navigation_starting") {
        if (present(e.navigationStarting, event)) {
            ComPtr<NavigationStartingArgs> args(
                new NavigationStartingArgs(widen(withKey(event.value("uri", ""))), navigationId(event),
                                           event.value("user_initiated", false) ? TRUE : FALSE));
            HRESULT result = e.navigationStarting->Invoke(e.webview.get(), args.get());
            recordResult({{"id", id}, {"event", kind}, {"cancel", args->cancel_ != FALSE}, {"handler_result", result}});
        }
    } else if (kind == "content_loading") {
        if (present(e.contentLoading, event)) {
            ComPtr<ContentLoadingArgs> args(new ContentLoadingArgs(navigationId(event)));
            HRESULT result = e.contentLoading->Invoke(e.webview.get(), args.get());
            if (!id.is_null()) recordResult({{"id", id}, {"event", kind}, {"handler_result", result}});
        }
    } else if (kind == "navigation_completed") {
        if (present(e.navigationCompleted, event)) {
            ComPtr<NavigationCompletedArgs> args(new NavigationCompletedArgs(
                event.value("success", true) ? TRUE : FALSE, event.value("web_error_status", 0), navigationId(event)));
            HRESULT result = e.navigationCompleted->Invoke(e.webview.get(), args.get());
            recordResult({{"id", id}, {"event", kind}, {"handler_result", result}});
        }
    } else if (kind == "download_starting") {
        if (present(e.downloadStarting, event)) {
            ComPtr<DownloadStartingArgs> args(new DownloadStartingArgs(widen(event.value("uri", ""))));
            HRESULT result = e.downloadStarting->Invoke(e.webview.get(), args.get());
            nlohmann::json logged = args->outcome();
            logged["id"] = id;
            logged["event"] = kind;
            logged["handler_result"] = result;
            recordResult(logged);
        }
    } else if (kind == "new_window") {
        if (present(e.newWindowRequested, event)) {
            ComPtr<NewWindowArgs> args(new NewWindowArgs(widen(event.value("uri", ""))));
            HRESULT result = e.newWindowRequested->Invoke(e.webview.get(), args.get());
            recordResult({{"id", id},
                          {"event", kind},
                          {"handled", args->handled_ != FALSE},
                          {"new_window", args->newWindow_},
                          {"handler_result", result}});
        }
    } else if (kind == "message") {
        if (present(e.webMessageReceived, event)) {
            const bool isString = event.contains("string");
            std::string text = isString ? withKey(event["string"].get<std::string>()) : std::string();
            std::string json = isString ? nlohmann::json(text).dump() : withKey(event.value("json", "null"));
            ComPtr<MessageArgs> args(
                new MessageArgs(widen(event.value("source", "")), widen(json), isString, widen(text)));
            HRESULT result = e.webMessageReceived->Invoke(e.webview.get(), args.get());
            recordResult({{"id", id}, {"event", kind}, {"handler_result", result}});
        }
    } else if (kind == "window_close") {
        if (present(e.windowCloseRequested, event)) {
            e.insideCloseRequest = true;
            HRESULT result = e.windowCloseRequested->Invoke(e.webview.get(), nullptr);
            e.insideCloseRequest = false;
            recordResult({{"id", id}, {"event", kind}, {"handler_result", result}});
        }
    } else if (kind == "fullscreen") {
        if (present(e.fullscreenChanged, event)) {
            e.containsFullscreenElement = event.value("value", false) ? TRUE : FALSE;
            HRESULT result = e.fullscreenChanged->Invoke(e.webview.get(), nullptr);
            recordResult({{"id", id}, {"event", kind}, {"handler_result", result}});
        }
    } else if (kind == "focus") {
        const bool got = event.value("value", true);
        const auto& handler = got ? e.gotFocus : e.lostFocus;
        if (present(handler, event)) {
            HRESULT result = handler->Invoke(e.controller.get(), nullptr);
            recordResult({{"id", id}, {"event", kind}, {"handler_result", result}});
        }
    } else if (kind == "page_drag") {
        dragInsidePage(event);
    } else if (kind == "fail") {
        scenario().failing[event.value("call", "")] = event.value("times", -1);
    } else if (kind == "gate") {
        const std::string name = event.value("name", "");
        record("gate " + name);
        waitAtGate(name, GetTickCount64() + event.value("timeout_ms", kGateWaitMs), index);
        return;
    } else if (kind == "pause") {
        later(event.value("ms", 0u), [index] { step(index + 1); });
        return;
    } else {
        recordResult({{"id", id}, {"event", kind}, {"error", "unknown event"}});
    }
    next(index);
}

void step(size_t index) {
    const auto& events = scenario().events;
    if (index >= events.size()) {
        recordUnansweredRequests();
        record("scenario done");
        return;
    }
    raise(events[index], index);
}

}  // namespace

void startScenario() {
    if (engine().scenarioStarted || scenario().events.empty()) return;
    engine().scenarioStarted = true;
    later(kStepMs, [] { step(0); });
}

}  // namespace stand_in
