// Runs in every top-level document of the end-to-end build for the offline checks. It records the
// bridge calls and fetches the page makes, and once the page has loaded reports what it shows to an
// observer beside the service's stand-in (which may be down), at @OBSERVER@.
(function () {
  if (window !== window.top) return;
  const calls = [];
  const internals = window['@INTERNALS@'];
  let watchedInvoke = null;
  if (internals && typeof internals.invoke === 'function') {
    const invoke = internals.invoke;
    watchedInvoke = function (cmd) {
      calls.push('invoke ' + cmd);
      return invoke.apply(this, arguments);
    };
    internals.invoke = watchedInvoke;
  }
  const realFetch = window.fetch;
  const watchedFetch = function (input) {
    calls.push('fetch ' + String((input && input.url) || input));
    return realFetch.apply(this, arguments);
  };
  window.fetch = watchedFetch;
  // On the offline page, press its retry link once when the observer says so, as a user would.
  if (location.protocol === 'porthole:' && location.pathname === '/offline.html') {
    const poll = () => {
      realFetch.call(window, '@OBSERVER@/click')
        .then((response) => response.json())
        .then((answer) => {
          const retry = document.getElementById('offline-retry');
          if (answer.click && retry) retry.click();
          else setTimeout(poll, 300);
        })
        .catch(() => setTimeout(poll, 1000));
    };
    window.addEventListener('load', poll);
  }
  window.addEventListener('load', () => {
    // Give the page's own scripts a moment past "load" to call anything they would call.
    setTimeout(() => {
      const text = (selector) => {
        const element = document.querySelector(selector);
        return element ? element.textContent.trim() : null;
      };
      const main = document.querySelector('main');
      const report = {
        url: location.href,
        lang: document.documentElement.lang,
        heading: text('h1'),
        detail: text('#offline-detail'),
        retry: text('#offline-retry'),
        reason: main && main.dataset ? main.dataset.reason || null : null,
        links: [...document.querySelectorAll('a[href]')].map((a) => a.href),
        controls: [...document.querySelectorAll('a, button, input, form')].map((e) => e.textContent.trim()),
        bodyText: document.body ? document.body.innerText : '',
        calls,
        // Whether the calls above could have been seen at all.
        watching: !!internals && internals.invoke === watchedInvoke && window.fetch === watchedFetch,
      };
      realFetch.call(window, '@OBSERVER@/report', {
        method: 'POST', mode: 'no-cors', body: JSON.stringify(report),
      }).catch(() => {
        new Image().src = '@OBSERVER@/report?data=' + encodeURIComponent(JSON.stringify(report));
      });
    }, 300);
  });
})();
