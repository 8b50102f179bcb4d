// The native window: a GTK top-level whose client area is a fixed-size box holding the web view.
#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "core/names.h"
#include "gtk/backend.h"
#include "gtk/native.h"

namespace porthole::gtk {

namespace {

bool containsDark(const char* themeName) {
    if (!themeName) return false;
    std::string lower(themeName);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.size() >= 5 && (lower.ends_with("-dark") || lower.ends_with(":dark"));
}

PhysicalSize physicalSize(int width, int height, double scale) {
    return toPhysical(LogicalSize{static_cast<double>(width), static_cast<double>(height)}, scale);
}

PhysicalPosition physicalPosition(int x, int y, double scale) {
    return {static_cast<std::int32_t>(std::lround(x * scale)), static_cast<std::int32_t>(std::lround(y * scale))};
}

// The frame's top-left corner on the screen (the client origin when there is no frame yet).
PhysicalPosition outerPosition(const NativeWindow& w) {
    GdkWindow* gdkWindow = gtk_widget_get_window(w.window);
    if (!gdkWindow) return {};
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdkWindow, &frame);
    return physicalPosition(frame.x, frame.y, w.scale);
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<NativeWindow*>(data);
    // The core may destroy this window (and the record holding the label) while it handles this.
    const std::string label = w->label;
    w->sink->windowCloseRequested(label);
    return TRUE;  // the core decides, and destroys the window itself
}

void onDestroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<NativeWindow*>(data);
    if (w->destroyedByCore) return;
    w->window = nullptr;
    w->content = nullptr;
    w->layout = nullptr;
    w->menuBar = nullptr;
    const std::string label = w->label;
    w->sink->windowDestroyed(label);
}

gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* w = static_cast<NativeWindow*>(data);
    PhysicalSize size = physicalSize(event->width, event->height, w->scale);
    if (!(size == w->size)) {
        w->size = size;
        w->sink->windowResized(w->label, size);
    }
    PhysicalPosition position = outerPosition(*w);
    if (!(position == w->position)) {
        w->position = position;
        w->sink->windowMoved(w->label, position);
    }
    return FALSE;
}

void onActive(GObject*, GParamSpec*, gpointer data) {
    auto* w = static_cast<NativeWindow*>(data);
    bool active = gtk_window_is_active(GTK_WINDOW(w->window));
    if (active == w->focused) return;
    w->focused = active;
    w->sink->windowFocusChanged(w->label, active);
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    static_cast<NativeWindow*>(data)->state = event->new_window_state;
    return FALSE;
}

void onScale(GObject*, GParamSpec*, gpointer data) {
    auto* w = static_cast<NativeWindow*>(data);
    double scale = gtk_widget_get_scale_factor(w->window);
    if (std::abs(scale - w->scale) < 1e-9) return;
    w->scale = scale;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w->window), &width, &height);
    w->size = physicalSize(width, height, scale);
    w->sink->windowScaleChanged(w->label, scale, w->size);
    w->sink->windowResized(w->label, w->size);
}

// The dark preference of GTK's settings is also how the web views' colour scheme is set (see
// setEnginePreferDark), so the desktop's own value is kept aside: only changes the shell did not
// make are the desktop's.
bool writingPreferDark = false;
std::optional<bool> desktopPreferDark;

bool readPreferDark() {
    gboolean preferDark = FALSE;
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
    return preferDark;
}

bool desktopPrefersDark() {
    if (!desktopPreferDark) desktopPreferDark = readPreferDark();
    return *desktopPreferDark;
}

void onSystemTheme(GObject*, GParamSpec*, gpointer data) {
    auto* w = static_cast<NativeWindow*>(data);
    if (!w->window || w->definition.theme) return;
    Theme theme = systemTheme();
    if (theme == w->theme) return;
    w->theme = theme;
    w->sink->windowThemeChanged(w->label, theme);
}

void onDesktopPreferDark(GObject* settings, GParamSpec* spec, gpointer data) {
    if (writingPreferDark) return;  // the shell's own write for the web views
    desktopPreferDark = readPreferDark();
    onSystemTheme(settings, spec, data);
}

GdkPixbuf* iconPixbuf(const Icon& icon) {
    if (!icon.rgba || icon.width == 0 || icon.height == 0) return nullptr;
    // The pixels live in read-only program data for the life of the process: no copy, no free.
    return gdk_pixbuf_new_from_data(icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                    static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr,
                                    nullptr);
}

}  // namespace

Theme systemTheme() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return Theme::Light;
    gchar* themeName = nullptr;
    g_object_get(settings, "gtk-theme-name", &themeName, nullptr);
    bool dark = desktopPrefersDark() || containsDark(themeName);
    g_free(themeName);
    return dark ? Theme::Dark : Theme::Light;
}

void setEnginePreferDark(bool dark) {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    desktopPrefersDark();  // kept before the first write
    if (readPreferDark() == dark) return;
    writingPreferDark = true;
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
    writingPreferDark = false;
}

NativeWindow::~NativeWindow() {
    if (preferDarkHandler || themeNameHandler) {
        GtkSettings* settings = gtk_settings_get_default();
        if (preferDarkHandler) g_signal_handler_disconnect(settings, preferDarkHandler);
        if (themeNameHandler) g_signal_handler_disconnect(settings, themeNameHandler);
    }
    if (icon) g_object_unref(icon);
    if (menuAccelerators) g_object_unref(menuAccelerators);
}

