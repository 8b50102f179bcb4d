// The web view: a WebKitWebView with its own context, data manager (the profile folder) and
// user content (start-up scripts, the page's message handler).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "core/app/engine_policy.h"
#include "core/bridge/page_scripts.h"
#include "core/fatal.h"
#include "core/names.h"
#include "gtk/backend.h"
#include "gtk/native.h"

namespace porthole::gtk {

namespace {

struct GCharPtr {
    gchar* text;
    ~GCharPtr() { g_free(text); }
};

bool live(const NativeWebView* w) { return w->view && *w->alive; }

// Hands an address the web view cannot show to the desktop's default handler of its scheme.
void openOnDesktop(const std::string& address) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
        writePlatformLine("no application opens " + urlScheme(address) + ": links (" +
                          (error ? error->message : "unknown error") + ")");
        if (error) g_error_free(error);
    }
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (!live(w) || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const gchar* uri = webkit_uri_request_get_uri(request);
    NavigationRequest navigation{uri ? uri : "", webkit_navigation_action_is_user_gesture(action) != FALSE};
    switch (w->sink->navigationStarting(w->label, navigation)) {
    case NavigationDecision::Allow:
        return FALSE;  // the engine's default: go on
    case NavigationDecision::OpenOnDesktop:
        // The page stays; the desktop gets the link.
        webkit_policy_decision_ignore(decision);
        openOnDesktop(navigation.url);
        return TRUE;
    case NavigationDecision::Cancel:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (!live(w)) return nullptr;
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Handled or not, this shell never opens a second engine window: returning no view opens nothing
    // and leaves the current page where it is.
    w->sink->newWindowRequested(w->label, uri ? uri : "");
    return nullptr;
}

void onClose(WebKitWebView*, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (!live(w)) return;
    const std::string label = w->label;  // the core destroys this web view while it handles this
    w->sink->pageCloseRequested(label);
}

gboolean onEnterFullscreen(WebKitWebView*, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (live(w)) w->sink->fullscreenElementChanged(w->label, true);
    return FALSE;
}

gboolean onLeaveFullscreen(WebKitWebView*, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (live(w)) w->sink->fullscreenElementChanged(w->label, false);
    return FALSE;
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (!live(w)) return;
    const gchar* uri = webkit_web_view_get_uri(view);
    if (event == WEBKIT_LOAD_COMMITTED) w->sink->pageLoad(w->label, uri ? uri : "", false);
    if (event == WEBKIT_LOAD_FINISHED) w->sink->pageLoad(w->label, uri ? uri : "", true);
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (!live(w)) return FALSE;
    const NavigationFailure failure = navigationFailureOf(error);
    if (failure == NavigationFailure::Other && error) {
        writeErrorLine(std::string("load of ") + (failingUri ? failingUri : "") + " failed: " +
                       g_quark_to_string(error->domain) + " " + std::to_string(error->code) + ": " + error->message);
    }
    // TRUE: the shell shows its own page, so the engine's error page is left out.
    return w->sink->navigationFailed(w->label, failingUri ? failingUri : "", failure) ? TRUE : FALSE;
}

gboolean onLoadFailedWithTlsErrors(WebKitWebView*, gchar* failingUri, GTlsCertificate*, GTlsCertificateFlags,
                                   gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (!live(w)) return FALSE;
    // No exception is ever made for the certificate; unhandled, the engine reports a load failure.
    return w->sink->navigationFailed(w->label, failingUri ? failingUri : "", NavigationFailure::Certificate) ? TRUE
                                                                                                             : FALSE;
}

void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    // The view stays usable: its next load starts a new web process.
    if (live(w)) w->sink->processFailed(w->label, processFailureOf(reason));
}

gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (live(w)) w->sink->webviewFocusChanged(w->label, true);
    return FALSE;
}

gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (live(w)) w->sink->webviewFocusChanged(w->label, false);
    return FALSE;
}

// A member of a relayed message object, as text; nothing when it is absent or not a string.
std::optional<std::string> textMember(JSCValue* message, const char* name) {
    JSCValue* member = jsc_value_object_get_property(message, name);
    std::optional<std::string> text;
    if (member && jsc_value_is_string(member)) {
        // As bytes with their length: a C string would end at the first NUL the page put in the text.
        if (GBytes* bytes = jsc_value_to_string_as_bytes(member)) {
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            text = std::string(data ? data : "", data ? size : 0);
            g_bytes_unref(bytes);
        } else {
            text = "";
        }
    }
    if (member) g_object_unref(member);
    return text;
}

