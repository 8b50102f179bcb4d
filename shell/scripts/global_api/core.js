// buildCore(): the bridge helpers every namespace shares, and the `core` namespace.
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

