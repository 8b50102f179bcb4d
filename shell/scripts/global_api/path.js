    // ---------------------------------------------------------------------------------------- path

    // Directory kinds for "plugin:path|resolve_directory" { directory, path? }.
    const BaseDirectory = Object.freeze({
      Audio: 'Audio',
      Cache: 'Cache',
      Config: 'Config',
      Data: 'Data',
      LocalData: 'LocalData',
      Document: 'Document',
      Download: 'Download',
      Picture: 'Picture',
      Public: 'Public',
      Video: 'Video',
      Resource: 'Resource',
      Temp: 'Temp',
      AppConfig: 'AppConfig',
      AppData: 'AppData',
      AppLocalData: 'AppLocalData',
      AppCache: 'AppCache',
      AppLog: 'AppLog',
      Desktop: 'Desktop',
      Executable: 'Executable',
      Font: 'Font',
      Home: 'Home',
      Runtime: 'Runtime',
      Template: 'Template',
    });

    const resolveDirectory = (directory, path) =>
      invoke('plugin:path|resolve_directory', path === undefined ? { directory } : { directory, path });

    const path = {
      BaseDirectory,
      /** The platform's path separator: "\\" on Windows, "/" elsewhere. */
      sep: () => internals.plugins.path.sep,
      /** The platform's path-list delimiter: ";" on Windows, ":" elsewhere. */
      delimiter: () => internals.plugins.path.delimiter,
      /** "plugin:path|resolve" { paths } */
      resolve: (...paths) => invoke('plugin:path|resolve', { paths }),
      /** "plugin:path|normalize" { path } */
      normalize: (p) => invoke('plugin:path|normalize', { path: p }),
      /** "plugin:path|join" { paths } */
      join: (...paths) => invoke('plugin:path|join', { paths }),
      /** "plugin:path|dirname" { path } */
      dirname: (p) => invoke('plugin:path|dirname', { path: p }),
      /** "plugin:path|extname" { path } */
      extname: (p) => invoke('plugin:path|extname', { path: p }),
      /** "plugin:path|basename" { path, ext? }: ext is removed from the end when it matches */
      basename: (p, ext) => invoke('plugin:path|basename', ext === undefined ? { path: p } : { path: p, ext }),
      /** "plugin:path|is_absolute" { path } */
      isAbsolute: (p) => invoke('plugin:path|is_absolute', { path: p }),
      /** "plugin:path|resolve_directory" { directory: "Resource", path } */
      resolveResource: (p) => resolveDirectory(BaseDirectory.Resource, p),
    };
    // appDataDir(), homeDir(), tempDir(), ...: "plugin:path|resolve_directory" { directory }.
    for (const name of Object.keys(BaseDirectory)) {
      path[name.charAt(0).toLowerCase() + name.slice(1) + 'Dir'] = () => resolveDirectory(name);
    }
    Object.freeze(path);

