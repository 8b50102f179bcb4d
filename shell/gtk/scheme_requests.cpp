// The custom schemes as real WebKit URI schemes: each request's method and headers go to the core,
// which reads the body (bounded by the core's limit) only when the head does not decide the answer;
// the request is answered whenever the core's responder is called.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <libsoup/soup.h>

#include "core/app/request_body.h"
#include "core/names.h"
#include "gtk/backend.h"
#include "gtk/native.h"

namespace porthole::gtk {

namespace {

struct SchemeRoute {
    GtkBackend* backend;
    NativeWebView* webview;
    std::shared_ptr<bool> alive;  // the web view's
    std::string scheme;
};

void deleteRoute(gpointer data) { delete static_cast<SchemeRoute*>(data); }

// A reference to the engine's request for each copy of the responder that may still answer it:
// the object's own count, so holding it costs no allocation of its own.
class HeldRequest {
public:
    explicit HeldRequest(WebKitURISchemeRequest* request) : request_(take(request)) {}
    HeldRequest(const HeldRequest& other) : request_(take(other.request_)) {}
    HeldRequest(HeldRequest&& other) noexcept : request_(std::exchange(other.request_, nullptr)) {}
    HeldRequest& operator=(const HeldRequest&) = delete;
    HeldRequest& operator=(HeldRequest&&) = delete;
    ~HeldRequest() {
        if (request_) g_object_unref(request_);
    }

    WebKitURISchemeRequest* get() const { return request_; }

private:
    static WebKitURISchemeRequest* take(WebKitURISchemeRequest* request) {
        return static_cast<WebKitURISchemeRequest*>(g_object_ref(request));
    }

    WebKitURISchemeRequest* request_;
};

void finishWithError(WebKitURISchemeRequest* request, const char* message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// The body, read chunk by chunk by the core's reader and never past its limit.
std::optional<std::vector<std::uint8_t>> readBody(WebKitURISchemeRequest* request, bool declared,
                                                  const Responder& answer) {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) return takeRequestBody({}, declared, answer);
    // A body the engine holds in memory can say its length without being read.
    std::optional<std::uint64_t> length;
    if (G_IS_SEEKABLE(stream) && g_seekable_can_seek(G_SEEKABLE(stream))) {
        GSeekable* seekable = G_SEEKABLE(stream);
        const goffset start = g_seekable_tell(seekable);
        if (g_seekable_seek(seekable, 0, G_SEEK_END, nullptr, nullptr)) {
            const goffset end = g_seekable_tell(seekable);
            if (g_seekable_seek(seekable, start, G_SEEK_SET, nullptr, nullptr) && end >= start)
                length = static_cast<std::uint64_t>(end - start);
        }
    }
    auto body = takeRequestBody([stream](std::uint8_t* buffer, std::size_t capacity) -> Result<std::size_t> {
        GError* error = nullptr;
        gssize read = g_input_stream_read(stream, buffer, capacity, nullptr, &error);
        if (read < 0) {
            std::string message = error ? error->message : "unknown stream error";
            if (error) g_error_free(error);
            return fail(message);
        }
        return static_cast<std::size_t>(read);
    }, declared, answer, length);
    g_object_unref(stream);
    return body;
}

void collectHeader(const char* name, const char* value, gpointer data) {
    static_cast<std::vector<HttpHeader>*>(data)->push_back({name, value});
}

void finish(WebKitURISchemeRequest* request, const HttpResponse& response) {
    GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    const char* contentType = nullptr;  // the first one, as HttpResponse::header reads it
    for (const HttpHeader& header : response.headers) {
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
        if (!contentType && g_ascii_strcasecmp(header.name.c_str(), "Content-Type") == 0) contentType = header.value.c_str();
    }
    if (contentType) webkit_uri_scheme_response_set_content_type(answer, contentType);
    webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* route = static_cast<SchemeRoute*>(data);
    if (!*route->alive) {
        finishWithError(request, "the web view is gone");
        return;
    }
    HttpRequest http;
    const gchar* method = webkit_uri_scheme_request_get_http_method(request);
    http.method = method ? method : "GET";
    const gchar* uri = webkit_uri_scheme_request_get_uri(request);
    http.url = uri ? uri : "";
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        http.headers.reserve(16);
        soup_message_headers_foreach(headers, collectHeader, &http.headers);
    }

    GtkBackend* backend = route->backend;
    // A web view that is gone has taken its loads with it: a late answer finishes nothing.
    Responder respond = [held = HeldRequest(request), backend, alive = route->alive](HttpResponse response) {
        // Answer on the loop's thread; when already there (the usual case), at once.
        if (g_main_context_is_owner(g_main_context_default())) {
            if (*alive) finish(held.get(), response);
            return;
        }
        backend->post([held, alive, response = std::move(response)] {
            if (*alive) finish(held.get(), response);
        });
    };
    BodySource body = [request, declared = declaresBody(http)](const Responder& answer) {
        return readBody(request, declared, answer);
    };
    route->webview->sink->schemeRequest(route->webview->label, route->scheme, std::move(http), body,
                                        std::move(respond));
}

}  // namespace

void registerSchemes(GtkBackend& backend, NativeWebView& webview, WebKitWebContext* context,
                     const std::vector<std::string>& schemes) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const std::string& scheme : schemes) {
        auto* route = new SchemeRoute{&backend, &webview, webview.alive, scheme};
        webkit_web_context_register_uri_scheme(context, scheme.c_str(), onSchemeRequest, route, deleteRoute);
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }
}

}  // namespace porthole::gtk
