    // ----------------------------------------------------------------------------------------- app

    const app = Object.freeze({
      /** "plugin:app|version" -> text */
      getVersion: () => invoke('plugin:app|version'),
      /** "plugin:app|name" -> text */
      getName: () => invoke('plugin:app|name'),
      /** "plugin:app|identifier" -> text */
      getIdentifier: () => invoke('plugin:app|identifier'),
      /** "plugin:app|bundle_type" -> text (the installer kind the executable was packaged for) */
      getBundleType: () => invoke('plugin:app|bundle_type'),
      /** "plugin:app|{{kShellVersionCommand}}" -> the shell platform's version */
      getPortholeVersion: () => invoke('plugin:app|{{kShellVersionCommand}}'),
      /** "plugin:app|app_show" */
      show: () => invoke('plugin:app|app_show'),
      /** "plugin:app|app_hide" */
      hide: () => invoke('plugin:app|app_hide'),
      /** "plugin:app|set_app_theme" { theme: "light" | "dark" | null } */
      setTheme: (theme) => invoke('plugin:app|set_app_theme', { theme: theme === undefined ? null : theme }),
      /** "plugin:app|set_dock_visibility" { visible } */
      setDockVisibility: (visible) => invoke('plugin:app|set_dock_visibility', { visible }),
      /** "plugin:app|default_window_icon" -> image resource id or null */
      defaultWindowIcon: async () => {
        const rid = await invoke('plugin:app|default_window_icon');
        return rid === null || rid === undefined ? null : new ShellImage(rid);
      },
      /** "plugin:app|fetch_data_store_identifiers" -> list of identifiers */
      fetchDataStoreIdentifiers: () => invoke('plugin:app|fetch_data_store_identifiers'),
      /** "plugin:app|remove_data_store" { uuid } */
      removeDataStore: (uuid) => invoke('plugin:app|remove_data_store', { uuid }),
    });

