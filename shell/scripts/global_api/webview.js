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

