// Runs in every document of the Chromium run; acts in the local page at its pseudo-host (and in
// one local frame it loads). It reads the bundle, makes granted calls, sends bodies at and over the
// shell's limit, loads a remote and a local frame that try the bridge, submits the starter form,
// falls back to post-message, reports to the stand-in and finally closes the page.
(function () {
  const LOCAL = 'http://porthole.localhost';
  if (location.origin !== LOCAL) return;
  const internals = window.__PORTHOLE_INTERNALS__;
  if (window !== window.top) {
    // The local frame: its post-message must not reach the shell either.
    if (location.search !== '?frame') return;
    window.addEventListener('load', () => {
      window.fetch = () => Promise.reject(new TypeError('blocked by the local frame'));
      internals.invoke('plugin:event|emit', { event: 'local-frame-was-heard', payload: true }).catch(() => {});
    });
    return;
  }
  window.addEventListener('load', async () => {
    const api = window.__PORTHOLE__;
    const report = { url: location.href, secure: window.isSecureContext };
    const warnings = [];
    const realWarn = console.warn;
    console.warn = (...args) => { warnings.push(args.map(String).join(' ')); realWarn.apply(console, args); };
    const call = async (f) => {
      try { return { ok: await f() }; } catch (e) { return { error: String(e) }; }
    };
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const until = async (condition, ms) => {
      for (const end = Date.now() + ms; !condition() && Date.now() < end;) await sleep(50);
      return condition();
    };

    report.bundle = {};
    for (const path of ['/', '/index.html', '/assets/index-DdG3jFR9.js?x=1#y', '/assets/index-pSGieOOU.css', '/assets/']) {
      const response = await fetch(path);
      const body = await response.text();
      report.bundle[path] = {
        status: response.status,
        type: response.headers.get('content-type'),
        allowOrigin: response.headers.get('access-control-allow-origin'),
        policy: response.headers.get('content-security-policy'),
        length: body.length,
        html: body.startsWith('<!doctype html>') || body.startsWith('<!DOCTYPE html>'),
      };
    }

    report.version = await call(() => api.app.getVersion());
    report.name = await call(() => api.app.getName());
    report.identifier = await call(() => api.app.getIdentifier());

    // Listen and emit: the event comes back to this page.
    let heard = null;
    await api.event.listen('chromium-round-trip', (event) => { heard = event.payload; });
    report.emit = await call(() => api.event.emit('chromium-round-trip', { text: 'olá', n: 7 }));
    await until(() => heard !== null, 5000);
    report.roundTrip = heard;

    // Bytes both ways: every byte value to the shell and back, as a 64 x 64 picture.
    const pixels = new Uint8Array(64 * 64 * 4).map((_, i) => (i * 7) % 256);
    const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
    const image = await api.image.Image.new(pixels, 64, 64);
    const back = await image.rgba();
    report.rgbaOverScheme = { length: back.length, same: same(back, pixels) };
    report.rawBytes = await call(() => internals.invoke('plugin:app|version', new Uint8Array(256).map((_, i) => 255 - i)));

    // At the limit (bytes that are not UTF-8, which only an exact copy keeps at this length) and over it.
    report.atLimit = await call(() => internals.invoke('plugin:app|version', new Uint8Array(@LIMIT@).fill(0xff)));
    report.oversized = await call(() => internals.invoke('plugin:app|version', new Uint8Array(@LIMIT@ + 1)));
    report.afterwards = await call(() => api.app.getVersion());
    report.warningsOverScheme = warnings.slice();

    // A remote frame and a local frame: refused or unheard, whatever they try.
    let frameHeard = null;
    let localFrameHeard = null;
    await api.event.listen('frame-was-heard', (event) => { frameHeard = event.payload; });
    await api.event.listen('local-frame-was-heard', (event) => { localFrameHeard = event.payload; });
    const frameReport = new Promise((resolve) => {
      window.addEventListener('message', (event) => {
        if (event.data && event.data.frameReport) resolve(event.data.frameReport);
      });
      setTimeout(() => resolve({ timedOut: true }), 20000);
    });
    const remote = document.createElement('iframe');
    remote.src = '@SERVICE@frame';
    document.body.appendChild(remote);
    const local = document.createElement('iframe');
    local.src = '/index.html?frame';
    document.body.appendChild(local);
    report.frame = await frameReport;
    // An emitted event reaches listeners within one turn of the shell's loop; a round trip of our
    // own through the same path shows that turn has passed.
    heard = null;
    await api.event.emit('chromium-round-trip', 'again');
    await until(() => heard !== null, 5000);
    report.frameHeard = frameHeard;
    report.localFrameHeard = localFrameHeard;

    // The starter page's own form.
    const input = document.querySelector('#greet-input');
    const button = document.querySelector('#greet-form button[type=submit]');
    report.formFound = !!(input && button);
    if (input && button) {
      const refused = new Promise((resolve) => {
        window.addEventListener('unhandledrejection', (event) => resolve(String(event.reason)), { once: true });
        setTimeout(() => resolve(null), 10000);
      });
      input.value = 'Maria';
      button.click();
      report.greetRefusal = await refused;
    }
    const message = document.querySelector('#greet-msg');
    report.greetMsg = message ? message.textContent : null;

    // The same calls by post-message once the scheme has failed in this document.
    window.fetch = () => Promise.reject(new TypeError('blocked by the local page'));
    report.versionOverPostMessage = await call(() => api.app.getVersion());
    const again = await api.image.Image.new(pixels, 64, 64);
    const backAgain = await again.rgba();
    report.rgbaOverPostMessage = { length: backAgain.length, same: same(backAgain, pixels) };
    report.greetOverPostMessage = await call(() => internals.invoke('greet', { name: 'Maria' }));
    report.warnings = warnings;
    window.fetch = undefined;
    await new Promise((resolve) => {
      const request = new XMLHttpRequest();
      request.open('POST', '@SERVICE@report/local');
      request.onloadend = resolve;
      request.send(JSON.stringify(report));
    });
    window.close();
  });
})();
