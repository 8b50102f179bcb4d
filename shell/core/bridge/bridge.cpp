#include "core/bridge/bridge.h"

#include <map>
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

    // What makes a page local: the same for every call but for the window's https setting.
    const LocalOrigins& localOrigins(const std::string& windowLabel) {
        const bool https = useHttpsScheme(windowLabel);
        std::optional<LocalOrigins>& kept = https ? httpsLocalOrigins : httpLocalOrigins;
        if (!kept) {
            kept.emplace();
            kept->osName = std::string(shell.backend().osName());
            kept->useHttpsScheme = https;
            if (const auto* base = std::get_if<url::Url>(&shell.context().config.build.frontendDist))
                kept->appBaseAddress = *base;
        }
        return *kept;
    }

    Caller caller(const std::string& windowLabel, const std::string& webviewLabel) {
        return Caller{windowLabel, webviewLabel, &localOrigins(windowLabel)};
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

    // Everything the head decides is decided before the body is read: a call refused or dropped
    // whatever its arguments never makes the shell read them.
    void ipcSchemeRequest(const std::string& webviewLabel, HttpRequest head, const BodySource& readBody,
                          Responder respond) {
        if (head.method == "OPTIONS") {
            respond(ipcPreflightResponse());
            return;
        }
        if (head.method != "POST") {
            respond(ipcTextResponse(405, "only POST and OPTIONS are allowed"));
            return;
        }
        auto window = shell.windowOfWebview(webviewLabel);
        if (!window) {
            respond(ipcTextResponse(500, "failed to acquire webview reference"));
            return;
        }
        auto call = parseIpcHead(head, &pageOrigins);
        if (!call) {
            respond(ipcTextResponse(500, call.message()));
            return;
        }
        const Caller who = caller(*window, webviewLabel);
        Admission admission = dispatcher.admit(who, call->request);
        if (admission.kind == Admission::Kind::Drop) {
            holdDropped(webviewLabel, std::move(respond));
            return;
        }
        if (admission.kind == Admission::Kind::Answer) {
            respond(ipcResponse(admission.answer));
            return;
        }

        auto body = readBody(respond);
        if (!body) return;  // answered by the backend
        if (auto read = setIpcBody(*call, std::move(*body)); !read) {
            respond(ipcTextResponse(500, read.message()));
            return;
        }
        call->request.headers = std::move(head.headers);
        dispatcher.run(who, call->request,
                       [respond = std::move(respond)](InvokeResponse answer) { respond(ipcResponse(answer)); });
    }

    // A dropped request gets no answer its page could see, yet the engine must not be left with it
    // open: it is held until its document is gone, then answered for the engine alone.
    void holdDropped(const std::string& webviewLabel, Responder respond) {
        droppedRequests[webviewLabel].push_back(std::move(respond));
    }

    void documentGone(const std::string& webviewLabel) {
        auto it = droppedRequests.find(webviewLabel);
        if (it == droppedRequests.end()) return;
        std::vector<Responder> held = std::move(it->second);
        droppedRequests.erase(it);
        for (Responder& respond : held) respond(droppedRequestResponse());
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
    OriginMemo pageOrigins;
    std::map<std::string, std::vector<Responder>> droppedRequests;  // by web view, for its current document
    std::optional<LocalOrigins> httpLocalOrigins;
    std::optional<LocalOrigins> httpsLocalOrigins;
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
    options.pattern = std::string(patternName(context.config.app.pattern));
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

void Bridge::schemeRequest(const std::string& webviewLabel, const std::string& scheme, HttpRequest head,
                           const BodySource& body, Responder respond) {
    if (scheme == names::kIpcScheme) {
        state_->ipcSchemeRequest(webviewLabel, std::move(head), body, std::move(respond));
        return;
    }
    // The local scheme answers from its bundle whatever the body, but a body over the limit is
    // still refused as on the IPC scheme.
    auto bytes = body(respond);
    if (!bytes) return;
    head.body = std::move(*bytes);
    if (scheme == names::kLocalScheme) {
        state_->localSchemeRequest(webviewLabel, head, respond);
    } else {
        respond(ipcTextResponse(404, "unknown scheme " + scheme));
    }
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
    state_->documentGone(webviewLabel);
    state_->events.forgetWebview(webviewLabel);
    state_->channels.forgetWebview(webviewLabel);
    // The page's images, menus and tray icons go with its document.
    state_->resources.forgetWebview(webviewLabel);
}

void Bridge::documentStarted(const std::string& webviewLabel) { webviewDestroyed(webviewLabel); }

}  // namespace porthole::bridge
