#include "core/app/backend.h"

namespace porthole {
namespace {

Error unsupported(std::string_view what) { return fail(std::string(what) + " is not supported on this platform"); }

}  // namespace

Result<RgbaImage> Backend::decodeImage(ImageFormat, const std::vector<std::uint8_t>&) const {
    return unsupported("decoding images");
}

Result<void> Backend::setWindowMenu(const std::string&, const NativeMenu*, DesktopEventSink&) {
    return unsupported("a window menu");
}

Result<void> Backend::popupMenu(const std::string&, const NativeMenu&, std::optional<PhysicalPosition>,
                                DesktopEventSink&) {
    return unsupported("a popup menu");
}

Result<void> Backend::showTrayIcon(const NativeTray&, DesktopEventSink&) { return unsupported("a tray icon"); }

void Backend::removeTrayIcon(const std::string&) {}

Result<void> Backend::runItemAction(const std::string&, ItemAction) { return unsupported("this menu action"); }

}  // namespace porthole
