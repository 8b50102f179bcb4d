// Benchmark probe in the reference program: reports the page's load; side by side it makes bare
// fetches, calls through the least page API the bridge's protocol allows or, carried after the
// program's page scripts, calls through their page API. Alone, on the starter page, it times bare
// fetches to a custom scheme, first of the bridge's request shape (POST, JSON body, the bridge's
// three request headers, so the engine makes the same CORS preflight), then a simple POST, then as
// many fetches again as the program's interleaved loop makes, a third of them answered after the
// handler has read the request's headers and a third calls through the least page API, and as
// many as the program makes while the benchmark reads the processor time they cost.
(function () {
  if (window !== window.top) return;
  @COMMON@
  // The side of a side by side run this page takes its turns as (the reference, or in a run of
  // the reference against itself, the other side too).
  const who = '@WHO@';
  const address = 'refipc://localhost/' + encodeURIComponent('plugin:app|version');
  const addressReadingHeaders = 'refipch://localhost/' + encodeURIComponent('plugin:app|version');
  const ids = new Uint32Array(2);
  const key = 'x'.repeat(@KEY_LENGTH@);
  // The bridge's request headers with two fresh ids.
  const bridgeHeaders = () => {
    crypto.getRandomValues(ids);
    return {
      'Content-Type': 'application/json',
      '{{kCallbackHeader}}': String(ids[0]),
      '{{kErrorHeader}}': String(ids[1]),
      '{{kInvokeKeyHeader}}': key,
    };
  };
  const shapedTo = (to) =>
    fetch(to, { method: 'POST', body: JSON.stringify({}), headers: bridgeHeaders() }).then((r) => r.json());
  const shaped = () => shapedTo(address);
  const headersRead = () => shapedTo(addressReadingHeaders);
  const simple = () => fetch(address, { method: 'POST', body: '{}' }).then((r) => r.json());
  // The least a page API over the bridge's protocol does for one call: two fresh ids and the key in
  // the request's headers, the command in its address, the answer's outcome read from its header
  // and its JSON body handed to the call's promise. Nothing else (no table of callbacks, no other
  // transport, no payload encoding, no reading by content type).
  const bridgeAddress = '{{kIpcScheme}}://localhost/';
  const leastInvoke = (command) => new Promise((resolve, reject) => {
    const headers = bridgeHeaders();
    fetch(bridgeAddress + encodeURIComponent(command), { method: 'POST', body: '{}', headers }).then((response) => {
      const ok = response.headers.get('{{kResponseHeader}}') === 'ok';
      response.json().then(ok ? resolve : reject, reject);
    }, reject);
  });
  const time = async (call) => {
    const start = performance.now();
    for (let i = 0; i < calls; ++i) await call();
    return (performance.now() - start) / calls;
  };
  window.addEventListener('load', async () => {
    await report('loaded', {});
    if ('@MODE@' === 'paired') {
      await takeTurns(who, shaped);
      return;
    }
    if ('@MODE@' === 'paired-api') {
      // The program's own page API, carried by this page, on the reference's bridge scheme.
      const api = window['{{kGlobalApi}}'].core;
      await takeTurns(who, () => api.invoke('plugin:app|version'));
      return;
    }
    if ('@MODE@' === 'paired-least') {
      // On the reference's bridge scheme, through the least page API above.
      const answered = await leastInvoke('plugin:app|version');
      if (answered !== '1.0.0') throw new Error('the bridge answered ' + JSON.stringify(answered));
      await takeTurns(who, () => leastInvoke('plugin:app|version'));
      return;
    }
    if ('@MODE@' !== 'local') return;
    const answer = await shaped();
    await simple();
    const perCallMs = await time(shaped);
    const simpleMs = await time(simple);
    // As many fetches again as the program's interleaved loop makes, so that both programs have
    // made the same number of requests when their memory is read: a third of them to the scheme
    // that reads its requests' headers first, a third through the least page API to the bridge
    // scheme.
    const least = () => leastInvoke('plugin:app|version');
    const interleaved = await timeInterleaved({ shaped, headersRead, least }, Math.ceil((2 * calls) / 3));
    // The program's processor-time loop makes bridge calls and bare fetches: here both are the
    // same-shape fetch.
    await timeProcessor({ call: shaped, other: shaped }, calls);
    await report('roundtrip', { perCallMs, simpleMs, interleaved, answer });
  });
})();
