/* A clock on one custom scheme's handler, preloaded into a GTK + WebKitGTK program (LD_PRELOAD):
 * it wraps the handler the program registers for the scheme named in $HANDLER_CLOCK_SCHEME and
 * adds up, in the file named by $HANDLER_CLOCK_FILE, how many requests it handled, the time they
 * took, and the part of that time spent inside the engine's and its libraries' calls the handler
 * makes on the request and its answer (the functions wrapped below). The rest is the handler's own
 * code. The program itself is not changed, so the same clock reads any program alike.
 *
 * Only the outermost wrapped call made while a request is being handled counts: the engine's own
 * calls into the same functions, inside one of them or outside any handler, cost one check. A
 * callback the handler gives soup_message_headers_foreach runs the handler's code, so its time is
 * the handler's own, not the engine's.
 *
 * The file holds three unsigned 64-bit counters (requests, handler ns, engine ns), written as
 * requests are answered, so a reader may sample it while the program runs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

/* GLib wraps these two in macros that check the argument's type: the wrappers below are the
 * functions themselves. */
#undef g_object_ref
#undef g_object_unref

struct counters {
    volatile uint64_t requests;
    volatile uint64_t handler_ns;
    volatile uint64_t engine_ns;
};

static struct counters* counters;
static const char* timed_scheme;

/* Per thread: whether a timed handler is running, how deep in wrapped calls it is, and the engine
 * time of the request so far. */
static __thread int handling;
static __thread int depth;
static __thread uint64_t engine_ns;
static __thread uint64_t engine_started;

static uint64_t now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

static void* next_symbol(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        fprintf(stderr, "handler_clock: %s not found\n", name);
        abort();
    }
    return symbol;
}

