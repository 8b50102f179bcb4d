// The stand-in's environment, controller, web view, settings and profile. Creation completes from the
// message queue, like the real engine; every call the shell makes is logged; the scenario decides
// which newer interfaces are shown and which calls fail.
#include "stand_in_engine/engine.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "stand_in_engine/content_window.h"
#include "stand_in_engine/scenario.h"
#include "stand_in_engine/stand_in_engine.h"

namespace stand_in {

namespace {

std::wstring flag(BOOL value) { return value ? L"1" : L"0"; }

// Logs the call; answers the injected failure when the scenario names it.
HRESULT call(const char* name, const std::wstring& line) {
    record(line);
    if (scenario().fails(name)) {
        record(std::string("failed ") + name);
        return kInjectedFailure;
    }
    return S_OK;
}

// Logs the call; an object of an ended browser process answers kBrowserGone.
HRESULT callOn(unsigned generation, const char* name, const std::wstring& line) {
    if (generation != engine().browserGeneration) {
        record(L"after the browser process exited: " + line);
        return kBrowserGone;
    }
    return call(name, line);
}

template <class Handler>
HRESULT keep(const char* name, Handler* handler, EventRegistrationToken* token, ComPtr<Handler>& slot) {
    if (HRESULT result = call(name, widen(name)); FAILED(result)) return result;
    if (!handler || !token) return E_POINTER;
    slot = ComPtr<Handler>::share(handler);
    token->value = 1;
    return S_OK;
}

#define STAND_IN_KEEP(event, Handler, field) \
    HRESULT STDMETHODCALLTYPE add_##event(Handler* handler, EventRegistrationToken* token) override { \
        return keep("add_" #event, handler, token, engine().field); \
    }

#define STAND_IN_SETTING(name) \
    HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override { \
        return call("put_" #name, L"Settings." #name L" " + flag(value)); \
    }

class Settings final : public Object<ICoreWebView2Settings9> {
public:
    STAND_IN_SETTING(IsScriptEnabled)
    STAND_IN_SETTING(IsWebMessageEnabled)
    STAND_IN_SETTING(AreDefaultScriptDialogsEnabled)
    STAND_IN_SETTING(IsStatusBarEnabled)
    STAND_IN_SETTING(AreDevToolsEnabled)
    STAND_IN_SETTING(AreDefaultContextMenusEnabled)
    STAND_IN_SETTING(AreHostObjectsAllowed)
    STAND_IN_SETTING(IsZoomControlEnabled)
    STAND_IN_SETTING(IsBuiltInErrorPageEnabled)
    STAND_IN_SETTING(AreBrowserAcceleratorKeysEnabled)
    STAND_IN_SETTING(IsPinchZoomEnabled)
    STAND_IN_SETTING(IsSwipeNavigationEnabled)
    STAND_IN_SETTING(IsNonClientRegionSupportEnabled)
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override {
        return call("put_UserAgent", std::wstring(L"Settings.UserAgent ") + (value ? value : L""));
    }

protected:
    bool shows(REFIID iid) const override {
        if (!scenario().extended) return oneOf<ICoreWebView2Settings>(iid);
        return oneOf<ICoreWebView2Settings, ICoreWebView2Settings2, ICoreWebView2Settings3, ICoreWebView2Settings4,
                     ICoreWebView2Settings5, ICoreWebView2Settings6, ICoreWebView2Settings7, ICoreWebView2Settings8,
                     ICoreWebView2Settings9>(iid);
    }
};

class Profile final : public Object<ICoreWebView2Profile> {
public:
    HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME value) override {
        return call("put_PreferredColorScheme",
                    L"Profile.PreferredColorScheme " + std::to_wstring(static_cast<int>(value)));
    }

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2Profile>(iid); }
};

class WebView final : public Object<ICoreWebView2_22> {
public:
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        if (HRESULT result = call("get_Settings", L"get_Settings"); FAILED(result)) return result;
        if (!settings) return E_POINTER;
        *settings = new Settings();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return textOut(source_, uri); }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        const std::wstring line = std::wstring(L"Navigate ") + (uri ? uri : L"");
        if (HRESULT result = callOn(generation_, "Navigate", line); FAILED(result)) return result;
        source_ = uri ? uri : L"";
        ++engine().loadsAsked;
        engine().lastLoad = narrow(line);
        startScenario();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reload() override {
        if (HRESULT result = callOn(generation_, "Reload", L"Reload"); FAILED(result)) return result;
        ++engine().loadsAsked;
        engine().lastLoad = "Reload";
        return S_OK;
    }
    STAND_IN_KEEP(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, processFailed)
    STAND_IN_KEEP(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, navigationStarting)
    STAND_IN_KEEP(ContentLoading, ICoreWebView2ContentLoadingEventHandler, contentLoading)
    STAND_IN_KEEP(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, navigationCompleted)
    STAND_IN_KEEP(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, newWindowRequested)
    STAND_IN_KEEP(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler, windowCloseRequested)
    STAND_IN_KEEP(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, webMessageReceived)
    STAND_IN_KEEP(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, webResourceRequested)
    STAND_IN_KEEP(ContainsFullScreenElementChanged, ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                  fullscreenChanged)
    STAND_IN_KEEP(DownloadStarting, ICoreWebView2DownloadStartingEventHandler, downloadStarting)
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                      EventRegistrationToken* token) override {
        if (HRESULT result = call("add_PermissionRequested", L"add_PermissionRequested"); FAILED(result)) return result;
        if (!handler || !token) return E_POINTER;
        token->value = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) override {
        if (!value) return E_POINTER;
        *value = engine().containsFullscreenElement;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
        if (HRESULT result = callOn(generation_, "ExecuteScript", std::wstring(L"ExecuteScript ") + (script ? script : L""));
            FAILED(result))
            return result;
        if (handler) {
            handler->AddRef();
            later(0, [handler] {
                handler->Invoke(S_OK, L"null");
                handler->Release();
            });
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        return call("PostWebMessageAsJson", std::wstring(L"PostWebMessageAsJson ") + (json ? json : L""));
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
        return call("PostWebMessageAsString", std::wstring(L"PostWebMessageAsString ") + (text ? text : L""));
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        const std::wstring text = script ? script : L"";
        if (HRESULT result = callOn(generation_, "AddScriptToExecuteOnDocumentCreated",
                                    L"AddScriptToExecuteOnDocumentCreated " + text);
            FAILED(result))
            return result;
        if (!handler) return E_POINTER;
        findInvokeKey(narrow(text));
        handler->AddRef();
        const std::wstring id = L"script" + std::to_wstring(++scripts_);
        later(scenario().scriptDelayMs, [handler, id] {
            record(L"script completion delivered " + id);
            handler->Invoke(S_OK, id.c_str());
            handler->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        return call("AddWebResourceRequestedFilter", std::wstring(L"AddWebResourceRequestedFilter ") + (uri ? uri : L"") +
                                                         L" " + std::to_wstring(static_cast<int>(context)));
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override {
        return call("AddWebResourceRequestedFilterWithRequestSourceKinds",
                    std::wstring(L"AddWebResourceRequestedFilterWithRequestSourceKinds ") + (uri ? uri : L"") + L" " +
                        std::to_wstring(static_cast<int>(context)) + L" " + std::to_wstring(static_cast<unsigned>(kinds)));
    }
    HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** profile) override {
        if (HRESULT result = call("get_Profile", L"get_Profile"); FAILED(result)) return result;
        if (!profile) return E_POINTER;
        *profile = new Profile();
        return S_OK;
    }

protected:
    bool shows(REFIID iid) const override {
        if (!scenario().extended) return oneOf<ICoreWebView2>(iid);
        return oneOf<ICoreWebView2, ICoreWebView2_2, ICoreWebView2_3, ICoreWebView2_4, ICoreWebView2_5, ICoreWebView2_6,
                     ICoreWebView2_7, ICoreWebView2_8, ICoreWebView2_9, ICoreWebView2_10, ICoreWebView2_11,
                     ICoreWebView2_12, ICoreWebView2_13, ICoreWebView2_14, ICoreWebView2_15, ICoreWebView2_16,
                     ICoreWebView2_17, ICoreWebView2_18, ICoreWebView2_19, ICoreWebView2_20, ICoreWebView2_21,
                     ICoreWebView2_22>(iid);
    }

private:
    static void findInvokeKey(const std::string& script) {
        static const std::string marker = "const invokeKey = \"";
        auto at = script.find(marker);
        if (at == std::string::npos) return;
        at += marker.size();
        auto end = script.find('"', at);
        if (end != std::string::npos) engine().invokeKey = script.substr(at, end - at);
    }

    std::wstring source_;
    int scripts_ = 0;
    const unsigned generation_ = engine().browserGeneration;
};

class Controller final : public Object<ICoreWebView2Controller4> {
public:
    Controller() : webview_(new WebView()) {}

    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        return callOn(generation_, "put_IsVisible", L"put_IsVisible " + flag(visible));
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        placeContentWindow(bounds);
        return callOn(generation_, "put_Bounds", L"put_Bounds " + std::to_wstring(bounds.left) + L"," + std::to_wstring(bounds.top) +
                                      L"," + std::to_wstring(bounds.right) + L"," + std::to_wstring(bounds.bottom));
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
        return callOn(generation_, "MoveFocus", L"MoveFocus " + std::to_wstring(static_cast<int>(reason)));
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
    STAND_IN_KEEP(GotFocus, ICoreWebView2FocusChangedEventHandler, gotFocus)
    STAND_IN_KEEP(LostFocus, ICoreWebView2FocusChangedEventHandler, lostFocus)
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override {
        if (HRESULT result = call("get_CoreWebView2", L"get_CoreWebView2"); FAILED(result)) return result;
        if (!webview) return E_POINTER;
        *webview = webview_.get();
        (*webview)->AddRef();
        engine().webview = webview_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        record(engine().insideCloseRequest ? L"Close inside WindowCloseRequested" : L"Close");
        engine().closed = true;
        destroyContentWindow();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override {
        return call("put_DefaultBackgroundColor", L"put_DefaultBackgroundColor " + std::to_wstring(color.A) + L"," +
                                                      std::to_wstring(color.R) + L"," + std::to_wstring(color.G) +
                                                      L"," + std::to_wstring(color.B));
    }
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
        if (HRESULT result = call("put_AllowExternalDrop", L"put_AllowExternalDrop " + flag(value)); FAILED(result))
            return result;
        engine().allowExternalDrop = value;
        return S_OK;
    }

protected:
    bool shows(REFIID iid) const override {
        if (!scenario().extended) return oneOf<ICoreWebView2Controller>(iid);
        return oneOf<ICoreWebView2Controller, ICoreWebView2Controller2, ICoreWebView2Controller3,
                     ICoreWebView2Controller4>(iid);
    }

private:
    ComPtr<ICoreWebView2> webview_;
    const unsigned generation_ = engine().browserGeneration;
};

class ControllerOptions final : public Object<ICoreWebView2ControllerOptions> {
public:
    HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override {
        privateMode_ = value;
        return call("put_IsInPrivateModeEnabled", L"ControllerOptions.IsInPrivateModeEnabled " + flag(value));
    }
    BOOL privateMode_ = FALSE;

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2ControllerOptions>(iid); }
};

// Completes a controller creation from the message queue after the scenario's delay; the engine's
// windows are in the parent by then.
void completeController(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    handler->AddRef();
    later(scenario().controllerDelayMs, [parent, handler] {
        createContentWindow(parent);
        ComPtr<ICoreWebView2Controller> controller(new Controller());
        engine().controller = controller;
        // The controller made again after the browser process ended is a live web view.
        if (engine().recreationExpected) {
            engine().recreationExpected = false;
            engine().closed = false;
        }
        ++engine().controllersMade;
        record("controller completion delivered");
        handler->Invoke(S_OK, controller.get());
        handler->Release();
    });
}

class Environment final : public Object<ICoreWebView2Environment10> {
public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        if (HRESULT result = call("CreateCoreWebView2Controller", std::wstring(L"CreateCoreWebView2Controller ") +
                                                                       (IsWindow(parent) ? L"window" : L"no-window"));
            FAILED(result))
            return result;
        if (!handler) return E_POINTER;
        completeController(parent, handler);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override {
        if (HRESULT result = call("CreateCoreWebView2ControllerOptions", L"CreateCoreWebView2ControllerOptions");
            FAILED(result))
            return result;
        if (!options) return E_POINTER;
        *options = new ControllerOptions();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
        HWND parent, ICoreWebView2ControllerOptions* options,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        if (HRESULT result = call("CreateCoreWebView2ControllerWithOptions",
                                  std::wstring(L"CreateCoreWebView2ControllerWithOptions ") +
                                      (IsWindow(parent) ? L"window" : L"no-window") + (options ? L" options" : L""));
            FAILED(result))
            return result;
        if (!handler) return E_POINTER;
        completeController(parent, handler);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override {
        if (scenario().fails("CreateWebResourceResponse")) {
            record("failed CreateWebResourceResponse");
            return kInjectedFailure;
        }
        if (!response) return E_POINTER;
        *response = makeResponse(content, status, reason, headers);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) override {
        return textOut(STAND_IN_VERSION, versionInfo);
    }

protected:
    bool shows(REFIID iid) const override {
        if (!scenario().extended) return oneOf<ICoreWebView2Environment>(iid);
        return oneOf<ICoreWebView2Environment, ICoreWebView2Environment2, ICoreWebView2Environment3,
                     ICoreWebView2Environment4, ICoreWebView2Environment5, ICoreWebView2Environment6,
                     ICoreWebView2Environment7, ICoreWebView2Environment8, ICoreWebView2Environment9,
                     ICoreWebView2Environment10>(iid);
    }
};

}  // namespace

Engine& engine() {
    static Engine* state = new Engine();  // never destroyed: the shell may release objects at exit
    return *state;
}

ICoreWebView2Environment* makeEnvironment() {
    auto* environment = new Environment();
    environment->AddRef();
    engine().environment = ComPtr<ICoreWebView2Environment>(environment);
    return environment;
}

std::string withKey(std::string text) {
    static const std::string placeholder = "{{key}}";
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at))
        text.replace(at, placeholder.size(), engine().invokeKey);
    static const std::string answerOpen = "{{answer:";
    for (auto at = text.find(answerOpen); at != std::string::npos; at = text.find(answerOpen, at)) {
        auto end = text.find("}}", at);
        if (end == std::string::npos) break;
        std::string reference = text.substr(at + answerOpen.size(), end - at - answerOpen.size());
        std::string item;
        if (auto hash = reference.find('#'); hash != std::string::npos) {
            item = reference.substr(hash + 1);
            reference.resize(hash);
        }
        auto found = engine().answerBodies.find(reference);
        std::string value = found == engine().answerBodies.end() ? "null" : found->second;
        if (!item.empty()) {
            nlohmann::json list = nlohmann::json::parse(value, nullptr, false);
            const size_t index = std::strtoul(item.c_str(), nullptr, 10);
            value = list.is_array() && index < list.size() ? list[index].dump() : "null";
        }
        text.replace(at, end + 2 - at, value);
        at += value.size();
    }
    return text;
}

}  // namespace stand_in
