// Runs in every document of the end-to-end build; acts only in the top local page. It sends a
// body over the shell's limit, checks the shell still answers, loads a remote frame that tries
// both bridge transports, and carries its findings back to the stand-in by navigating there.
(function () {
  if (window !== window.top || location.protocol !== 'porthole:') return;
  window.addEventListener('load', async () => {
    const api = window.__PORTHOLE__;
    const internals = window.__PORTHOLE_INTERNALS__;
    const call = async (f) => {
      try { return { ok: await f() }; } catch (e) { return { error: String(e) }; }
    };
    const report = { url: location.href };
    report.oversized = await call(() => internals.invoke('plugin:app|version', new Uint8Array(@LIMIT@ + 1)));
    report.atLimit = await call(() => internals.invoke('plugin:app|version', new Uint8Array(1024)));
    report.afterwards = await call(() => api.app.getVersion());

    let heard = null;
    await api.event.listen('frame-was-heard', (event) => { heard = event.payload; });
    const frameReport = new Promise((resolve) => {
      window.addEventListener('message', (event) => {
        if (event.data && event.data.frameReport) resolve(event.data.frameReport);
      });
      setTimeout(() => resolve({ timedOut: true }), 20000);
    });
    const frame = document.createElement('iframe');
    frame.src = 'http://127.0.0.1:@PORT@/frame';
    document.body.appendChild(frame);
    report.frame = await frameReport;
    // An emitted event reaches listeners within one turn of the shell's loop; give it a few.
    for (let i = 0; i < 20 && heard === null; i += 1) await new Promise((resolve) => setTimeout(resolve, 100));
    report.heardFromFrame = heard;

    // The window's theme events and the page's colour scheme, for the steps that follow.
    const themeEvents = [];
    await api.event.listen('porthole://theme-changed', (event) => themeEvents.push(event.payload));
    const dark = window.matchMedia('(prefers-color-scheme: dark)');
    report.dark = dark.matches;
    const stand = 'http://127.0.0.1:@PORT@';
    const post = (name, value) => fetch(stand + '/report/' + name, { method: 'POST', body: JSON.stringify(value) });
    await post('local', report);
    const steps = {
      theme: async () => ({ dark: dark.matches, events: themeEvents.slice() }),
    };
    let seen = 0;
    for (;;) {
      const step = await (await fetch(stand + '/step?page=local&after=' + seen)).json();
      if (!step) continue;
      seen = step.id;
      await post(step.name + '-' + step.id, await steps[step.name](step.arg));
    }
  });
})();
