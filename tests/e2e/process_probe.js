// Runs in every top-level document of the end-to-end build for the process-failure checks. Once a
// document has loaded it makes one bridge call and reports the answer, with what the page shows,
// to the service's stand-in at @REPORT@ (under the name "page" for the service's pages, "stopped"
// for the shell's stopped page). On the stopped page it presses "try again" when the stand-in's
// gate "try-again" opens, as a user would.
(function () {
  if (window !== window.top) return;
  const realFetch = window.fetch.bind(window);
  const stopped = location.protocol === 'porthole:' && location.pathname === '@STOPPED@';
  window.addEventListener('load', async () => {
    const report = { url: location.href, heading: null, title: null, links: [] };
    const heading = document.querySelector('h1');
    report.heading = heading ? heading.textContent.trim() : null;
    report.links = [...document.querySelectorAll('a[href]')].map((a) => a.href);
    try {
      report.title = { ok: await window['@INTERNALS@'].invoke('plugin:window|title') };
    } catch (e) {
      report.title = { error: String(e) };
    }
    const name = stopped ? 'stopped' : 'page';
    realFetch('@REPORT@/report/' + name, { method: 'POST', mode: 'no-cors', body: JSON.stringify(report) })
      .catch(() => {});
    if (!stopped) return;
    const poll = () => {
      realFetch('@REPORT@/gate?name=try-again')
        .then((response) => response.json())
        .then((answer) => {
          if (answer.open) document.getElementById('stopped-retry').click();
          else setTimeout(poll, 300);
        })
        .catch(() => setTimeout(poll, 1000));
    };
    poll();
  });
})();