Result<std::unique_ptr<NativeWindow>> openWindow(const WindowDefinition& d, const Icon& icon, WindowEventSink& sink) {
    auto w = std::make_unique<NativeWindow>();
    w->label = d.label;
    w->definition = d;
    w->sink = &sink;
    w->theme = d.theme.value_or(systemTheme());

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    w->window = window;
    gtk_window_set_title(GTK_WINDOW(window), d.title.empty() ? std::string(names::kDefaultWindowTitle).c_str()
                                                             : d.title.c_str());
    gtk_widget_set_name(window, std::string(names::kWindowClassName).c_str());
    if (icon.rgba) {
        w->icon = iconPixbuf(icon);
        if (!w->icon) {
            gtk_widget_destroy(window);
            return fail("invalid icon: the image could not be converted");
        }
        gtk_window_set_icon(GTK_WINDOW(window), w->icon);
    }

    // The client area is the content box: its size request is the definition's logical size, so a
    // window that cannot be resized keeps exactly that size, with or without its web view.
    int width = static_cast<int>(std::lround(d.width));
    int height = static_cast<int>(std::lround(d.height));
    w->content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    if (d.resizable) {
        gtk_window_set_default_size(GTK_WINDOW(window), width, height);
        GdkGeometry hints{};
        int mask = 0;
        if (d.minWidth || d.minHeight) {
            hints.min_width = static_cast<int>(d.minWidth.value_or(0));
            hints.min_height = static_cast<int>(d.minHeight.value_or(0));
            mask |= GDK_HINT_MIN_SIZE;
        }
        if (d.maxWidth || d.maxHeight) {
            hints.max_width = static_cast<int>(d.maxWidth.value_or(G_MAXSHORT));
            hints.max_height = static_cast<int>(d.maxHeight.value_or(G_MAXSHORT));
            mask |= GDK_HINT_MAX_SIZE;
        }
        if (mask) gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, static_cast<GdkWindowHints>(mask));
    } else {
        gtk_widget_set_size_request(w->content, width, height);
    }
    gtk_window_set_resizable(GTK_WINDOW(window), d.resizable);
    // A page may later put a menu bar above the content; the box is there from the start so the
    // web view never has to be moved to another parent.
    w->layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(w->layout), w->content, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), w->layout);

    gtk_window_set_decorated(GTK_WINDOW(window), d.decorations);
    gtk_window_set_deletable(GTK_WINDOW(window), d.closable);
    gtk_window_set_keep_above(GTK_WINDOW(window), d.alwaysOnTop);
    gtk_window_set_keep_below(GTK_WINDOW(window), d.alwaysOnBottom);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), d.skipTaskbar);
    gtk_window_set_accept_focus(GTK_WINDOW(window), d.focusable);
    if (d.center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    if (d.x && d.y) gtk_window_move(GTK_WINDOW(window), static_cast<int>(*d.x), static_cast<int>(*d.y));
    if (d.maximized && d.maximizable) gtk_window_maximize(GTK_WINDOW(window));
    if (d.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));

    NativeWindow* self = w.get();
    g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), self);
    g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), self);
    g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), self);
    g_signal_connect(window, "window-state-event", G_CALLBACK(onWindowState), self);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(onActive), self);
    g_signal_connect(window, "notify::scale-factor", G_CALLBACK(onScale), self);
    GtkSettings* settings = gtk_settings_get_default();
    w->preferDarkHandler = g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                                            G_CALLBACK(onDesktopPreferDark), self);
    w->themeNameHandler = g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(onSystemTheme), self);

    gtk_widget_realize(window);
    w->scale = gtk_widget_get_scale_factor(window);
    w->size = physicalSize(width, height, w->scale);
    if (d.visible) {
        gtk_widget_show_all(window);
        if (d.focus) gtk_window_present(GTK_WINDOW(window));
    }
    return w;
}

void closeWindow(NativeWindow& w) {
    if (!w.window) return;
    w.destroyedByCore = true;
    GtkWidget* window = w.window;
    g_signal_handlers_disconnect_by_data(window, &w);
    w.window = nullptr;
    w.content = nullptr;
    w.layout = nullptr;
    w.menuBar = nullptr;
    gtk_widget_destroy(window);
}

WindowState readWindowState(const NativeWindow& w) {
    WindowState s;
    s.scaleFactor = w.scale;
    s.theme = w.theme;
    if (!w.window) return s;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
    s.innerSize = physicalSize(width, height, w.scale);
    s.outerSize = s.innerSize;
    if (GdkWindow* gdkWindow = gtk_widget_get_window(w.window)) {
        int x = 0, y = 0;
        gdk_window_get_origin(gdkWindow, &x, &y);
        s.innerPosition = physicalPosition(x, y, w.scale);
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdkWindow, &frame);
        s.outerPosition = physicalPosition(frame.x, frame.y, w.scale);
        s.outerSize = physicalSize(frame.width, frame.height, w.scale);
    }
    s.focused = gtk_window_is_active(GTK_WINDOW(w.window));
    s.minimized = (w.state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    s.maximized = (w.state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    s.fullscreen = (w.state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    s.visible = gtk_widget_get_visible(w.window);
    return s;
}

void setWindowFullscreen(NativeWindow& w, bool fullscreen) {
    if (!w.window) return;
    // Window managers refuse to fullscreen a fixed-size window: lift the lock while fullscreen.
    if (fullscreen) {
        gtk_window_set_resizable(GTK_WINDOW(w.window), TRUE);
        gtk_window_fullscreen(GTK_WINDOW(w.window));
    } else {
        gtk_window_unfullscreen(GTK_WINDOW(w.window));
        gtk_window_set_resizable(GTK_WINDOW(w.window), w.definition.resizable);
    }
}

}  // namespace porthole::gtk
