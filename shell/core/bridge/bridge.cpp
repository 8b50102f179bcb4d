#include "core/bridge/bridge.h"

#include <thread>

#include "core/app/shell.h"
#include "core/assets/local_scheme_handler.h"
#include "core/assets/window_origin.h"
#include "core/bridge/channels.h"
#include "core/bridge/dispatch.h"
#include "core/bridge/events.h"
#include "core/bridge/ipc_request.h"
#include "core/bridge/page_scripts.h"
#include "core/bridge/post_message.h"
#include "core/bridge/responses.h"
#include "core/commands/builtin_plugins.h"
#include "core/names.h"

namespace porthole::bridge {

struct Bridge::State {
    explicit State(Shell& s)
        : shell(s),
          mainThread(std::this_thread::get_id()),
          events([this](const std::string& webview, const std::string& script) { evaluate(webview, script); }),
          channels([this](const std::string& webview, const std::string& script) { evaluate(webview, script); }),
          desktop(s, channels),
          dispatcher(s.invokeKey(), s.context().permissions, channels) {
        for (auto& plugin : commands::builtinPlugins(s, {events, resources, desktop}))
            dispatcher.addPlugin(std::move(plugin));
    }

    // Scripts are evaluated on the main thread; a command answering from elsewhere is queued there.
    void evaluate(const std::string& webview, const std::string& script) {
        if (std::this_thread::get_id() == mainThread) {
            shell.backend().evaluateScript(webview, script);
        } else {
            shell.backend().post([this, webview, script] { shell.backend().evaluateScript(webview, script); });
        }
    }

    bool useHttpsScheme(const std::string& windowLabel) const {
        const Shell::WindowRecord* record = shell.findWindow(windowLabel);
        return record && record->definition.useHttpsScheme;
    }

    Caller caller(const std::string& windowLabel, const std::string& webviewLabel) {
        Caller result{windowLabel, webviewLabel, {}};
        result.localOrigins.osName = std::string(shell.backend().osName());
        result.localOrigins.useHttpsScheme = useHttpsScheme(windowLabel);
        if (const auto* base = std::get_if<url::Url>(&shell.context().config.build.frontendDist))
            result.localOrigins.appBaseAddress = *base;
        return result;
    }

    void localSchemeRequest(const std::string& webviewLabel, const HttpRequest& request, const Responder& respond) {
        const AppContext& context = shell.context();
        if (!context.assets) {
            respond(ipcTextResponse(500, "the local bundle is not available"));
            return;
        }
        std::string origin = "null";
        auto start = shell.webviewStartAddress(webviewLabel);
        auto window = shell.windowOfWebview(webviewLabel);
        if (start) origin = assets::windowOrigin(*start, window && useHttpsScheme(*window));
        assets::LocalSchemeHandler handler(*context.assets, context.config.app.security, std::move(origin));
        respond(handler.handle(request));
    }

    void ipcSchemeRequest(const std::string& webviewLabel, const HttpRequest& request, Responder respond) {
        if (request.method == "OPTIONS") {
            respond(ipcPreflightResponse());
            return;
        }
        if (request.method != "POST") {
            respond(ipcTextResponse(405, "only POST and OPTIONS are allowed"));
            return;
        }
        auto window = shell.windowOfWebview(webviewLabel);
        if (!window) {
            respond(ipcTextResponse(500, "failed to acquire webview reference"));
            return;
        }
        auto parsed = parseIpcRequest(request);
        if (!parsed) {
            respond(ipcTextResponse(500, parsed.message()));
            return;
        }
        dispatcher.dispatch(caller(*window, webviewLabel), *parsed,
                            [respond = std::move(respond)](InvokeResponse answer) { respond(ipcResponse(answer)); });
    }

    // The checks of ipcSchemeRequest that need no body, and the dispatcher's own.
    bool admitIpcRequest(const std::string& webviewLabel, const HttpRequest& head, const Responder& respond) {
        if (head.method != "POST") return true;  // answered in full without a body
        auto window = shell.windowOfWebview(webviewLabel);
        if (!window) return true;
        auto parsed = parseIpcRequest(head);
        if (!parsed) {
            // A content-type fault stands whatever the body; any later check is repeated in full.
            respond(ipcTextResponse(500, parsed.message()));
            return false;
        }
        Admission admission = dispatcher.admit(caller(*window, webviewLabel), *parsed);
        if (admission.kind == Admission::Kind::Proceed) return true;
        if (admission.kind == Admission::Kind::Answer) respond(ipcResponse(admission.answer));
        return false;
    }

