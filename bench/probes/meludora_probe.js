// Benchmark probe in the program: reports the page's load; on the starter page it then times bridge
// calls through the page API, the same calls again with the time split at the IPC-scheme fetch, and
// bridge calls interleaved with bare fetches of the bridge's own request.
(function () {
  if (window !== window.top) return;
  const report = (name, body) =>
    fetch('http://127.0.0.1:@PORT@/' + name, { method: 'POST', mode: 'no-cors', body: JSON.stringify(body) });
  const calls = @CALLS@;
  // Runs each kind of call `calls` times in blocks of 20, the kinds taking turns and each block
  // starting with the next kind; answers the mean time of one call of each kind in ms.
  const timeInterleaved = async (kinds, calls) => {
    const names = Object.keys(kinds);
    const total = Object.fromEntries(names.map((name) => [name, 0]));
    const block = 20;
    for (let round = 0; round * block < calls; ++round) {
      for (let turn = 0; turn < names.length; ++turn) {
        const name = names[(turn + round) % names.length];
        const start = performance.now();
        for (let i = 0; i < block; ++i) await kinds[name]();
        total[name] += performance.now() - start;
      }
    }
    const done = Math.ceil(calls / block) * block;
    return Object.fromEntries(names.map((name) => [name, total[name] / done]));
  };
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
    await report('roundtrip', { perCallMs, split, interleaved, answer });
  });
})();
