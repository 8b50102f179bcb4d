// GTK menus drawn from the core's menu snapshots: the window's menu bar, popups, and the editing
// commands of predefined items.
#include <cctype>

#include "gtk/backend.h"
#include "gtk/native.h"

namespace porthole::gtk {
namespace {

constexpr const char* kHandleKey = "porthole-menu-handle";

void onActivate(GtkMenuItem* item, gpointer data) {
    auto* sink = static_cast<DesktopEventSink*>(data);
    auto handle = static_cast<std::uint32_t>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kHandleKey)));
    sink->menuItemActivated(handle);
}

// "CmdOrCtrl+Shift+K" -> the key and modifiers GTK uses; false when it does not parse.
bool parseAccelerator(const std::string& text, guint& key, GdkModifierType& mods) {
    key = 0;
    mods = static_cast<GdkModifierType>(0);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t plus = text.find('+', start);
        // A trailing "+" is the plus key itself ("Ctrl++").
        if (plus == start && plus + 1 == text.size()) plus = std::string::npos;
        std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        std::string lower;
        for (char c : part) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (plus == std::string::npos) {
            if (part.size() == 1) key = gdk_unicode_to_keyval(static_cast<guint32>(std::tolower(static_cast<unsigned char>(part[0]))));
            else key = gdk_keyval_from_name(part.c_str());
            return key != 0 && key != GDK_KEY_VoidSymbol;
        }
        if (lower == "cmdorctrl" || lower == "commandorcontrol" || lower == "ctrl" || lower == "control" ||
            lower == "cmd" || lower == "command")
            mods = static_cast<GdkModifierType>(mods | GDK_CONTROL_MASK);
        else if (lower == "shift") mods = static_cast<GdkModifierType>(mods | GDK_SHIFT_MASK);
        else if (lower == "alt" || lower == "option") mods = static_cast<GdkModifierType>(mods | GDK_MOD1_MASK);
        else if (lower == "super" || lower == "meta") mods = static_cast<GdkModifierType>(mods | GDK_SUPER_MASK);
        else return false;
        start = plus + 1;
    }
    return false;
}

GdkPixbuf* iconPixbuf(const RgbaImage& image) {
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* full = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
    g_bytes_unref(bytes);
    // Menu icons are drawn at the menu's icon size.
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(full, 16, 16, GDK_INTERP_BILINEAR);
    g_object_unref(full);
    return scaled;
}

GtkWidget* buildItem(const NativeMenuItem& item, DesktopEventSink& sink, GtkAccelGroup* group) {
    if (item.kind == NativeItemKind::Separator) return gtk_separator_menu_item_new();
    GtkWidget* widget = item.kind == NativeItemKind::Check ? gtk_check_menu_item_new() : gtk_menu_item_new();
    if (item.kind == NativeItemKind::Check)
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    if (item.icon) {
        GdkPixbuf* pixbuf = iconPixbuf(*item.icon);
        gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(pixbuf), FALSE, FALSE, 0);
        g_object_unref(pixbuf);
    }
    GtkWidget* label = gtk_accel_label_new(item.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), widget);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(widget), box);

    guint key = 0;
    GdkModifierType mods{};
    if (!item.accelerator.empty() && parseAccelerator(item.accelerator, key, mods)) {
        if (group && item.kind != NativeItemKind::Submenu)
            gtk_widget_add_accelerator(widget, "activate", group, key, mods, GTK_ACCEL_VISIBLE);
        else
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
    }
    gtk_widget_set_sensitive(widget, item.enabled);

    if (item.kind == NativeItemKind::Submenu) {
        NativeMenu children{item.children};
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), buildMenu(children, sink, group));
    } else {
        g_object_set_data(G_OBJECT(widget), kHandleKey, GUINT_TO_POINTER(item.handle));
        g_signal_connect(widget, "activate", G_CALLBACK(onActivate), &sink);
    }
    return widget;
}

gboolean destroyLater(gpointer data) {
    gtk_widget_destroy(GTK_WIDGET(data));
    g_object_unref(data);
    return G_SOURCE_REMOVE;
}

// A popup goes once it closes, after its item (if any) has been activated.
void onPopupDone(GtkMenuShell* menu, gpointer) { g_idle_add(destroyLater, g_object_ref(menu)); }

}  // namespace

