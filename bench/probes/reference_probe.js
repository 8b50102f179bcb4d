// Benchmark probe in the reference program: reports the page's load; on the starter page it then
// makes the run's fetches to a custom scheme of the bridge's request shape (POST, JSON body, the
// bridge's three request headers, so the engine makes the same CORS preflight), alone or side by
// side; side by side it may instead call through the least page API the bridge's protocol allows
// or, carried after the program's page scripts, through their page API.
(function () {
  if (window !== window.top) return;
  @COMMON@
  const who = 'reference';
  const address = 'refipc://localhost/' + encodeURIComponent('plugin:app|version');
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
  const shaped = () =>
    fetch(address, { method: 'POST', body: JSON.stringify({}), headers: bridgeHeaders() }).then((r) => r.json());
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
    const perCallMs = await time(shaped);
    await report('roundtrip', { perCallMs, answer });
  });
})();