// From the relay in the bridge's script world: { source, top, text } (see webkitMessageRelay).
void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (!live(w)) return;
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_object(message)) return;
    auto source = textMember(message, "source");
    auto text = textMember(message, "text");
    if (!source || !text) return;  // only text messages reach the shell
    JSCValue* top = jsc_value_object_get_property(message, "top");
    const bool fromTop = top && jsc_value_is_boolean(top) && jsc_value_to_boolean(top);
    if (top) g_object_unref(top);
    if (!fromTop) {
        // The answer would go to the top document, whose origin this frame does not share.
        writePlatformLine("refused a bridge message from a frame at " + *source + " in web view `" + w->label +
                          "`: only the top document may post to the shell");
        return;
    }
    w->sink->messageReceived(w->label, *source, *text);
}

// The engine's languages (navigator.language, Accept-Language) follow the user's language settings
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), as the other platform's engine follows the user's UI
// language, even when the C library has no locale installed for them.
void applyUserLanguages(WebKitWebContext* context) {
    std::vector<std::string> tags;
    for (const gchar* const* name = g_get_language_names(); *name; ++name) {
        std::string tag(*name);
        tag = tag.substr(0, tag.find_first_of(".@"));
        if (tag.empty() || tag == "C" || tag == "POSIX") continue;
        std::replace(tag.begin(), tag.end(), '_', '-');
        if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
    }
    if (tags.empty()) return;
    std::vector<const gchar*> list;
    for (const std::string& tag : tags) list.push_back(tag.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context, list.data());
}

Result<std::string> profileFolder(const WebViewSetup& setup) {
    GCharPtr folder{g_build_filename(g_get_user_data_dir(), setup.identifier.c_str(), nullptr)};
    if (g_mkdir_with_parents(folder.text, 0700) != 0)
        return fail(std::string("failed to create the profile folder ") + folder.text + ": " + std::strerror(errno));
    return std::string(folder.text);
}

WebKitWebsiteDataManager* dataManager(const WebViewSetup& setup, const std::string& folder) {
    if (setup.privateMode) return webkit_website_data_manager_new_ephemeral();
    GCharPtr cache{g_build_filename(folder.c_str(), "cache", nullptr)};
    auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                             folder.c_str(), "base-cache-directory", cache.text,
                                                             nullptr));
    GCharPtr cookies{g_build_filename(folder.c_str(), "cookies.sqlite", nullptr)};
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager), cookies.text,
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return manager;
}

void applyProxy(WebKitWebsiteDataManager* manager, const Proxy& proxy) {
    std::string address = (proxy.kind == Proxy::Kind::Socks5 ? "socks5://" : "http://") + proxy.host;
    if (!proxy.port.empty()) address += ":" + proxy.port;
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(address.c_str(), nullptr);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    G_GNUC_END_IGNORE_DEPRECATIONS
    webkit_network_proxy_settings_free(settings);
}

WebKitSettings* engineSettings(const WebViewSetup& setup) {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, setup.devtools);
    webkit_settings_set_enable_javascript(settings, !setup.scriptsDisabled);
    webkit_settings_set_media_playback_requires_user_gesture(settings, !setup.autoplayWithoutGesture);
    webkit_settings_set_javascript_can_access_clipboard(settings, setup.clipboardAccess);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, setup.swipeGestures);
    webkit_settings_set_enable_fullscreen(settings, TRUE);
    if (setup.userAgent) webkit_settings_set_user_agent(settings, setup.userAgent->c_str());
    return settings;
}

WebKitUserContentManager* userContent(const WebViewSetup& setup) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The engine runs every start-up script in every frame; the main-frame-only mark has no effect,
    // as on the other platform.
    for (const StartupScript& script : setup.startupScripts) {
        WebKitUserScript* userScript =
            webkit_user_script_new(script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, userScript);
        webkit_user_script_unref(userScript);
    }
    // The message handler and its relay live in a script world of their own, which pages cannot
    // reach: what the relay reports of the posting frame is the engine's, not the page's.
    const std::string world(names::kMessageWorld);
    WebKitUserScript* relay =
        webkit_user_script_new_for_world(bridge::webkitMessageRelay().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, nullptr);
    webkit_user_content_manager_add_script(content, relay);
    webkit_user_script_unref(relay);
    webkit_user_content_manager_register_script_message_handler_in_world(
        content, std::string(names::kMessageHandler).c_str(), world.c_str());
    return content;
}

}  // namespace

