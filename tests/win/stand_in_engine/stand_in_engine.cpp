// Stand-in for the browser engine's runtime client library, for tests under wine: the entry point
// that creates an environment, and the controls the loader's tests use.
#include "stand_in_engine/stand_in_engine.h"

#include <cwchar>
#include <iterator>
#include <vector>

#include "stand_in_engine/engine.h"
#include "stand_in_engine/scenario.h"

namespace {

using namespace stand_in;

// The program under test gets its environment from the message queue, as from the real engine;
// the loader's tests choose.
StandInBehaviour behaviour{{}, TRUE};
std::vector<StandInEnvironmentCall> calls;

void complete(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler, HRESULT result) {
    if (FAILED(result)) {
        handler->Invoke(result, nullptr);
        return;
    }
    ComPtr<ICoreWebView2Environment> environment(makeEnvironment());
    handler->Invoke(S_OK, environment.get());
}

void recordOptions(IUnknown* options) {
    ICoreWebView2EnvironmentOptions* values = nullptr;
    if (!options || FAILED(options->QueryInterface(iidOf<ICoreWebView2EnvironmentOptions>(),
                                                   reinterpret_cast<void**>(&values))))
        return;
    LPWSTR text = nullptr;
    if (SUCCEEDED(values->get_AdditionalBrowserArguments(&text)) && text) {
        record(std::wstring(L"options.AdditionalBrowserArguments ") + text);
        CoTaskMemFree(text);
    }
    text = nullptr;
    if (SUCCEEDED(values->get_TargetCompatibleBrowserVersion(&text))) {
        record(std::wstring(L"options.TargetCompatibleBrowserVersion ") + (text ? text : L"(null)"));
        CoTaskMemFree(text);
    }
    values->Release();
    ICoreWebView2EnvironmentOptions6* options6 = nullptr;
    if (SUCCEEDED(options->QueryInterface(iidOf<ICoreWebView2EnvironmentOptions6>(),
                                          reinterpret_cast<void**>(&options6)))) {
        BOOL enabled = TRUE;
        options6->get_AreBrowserExtensionsEnabled(&enabled);
        record(std::wstring(L"options.AreBrowserExtensionsEnabled ") + (enabled ? L"1" : L"0"));
        options6->Release();
    }
    ICoreWebView2EnvironmentOptions8* options8 = nullptr;
    if (SUCCEEDED(options->QueryInterface(iidOf<ICoreWebView2EnvironmentOptions8>(),
                                          reinterpret_cast<void**>(&options8)))) {
        COREWEBVIEW2_SCROLLBAR_STYLE style = COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY;
        options8->get_ScrollBarStyle(&style);
        record(L"options.ScrollBarStyle " + std::to_wstring(static_cast<int>(style)));
        options8->Release();
    }
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    BOOL firstArgument, INT32 runtimeKind, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    StandInEnvironmentCall call{};
    call.firstArgument = firstArgument;
    call.runtimeKind = runtimeKind;
    call.userDataFolderIsNull = userDataFolder == nullptr;
    if (userDataFolder) wcsncpy(call.userDataFolder, userDataFolder, MAX_PATH - 1);
    call.environmentOptions = environmentOptions;
    calls.push_back(call);
    record(std::wstring(L"userDataFolder ") + (userDataFolder ? userDataFolder : L"(null)"));
    recordOptions(environmentOptions);

    if (!handler) return E_POINTER;
    const size_t index = calls.size() - 1;
    const int outcome = index < std::size(behaviour.outcomes) ? behaviour.outcomes[index] : STAND_IN_SUCCEED;
    if (outcome == STAND_IN_REFUSE) return STAND_IN_SYNC_FAILURE;
    const HRESULT result = outcome == STAND_IN_REPORT_FAILURE ? STAND_IN_ASYNC_FAILURE : S_OK;
    if (behaviour.deferCompletion) {
        handler->AddRef();
        later(scenario().environmentDelayMs, [handler, result] {
            record("environment completion delivered");
            complete(handler, result);
            handler->Release();
        });
        return S_OK;
    }
    complete(handler, result);
    return S_OK;
}

__declspec(dllexport) void WINAPI StandInReset(const StandInBehaviour* next) {
    behaviour = next ? *next : StandInBehaviour{};
    calls.clear();
}

__declspec(dllexport) int WINAPI StandInCallCount() { return static_cast<int>(calls.size()); }

__declspec(dllexport) BOOL WINAPI StandInCall(int index, StandInEnvironmentCall* call) {
    if (index < 0 || static_cast<size_t>(index) >= calls.size() || !call) return FALSE;
    *call = calls[static_cast<size_t>(index)];
    return TRUE;
}
}
