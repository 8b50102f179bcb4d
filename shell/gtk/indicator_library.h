// The status-notifier library, opened the first time a page makes a tray icon. Most runs make
// none, and the library brings four more with it: a program that never shows a tray icon does not
// load, relocate and keep them resident.
#pragma once

#include <libayatana-appindicator/app-indicator.h>

#include "core/result.h"

namespace porthole::gtk {

struct IndicatorLibrary {
    decltype(&app_indicator_new_with_path) newWithPath = nullptr;
    decltype(&app_indicator_set_icon_full) setIconFull = nullptr;
    decltype(&app_indicator_set_title) setTitle = nullptr;
    decltype(&app_indicator_set_label) setLabel = nullptr;
    decltype(&app_indicator_set_menu) setMenu = nullptr;
    decltype(&app_indicator_set_status) setStatus = nullptr;
};

// The library's entry points, or why it cannot be used. Opened once; later calls answer the same.
Result<const IndicatorLibrary*> indicatorLibrary();

}  // namespace porthole::gtk
