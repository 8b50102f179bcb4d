#include "gtk/tray.h"

#include <cctype>

#include <glib/gstdio.h>
#include "gtk/backend.h"
#include "gtk/indicator_library.h"
#include "gtk/native.h"

namespace porthole::gtk {
namespace {

// The indicator's id names its D-Bus object: letters, digits and "_" only.
std::string indicatorId(const std::string& trayId, unsigned serial) {
    std::string id = "porthole_" + std::to_string(serial) + "_";
    for (char c : trayId) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return id;
}

}  // namespace

TrayIcons::~TrayIcons() {
    while (!entries_.empty()) remove(entries_.begin()->first);
    if (!folder_.empty()) g_rmdir(folder_.c_str());
    if (bus_) g_object_unref(bus_);
}

Result<std::string> TrayIcons::writeIcon(const RgbaImage& image) {
    if (folder_.empty()) {
        // The page never chooses where files go: the folder is private to this process.
        GError* error = nullptr;
        gchar* made = g_dir_make_tmp("porthole-tray-XXXXXX", &error);
        if (!made) {
            std::string text = error->message;
            g_error_free(error);
            return fail("cannot make a folder for tray icons: " + text);
        }
        folder_ = made;
        g_free(made);
    }
    std::string name = "icon-" + std::to_string(next_++);
    std::string path = folder_ + "/" + name + ".png";
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 static_cast<int>(image.width), static_cast<int>(image.height),
                                                 static_cast<int>(image.width * 4), nullptr, nullptr);
    GError* error = nullptr;
    bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
        std::string text = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return fail("cannot write the tray icon: " + text);
    }
    return name;
}

Result<void> TrayIcons::show(const NativeTray& tray, DesktopEventSink& sink) {
    if (!tray.icon) return fail("a tray icon needs a picture");
    auto library = indicatorLibrary();
    if (!library) return library.error();
    const IndicatorLibrary& indicators = **library;
    auto icon = writeIcon(*tray.icon);
    if (!icon) return icon.error();

    auto it = entries_.find(tray.id);
    if (it == entries_.end() && !bus_) {
        // The indicator library looks the session bus up asynchronously and may use it before it
        // has it; with the process's bus connection already open it finds it at once.
        GError* error = nullptr;
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus_) {
            std::string text = error ? error->message : "unknown error";
            if (error) g_error_free(error);
            return fail("no session bus for tray icons: " + text);
        }
    }
    if (it == entries_.end()) {
        AppIndicator* indicator = indicators.newWithPath(indicatorId(tray.id, next_).c_str(), icon->c_str(),
                                                              APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                              folder_.c_str());
        if (!indicator) return fail("cannot create the tray icon");
        it = entries_.emplace(tray.id, Entry{indicator, {}}).first;
    }
    Entry& entry = it->second;
    const std::string description = tray.tooltip.value_or("");
    indicators.setIconFull(entry.indicator, icon->c_str(), description.c_str());
    if (!entry.iconFile.empty()) g_unlink(entry.iconFile.c_str());
    entry.iconFile = folder_ + "/" + *icon + ".png";
    indicators.setTitle(entry.indicator, tray.title ? tray.title->c_str() : nullptr);
    indicators.setLabel(entry.indicator, tray.title ? tray.title->c_str() : "", "");
    // The indicator always has a menu (its only way to be clicked); an empty one when none is set.
    GtkWidget* menu = buildMenu(tray.menu.value_or(NativeMenu{}), sink, nullptr);
    indicators.setMenu(entry.indicator, GTK_MENU(menu));
    indicators.setStatus(entry.indicator, tray.visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
    return {};
}

void TrayIcons::remove(const std::string& trayId) {
    auto it = entries_.find(trayId);
    if (it == entries_.end()) return;
    // An entry exists only once the library was loaded.
    (*indicatorLibrary())->setStatus(it->second.indicator, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(it->second.indicator);
    if (!it->second.iconFile.empty()) g_unlink(it->second.iconFile.c_str());
    entries_.erase(it);
}

Result<void> GtkBackend::showTrayIcon(const NativeTray& tray, DesktopEventSink& sink) {
    if (!trays_) trays_ = std::make_unique<TrayIcons>();
    return trays_->show(tray, sink);
}

void GtkBackend::removeTrayIcon(const std::string& trayId) {
    if (trays_) trays_->remove(trayId);
}

}  // namespace porthole::gtk
