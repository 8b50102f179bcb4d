// The global script API: window.__PORTHOLE__ with one namespace per built-in plugin (app, core,
// dpi, event, image, menu, mocks, path, tray, webview, webviewWindow, window). Each function is a
// thin layer over one bridge command; the command and its payload are noted beside it. Whether a
// page may call a command is decided by the shell's permission table, not here.
// The build joins this folder's files in the order of ../global_api.parts; each namespace is one file.
(function () {
  'use strict';
  const internals = window['{{kInternals}}'];
  if (!internals || Object.prototype.hasOwnProperty.call(window, '{{kGlobalApi}}')) {
    return;
  }

  // The API is built on its first use, in the documents that use it: building it makes several
  // hundred functions and objects, which every other document (the service's pages, frames) would
  // carry for nothing. Parts defined by other scripts (the opener) join it when it is built.
  let api;
  const extensions = [];
  Object.defineProperty(internals, 'extendGlobalApi', {
    value(extend) {
      if (api === undefined) {
        extensions.push(extend);
      } else {
        extend(api);
      }
    },
  });

  Object.defineProperty(window, '{{kGlobalApi}}', {
    enumerable: true,
    get() {
      if (api === undefined) {
        api = build();
        for (const extend of extensions.splice(0)) {
          extend(api);
        }
      }
      return api;
    },
  });

  // Built per part on first use: `core` on its own, the other namespaces (several hundred functions,
  // classes and objects) together when a page first reads one of them. Each namespace is a plain
  // property of the API once read or assigned.
  const NAMESPACES = ['app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'path', 'tray', 'webview',
    'webviewWindow', 'window'];

  function build() {
    const built = {};
    for (const name of NAMESPACES) {
      const settle = (value) => {
        // A page may have frozen the API meanwhile: the part is then handed out as it stands.
        if (Object.getOwnPropertyDescriptor(built, name).configurable) {
          Object.defineProperty(built, name, { value, writable: true, enumerable: true, configurable: true });
        }
        return value;
      };
      Object.defineProperty(built, name, {
        enumerable: true,
        configurable: true,
        get: () => settle(name === 'core' ? buildCore().core : buildOthers()[name]),
        set: settle,
      });
    }
    return built;
  }

