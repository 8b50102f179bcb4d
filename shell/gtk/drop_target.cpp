// Drags onto the web view from outside the program. The shell takes them all before the engine
// sees them: dragged files become the window's drag events (the engine would navigate to a dropped
// file), and anything else (links, text) is refused, so it neither navigates the web view nor
// reaches the page as a drop. Drags that start inside the page stay the engine's.
//
// GTK's order is motion... then, on release, leave followed at once by drop; a leave is therefore
// reported from an idle turn, and only when no drop followed it.
#include <cmath>

#include "gtk/backend.h"
#include "gtk/native.h"

namespace porthole::gtk {

namespace {

GdkAtom uriListAtom() { return gdk_atom_intern_static_string("text/uri-list"); }

bool carriesFiles(GdkDragContext* context) {
    if (gtk_drag_get_source_widget(context)) return false;  // a drag from inside the program
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
        if (GDK_POINTER_TO_ATOM(t->data) == uriListAtom()) return true;
    }
    return false;
}

void report(NativeWebView& w, DragKind kind) {
    NativeWindow* window = w.backend->findWindow(w.windowLabel);
    if (!window) return;
    DragEvent event;
    event.kind = kind;
    if (kind == DragKind::Enter || kind == DragKind::Drop) event.paths = w.drag.paths;
    event.x = std::round(w.drag.x * window->scale);
    event.y = std::round(w.drag.y * window->scale);
    window->sink->windowDragEvent(w.windowLabel, event);
}

std::vector<std::string> filePaths(GtkSelectionData* data) {
    std::vector<std::string> paths;
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return paths;
    for (gchar** uri = uris; *uri; ++uri) {
        gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
        if (path) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    return paths;
}

struct PendingLeave {
    NativeWebView* webview;
    std::shared_ptr<bool> alive;
};

gboolean reportPendingLeave(gpointer data) {
    auto* pending = static_cast<PendingLeave*>(data);
    if (!*pending->alive) return G_SOURCE_REMOVE;
    NativeWebView* w = pending->webview;
    if (w->drag.leavePending) {
        w->drag.leavePending = false;
        if (w->drag.active) report(*w, DragKind::Leave);
        w->drag = FileDrag{};
    }
    return G_SOURCE_REMOVE;
}

bool fromInside(GdkDragContext* context) { return gtk_drag_get_source_widget(context) != nullptr; }

gboolean onMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (!*w->alive || fromInside(context)) return FALSE;
    if (w->drag.ignored) {
        gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
        return TRUE;
    }
    if (!w->drag.active && !w->drag.wantEnter) {
        if (!carriesFiles(context)) {
            w->drag.ignored = true;  // refused for the whole drag
            gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
            return TRUE;
        }
        w->drag.wantEnter = true;
        w->drag.x = x;
        w->drag.y = y;
        gtk_drag_get_data(widget, context, uriListAtom(), time);
    } else if (w->drag.active) {
        w->drag.x = x;
        w->drag.y = y;
        report(*w, DragKind::Over);
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void onLeave(GtkWidget*, GdkDragContext* context, guint, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (!*w->alive || fromInside(context)) return;
    if (w->drag.ignored) {
        g_signal_stop_emission_by_name(w->view, "drag-leave");
        w->drag = FileDrag{};
        return;
    }
    g_signal_stop_emission_by_name(w->view, "drag-leave");
    w->drag.leavePending = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, reportPendingLeave, new PendingLeave{w, w->alive},
                    [](gpointer pending) { delete static_cast<PendingLeave*>(pending); });
}

gboolean onDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (!*w->alive || fromInside(context)) return FALSE;
    if (w->drag.ignored || !carriesFiles(context)) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        w->drag = FileDrag{};
        return TRUE;
    }
    w->drag.leavePending = false;
    w->drag.dropping = true;
    w->drag.x = x;
    w->drag.y = y;
    gtk_drag_get_data(widget, context, uriListAtom(), time);
    return TRUE;
}

void onDataReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
                    gpointer user) {
    auto* w = static_cast<NativeWebView*>(user);
    if (!*w->alive || (!w->drag.wantEnter && !w->drag.dropping)) return;
    g_signal_stop_emission_by_name(w->view, "drag-data-received");
    std::vector<std::string> paths = filePaths(data);
    if (w->drag.wantEnter) {
        w->drag.wantEnter = false;
        if (paths.empty()) {
            w->drag.ignored = true;
            return;
        }
        w->drag.active = true;
        w->drag.paths = paths;
        report(*w, DragKind::Enter);
        return;
    }
    bool entered = w->drag.active;
    w->drag.paths = paths;
    if (!entered && !paths.empty()) report(*w, DragKind::Enter);
    if (!paths.empty()) report(*w, DragKind::Drop);
    gtk_drag_finish(context, !paths.empty(), FALSE, time);
    w->drag = FileDrag{};
}

}  // namespace

void attachFileDrop(NativeWebView& w) {
    GtkWidget* view = GTK_WIDGET(w.view);
    // Connected before the engine's own handlers, which run last: a handled file drag stops there.
    g_signal_connect(view, "drag-motion", G_CALLBACK(onMotion), &w);
    g_signal_connect(view, "drag-leave", G_CALLBACK(onLeave), &w);
    g_signal_connect(view, "drag-drop", G_CALLBACK(onDrop), &w);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(onDataReceived), &w);
}

}  // namespace porthole::gtk