GtkWidget* buildMenu(const NativeMenu& menu, DesktopEventSink& sink, GtkAccelGroup* group) {
    GtkWidget* widget = gtk_menu_new();
    if (group) gtk_menu_set_accel_group(GTK_MENU(widget), group);
    for (const auto& item : menu.items) gtk_menu_shell_append(GTK_MENU_SHELL(widget), buildItem(item, sink, group));
    gtk_widget_show_all(widget);
    return widget;
}

void setMenuBar(NativeWindow& w, const NativeMenu* menu, DesktopEventSink& sink) {
    if (!w.window) return;
    if (w.menuBar) {
        gtk_widget_destroy(w.menuBar);
        w.menuBar = nullptr;
    }
    if (w.menuAccelerators) {
        gtk_window_remove_accel_group(GTK_WINDOW(w.window), w.menuAccelerators);
        g_object_unref(w.menuAccelerators);
        w.menuAccelerators = nullptr;
    }
    if (!menu) return;
    if (!w.layout) return;
    w.menuAccelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(w.window), w.menuAccelerators);
    w.menuBar = gtk_menu_bar_new();
    for (const auto& item : menu->items)
        gtk_menu_shell_append(GTK_MENU_SHELL(w.menuBar), buildItem(item, sink, w.menuAccelerators));
    gtk_box_pack_start(GTK_BOX(w.layout), w.menuBar, FALSE, FALSE, 0);
    gtk_widget_show_all(w.menuBar);
}

Result<void> GtkBackend::setWindowMenu(const std::string& windowLabel, const NativeMenu* menu, DesktopEventSink& sink) {
    NativeWindow* window = findWindow(windowLabel);
    if (!window || !window->window) return fail("window not found");
    setMenuBar(*window, menu, sink);
    return {};
}

Result<void> GtkBackend::popupMenu(const std::string& windowLabel, const NativeMenu& menu,
                                   std::optional<PhysicalPosition> at, DesktopEventSink& sink) {
    NativeWindow* window = findWindow(windowLabel);
    if (!window || !window->window || !window->content) return fail("window not found");
    GdkWindow* anchor = gtk_widget_get_window(window->content);
    if (!anchor) return fail("the window is not shown");
    GdkRectangle rect{0, 0, 1, 1};
    GtkAllocation content{};
    gtk_widget_get_allocation(window->content, &content);
    if (at) {
        // Physical pixels of the client area to the content widget's logical coordinates.
        rect.x = content.x + static_cast<int>(at->x / window->scale);
        rect.y = content.y + static_cast<int>(at->y / window->scale);
    } else {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(anchor));
        gdk_window_get_device_position(anchor, gdk_seat_get_pointer(seat), &rect.x, &rect.y, nullptr);
    }
    GtkWidget* popup = buildMenu(menu, sink, nullptr);
    gtk_menu_attach_to_widget(GTK_MENU(popup), window->window, nullptr);
    g_signal_connect(popup, "deactivate", G_CALLBACK(onPopupDone), nullptr);
    gtk_menu_popup_at_rect(GTK_MENU(popup), anchor, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    if (!gtk_widget_get_visible(popup)) {
        gtk_widget_destroy(popup);
        return fail("the menu could not be shown (no pointer or keyboard grab)");
    }
    return {};
}

Result<void> GtkBackend::runItemAction(const std::string& windowLabel, ItemAction action) {
    const char* command = nullptr;
    switch (action) {
        case ItemAction::Copy: command = WEBKIT_EDITING_COMMAND_COPY; break;
        case ItemAction::Cut: command = WEBKIT_EDITING_COMMAND_CUT; break;
        case ItemAction::Paste: command = WEBKIT_EDITING_COMMAND_PASTE; break;
        case ItemAction::SelectAll: command = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
        case ItemAction::Undo: command = WEBKIT_EDITING_COMMAND_UNDO; break;
        case ItemAction::Redo: command = WEBKIT_EDITING_COMMAND_REDO; break;
        default: return fail("this menu action is run by the shell, not by the web view");
    }
    bool ran = false;
    for (const auto& [label, webview] : webviews_) {
        if (webview->windowLabel != windowLabel || !webview->view) continue;
        webkit_web_view_execute_editing_command(webview->view, command);
        ran = true;
    }
    if (!ran) return fail("the window has no web view");
    return {};
}

}  // namespace porthole::gtk
