#include "gtk/native.h"

namespace porthole::gtk {

Result<void> startGtk(const std::string& applicationId) {
    g_set_prgname(applicationId.c_str());
    // Reading GTK's arguments (none) makes the class the program name with its first letter in
    // capitals, and opening the display fixes the class for every window; the class is set in
    // between, so that it is the identifier exactly.
    int argc = 0;
    gtk_parse_args(&argc, nullptr);
    gdk_set_program_class(applicationId.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return fail("failed to initialise GTK (is a display available?)");
    return {};
}

}  // namespace porthole::gtk
