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

