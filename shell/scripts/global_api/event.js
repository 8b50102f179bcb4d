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

