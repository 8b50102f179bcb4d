// Runs in every document of the drag-and-drop end-to-end run. On the local starter page it puts a
// draggable element and a drop area over the page, accepts every drag natively (so that whatever
// the engine lets through arrives as a drop), listens to the window's drag events and reports the
// page's state to the stand-in after every change.
(function () {
  if (window !== window.top || location.protocol !== 'porthole:') return;
  const STAND_IN = 'http://127.0.0.1:@PORT@';
  const TEXT = '@TEXT@';
  const report = (name, data) =>
    fetch(STAND_IN + '/report/' + name, { method: 'POST', mode: 'no-cors', body: JSON.stringify(data) });
  const state = { href: location.href, dragStarts: 0, nativeDrops: [], shellEvents: [], shellOvers: 0 };
  // Reports go out in order, each with the state as it was.
  let sending = Promise.resolve();
  const changed = () => {
    const snapshot = JSON.stringify(state);
    sending = sending.then(() => report('state', JSON.parse(snapshot)), () => {});
  };
  const box = (id, text, css) => {
    const element = document.createElement('div');
    element.id = id;
    element.textContent = text;
    element.style.cssText = 'position: fixed; z-index: 2147483647; ' + css;
    document.body.append(element);
    return element;
  };

  window.addEventListener('load', async () => {
    const api = window.__PORTHOLE__;
    const from = box('drag-from', 'arraste-me', 'left: 20px; top: 80px; width: 160px; height: 60px; background: #fde68a;');
    from.draggable = true;
    const to = box('drag-to', 'solte aqui', 'left: 20px; top: 420px; width: 400px; height: 200px; background: #bbf7d0;');
    from.addEventListener('dragstart', (event) => {
      event.dataTransfer.setData('text/plain', TEXT);
      event.dataTransfer.effectAllowed = 'copyMove';
      state.dragStarts += 1;
      changed();
    });
    for (const type of ['dragenter', 'dragover']) window.addEventListener(type, (event) => event.preventDefault());
    window.addEventListener('drop', (event) => {
      event.preventDefault();
      const data = event.dataTransfer;
      state.nativeDrops.push({ target: event.target.id || event.target.nodeName, types: Array.from(data.types),
                               text: data.getData('text/plain'), files: data.files.length });
      changed();
    });
    for (const name of ['drag-enter', 'drag-over', 'drag-drop', 'drag-leave']) {
      await api.event.listen('porthole://' + name, (event) => {
        if (name === 'drag-over') state.shellOvers += 1;
        else state.shellEvents.push([name, event.payload]);
        changed();
      });
    }
    const rect = (element) => {
      const r = element.getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height };
    };
    await report('ready', { from: rect(from), to: rect(to), ratio: window.devicePixelRatio, href: location.href });
  });
})();