    void postMessage(const std::string& webviewLabel, const std::string& sourceUrl, const std::string& text) {
        auto parsed = parsePostMessage(text, sourceUrl);
        if (!parsed) {
            evaluate(webviewLabel, consoleErrorScript(parsed.message()));
            return;
        }
        auto window = shell.windowOfWebview(webviewLabel);
        if (!window) return;  // the web view is gone: nobody is left to answer
        InvokeRequest request = std::move(parsed).value();
        auto answerTo = [this, webviewLabel, callback = request.callback, error = request.error](InvokeResponse answer) {
            evaluate(webviewLabel, postMessageAnswerScript(callback, error, answer));
        };
        dispatcher.dispatch(caller(*window, webviewLabel), request, answerTo);
    }

    Shell& shell;
    std::thread::id mainThread;
    EventSystem events;
    Channels channels;
    commands::ResourceTable resources;
    commands::DesktopState desktop;
    Dispatcher dispatcher;
};

Bridge::Bridge(Shell& shell) : state_(std::make_unique<State>(shell)) {}

Bridge::~Bridge() = default;

std::vector<StartupScript> Bridge::startupScripts(const std::string& windowLabel, const std::string& webviewLabel) const {
    const Shell& shell = state_->shell;
    const AppContext& context = shell.context();
    const std::string osName(state_->shell.backend().osName());

    std::vector<StartupScript> scripts;
    // The engine's message channel belongs to the web view layer, not to the shell's own scripts.
    scripts.push_back(StartupScript{ipcShim(osName), false});

    PageScriptOptions options;
    options.invokeKey = shell.invokeKey();
    options.osName = osName;
    options.windowLabel = windowLabel;
    options.webviewLabel = webviewLabel;
    options.freezePrototype = context.config.app.freezePrototype;
    options.pattern = "brownfield";
    options.useHttpsScheme = state_->useHttpsScheme(windowLabel);
    for (auto& script : bridgeScripts(options)) scripts.push_back(std::move(script));

    if (context.config.app.withGlobalApi) {
        for (std::string_view script : context.globalApiScripts) scripts.push_back(StartupScript{std::string(script), true});
    }
    return scripts;
}

std::vector<std::string> Bridge::customSchemes() const {
    return {std::string(names::kLocalScheme), std::string(names::kIpcScheme)};
}

void Bridge::schemeRequest(const std::string& webviewLabel, const std::string& scheme, HttpRequest request,
                           Responder respond) {
    if (scheme == names::kLocalScheme) {
        state_->localSchemeRequest(webviewLabel, request, respond);
    } else if (scheme == names::kIpcScheme) {
        state_->ipcSchemeRequest(webviewLabel, request, std::move(respond));
    } else {
        respond(ipcTextResponse(404, "unknown scheme " + scheme));
    }
}

bool Bridge::admitSchemeRequest(const std::string& webviewLabel, const std::string& scheme, const HttpRequest& head,
                                const Responder& respond) {
    if (scheme == names::kIpcScheme) return state_->admitIpcRequest(webviewLabel, head, respond);
    return true;
}

void Bridge::messageReceived(const std::string& webviewLabel, const std::string& sourceUrl, const std::string& text) {
    state_->postMessage(webviewLabel, sourceUrl, text);
}

void Bridge::emitWindowEvent(const std::string& windowLabel, std::string_view name, const nlohmann::json& payload) {
    state_->events.emit(builtinEventName(name), EventTarget::window(windowLabel), payload);
}

void Bridge::emitWebviewEvent(const std::string& webviewLabel, std::string_view name, const nlohmann::json& payload) {
    state_->events.emit(builtinEventName(name), EventTarget::webview(webviewLabel), payload);
}

bool Bridge::windowHasListener(const std::string& windowLabel, std::string_view name) const {
    // Only a listener registered on this very window takes over its closing; a page listening to
    // every target has not said it would close the window itself.
    return state_->events.hasListener(builtinEventName(name), [&](const EventTarget& target) {
        return (target.kind == EventTarget::Kind::Window || target.kind == EventTarget::Kind::WebviewWindow) &&
               target.label == windowLabel;
    });
}

void Bridge::webviewDestroyed(const std::string& webviewLabel) {
    state_->events.forgetWebview(webviewLabel);
    state_->channels.forgetWebview(webviewLabel);
    // The page's images, menus and tray icons go with its document.
    state_->resources.forgetWebview(webviewLabel);
}

void Bridge::documentStarted(const std::string& webviewLabel) { webviewDestroyed(webviewLabel); }

}  // namespace porthole::bridge
