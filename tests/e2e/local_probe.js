// Runs in every document of the end-to-end build. On the local starter page it uses the page as
// a user would, then carries its findings back to the stand-in by navigating there.
(function () {
  if (window !== window.top || location.protocol !== 'porthole:') return;

  // A bridge message by post-message whose JSON text goes on after a NUL: the shell must refuse it
  // as bad JSON (a console error) rather than run the text before the NUL. The IPC scheme is made to
  // fail so the call goes by post-message, and the page's text gets a NUL and more appended. Settles
  // with whichever comes first, the call's outcome or the console error; the last step of the page,
  // since the failed scheme is not tried again in this document.
  async function nulMessage(call) {
    const realFetch = window.fetch;
    const realStringify = JSON.stringify;
    const realError = console.error;
    let refused;
    const consoleError = new Promise((resolve) => { refused = resolve; });
    window.fetch = () => Promise.reject(new TypeError('the IPC scheme is blocked for this check'));
    JSON.stringify = function (value, ...rest) {
      const text = realStringify.call(this, value, ...rest);
      return value && value.cmd === 'plugin:app|version' ? text + '\u0000' + '{"trailing":true}' : text;
    };
    console.error = (...args) => {
      realError.apply(console, args);
      const text = args.map(String).join(' ');
      if (text.includes('NUL')) refused(text);
    };
    try {
      return await Promise.race([
        call(() => window.__PORTHOLE__.app.getVersion()).then((outcome) => ({ answered: outcome })),
        consoleError.then((text) => ({ refused: text })),
        new Promise((resolve) => setTimeout(() => resolve({ timedOut: true }), 20000)),
      ]);
    } finally {
      window.fetch = realFetch;
      JSON.stringify = realStringify;
      console.error = realError;
    }
  }

  window.addEventListener('load', async () => {
    const report = { url: location.href };
    const api = window.__PORTHOLE__;
    const call = async (f) => {
      try { return { ok: await f() }; } catch (e) { return { error: String(e) }; }
    };
    report.version = await call(() => api.app.getVersion());
    report.name = await call(() => api.app.getName());
    report.identifier = await call(() => api.app.getIdentifier());
    const input = document.querySelector('#greet-input');
    const button = document.querySelector('#greet-form button[type=submit]');
    report.formFound = !!(input && button);
    if (input && button) {
      // The page's greet call is refused and nothing handles the refusal: its outcome is settled
      // when the rejection surfaces (or, should the call ever succeed, after the time limit).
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
    report.nulMessage = await nulMessage(call);
    location.replace('http://127.0.0.1:@PORT@/report-local?data=' + encodeURIComponent(JSON.stringify(report)));
  });
})();
