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

