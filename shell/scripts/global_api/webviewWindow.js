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

