// The opener's part of the global API: __PORTHOLE__.opener (defined only where the global API is).
//   openUrl(url, openWith?)    -> "plugin:opener|open_url" { url, with }
//   openPath(path, openWith?)  -> "plugin:opener|open_path" { path, with }
//   revealItemInDir(path)      -> "plugin:opener|reveal_item_in_dir" { path }
(function () {
  'use strict';
  const internals = window['{{kInternals}}'];
  // The global API is built on first use; this part joins it then.
  if (!internals || typeof internals.extendGlobalApi !== 'function') {
    return;
  }
  const invoke = (cmd, payload) => window['{{kInternals}}'].invoke(cmd, payload);
  internals.extendGlobalApi((api) => {
    if (api.opener) {
      return;
    }
    Object.defineProperty(api, 'opener', {
      enumerable: true,
      value: Object.freeze({
        openUrl: (url, openWith) => invoke('plugin:opener|open_url', { url, with: openWith }),
        openPath: (path, openWith) => invoke('plugin:opener|open_path', { path, with: openWith }),
        revealItemInDir: (path) => invoke('plugin:opener|reveal_item_in_dir', { path }),
      }),
    });
  });
})();
