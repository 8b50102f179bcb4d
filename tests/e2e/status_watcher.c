/* A stand-in of the desktop's status-notifier host for the end-to-end test: it owns the watcher
 * name on the session bus, accepts item registrations as a desktop panel would, and prints each
 * one ("item <bus name> <object path>") so the test can read the item's properties. */
#include <gio/gio.h>
#include <stdio.h>

static const char *kIntrospection =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierHostRegistered'/>"
    "</interface></node>";

static GPtrArray *items;

static void on_call(GDBusConnection *connection, const gchar *sender, const gchar *path, const gchar *interface,
                    const gchar *method, GVariant *parameters, GDBusMethodInvocation *invocation, gpointer data) {
    (void)path; (void)interface; (void)data;
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
        const gchar *service = NULL;
        g_variant_get(parameters, "(&s)", &service);
        /* An item names itself by object path (its bus name is the caller) or by bus name. */
        const gchar *name = service[0] == '/' ? sender : service;
        const gchar *object = service[0] == '/' ? service : "/StatusNotifierItem";
        gchar *entry = g_strdup_printf("%s%s", name, object);
        g_ptr_array_add(items, entry);
        printf("item %s %s\n", name, object);
        fflush(stdout);
        g_dbus_connection_emit_signal(connection, NULL, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                      "StatusNotifierItemRegistered", g_variant_new("(s)", entry), NULL);
    }
    g_dbus_method_invocation_return_value(invocation, NULL);
}

static GVariant *on_get(GDBusConnection *connection, const gchar *sender, const gchar *path, const gchar *interface,
                        const gchar *property, GError **error, gpointer data) {
    (void)connection; (void)sender; (void)path; (void)interface; (void)error; (void)data;
    if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (guint i = 0; i < items->len; ++i) g_variant_builder_add(&list, "s", g_ptr_array_index(items, i));
    return g_variant_builder_end(&list);
}

static const GDBusInterfaceVTable kVTable = {on_call, on_get, NULL, {0}};

static void on_bus(GDBusConnection *connection, const gchar *name, gpointer data) {
    (void)name;
    GDBusNodeInfo *info = data;
    g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", info->interfaces[0], &kVTable, NULL, NULL,
                                      NULL);
}

static void on_name(GDBusConnection *connection, const gchar *name, gpointer data) {
    (void)connection; (void)name; (void)data;
    printf("ready\n");
    fflush(stdout);
}

static void on_lost(GDBusConnection *connection, const gchar *name, gpointer data) {
    (void)connection; (void)data;
    fprintf(stderr, "could not own %s\n", name);
    exit(1);
}

int main(void) {
    items = g_ptr_array_new_with_free_func(g_free);
    GDBusNodeInfo *info = g_dbus_node_info_new_for_xml(kIntrospection, NULL);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name,
                   on_lost, info, NULL);
    g_main_loop_run(g_main_loop_new(NULL, FALSE));
    return 0;
}
