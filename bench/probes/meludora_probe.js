// Benchmark probe in the program: reports the page's load; on the starter page it then makes the
// run's bridge calls through the page API (alone, or side by side taking turns with the reference).
(function () {
  if (window !== window.top) return;
  @COMMON@
  window.addEventListener('load', async () => {
    await report('loaded', {});
    const api = window['{{kGlobalApi}}'].core;
    const call = () => api.invoke('plugin:app|version');
    if ('@MODE@' === 'paired') {
      await takeTurns('meludora', call);
      return;
    }
    if ('@MODE@' !== 'local') return;
    const answer = await call();
    const perCallMs = await time(call);
    await report('roundtrip', { perCallMs, answer });
  });
})();