__attribute__((constructor)) static void open_counters(void) {
    const char* path = getenv("HANDLER_CLOCK_FILE");
    timed_scheme = getenv("HANDLER_CLOCK_SCHEME");
    /* The engine's own processes start with this environment: only this one is timed. */
    unsetenv("LD_PRELOAD");
    if (!path || !timed_scheme) return;
    int fd = open(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ftruncate(fd, sizeof(struct counters)) != 0) {
        perror("handler_clock: cannot open the counters file");
        abort();
    }
    void* mapped = mmap(NULL, sizeof(struct counters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) {
        perror("handler_clock: cannot map the counters file");
        abort();
    }
    counters = mapped;
    memset(mapped, 0, sizeof(struct counters));
}

static void engine_enter(void) {
    if (handling && depth++ == 0) engine_started = now_ns();
}

static void engine_leave(void) {
    if (handling && --depth == 0) engine_ns += now_ns() - engine_started;
}

/* The handler's callback of soup_message_headers_foreach: its own code, out of the engine's time. */
struct foreach_call {
    SoupMessageHeadersForeachFunc func;
    gpointer data;
};

static void own_header_callback(const char* name, const char* value, gpointer data) {
    struct foreach_call* call = data;
    if (handling && depth == 1) {
        const uint64_t paused = now_ns();
        engine_ns += paused - engine_started;
        depth = 0;
        call->func(name, value, call->data);
        depth = 1;
        engine_started = now_ns();
        return;
    }
    call->func(name, value, call->data);
}

void soup_message_headers_foreach(SoupMessageHeaders* headers, SoupMessageHeadersForeachFunc func, gpointer data) {
    static void (*real)(SoupMessageHeaders*, SoupMessageHeadersForeachFunc, gpointer);
    if (!real) real = next_symbol("soup_message_headers_foreach");
    struct foreach_call call = {func, data};
    engine_enter();
    real(headers, own_header_callback, &call);
    engine_leave();
}

/* Each wrapped function: the engine's own, timed when a handler calls it. */
#define TIMED(result, name, params, args)              \
    result name params {                               \
        static result(*real) params;                   \
        if (!real) real = next_symbol(#name);          \
        engine_enter();                                \
        result answer = real args;                     \
        engine_leave();                                \
        return answer;                                 \
    }
#define TIMED_VOID(name, params, args)                 \
    void name params {                                 \
        static void(*real) params;                     \
        if (!real) real = next_symbol(#name);          \
        engine_enter();                                \
        real args;                                     \
        engine_leave();                                \
    }

TIMED(const gchar*, webkit_uri_scheme_request_get_http_method, (WebKitURISchemeRequest* r), (r))
TIMED(const gchar*, webkit_uri_scheme_request_get_uri, (WebKitURISchemeRequest* r), (r))
TIMED(const gchar*, webkit_uri_scheme_request_get_path, (WebKitURISchemeRequest* r), (r))
TIMED(SoupMessageHeaders*, webkit_uri_scheme_request_get_http_headers, (WebKitURISchemeRequest* r), (r))
TIMED(GInputStream*, webkit_uri_scheme_request_get_http_body, (WebKitURISchemeRequest* r), (r))
TIMED_VOID(webkit_uri_scheme_request_finish_with_response, (WebKitURISchemeRequest* r, WebKitURISchemeResponse* a),
           (r, a))
TIMED_VOID(webkit_uri_scheme_request_finish_error, (WebKitURISchemeRequest* r, GError* e), (r, e))
TIMED(WebKitURISchemeResponse*, webkit_uri_scheme_response_new, (GInputStream* s, gint64 n), (s, n))
TIMED_VOID(webkit_uri_scheme_response_set_status, (WebKitURISchemeResponse* a, guint s, const gchar* p), (a, s, p))
TIMED_VOID(webkit_uri_scheme_response_set_content_type, (WebKitURISchemeResponse* a, const gchar* t), (a, t))
TIMED_VOID(webkit_uri_scheme_response_set_http_headers, (WebKitURISchemeResponse* a, SoupMessageHeaders* h), (a, h))
TIMED(SoupMessageHeaders*, soup_message_headers_new, (SoupMessageHeadersType t), (t))
TIMED_VOID(soup_message_headers_append, (SoupMessageHeaders* h, const char* n, const char* v), (h, n, v))
TIMED_VOID(soup_message_headers_unref, (SoupMessageHeaders* h), (h))
TIMED(gssize, g_input_stream_read, (GInputStream* s, void* b, gsize n, GCancellable* c, GError** e),
      (s, b, n, c, e))
TIMED(GInputStream*, g_memory_input_stream_new_from_data, (const void* d, gssize n, GDestroyNotify f), (d, n, f))
TIMED(GInputStream*, g_memory_input_stream_new_from_bytes, (GBytes* b), (b))
TIMED(GBytes*, g_bytes_new, (gconstpointer d, gsize n), (d, n))
TIMED_VOID(g_bytes_unref, (GBytes* b), (b))
TIMED(gpointer, g_object_ref, (gpointer o), (o))
TIMED_VOID(g_object_unref, (gpointer o), (o))

struct timed_handler {
    WebKitURISchemeRequestCallback callback;
    gpointer data;
    GDestroyNotify destroy;
};

static void timed_callback(WebKitURISchemeRequest* request, gpointer data) {
    struct timed_handler* handler = data;
    if (!counters || handling) {
        handler->callback(request, handler->data);
        return;
    }
    handling = 1;
    depth = 0;
    engine_ns = 0;
    const uint64_t started = now_ns();
    handler->callback(request, handler->data);
    const uint64_t took = now_ns() - started;
    handling = 0;
    counters->handler_ns += took;
    counters->engine_ns += engine_ns;
    counters->requests += 1;
}

static void timed_destroy(gpointer data) {
    struct timed_handler* handler = data;
    if (handler->destroy) handler->destroy(handler->data);
    free(handler);
}

void webkit_web_context_register_uri_scheme(WebKitWebContext* context, const gchar* scheme,
                                            WebKitURISchemeRequestCallback callback, gpointer data,
                                            GDestroyNotify destroy) {
    static void (*real)(WebKitWebContext*, const gchar*, WebKitURISchemeRequestCallback, gpointer, GDestroyNotify);
    if (!real) real = next_symbol("webkit_web_context_register_uri_scheme");
    if (!timed_scheme || strcmp(scheme, timed_scheme) != 0) {
        real(context, scheme, callback, data, destroy);
        return;
    }
    struct timed_handler* handler = malloc(sizeof *handler);
    if (!handler) abort();
    handler->callback = callback;
    handler->data = data;
    handler->destroy = destroy;
    real(context, scheme, timed_callback, handler, timed_destroy);
}
