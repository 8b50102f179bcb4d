// The reload shortcuts the engine has on the other platform: F5 and Ctrl+R reload, and with Shift
// (or F5 with Ctrl) reload from the network.
#include "gtk/native.h"

namespace porthole::gtk {

namespace {

gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* w = static_cast<NativeWebView*>(data);
    if (!*w->alive || !w->view) return FALSE;
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const guint key = gdk_keyval_to_lower(event->keyval);
    const bool f5 = key == GDK_KEY_F5 && (modifiers & ~(GDK_SHIFT_MASK | GDK_CONTROL_MASK)) == 0;
    const bool ctrlR = key == GDK_KEY_r && (modifiers & ~GDK_SHIFT_MASK) == GDK_CONTROL_MASK;
    if (!f5 && !ctrlR) return FALSE;
    if (modifiers & GDK_SHIFT_MASK || (f5 && modifiers & GDK_CONTROL_MASK)) {
        webkit_web_view_reload_bypass_cache(w->view);
    } else {
        webkit_web_view_reload(w->view);
    }
    return TRUE;
}

}  // namespace

void attachReloadKeys(NativeWebView& w) { g_signal_connect(w.view, "key-press-event", G_CALLBACK(onKeyPress), &w); }

}  // namespace porthole::gtk
