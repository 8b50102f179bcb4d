// The global script API: window.__PORTHOLE__ with one namespace per built-in plugin (app, core,
// dpi, event, image, menu, mocks, path, tray, webview, webviewWindow, window). Each function is a
// thin layer over one bridge command; the command and its payload are noted beside it. Whether a
// page may call a command is decided by the shell's permission table, not here.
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

  let coreParts;
  function buildCore() {
    if (coreParts) {
      return coreParts;
    }
    const TO_IPC = '{{kToIpcMethod}}';
    const EVENT_PREFIX = '{{kEventPrefix}}://';

    // Looked up on every call so that mocks.mockIPC can stand in for the bridge.
    function invoke(cmd, payload = {}, options) {
      return internals.invoke(cmd, payload, options);
    }

    function logFailure(what) {
      return (e) => console.error('[{{kPlatform}}] ' + what + ' failed:', e);
    }

    // ---------------------------------------------------------------------------------------- core

    /**
     * A stream of messages from the shell to the page, passed to a command as an argument. The
     * shell sends { message, index } on the channel's callback id; messages are handed to
     * `onmessage` in index order, whatever order they arrive in.
     */
    class Channel {
      #onmessage = () => {};
      #nextIndex = 0;
      #waiting = new Map();

      constructor(onmessage) {
        this.id = internals.transformCallback((data) => this.#receive(data));
        if (typeof onmessage === 'function') {
          this.#onmessage = onmessage;
        }
      }

      #receive({ message, index }) {
        if (index !== this.#nextIndex) {
          this.#waiting.set(index, message);
          return;
        }
        this.#onmessage(message);
        this.#nextIndex += 1;
        while (this.#waiting.has(this.#nextIndex)) {
          const next = this.#waiting.get(this.#nextIndex);
          this.#waiting.delete(this.#nextIndex);
          this.#onmessage(next);
          this.#nextIndex += 1;
        }
      }

      set onmessage(handler) {
        this.#onmessage = typeof handler === 'function' ? handler : () => {};
      }

      get onmessage() {
        return this.#onmessage;
      }

      // Bridge form: the reference the shell resolves to this channel.
      [TO_IPC]() {
        return '{{kChannelReference}}' + this.id;
      }

      toJSON() {
        return this[TO_IPC]();
      }
    }

    /** A shell-side object (image, menu item, tray icon) known to the page by its resource id. */
    class Resource {
      #rid;

      constructor(rid) {
        this.#rid = rid;
      }

      get rid() {
        return this.#rid;
      }

      /** "plugin:resources|close" { rid } */
      close() {
        return invoke('plugin:resources|close', { rid: this.#rid });
      }
    }

    const core = Object.freeze({
      /** Calls a shell command: resolves with its answer, rejects with the refusal or error text. */
      invoke,
      /** Registers a callback for the shell and answers its id. */
      transformCallback: (callback, once = false) => internals.transformCallback(callback, once),
      /** The address under which the shell serves a local file through the given scheme. */
      convertFileSrc: (filePath, protocol = 'asset') => internals.convertFileSrc(filePath, protocol),
      /** Whether the page runs inside the shell. */
      isPorthole: () => Boolean(window['{{kShellFlag}}']),
      Channel,
      Resource,
      TO_IPC_METHOD: TO_IPC,
    });

    coreParts = { TO_IPC, EVENT_PREFIX, invoke, logFailure, Channel, Resource, core };
    return coreParts;
  }

  let otherParts;
  function buildOthers() {
    if (otherParts) {
      return otherParts;
    }
    const { TO_IPC, EVENT_PREFIX, invoke, logFailure, Channel, Resource } = buildCore();

    // ----------------------------------------------------------------------------------------- dpi
    // Sizes and positions in logical pixels (scaled by the monitor) or physical pixels (device).
    // Bridge forms: { Logical: { width, height } }, { Physical: { x, y } } and so on.

    class LogicalSize {
      constructor(width, height) {
        this.width = width;
        this.height = height;
      }

      toPhysical(scaleFactor) {
        return new PhysicalSize(Math.round(this.width * scaleFactor), Math.round(this.height * scaleFactor));
      }

      [TO_IPC]() {
        return { Logical: { width: this.width, height: this.height } };
      }

      toJSON() {
        return this[TO_IPC]();
      }
    }

    class PhysicalSize {
      constructor(width, height) {
        this.width = width;
        this.height = height;
      }

      toLogical(scaleFactor) {
        return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor);
      }

      [TO_IPC]() {
        return { Physical: { width: this.width, height: this.height } };
      }

      toJSON() {
        return this[TO_IPC]();
      }
    }

    class LogicalPosition {
      constructor(x, y) {
        this.x = x;
        this.y = y;
      }

      toPhysical(scaleFactor) {
        return new PhysicalPosition(Math.round(this.x * scaleFactor), Math.round(this.y * scaleFactor));
      }

      [TO_IPC]() {
        return { Logical: { x: this.x, y: this.y } };
      }

      toJSON() {
        return this[TO_IPC]();
      }
    }

    class PhysicalPosition {
      constructor(x, y) {
        this.x = x;
        this.y = y;
      }

      toLogical(scaleFactor) {
        return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor);
      }

      [TO_IPC]() {
        return { Physical: { x: this.x, y: this.y } };
      }

      toJSON() {
        return this[TO_IPC]();
      }
    }

    const toPhysicalSize = (size) => new PhysicalSize(size.width, size.height);
    const toPhysicalPosition = (position) => new PhysicalPosition(position.x, position.y);

    const dpi = Object.freeze({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition });

    // --------------------------------------------------------------------------------------- event
    // Targets: { kind: "Any" }, { kind: "AnyLabel", label }, { kind: "App" }, and { kind: "Window" |
    // "Webview" | "WebviewWindow", label }. A handler receives { event, payload, id }.

    const EventName = Object.freeze({
      CREATED: EVENT_PREFIX + 'created',
      ERROR: EVENT_PREFIX + 'error',
      WINDOW_CREATED: EVENT_PREFIX + 'window-created',
      WEBVIEW_CREATED: EVENT_PREFIX + 'webview-created',
      WINDOW_RESIZED: EVENT_PREFIX + 'resize',
      WINDOW_MOVED: EVENT_PREFIX + 'move',
      WINDOW_CLOSE_REQUESTED: EVENT_PREFIX + 'close-requested',
      WINDOW_DESTROYED: EVENT_PREFIX + 'destroyed',
      WINDOW_FOCUS: EVENT_PREFIX + 'focus',
      WINDOW_BLUR: EVENT_PREFIX + 'blur',
      WINDOW_SCALE_FACTOR_CHANGED: EVENT_PREFIX + 'scale-change',
      WINDOW_THEME_CHANGED: EVENT_PREFIX + 'theme-changed',
      DRAG_ENTER: EVENT_PREFIX + 'drag-enter',
      DRAG_OVER: EVENT_PREFIX + 'drag-over',
      DRAG_DROP: EVENT_PREFIX + 'drag-drop',
      DRAG_LEAVE: EVENT_PREFIX + 'drag-leave',
    });

    function toTarget(target) {
      if (target === undefined || target === null) {
        return { kind: 'Any' };
      }
      if (typeof target === 'string') {
        return { kind: 'AnyLabel', label: target };
      }
      return target;
    }

    /** Stops one listener: forgets its handler here, then "plugin:event|unlisten" { event, eventId }. */
    function unlisten(event, eventId) {
      window['{{kEventPluginGlobal}}'].unregisterListener(event, eventId);
      return invoke('plugin:event|unlisten', { event, eventId });
    }

    /**
     * "plugin:event|listen" { event, target, handler }: answers a function that stops listening.
     * options.target: a label (text) or a target object; none means every target.
     */
    async function listen(event, handler, options = {}) {
      const handlerId = internals.transformCallback(handler);
      let eventId;
      try {
        eventId = await invoke('plugin:event|listen', { event, target: toTarget(options.target), handler: handlerId });
      } catch (e) {
        internals.unregisterCallback(handlerId);
        throw e;
      }
      return () => unlisten(event, eventId);
    }

    /** Like listen, but the listener stops itself before its handler runs. */
    function once(event, handler, options = {}) {
      return listen(event, (received) => {
        unlisten(event, received.id).catch(logFailure('unlisten'));
        handler(received);
      }, options);
    }

    /** "plugin:event|emit" { event, payload } */
    function emit(event, payload) {
      return invoke('plugin:event|emit', { event, payload });
    }

    /** "plugin:event|emit_to" { target, event, payload }; a text target is a label of any kind. */
    function emitTo(target, event, payload) {
      return invoke('plugin:event|emit_to', { target: toTarget(target), event, payload });
    }

    const eventApi = Object.freeze({ EventName, listen, once, emit, emitTo, unlisten });

    // Local "created"/"error" lists kept by window and web view objects, plus the event methods they
    // share: everything else goes through the event plugin with the object's own target.
    const LOCAL_EVENTS = new Set([EventName.CREATED, EventName.ERROR]);

    class EventSource {
      #local = new Map();

      listen(event, handler) {
        if (LOCAL_EVENTS.has(event)) {
          const handlers = this.#local.get(event) || [];
          handlers.push(handler);
          this.#local.set(event, handlers);
          return Promise.resolve(() => {
            const list = this.#local.get(event) || [];
            const at = list.indexOf(handler);
            if (at >= 0) {
              list.splice(at, 1);
            }
          });
        }
        return listen(event, handler, { target: this.eventTarget() });
      }

      once(event, handler) {
        if (LOCAL_EVENTS.has(event)) {
          let stop = () => {};
          const listening = this.listen(event, (received) => {
            stop();
            handler(received);
          });
          return listening.then((unlistenFn) => {
            stop = unlistenFn;
            return unlistenFn;
          });
        }
        return once(event, handler, { target: this.eventTarget() });
      }

      emit(event, payload) {
        if (LOCAL_EVENTS.has(event)) {
          for (const handler of (this.#local.get(event) || []).slice()) {
            handler({ event, id: -1, payload });
          }
          return Promise.resolve();
        }
        return emit(event, payload);
      }

      emitTo(target, event, payload) {
        if (LOCAL_EVENTS.has(event)) {
          return this.emit(event, payload);
        }
        return emitTo(target, event, payload);
      }

      /** Drag and drop of files: handler({ ...event, payload: { type, paths?, position? } }). */
      async onDragDropEvent(handler) {
        const kinds = [
          [EventName.DRAG_ENTER, 'enter'],
          [EventName.DRAG_OVER, 'over'],
          [EventName.DRAG_DROP, 'drop'],
          [EventName.DRAG_LEAVE, 'leave'],
        ];
        const stops = await Promise.all(kinds.map(([name, type]) => this.listen(name, (received) => {
          const payload = { type };
          if (received.payload && received.payload.paths) {
            payload.paths = received.payload.paths;
          }
          if (received.payload && received.payload.position) {
            payload.position = toPhysicalPosition(received.payload.position);
          }
          handler(Object.assign({}, received, { payload }));
        })));
        return () => Promise.all(stops.map((stop) => stop()));
      }
    }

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

    // --------------------------------------------------------------------------------------- image
    // An image argument is an Image, a file path (text) or encoded bytes (Uint8Array, ArrayBuffer,
    // array of numbers); in the bridge form an Image is its resource id.

    class ShellImage extends Resource {
      /** "plugin:image|new" { rgba, width, height } -> resource id */
      static async new(rgba, width, height) {
        return new ShellImage(await invoke('plugin:image|new', { rgba, width, height }));
      }

      /** "plugin:image|from_bytes" { bytes } -> resource id */
      static async fromBytes(bytes) {
        return new ShellImage(await invoke('plugin:image|from_bytes', { bytes }));
      }

      /** "plugin:image|from_path" { path } -> resource id */
      static async fromPath(path) {
        return new ShellImage(await invoke('plugin:image|from_path', { path }));
      }

      /** "plugin:image|rgba" { rid } -> the pixels, 4 bytes each */
      async rgba() {
        return new Uint8Array(await invoke('plugin:image|rgba', { rid: this.rid }));
      }

      /** "plugin:image|size" { rid } -> { width, height } */
      size() {
        return invoke('plugin:image|size', { rid: this.rid });
      }

      [TO_IPC]() {
        return this.rid;
      }
    }

    const image = Object.freeze({ Image: ShellImage });

    // ---------------------------------------------------------------------------------------- menu
    // Menu items live in the shell as resources. In the bridge form an item is [rid, kind], kind one
    // of "MenuItem", "Check", "Icon", "Predefined", "Submenu", "Menu". Creating one:
    // "plugin:menu|new" { kind, options, handler: channel of action events } -> [rid, id]. The
    // channel carries the item id whenever the item is activated. Every other command names the item
    // by { rid, kind }.

    function itemFromBridge([rid, id, kind]) {
      const type = ITEM_TYPES[kind];
      return type ? new type(rid, id) : null;
    }

    async function createItems(items) {
      return Promise.all((items || []).map((item) => {
        if (item instanceof MenuItemBase) {
          return item;
        }
        if (item.items !== undefined) {
          return Submenu.new(item);
        }
        if (item.item !== undefined) {
          return PredefinedMenuItem.new(item);
        }
        if (item.checked !== undefined) {
          return CheckMenuItem.new(item);
        }
        if (item.icon !== undefined) {
          return IconMenuItem.new(item);
        }
        return MenuItem.new(item);
      }));
    }

    async function newMenuItem(kind, options = {}) {
      const handler = new Channel();
      const settings = Object.assign({}, options);
      if (typeof settings.action === 'function') {
        const action = settings.action;
        handler.onmessage = (id) => action(id);
      }
      delete settings.action;
      if (settings.items !== undefined) {
        settings.items = await createItems(settings.items);
      }
      return invoke('plugin:menu|new', { kind, options: settings, handler });
    }

    class MenuItemBase extends Resource {
      #id;
      #kind;

      constructor(rid, id, kind) {
        super(rid);
        this.#id = id;
        this.#kind = kind;
      }

      get id() {
        return this.#id;
      }

      get kind() {
        return this.#kind;
      }

      command(name, extra) {
        return invoke('plugin:menu|' + name, Object.assign({ rid: this.rid, kind: this.#kind }, extra));
      }

      [TO_IPC]() {
        return [this.rid, this.#kind];
      }
    }

    const textMethods = {
      /** "plugin:menu|text" -> text */
      text() {
        return this.command('text');
      },
      /** "plugin:menu|set_text" { text } */
      setText(text) {
        return this.command('set_text', { text });
      },
    };

    const enabledMethods = {
      /** "plugin:menu|is_enabled" -> flag */
      isEnabled() {
        return this.command('is_enabled');
      },
      /** "plugin:menu|set_enabled" { enabled } */
      setEnabled(enabled) {
        return this.command('set_enabled', { enabled });
      },
    };

    const containerMethods = {
      /** "plugin:menu|append" { items } */
      async append(items) {
        return this.command('append', { items: await createItems([].concat(items)) });
      },
      /** "plugin:menu|prepend" { items } */
      async prepend(items) {
        return this.command('prepend', { items: await createItems([].concat(items)) });
      },
      /** "plugin:menu|insert" { items, position } */
      async insert(items, position) {
        return this.command('insert', { items: await createItems([].concat(items)), position });
      },
      /** "plugin:menu|remove" { item } */
      remove(item) {
        return this.command('remove', { item });
      },
      /** "plugin:menu|remove_at" { position } -> [rid, id, kind] or null */
      async removeAt(position) {
        const item = await this.command('remove_at', { position });
        return item ? itemFromBridge(item) : null;
      },
      /** "plugin:menu|items" -> list of [rid, id, kind] */
      async items() {
        return (await this.command('items')).map(itemFromBridge);
      },
      /** "plugin:menu|get" { id } -> [rid, id, kind] or null */
      async get(id) {
        const item = await this.command('get', { id });
        return item ? itemFromBridge(item) : null;
      },
      /** "plugin:menu|popup" { window: label or null, at: position or null } */
      popup(at, windowLabel) {
        const label = windowLabel instanceof AppWindow ? windowLabel.label : windowLabel;
        return this.command('popup', { window: label === undefined ? null : label, at: at === undefined ? null : at });
      },
    };

    function mixIn(type, ...sources) {
      for (const source of sources) {
        for (const key of Reflect.ownKeys(source)) {
          Object.defineProperty(type.prototype, key, Object.getOwnPropertyDescriptor(source, key));
        }
      }
    }

    class MenuItem extends MenuItemBase {
      constructor(rid, id) {
        super(rid, id, 'MenuItem');
      }

      /** options: { id?, text, enabled?, accelerator?, action?(id) } */
      static async new(options) {
        const [rid, id] = await newMenuItem('MenuItem', options);
        return new MenuItem(rid, id);
      }

      /** "plugin:menu|set_accelerator" { accelerator } */
      setAccelerator(accelerator) {
        return this.command('set_accelerator', { accelerator });
      }
    }
    mixIn(MenuItem, textMethods, enabledMethods);

    class CheckMenuItem extends MenuItemBase {
      constructor(rid, id) {
        super(rid, id, 'Check');
      }

      /** options: MenuItem's plus { checked? } */
      static async new(options) {
        const [rid, id] = await newMenuItem('Check', options);
        return new CheckMenuItem(rid, id);
      }

      setAccelerator(accelerator) {
        return this.command('set_accelerator', { accelerator });
      }

      /** "plugin:menu|is_checked" -> flag */
      isChecked() {
        return this.command('is_checked');
      }

      /** "plugin:menu|set_checked" { checked } */
      setChecked(checked) {
        return this.command('set_checked', { checked });
      }
    }
    mixIn(CheckMenuItem, textMethods, enabledMethods);

    class IconMenuItem extends MenuItemBase {
      constructor(rid, id) {
        super(rid, id, 'Icon');
      }

      /** options: MenuItem's plus { icon: image argument } */
      static async new(options) {
        const [rid, id] = await newMenuItem('Icon', options);
        return new IconMenuItem(rid, id);
      }

      setAccelerator(accelerator) {
        return this.command('set_accelerator', { accelerator });
      }

      /** "plugin:menu|set_icon" { icon: image argument or null } */
      setIcon(icon) {
        return this.command('set_icon', { icon: icon === undefined ? null : icon });
      }
    }
    mixIn(IconMenuItem, textMethods, enabledMethods);

    class PredefinedMenuItem extends MenuItemBase {
      constructor(rid, id) {
        super(rid, id, 'Predefined');
      }

      /** options: { item: "Separator" | "Copy" | "Cut" | "Paste" | "SelectAll" | ..., text? } */
      static async new(options) {
        const [rid, id] = await newMenuItem('Predefined', options);
        return new PredefinedMenuItem(rid, id);
      }
    }
    mixIn(PredefinedMenuItem, textMethods);

    class Submenu extends MenuItemBase {
      constructor(rid, id) {
        super(rid, id, 'Submenu');
      }

      /** options: { id?, text, enabled?, items? } */
      static async new(options) {
        const [rid, id] = await newMenuItem('Submenu', options);
        return new Submenu(rid, id);
      }

      setIcon(icon) {
        return this.command('set_icon', { icon: icon === undefined ? null : icon });
      }

      /** "plugin:menu|set_as_windows_menu_for_nsapp" */
      setAsWindowsMenuForNSApp() {
        return this.command('set_as_windows_menu_for_nsapp');
      }

      /** "plugin:menu|set_as_help_menu_for_nsapp" */
      setAsHelpMenuForNSApp() {
        return this.command('set_as_help_menu_for_nsapp');
      }
    }
    mixIn(Submenu, textMethods, enabledMethods, containerMethods);

    class Menu extends MenuItemBase {
      constructor(rid, id) {
        super(rid, id, 'Menu');
      }

      /** options: { id?, items? } */
      static async new(options) {
        const [rid, id] = await newMenuItem('Menu', options);
        return new Menu(rid, id);
      }

      /** "plugin:menu|create_default" -> [rid, id] */
      static async default() {
        const [rid, id] = await invoke('plugin:menu|create_default');
        return new Menu(rid, id);
      }

      /** "plugin:menu|set_as_app_menu" -> the previous menu as [rid, id] or null */
      async setAsAppMenu() {
        const previous = await this.command('set_as_app_menu');
        return previous ? new Menu(previous[0], previous[1]) : null;
      }

      /** "plugin:menu|set_as_window_menu" { window: label } -> the previous menu or null */
      async setAsWindowMenu(windowLabel) {
        const label = windowLabel instanceof AppWindow ? windowLabel.label : windowLabel;
        const previous = await this.command('set_as_window_menu', { window: label === undefined ? null : label });
        return previous ? new Menu(previous[0], previous[1]) : null;
      }
    }
    mixIn(Menu, containerMethods);

    const ITEM_TYPES = {
      MenuItem,
      Check: CheckMenuItem,
      Icon: IconMenuItem,
      Predefined: PredefinedMenuItem,
      Submenu,
      Menu,
    };

    const menu = Object.freeze({ Menu, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem, Submenu });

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

    // ---------------------------------------------------------------------------------------- tray
    // "plugin:tray|new" { options, handler: channel of tray events } -> [rid, id]; other commands
    // name the icon by { rid }.

    class TrayIcon extends Resource {
      constructor(rid, id) {
        super(rid);
        this.id = id;
      }

      /** "plugin:tray|get_by_id" { id } -> resource id or null */
      static async getById(id) {
        const rid = await invoke('plugin:tray|get_by_id', { id });
        return rid === null || rid === undefined ? null : new TrayIcon(rid, id);
      }

      /** "plugin:tray|remove_by_id" { id } */
      static removeById(id) {
        return invoke('plugin:tray|remove_by_id', { id });
      }

      /**
       * options: { id?, icon?, menu?, tooltip?, title?, tempDirPath?, iconAsTemplate?,
       * showMenuOnLeftClick?, action?(event) }
       */
      static async new(options = {}) {
        const handler = new Channel();
        const settings = Object.assign({}, options);
        if (typeof settings.action === 'function') {
          const action = settings.action;
          handler.onmessage = (event) => action(event);
        }
        delete settings.action;
        const [rid, id] = await invoke('plugin:tray|new', { options: settings, handler });
        return new TrayIcon(rid, id);
      }

      command(name, extra) {
        return invoke('plugin:tray|' + name, Object.assign({ rid: this.rid }, extra));
      }

      /** "plugin:tray|set_icon" { icon: image argument or null } */
      setIcon(icon) {
        return this.command('set_icon', { icon: icon === undefined ? null : icon });
      }

      /** "plugin:tray|set_menu" { menu: [rid, kind] or null } */
      setMenu(menuItem) {
        return this.command('set_menu', { menu: menuItem === undefined ? null : menuItem });
      }

      /** "plugin:tray|set_tooltip" { tooltip } */
      setTooltip(tooltip) {
        return this.command('set_tooltip', { tooltip: tooltip === undefined ? null : tooltip });
      }

      /** "plugin:tray|set_title" { title } */
      setTitle(title) {
        return this.command('set_title', { title: title === undefined ? null : title });
      }

      /** "plugin:tray|set_visible" { visible } */
      setVisible(visible) {
        return this.command('set_visible', { visible });
      }

      /** "plugin:tray|set_temp_dir_path" { path } */
      setTempDirPath(p) {
        return this.command('set_temp_dir_path', { path: p === undefined ? null : p });
      }

      /** "plugin:tray|set_icon_as_template" { asTemplate } */
      setIconAsTemplate(asTemplate) {
        return this.command('set_icon_as_template', { asTemplate });
      }

      /** "plugin:tray|set_show_menu_on_left_click" { onLeft } */
      setShowMenuOnLeftClick(onLeft) {
        return this.command('set_show_menu_on_left_click', { onLeft });
      }
    }

    const tray = Object.freeze({ TrayIcon });

    // -------------------------------------------------------------------------------------- window
    // "plugin:window|<command>" { label, value? }: every window command names its window by label;
    // setters carry their argument as `value`.

    const currentLabels = () => internals.metadata;

    class AppWindow extends EventSource {
      /**
       * A window by label. Without options.skip the shell is asked to create it
       * ("plugin:window|create" { options }); the object then fires its own "created" or "error".
       */
      constructor(label, options = {}) {
        super();
        this.label = label;
        if (!options.skip) {
          invoke('plugin:window|create', { options: Object.assign({}, options, { label }) })
            .then(() => this.emit(EventName.CREATED))
            .catch((e) => this.emit(EventName.ERROR, e));
        }
      }

      static async getByLabel(label) {
        return (await getAllWindows()).find((w) => w.label === label) || null;
      }

      static getCurrent() {
        return getCurrentWindow();
      }

      static getAll() {
        return getAllWindows();
      }

      eventTarget() {
        return { kind: 'Window', label: this.label };
      }

      command(name, value) {
        return invoke('plugin:window|' + name, value === undefined ? { label: this.label } : { label: this.label, value });
      }

      scaleFactor() { return this.command('scale_factor'); }
      async innerPosition() { return toPhysicalPosition(await this.command('inner_position')); }
      async outerPosition() { return toPhysicalPosition(await this.command('outer_position')); }
      async innerSize() { return toPhysicalSize(await this.command('inner_size')); }
      async outerSize() { return toPhysicalSize(await this.command('outer_size')); }
      isFullscreen() { return this.command('is_fullscreen'); }
      isMinimized() { return this.command('is_minimized'); }
      isMaximized() { return this.command('is_maximized'); }
      isFocused() { return this.command('is_focused'); }
      isDecorated() { return this.command('is_decorated'); }
      isResizable() { return this.command('is_resizable'); }
      isMaximizable() { return this.command('is_maximizable'); }
      isMinimizable() { return this.command('is_minimizable'); }
      isClosable() { return this.command('is_closable'); }
      isVisible() { return this.command('is_visible'); }
      isEnabled() { return this.command('is_enabled'); }
      isAlwaysOnTop() { return this.command('is_always_on_top'); }
      /** "plugin:window|title" -> text */
      title() { return this.command('title'); }
      /** "plugin:window|theme" -> "light" | "dark" | null */
      theme() { return this.command('theme'); }

      center() { return this.command('center'); }
      requestUserAttention(type) { return this.command('request_user_attention', type === undefined ? null : type); }
      setResizable(value) { return this.command('set_resizable', value); }
      setEnabled(value) { return this.command('set_enabled', value); }
      setMaximizable(value) { return this.command('set_maximizable', value); }
      setMinimizable(value) { return this.command('set_minimizable', value); }
      setClosable(value) { return this.command('set_closable', value); }
      setTitle(value) { return this.command('set_title', value); }
      maximize() { return this.command('maximize'); }
      unmaximize() { return this.command('unmaximize'); }
      toggleMaximize() { return this.command('toggle_maximize'); }
      minimize() { return this.command('minimize'); }
      unminimize() { return this.command('unminimize'); }
      show() { return this.command('show'); }
      hide() { return this.command('hide'); }
      /** Asks to close: the window's close-requested listeners may still keep it open. */
      close() { return this.command('close'); }
      /** Closes at once, without a close request. */
      destroy() { return this.command('destroy'); }
      setDecorations(value) { return this.command('set_decorations', value); }
      setShadow(value) { return this.command('set_shadow', value); }
      setEffects(value) { return this.command('set_effects', value); }
      setAlwaysOnTop(value) { return this.command('set_always_on_top', value); }
      setAlwaysOnBottom(value) { return this.command('set_always_on_bottom', value); }
      setContentProtected(value) { return this.command('set_content_protected', value); }
      /** value: a LogicalSize or PhysicalSize */
      setSize(value) { return this.command('set_size', value); }
      setMinSize(value) { return this.command('set_min_size', value === undefined ? null : value); }
      setMaxSize(value) { return this.command('set_max_size', value === undefined ? null : value); }
      setSizeConstraints(value) { return this.command('set_size_constraints', value); }
      /** value: a LogicalPosition or PhysicalPosition */
      setPosition(value) { return this.command('set_position', value); }
      setFullscreen(value) { return this.command('set_fullscreen', value); }
      setSimpleFullscreen(value) { return this.command('set_simple_fullscreen', value); }
      setFocus() { return this.command('set_focus'); }
      setFocusable(value) { return this.command('set_focusable', value); }
      /** value: an image argument */
      setIcon(value) { return this.command('set_icon', value); }
      setSkipTaskbar(value) { return this.command('set_skip_taskbar', value); }
      setCursorGrab(value) { return this.command('set_cursor_grab', value); }
      setCursorVisible(value) { return this.command('set_cursor_visible', value); }
      setCursorIcon(value) { return this.command('set_cursor_icon', value); }
      setCursorPosition(value) { return this.command('set_cursor_position', value); }
      setIgnoreCursorEvents(value) { return this.command('set_ignore_cursor_events', value); }
      setBackgroundColor(value) { return this.command('set_background_color', value === undefined ? null : value); }
      setBadgeCount(value) { return this.command('set_badge_count', value === undefined ? null : value); }
      setBadgeLabel(value) { return this.command('set_badge_label', value === undefined ? null : value); }
      setOverlayIcon(value) { return this.command('set_overlay_icon', value === undefined ? null : value); }
      setProgressBar(value) { return this.command('set_progress_bar', value); }
      setVisibleOnAllWorkspaces(value) { return this.command('set_visible_on_all_workspaces', value); }
      setTitleBarStyle(value) { return this.command('set_title_bar_style', value); }
      /** value: "light" | "dark" | null (follow the system) */
      setTheme(value) { return this.command('set_theme', value === undefined ? null : value); }
      startDragging() { return this.command('start_dragging'); }
      startResizeDragging(direction) { return this.command('start_resize_dragging', direction); }

      /** "plugin:window|current_monitor" { label } -> monitor or null */
      async currentMonitor() { return toMonitor(await this.command('current_monitor')); }
      /** "plugin:window|primary_monitor" { label } -> monitor or null */
      async primaryMonitor() { return toMonitor(await this.command('primary_monitor')); }
      /** "plugin:window|monitor_from_point" { label, x, y } -> monitor or null */
      async monitorFromPoint(x, y) {
        return toMonitor(await invoke('plugin:window|monitor_from_point', { label: this.label, x, y }));
      }
      /** "plugin:window|available_monitors" { label } -> list of monitors */
      async availableMonitors() { return (await this.command('available_monitors')).map(toMonitor); }
      /** "plugin:window|cursor_position" { label } -> PhysicalPosition */
      async cursorPosition() { return toPhysicalPosition(await this.command('cursor_position')); }

      onResized(handler) {
        return this.listen(EventName.WINDOW_RESIZED, (e) => handler(Object.assign({}, e, { payload: toPhysicalSize(e.payload) })));
      }

      onMoved(handler) {
        return this.listen(EventName.WINDOW_MOVED, (e) => handler(Object.assign({}, e, { payload: toPhysicalPosition(e.payload) })));
      }

      /**
       * While a close-requested listener exists the shell keeps the window open and leaves the close
       * to the page: unless the handler calls event.preventDefault(), the window is destroyed
       * after the handler.
       */
      onCloseRequested(handler) {
        return this.listen(EventName.WINDOW_CLOSE_REQUESTED, async (e) => {
          let prevented = false;
          const event = Object.assign({}, e, {
            preventDefault() { prevented = true; },
            isPreventDefault() { return prevented; },
          });
          await handler(event);
          if (!prevented) {
            await this.destroy().catch(logFailure('destroy'));
          }
        });
      }

      /** handler({ ...event, payload: true on focus, false on blur }) */
      async onFocusChanged(handler) {
        const stopFocus = await this.listen(EventName.WINDOW_FOCUS, (e) => handler(Object.assign({}, e, { payload: true })));
        const stopBlur = await this.listen(EventName.WINDOW_BLUR, (e) => handler(Object.assign({}, e, { payload: false })));
        return () => Promise.all([stopFocus(), stopBlur()]);
      }

      /** handler({ ...event, payload: { scaleFactor, size: PhysicalSize } }) */
      onScaleChanged(handler) {
        return this.listen(EventName.WINDOW_SCALE_FACTOR_CHANGED, (e) => handler(Object.assign({}, e, {
          payload: { scaleFactor: e.payload.scaleFactor, size: toPhysicalSize(e.payload.size) },
        })));
      }

      /** handler({ ...event, payload: "light" | "dark" }) */
      onThemeChanged(handler) {
        return this.listen(EventName.WINDOW_THEME_CHANGED, handler);
      }
    }

    // Monitors as the shell reports them: { name, scaleFactor, position, size, workArea: { position,
    // size } } in physical pixels.
    function toMonitor(monitor) {
      if (!monitor) {
        return null;
      }
      const workArea = monitor.workArea || { position: monitor.position, size: monitor.size };
      return {
        name: monitor.name === undefined ? null : monitor.name,
        scaleFactor: monitor.scaleFactor,
        position: toPhysicalPosition(monitor.position),
        size: toPhysicalSize(monitor.size),
        workArea: { position: toPhysicalPosition(workArea.position), size: toPhysicalSize(workArea.size) },
      };
    }

    function getCurrentWindow() {
      return new AppWindow(currentLabels().currentWindow.label, { skip: true });
    }

    /** "plugin:window|get_all_windows" -> labels */
    async function getAllWindows() {
      return (await invoke('plugin:window|get_all_windows')).map((label) => new AppWindow(label, { skip: true }));
    }

    const windowApi = Object.freeze({
      Window: AppWindow,
      getCurrentWindow,
      getAllWindows,
      currentMonitor: () => getCurrentWindow().currentMonitor(),
      primaryMonitor: () => getCurrentWindow().primaryMonitor(),
      monitorFromPoint: (x, y) => getCurrentWindow().monitorFromPoint(x, y),
      availableMonitors: () => getCurrentWindow().availableMonitors(),
      cursorPosition: () => getCurrentWindow().cursorPosition(),
      LogicalSize,
      PhysicalSize,
      LogicalPosition,
      PhysicalPosition,
    });

    // ------------------------------------------------------------------------------------- webview
    // "plugin:webview|<command>" { label, value? }, like the window commands.

    class Webview extends EventSource {
      /**
       * A web view by label inside a window. Without options.skip the shell is asked to create it
       * ("plugin:webview|create_webview" { windowLabel, options }).
       */
      constructor(parent, label, options = {}) {
        super();
        this.window = parent;
        this.label = label;
        if (!options.skip) {
          invoke('plugin:webview|create_webview', {
            windowLabel: parent.label,
            options: Object.assign({}, options, { label }),
          })
            .then(() => this.emit(EventName.CREATED))
            .catch((e) => this.emit(EventName.ERROR, e));
        }
      }

      static async getByLabel(label) {
        return (await getAllWebviews()).find((w) => w.label === label) || null;
      }

      static getCurrent() {
        return getCurrentWebview();
      }

      static getAll() {
        return getAllWebviews();
      }

      eventTarget() {
        return { kind: 'Webview', label: this.label };
      }

      webviewCommand(name, value) {
        return invoke('plugin:webview|' + name, value === undefined ? { label: this.label } : { label: this.label, value });
      }

      /** "plugin:webview|webview_position" -> PhysicalPosition of the web view in its window */
      async position() { return toPhysicalPosition(await this.webviewCommand('webview_position')); }
      /** "plugin:webview|webview_size" -> PhysicalSize */
      async size() { return toPhysicalSize(await this.webviewCommand('webview_size')); }
      close() { return this.webviewCommand('webview_close'); }
      setSize(value) { return this.webviewCommand('set_webview_size', value); }
      setPosition(value) { return this.webviewCommand('set_webview_position', value); }
      setFocus() { return this.webviewCommand('set_webview_focus'); }
      setAutoResize(value) { return this.webviewCommand('set_webview_auto_resize', value); }
      setZoom(value) { return this.webviewCommand('set_webview_zoom', value); }
      setBackgroundColor(value) { return this.webviewCommand('set_webview_background_color', value === undefined ? null : value); }
      hide() { return this.webviewCommand('webview_hide'); }
      show() { return this.webviewCommand('webview_show'); }
      print() { return this.webviewCommand('print'); }
      clearAllBrowsingData() { return this.webviewCommand('clear_all_browsing_data'); }
      /** "plugin:webview|reparent" { label, value: window label } */
      reparent(parent) { return this.webviewCommand('reparent', typeof parent === 'string' ? parent : parent.label); }
      /** "plugin:webview|internal_toggle_devtools" */
      toggleDevtools() { return invoke('plugin:webview|internal_toggle_devtools'); }
    }

    function getCurrentWebview() {
      return new Webview(getCurrentWindow(), currentLabels().currentWebview.label, { skip: true });
    }

    /** "plugin:webview|get_all_webviews" -> list of { label, windowLabel } */
    async function getAllWebviews() {
      return (await invoke('plugin:webview|get_all_webviews')).map((entry) =>
        new Webview(new AppWindow(entry.windowLabel, { skip: true }), entry.label, { skip: true }));
    }

    const webview = Object.freeze({ Webview, getCurrentWebview, getAllWebviews });

    // ------------------------------------------------------------------------------- webviewWindow
    // A window holding one web view of the same label: the window's methods plus the web view's.

    class WebviewWindow extends AppWindow {
      /**
       * Without options.skip the shell is asked to create both
       * ("plugin:webview|create_webview_window" { options }).
       */
      constructor(label, options = {}) {
        super(label, { skip: true });
        this.window = this;
        if (!options.skip) {
          invoke('plugin:webview|create_webview_window', { options: Object.assign({}, options, { label }) })
            .then(() => this.emit(EventName.CREATED))
            .catch((e) => this.emit(EventName.ERROR, e));
        }
      }

      static async getByLabel(label) {
        return (await getAllWebviewWindows()).find((w) => w.label === label) || null;
      }

      static getCurrent() {
        return getCurrentWebviewWindow();
      }

      static getAll() {
        return getAllWebviewWindows();
      }

      eventTarget() {
        return { kind: 'WebviewWindow', label: this.label };
      }
    }
    for (const key of Reflect.ownKeys(Webview.prototype)) {
      if (!(key in WebviewWindow.prototype)) {
        Object.defineProperty(WebviewWindow.prototype, key, Object.getOwnPropertyDescriptor(Webview.prototype, key));
      }
    }

    function getCurrentWebviewWindow() {
      return new WebviewWindow(currentLabels().currentWebview.label, { skip: true });
    }

    async function getAllWebviewWindows() {
      return (await invoke('plugin:webview|get_all_webviews'))
        .filter((entry) => entry.label === entry.windowLabel)
        .map((entry) => new WebviewWindow(entry.label, { skip: true }));
    }

    const webviewWindow = Object.freeze({ WebviewWindow, getCurrentWebviewWindow, getAllWebviewWindows });

    // --------------------------------------------------------------------------------------- mocks
    // For a page's own tests: answer bridge calls in the page and pretend to run in other windows.

    const saved = {};

    function remember(key, value) {
      if (!Object.prototype.hasOwnProperty.call(saved, key)) {
        saved[key] = value;
      }
    }

    const mocks = Object.freeze({
      /** Every invoke is answered by handler(cmd, payload, options) (a value or a promise). */
      mockIPC(handler) {
        remember('invoke', internals.invoke);
        internals.invoke = (cmd, payload = {}, options) => {
          try {
            return Promise.resolve(handler(cmd, payload, options));
          } catch (e) {
            return Promise.reject(e);
          }
        };
      },
      /** The current window and web view become `current`; get_all_windows answers all labels. */
      mockWindows(current, ...others) {
        remember('metadata', Object.getOwnPropertyDescriptor(internals, 'metadata'));
        Object.defineProperty(internals, 'metadata', {
          configurable: true,
          enumerable: true,
          value: { currentWindow: { label: current }, currentWebview: { label: current } },
        });
        const labels = [current].concat(others);
        const next = internals.invoke;
        remember('invoke', next);
        internals.invoke = (cmd, payload = {}, options) => {
          if (cmd === 'plugin:window|get_all_windows') {
            return Promise.resolve(labels.slice());
          }
          if (cmd === 'plugin:webview|get_all_webviews') {
            return Promise.resolve(labels.map((label) => ({ label, windowLabel: label })));
          }
          return next(cmd, payload, options);
        };
      },
      /** convertFileSrc answers as on the given OS ("windows" or another name). */
      mockConvertFileSrc(osName) {
        remember('convertFileSrc', internals.convertFileSrc);
        internals.convertFileSrc = (filePath, protocol = 'asset') => {
          const encoded = encodeURIComponent(filePath);
          return osName === 'windows'
            ? 'http://' + protocol + '.localhost/' + encoded
            : protocol + '://localhost/' + encoded;
        };
      },
      /** Restores everything the mocks replaced. */
      clearMocks() {
        if (saved.invoke) {
          internals.invoke = saved.invoke;
        }
        if (saved.convertFileSrc) {
          internals.convertFileSrc = saved.convertFileSrc;
        }
        if (saved.metadata) {
          Object.defineProperty(internals, 'metadata', saved.metadata);
        }
        for (const key of Object.keys(saved)) {
          delete saved[key];
        }
      },
    });

    otherParts = {
      app,
      dpi,
      event: eventApi,
      image,
      menu,
      mocks,
      path,
      tray,
      webview,
      webviewWindow,
      window: windowApi,
    };
    return otherParts;
  }
})();
