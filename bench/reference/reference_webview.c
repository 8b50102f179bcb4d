/* The reference for the whole-process benchmarks: the least a GTK + WebKitGTK program needs to show
 * a page. One 444 x 768 window, one web view with a profile folder, files served from a folder under
 * "ref://localhost/", a second scheme "refipc" that answers a CORS preflight with the two headers
 * that let it pass and any other request with a small JSON text, and one user script (the
 * benchmark's probe) in every document. It starts on "ref://localhost/" or on the address given;
 * --sandbox runs web content in the engine's bubblewrap sandbox.
 *
 * With --bridge <scheme> <outcome header> it also serves <scheme> as a bridge with nothing behind it
 * would: it reads every request's address (where a bridge's call names its command), headers and
 * body and answers with the same small JSON text, the
 * headers a page needs to read it cross-origin and the outcome header set to "ok"; its answer to a
 * preflight may be kept for two hours. The probe may then carry a page API of its own.
 *
 * Usage: reference_webview [--sandbox] [--bridge <scheme> <outcome header>] <served folder>
 *        <profile folder> <probe script file> [address] */
#include <string.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char* served_root;

static const char* content_type(const char* path) {
    const char* dot = strrchr(path, '.');
    if (!dot) return "application/octet-stream";
    if (strcmp(dot, ".html") == 0) return "text/html";
    if (strcmp(dot, ".js") == 0) return "text/javascript";
    if (strcmp(dot, ".css") == 0) return "text/css";
    if (strcmp(dot, ".svg") == 0) return "image/svg+xml";
    if (strcmp(dot, ".png") == 0) return "image/png";
    return "application/octet-stream";
}

static void answer(WebKitURISchemeRequest* request, gchar* data, gsize length, const char* type) {
    GInputStream* stream = g_memory_input_stream_new_from_data(data, (gssize)length, g_free);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)length);
    if (type) webkit_uri_scheme_response_set_content_type(response, type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    if (!type) soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

static void serve_file(WebKitURISchemeRequest* request, gpointer unused) {
    (void)unused;
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (!path || strcmp(path, "/") == 0 || path[0] == '\0') path = "/index.html";
    gchar* file = g_build_filename(served_root, path, NULL);
    gchar* data = NULL;
    gsize length = 0;
    GError* error = NULL;
    if (!g_file_get_contents(file, &data, &length, &error)) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    } else {
        answer(request, data, length, content_type(path));
    }
    g_free(file);
}

static void read_body(WebKitURISchemeRequest* request) {
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    if (body) {
        char chunk[4096];
        while (g_input_stream_read(body, chunk, sizeof chunk, NULL, NULL) > 0) {
        }
        g_object_unref(body);
    }
}

static void serve_ping(WebKitURISchemeRequest* request, gpointer unused) {
    (void)unused;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method && strcmp(method, "OPTIONS") == 0) {
        answer(request, NULL, 0, NULL);  /* the preflight */
        return;
    }
    read_body(request);
    answer(request, g_strdup("\"1.0.0\""), 7, "application/json");
}

static void count_header(const char* name, const char* value, gpointer total) {
    *(gsize*)total += strlen(name) + strlen(value);
}

static void read_headers(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    gsize total = 0;
    if (headers) soup_message_headers_foreach(headers, count_header, &total);
}

/* The header a bridge names its answer's outcome in (--bridge). */
static const char* bridge_outcome_header;

/* A bridge with nothing behind it: the request's address, headers and body read, the answer the
 * same small JSON text with the headers a page needs to read it and its outcome cross-origin. */
static void serve_bridge(WebKitURISchemeRequest* request, gpointer unused) {
    (void)unused;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const gboolean preflight = method && strcmp(method, "OPTIONS") == 0;
    SoupMessageHeaders* answer_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(answer_headers, "Access-Control-Allow-Origin", "*");
    gchar* data = NULL;
    gsize length = 0;
    if (preflight) {
        soup_message_headers_append(answer_headers, "Access-Control-Allow-Headers", "*");
        soup_message_headers_append(answer_headers, "Access-Control-Max-Age", "7200");
    } else {
        /* A call names its command in the address, so every bridge reads it. */
        if (!webkit_uri_scheme_request_get_uri(request)) {
            soup_message_headers_unref(answer_headers);
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "no address");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        read_headers(request);
        read_body(request);
        soup_message_headers_append(answer_headers, "Access-Control-Expose-Headers", bridge_outcome_header);
        soup_message_headers_append(answer_headers, "Content-Type", "application/json");
        soup_message_headers_append(answer_headers, bridge_outcome_header, "ok");
        data = g_strdup("\"1.0.0\"");
        length = 7;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(data, (gssize)length, g_free);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)length);
    if (!preflight) webkit_uri_scheme_response_set_content_type(response, "application/json");
    webkit_uri_scheme_response_set_http_headers(response, answer_headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer unused) {
    (void)widget, (void)event, (void)unused;
    gtk_main_quit();
    return FALSE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    gboolean sandbox = argc > 1 && strcmp(argv[1], "--sandbox") == 0;
    if (sandbox) ++argv, --argc;
    const char* bridge_scheme = NULL;
    if (argc > 3 && strcmp(argv[1], "--bridge") == 0) {
        bridge_scheme = argv[2];
        bridge_outcome_header = argv[3];
        argv += 3, argc -= 3;
    }
    if (argc != 4 && argc != 5) {
        g_printerr("usage: reference_webview [--sandbox] [--bridge <scheme> <outcome header>] <served folder> "
                   "<profile folder> <probe script file> [address]\n");
        return 2;
    }
    served_root = argv[1];
    const char* address = argc == 5 ? argv[4] : "ref://localhost/";
    gchar* probe = NULL;
    if (!g_file_get_contents(argv[3], &probe, NULL, NULL)) return 1;
    g_mkdir_with_parents(argv[2], 0700);

    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", argv[2],
                                                                        "base-cache-directory", argv[2], NULL);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    if (sandbox) webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_register_uri_scheme(context, "ref", serve_file, NULL, NULL);
    webkit_web_context_register_uri_scheme(context, "refipc", serve_ping, NULL, NULL);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    if (bridge_scheme) {
        webkit_web_context_register_uri_scheme(context, bridge_scheme, serve_bridge, NULL, NULL);
        webkit_security_manager_register_uri_scheme_as_secure(security, bridge_scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, bridge_scheme);
    }
    webkit_security_manager_register_uri_scheme_as_secure(security, "ref");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ref");
    webkit_security_manager_register_uri_scheme_as_secure(security, "refipc");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "refipc");

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(probe, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(content, script);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "reference");
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, NULL));
    gtk_widget_set_size_request(view, 444, 768);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), NULL);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
    gtk_main();
    return 0;
}
