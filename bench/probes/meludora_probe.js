// Benchmark probe in the program: reports the page's load; on the starter page it then times bridge
// calls through the page API, the same calls again with the time split at the IPC-scheme fetch,
// bridge calls interleaved with bare fetches of the bridge's own request, and the same two again
// while the benchmark reads the processor time they cost.
(function () {
  if (window !== window.top) return;
  @COMMON@
  window.addEventListener('load', async () => {
    await report('loaded', {});
    const api = window['{{kGlobalApi}}'].core;
    const command = 'plugin:app|version';
    if ('@MODE@' === 'paired') {
      await takeTurns('@WHO@', () => api.invoke(command));
      return;
    }
    if ('@MODE@' !== 'local') return;
    const answer = await api.invoke(command);

    let start = performance.now();
    for (let i = 0; i < calls; ++i) await api.invoke(command);
    const perCallMs = (performance.now() - start) / calls;

    // The same calls with the fetch underneath timed: before it (script: ids, callbacks, headers),
    // the fetch itself (engine and shell) and after it (body reading, callback).
    const realFetch = window.fetch;
    let sentAt = 0;
    let answeredAt = 0;
    let sent = null;
    window.fetch = function (...args) {
      sent = args;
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

    // The bridge's own request sent as a bare fetch (fresh ids, the body read as the reference
    // reads it), in blocks interleaved with bridge calls: the difference is what the page scripts
    // add, both sides timed under the same load.
    const [address, init] = sent;
    const ids = new Uint32Array(2);
    const bare = () => {
      crypto.getRandomValues(ids);
      const headers = Object.assign({}, init.headers,
        { '{{kCallbackHeader}}': String(ids[0]), '{{kErrorHeader}}': String(ids[1]) });
      return realFetch(address, { method: 'POST', body: init.body, headers }).then((r) => r.json());
    };
    const interleaved = await timeInterleaved({ bridge: () => api.invoke(command), bare }, calls);
    await timeProcessor({ call: () => api.invoke(command), other: bare }, calls);
    await report('roundtrip', { perCallMs, split, interleaved, answer });
  });
})();
