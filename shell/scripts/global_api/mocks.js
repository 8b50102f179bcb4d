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

