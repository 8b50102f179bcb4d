#include "win32/engine_creation.h"

#include <memory>

#include "win32/com_callback.h"
#include "win32/com_result.h"
#include "win32/environment_options.h"
#include "win32/webview2_loader.h"
#include "win32/webview_link.h"
#include "win32/wide_text.h"

namespace porthole::win32 {

namespace {

template <class Value>
struct Completion {
    bool done = false;
    HRESULT outcome = E_FAIL;
    Value value;
};

// Runs the main thread's message loop until the completion arrives. A quit message met on the way is
// put back for the event loop; a window closed meanwhile ends the wait.
template <class Value>
Result<void> await(const std::shared_ptr<Completion<Value>>& completion, const StillWanted& wanted, const char* step) {
    MSG message;
    while (!completion->done) {
        if (!wanted()) return fail(std::string(step) + ": the window was closed while its web view was being created");
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return fail(std::string(step) + ": the event loop ended before the web view was created");
        }
        if (got == -1) return fail(errorText(GetLastError()));
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (!wanted()) return fail(std::string(step) + ": the window was closed while its web view was being created");
    return checked(completion->outcome, step);
}

}  // namespace

Result<ComPtr<ICoreWebView2Environment>> createEnvironment(const WebViewSetup& setup, const std::wstring& profileFolder,
                                                           const StillWanted& wanted) {
    EnvironmentOptionValues values;
    values.additionalBrowserArguments = widen(browserArguments(setup));
    values.language = userInterfaceLanguage();
    values.browserExtensionsEnabled = setup.browserExtensions;
    ComPtr<ICoreWebView2EnvironmentOptions> options(makeEnvironmentOptions(values));

    auto completion = std::make_shared<Completion<ComPtr<ICoreWebView2Environment>>>();
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(
        makeCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
            [completion](HRESULT result, ICoreWebView2Environment* environment) {
                completion->outcome = environment ? result : (FAILED(result) ? result : E_POINTER);
                if (SUCCEEDED(completion->outcome))
                    completion->value = ComPtr<ICoreWebView2Environment>::share(environment);
                completion->done = true;
                return S_OK;
            }));
    const char* step = "CreateCoreWebView2EnvironmentWithOptions";
    if (auto r = checked(createEnvironmentWithOptions(nullptr, profileFolder.c_str(), options.get(), handler.get()), step);
        !r)
        return r.error();
    if (auto r = await(completion, wanted, step); !r) return r.error();
    return completion->value;
}

Result<ComPtr<ICoreWebView2Controller>> createController(ICoreWebView2Environment* environment, HWND container,
                                                         const WebViewSetup& setup, const StillWanted& wanted) {
    auto completion = std::make_shared<Completion<ComPtr<ICoreWebView2Controller>>>();
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler(
        makeCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>(
            [completion](HRESULT result, ICoreWebView2Controller* controller) {
                completion->outcome = controller ? result : (FAILED(result) ? result : E_POINTER);
                if (SUCCEEDED(completion->outcome))
                    completion->value = ComPtr<ICoreWebView2Controller>::share(controller);
                completion->done = true;
                return S_OK;
            }));
    const char* step = "CreateCoreWebView2Controller";
    ComPtr<ICoreWebView2Environment10> environment10;
    queryInterface(environment, environment10.put());
    if (environment10) {
        step = "CreateCoreWebView2ControllerWithOptions";
        ComPtr<ICoreWebView2ControllerOptions> options;
        if (auto r = checked(environment10->CreateCoreWebView2ControllerOptions(options.put()),
                             "CreateCoreWebView2ControllerOptions");
            !r)
            return r.error();
        if (!options) return fail("CreateCoreWebView2ControllerOptions gave no options");
        if (auto r = checked(options->put_IsInPrivateModeEnabled(setup.privateMode ? TRUE : FALSE),
                             "put_IsInPrivateModeEnabled");
            !r)
            return r.error();
        if (auto r = checked(environment10->CreateCoreWebView2ControllerWithOptions(container, options.get(), handler.get()),
                             step);
            !r)
            return r.error();
    } else if (auto r = checked(environment->CreateCoreWebView2Controller(container, handler.get()), step); !r) {
        return r.error();
    }
    if (auto r = await(completion, wanted, step); !r) return r.error();
    return completion->value;
}

Result<void> addDocumentScript(ICoreWebView2* webview, const std::string& source, const StillWanted& wanted) {
    auto completion = std::make_shared<Completion<bool>>();
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler(
        makeCallback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
            [completion](HRESULT result, LPCWSTR) {
                completion->outcome = result;
                completion->done = true;
                return S_OK;
            }));
    const char* step = "AddScriptToExecuteOnDocumentCreated";
    const std::wstring script = widen(source);
    if (auto r = checked(webview->AddScriptToExecuteOnDocumentCreated(script.c_str(), handler.get()), step); !r) return r;
    return await(completion, wanted, step);
}

}  // namespace porthole::win32
