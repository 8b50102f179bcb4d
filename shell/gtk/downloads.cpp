// Downloads: nothing is written without the user's say. Each download waits for a native save
// dialog, opened on the desktop's download folder with the page's suggested name reduced to a
// plain file name; cancelling the dialog, or closing its window, cancels the download, and a
// saved file loses any executable bit.
#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>

#include "core/app/engine_policy.h"
#include "core/fatal.h"
#include "gtk/backend.h"
#include "gtk/native.h"

namespace porthole::gtk {

namespace {

constexpr const char* kDialogTitle = "Save Download";

// Who to ask: the web view (and through it its window) while it lives.
struct DownloadRoute {
    NativeWebView* webview;
    std::shared_ptr<bool> alive;  // the web view's
};

void deleteRoute(gpointer data, GClosure*) { delete static_cast<DownloadRoute*>(data); }

std::string downloadFolder() {
    if (const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
    return g_get_home_dir();
}

void onFinished(WebKitDownload* download, gpointer) {
    const gchar* destination = webkit_download_get_destination(download);
    if (!destination) return;
    gchar* path = g_filename_from_uri(destination, nullptr, nullptr);
    if (!path) return;
    struct stat info {};
    if (stat(path, &info) == 0 && (info.st_mode & 0111) != 0) chmod(path, info.st_mode & 0666);
    g_free(path);
}

void onFailed(WebKitDownload* download, GError* error, gpointer) {
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
    const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    writePlatformLine(std::string("download of ") + (uri ? uri : "?") + " failed: " + error->message);
}

// The download an open save dialog decides for, until the dialog answers or goes.
struct PendingSave {
    WebKitDownload* download;  // a reference of the dialog's; null once answered
};

void deletePendingSave(gpointer data, GClosure*) { delete static_cast<PendingSave*>(data); }

void onDialogResponse(GtkDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingSave*>(data);
    WebKitDownload* download = std::exchange(pending->download, nullptr);
    if (!download) return;
    gchar* uri = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog)) : nullptr;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (uri) {
        // The dialog asked before replacing a file.
        webkit_download_set_allow_overwrite(download, TRUE);
        webkit_download_set_destination(download, uri);
        g_free(uri);
    } else {
        webkit_download_cancel(download);
    }
    g_object_unref(download);
}

// A dialog destroyed before it answered (it goes with its window) cancels its download.
void onDialogDestroyed(GtkWidget*, gpointer data) {
    auto* pending = static_cast<PendingSave*>(data);
    WebKitDownload* download = std::exchange(pending->download, nullptr);
    if (!download) return;
    webkit_download_cancel(download);
    g_object_unref(download);
}

gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* route = static_cast<DownloadRoute*>(data);
    GtkWindow* parent = nullptr;
    if (*route->alive) {
        NativeWebView* w = route->webview;
        if (NativeWindow* window = w->backend->findWindow(w->windowLabel); window && window->window)
            parent = GTK_WINDOW(window->window);
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new(kDialogTitle, parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, downloadFolder().c_str());
    gtk_file_chooser_set_current_name(chooser, plainDownloadName(suggested ? suggested : "").c_str());
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    // A grab holds within its window group, and GTK drops a close request for a window outside
    // the grab: sharing the main window's group, the modal dialog would keep that window from
    // closing. In a group of its own it stays modal for the window manager (kept over its
    // window), the window takes input and closes meanwhile, and takes the dialog with it.
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, GTK_WINDOW(dialog));
    g_object_unref(group);
    auto* pending = new PendingSave{WEBKIT_DOWNLOAD(g_object_ref(download))};
    g_signal_connect(dialog, "response", G_CALLBACK(onDialogResponse), pending);
    g_signal_connect_data(dialog, "destroy", G_CALLBACK(onDialogDestroyed), pending, deletePendingSave,
                          GConnectFlags{});
    gtk_widget_show(dialog);
    return TRUE;  // the destination is set, or the download cancelled, when the dialog answers or goes
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* route = static_cast<DownloadRoute*>(data);
    g_signal_connect_data(download, "decide-destination", G_CALLBACK(onDecideDestination),
                          new DownloadRoute{route->webview, route->alive}, deleteRoute, GConnectFlags{});
    g_signal_connect(download, "finished", G_CALLBACK(onFinished), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(onFailed), nullptr);
}

}  // namespace

void attachDownloads(NativeWebView& w, WebKitWebContext* context) {
    g_signal_connect_data(context, "download-started", G_CALLBACK(onDownloadStarted), new DownloadRoute{&w, w.alive},
                          deleteRoute, GConnectFlags{});
}

}  // namespace porthole::gtk
