// Runs in every document of the end-to-end build. On the local starter page it uses the page as
// a user would, then carries its findings back to the stand-in by navigating there.
(function () {
  if (window !== window.top || location.protocol !== 'porthole:') return;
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
    location.replace('http://127.0.0.1:@PORT@/report-local?data=' + encodeURIComponent(JSON.stringify(report)));
  });
})();
