// A drag source for the end-to-end test: a window titled "drag source" at (x, y) whose whole area
// starts a drag of a link ("link <url>": text/uri-list and text/plain) or of text ("text <text>":
// text/plain). It prints "drag-end" when a drag ends and keeps running until it is killed.
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* value;

static void on_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data, guint info, guint time,
                        gpointer user) {
    (void)widget, (void)context, (void)time, (void)user;
    if (info == 0) {
        gchar* uris[] = {(gchar*)value, NULL};
        gtk_selection_data_set_uris(data, uris);
    } else {
        gtk_selection_data_set_text(data, value, -1);
    }
}

static void on_drag_end(GtkWidget* widget, GdkDragContext* context, gpointer user) {
    (void)widget, (void)context, (void)user;
    printf("drag-end\n");
    fflush(stdout);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 5 || (strcmp(argv[1], "link") != 0 && strcmp(argv[1], "text") != 0)) {
        fprintf(stderr, "usage: drag_source link|text <value> <x> <y>\n");
        return 2;
    }
    value = argv[2];
    GtkTargetEntry link[] = {{"text/uri-list", 0, 0}, {"text/plain", 0, 1}};
    GtkTargetEntry text[] = {{"text/plain", 0, 1}};
    const int isLink = strcmp(argv[1], "link") == 0;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    gtk_window_move(GTK_WINDOW(window), atoi(argv[3]), atoi(argv[4]));
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, isLink ? link : text, isLink ? 2 : 1,
                        GDK_ACTION_COPY | GDK_ACTION_LINK | GDK_ACTION_MOVE);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), NULL);
    g_signal_connect(area, "drag-end", G_CALLBACK(on_drag_end), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