NativeWebView::~NativeWebView() { *alive = false; }

Result<std::unique_ptr<NativeWebView>> openWebView(GtkBackend& backend, NativeWindow& window,
                                                    const WebViewSetup& setup, WebViewEventSink& sink) {
    auto w = std::make_unique<NativeWebView>();
    w->label = setup.label;
    w->windowLabel = window.label;
    w->backend = &backend;
    w->sink = &sink;

    auto folder = profileFolder(setup);
    if (!folder) return folder.error();

    WebKitWebsiteDataManager* manager = dataManager(setup, *folder);
    if (setup.proxy) applyProxy(manager, *setup.proxy);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    enableSandbox(context);
    applyUserLanguages(context);
    registerSchemes(backend, *w, context, setup.customSchemes);

    WebKitSettings* settings = engineSettings(setup);
    WebKitUserContentManager* content = userContent(setup);
    WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies(
        "autoplay", setup.autoplayWithoutGesture ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                              "user-content-manager", content, "website-policies", policies, nullptr));
    g_object_unref(policies);
    g_object_unref(settings);
    w->view = view;

    if (setup.backgroundColor || setup.transparent) {
        Color c = setup.backgroundColor.value_or(Color{0, 0, 0, 0});
        GdkRGBA rgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, setup.transparent ? 0.0 : c.alpha / 255.0};
        webkit_web_view_set_background_color(view, &rgba);
    }

    NativeWebView* self = w.get();
    const std::string messageSignal = "script-message-received::" + std::string(names::kMessageHandler);
    g_signal_connect(content, messageSignal.c_str(), G_CALLBACK(onScriptMessage), self);
    g_object_unref(content);  // the view keeps it
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), self);
    g_signal_connect(view, "create", G_CALLBACK(onCreate), self);
    g_signal_connect(view, "close", G_CALLBACK(onClose), self);
    g_signal_connect(view, "enter-fullscreen", G_CALLBACK(onEnterFullscreen), self);
    g_signal_connect(view, "leave-fullscreen", G_CALLBACK(onLeaveFullscreen), self);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), self);
    g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), self);
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(onLoadFailedWithTlsErrors), self);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), self);
    g_signal_connect(view, "focus-in-event", G_CALLBACK(onFocusIn), self);
    g_signal_connect(view, "focus-out-event", G_CALLBACK(onFocusOut), self);
    attachDownloads(*w, context);
    attachReloadKeys(*w);
    if (setup.dragDrop) attachFileDrop(*w);
    g_object_unref(context);  // the view keeps it

    applyColorScheme(*w, setup.colorScheme);
    gtk_box_pack_start(GTK_BOX(window.content), GTK_WIDGET(view), TRUE, TRUE, 0);
    if (setup.visible) gtk_widget_show(GTK_WIDGET(view));
    if (setup.focused) gtk_widget_grab_focus(GTK_WIDGET(view));

    std::string start = setup.startAddress.href();
    if (start != "about:blank") webkit_web_view_load_uri(view, start.c_str());
    return w;
}

void closeWebView(NativeWebView& w) {
    *w.alive = false;
    if (!w.view) return;
    WebKitWebView* view = w.view;
    w.view = nullptr;
    g_signal_handlers_disconnect_by_data(view, &w);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view), &w);
    gtk_widget_destroy(GTK_WIDGET(view));
}

void navigateWebView(NativeWebView& w, const std::string& url) {
    if (w.view && *w.alive) webkit_web_view_load_uri(w.view, url.c_str());
}

void applyColorScheme(NativeWebView& w, Theme theme) {
    if (!w.view) return;
    // WebKitGTK answers prefers-color-scheme from GTK's dark preference, which is process-wide.
    setEnginePreferDark(theme == Theme::Dark);
}

}  // namespace porthole::gtk
