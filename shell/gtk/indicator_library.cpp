#include "gtk/indicator_library.h"

#include <gmodule.h>

#include <string>

#include "core/names.h"

namespace porthole::gtk {
namespace {

// Passed to g_module_open as is, so the name must end where the view ends.
constexpr const char* kLibraryName = names::kTrayLibrary.data();
static_assert(names::kTrayLibrary.data()[names::kTrayLibrary.size()] == '\0');

struct Loaded {
    IndicatorLibrary library;
    std::string error;
};

template <typename Function>
bool bind(GModule* module, const char* name, Function& slot, std::string& error) {
    gpointer symbol = nullptr;
    if (!g_module_symbol(module, name, &symbol) || !symbol) {
        error = std::string("the tray icon library has no ") + name;
        return false;
    }
    slot = reinterpret_cast<Function>(symbol);
    return true;
}

Loaded load() {
    Loaded loaded;
    // Local binding: its symbols stay out of the program's global lookup scope.
    GModule* module = g_module_open(kLibraryName, static_cast<GModuleFlags>(G_MODULE_BIND_LOCAL));
    if (!module) {
        loaded.error = std::string("tray icons need ") + kLibraryName +
                       " (Debian package libayatana-appindicator3-1), which cannot be loaded: " + g_module_error();
        return loaded;
    }
    // The library registers GObject types and D-Bus objects: it stays loaded for the process's life.
    g_module_make_resident(module);
    IndicatorLibrary& l = loaded.library;
    const bool complete = bind(module, "app_indicator_new_with_path", l.newWithPath, loaded.error) &&
                          bind(module, "app_indicator_set_icon_full", l.setIconFull, loaded.error) &&
                          bind(module, "app_indicator_set_title", l.setTitle, loaded.error) &&
                          bind(module, "app_indicator_set_label", l.setLabel, loaded.error) &&
                          bind(module, "app_indicator_set_menu", l.setMenu, loaded.error) &&
                          bind(module, "app_indicator_set_status", l.setStatus, loaded.error);
    if (!complete) loaded.library = {};
    return loaded;
}

}  // namespace

Result<const IndicatorLibrary*> indicatorLibrary() {
    // Only the GTK main thread makes tray icons, but a function-local static is thread-safe anyway.
    static const Loaded loaded = load();
    if (!loaded.error.empty()) return fail(loaded.error);
    return &loaded.library;
}

}  // namespace porthole::gtk
