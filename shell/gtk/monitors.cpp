// Monitors and the pointer, in physical pixels (GDK reports logical pixels and a scale factor).
#include <cmath>

#include "gtk/backend.h"

namespace porthole::gtk {

namespace {

std::int32_t physical(int logical, int scale) { return static_cast<std::int32_t>(logical) * scale; }

PhysicalSize physicalSize(int width, int height, int scale) {
    return toPhysical(LogicalSize{static_cast<double>(width), static_cast<double>(height)}, scale);
}

Monitor describe(GdkMonitor* monitor) {
    int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry{}, workArea{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &workArea);
    Monitor m;
    const char* model = gdk_monitor_get_model(monitor);
    m.name = model ? model : "";
    m.position = {physical(geometry.x, scale), physical(geometry.y, scale)};
    m.size = physicalSize(geometry.width, geometry.height, scale);
    m.workAreaPosition = {physical(workArea.x, scale), physical(workArea.y, scale)};
    m.workAreaSize = physicalSize(workArea.width, workArea.height, scale);
    m.scaleFactor = scale;
    return m;
}

}  // namespace

std::vector<Monitor> GtkBackend::monitors() const {
    std::vector<Monitor> list;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return list;
    int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) list.push_back(describe(gdk_display_get_monitor(display, i)));
    return list;
}

std::optional<Monitor> GtkBackend::primaryMonitor() const {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // X servers without RandR primary output (Xvfb, some setups) name none: take the first.
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    return describe(monitor);
}

PhysicalPosition GtkBackend::cursorPosition() const {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {};
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (!pointer) return {};
    GdkScreen* screen = nullptr;
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, &screen, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return {physical(x, scale), physical(y, scale)};
}

}  // namespace porthole::gtk
