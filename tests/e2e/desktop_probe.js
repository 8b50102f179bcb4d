// Runs in every document of the desktop end-to-end run. On the local starter page it drives the
// image, menu and tray commands through the global API, reports each step to the stand-in and
// waits at named gates while the test acts on the native window.
(function () {
  if (window !== window.top || location.protocol !== 'porthole:') return;
  const STAND_IN = 'http://127.0.0.1:@PORT@';
  const report = (name, data) =>
    fetch(STAND_IN + '/report/' + name, { method: 'POST', mode: 'no-cors', body: JSON.stringify(data) });
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const until = async (condition, ms) => {
    const end = Date.now() + ms;
    while (!condition()) {
      if (Date.now() > end) return false;
      await sleep(50);
    }
    return true;
  };
  const gate = async (name) => {
    for (;;) {
      const answer = await fetch(STAND_IN + '/gate?name=' + name).then((r) => r.json(), () => ({ open: false }));
      if (answer.open) return;
      await sleep(100);
    }
  };
  const attempt = async (f) => {
    try { return { ok: await f() }; } catch (e) { return { error: String(e) }; }
  };
  const bytesOf = (base64) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));

  window.addEventListener('load', async () => {
    const api = window.__PORTHOLE__;
    const result = {};
    try {
      // Images: raw pixels, PNG bytes, an ICO file, and refusals.
      const raw = await api.image.Image.new(new Uint8Array([255, 0, 0, 255, 0, 0, 255, 128]), 2, 1);
      result.rawSize = await raw.size();
      result.rawRgba = Array.from(await raw.rgba());
      const png = await api.image.Image.fromBytes(bytesOf('@PNG_BASE64@'));
      result.pngSize = await png.size();
      result.pngRgba = Array.from(await png.rgba());
      const ico = await api.image.Image.fromPath('@ICO_PATH@');
      result.icoSize = await ico.size();
      result.badBytes = await attempt(() => api.image.Image.fromBytes(new Uint8Array([1, 2, 3, 4])));
      result.badLength = await attempt(() => api.image.Image.new(new Uint8Array([1, 2, 3]), 1, 1));
      result.missingPath = await attempt(() => api.image.Image.fromPath('/nonexistent/icon.png'));
      result.closedImage = await attempt(async () => { await raw.close(); return raw.size(); });

      // A window menu with a submenu and a check item.
      const activated = [];
      const open = await api.menu.MenuItem.new({ id: 'open', text: 'Open', action: (id) => activated.push(id) });
      const sound = await api.menu.CheckMenuItem.new({
        id: 'sound', text: 'Sound', checked: true, action: (id) => activated.push(id) });
      const file = await api.menu.Submenu.new({ id: 'file', text: 'File', items: [open, sound] });
      const bar = await api.menu.Menu.new({ id: 'bar', items: [file] });
      result.previousMenu = await bar.setAsWindowMenu();
      result.items = (await file.items()).map((item) => [item.id, item.kind]);
      result.soundChecked = await sound.isChecked();
      await sleep(300);
      result.viewport = [window.innerWidth, window.innerHeight];
      await report('menu-set', result);

      // The test clicks File > Open on the native menu bar.
      await gate('menu-clicked');
      result.activatedInTime = await until(() => activated.length > 0, 20000);
      result.activated = activated.slice();

      // A popup at a position in the window; the test clicks its item.
      const popped = [];
      const choice = await api.menu.MenuItem.new({ id: 'popped', text: 'Popped item', action: (id) => popped.push(id) });
      const popup = await api.menu.Menu.new({ items: [choice] });
      result.popup = await attempt(() => popup.popup(new api.dpi.LogicalPosition(40, 50)));
      await report('popup-shown', result);
      await gate('popup-clicked');
      result.poppedInTime = await until(() => popped.length > 0, 20000);
      result.popped = popped.slice();

      // A tray icon: created, updated, removed.
      const tray = await api.tray.TrayIcon.new({ id: 'e2e-tray', icon: png, tooltip: 'First tip', title: 'First', menu: bar });
      result.trayId = tray.id;
      result.trayById = (await api.tray.TrayIcon.getById('e2e-tray')) !== null;
      await report('tray-created', result);
      await gate('tray-checked');
      await tray.setTitle('Second');
      await tray.setTooltip('Second tip');
      await tray.setIcon(ico);
      await report('tray-updated', result);
      await gate('tray-update-checked');
      await api.tray.TrayIcon.removeById('e2e-tray');
      result.trayAfterRemove = await api.tray.TrayIcon.getById('e2e-tray');
      await report('tray-removed', result);
    } catch (e) {
      result.failure = String(e);
      await report('failure', result);
    }
  });
})();
