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

