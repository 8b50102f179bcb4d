// Benchmark probe in the program: reports the page's load; on the starter page it then times bridge
// calls through the page API, and the same calls again with the time split at the IPC-scheme fetch.
(function () {
  if (window !== window.top) return;
  const report = (name, body) =>
    fetch('http://127.0.0.1:@PORT@/' + name, { method: 'POST', mode: 'no-cors', body: JSON.stringify(body) });
  const calls = @CALLS@;
  window.addEventListener('load', async () => {
    await report('loaded', {});
    if ('@MODE@' !== 'local') return;
    const api = window['{{kGlobalApi}}'].core;
    const command = 'plugin:app|version';
    const answer = await api.invoke(command);

    let start = performance.now();
    for (let i = 0; i < calls; ++i) await api.invoke(command);
    const perCallMs = (performance.now() - start) / calls;

    // The same calls with the fetch underneath timed: before it (script: ids, callbacks, headers),
    // the fetch itself (engine and shell) and after it (body reading, callback).
    const realFetch = window.fetch;
    let sentAt = 0;
    let answeredAt = 0;
    window.fetch = function (...args) {
      sentAt = performance.now();
      return realFetch.apply(this, args).then((response) => {
        answeredAt = performance.now();
        return response;
      });
    };
    const split = { beforeMs: 0, fetchMs: 0, afterMs: 0 };
    for (let i = 0; i < calls; ++i) {
      const begun = performance.now();
      await api.invoke(command);
      const ended = performance.now();
      split.beforeMs += (sentAt - begun) / calls;
      split.fetchMs += (answeredAt - sentAt) / calls;
      split.afterMs += (ended - answeredAt) / calls;
    }
    window.fetch = realFetch;
    await report('roundtrip', { perCallMs, split, answer });
  });
})();
