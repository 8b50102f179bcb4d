// The page side of the bridge: callbacks, invoke, file addresses and event dispatch.
// The line below is the prototype-freeze section, empty unless the configuration asks for it.
@@freezePrototype@@
(function () {
  'use strict';
  const internals = window['{{kInternals}}'];
  const osName = @@osName@@;
  const useHttpsScheme = @@useHttpsScheme@@;

  function deepFreeze(value) {
    for (const key of Reflect.ownKeys(value)) {
      const member = value[key];
      if (member !== null && (typeof member === 'object' || typeof member === 'function')) {
        deepFreeze(member);
      }
    }
    return Object.freeze(value);
  }

  const pattern = deepFreeze({ pattern: @@pattern@@ });
  Object.defineProperty(internals, 'pattern', { value: pattern, enumerable: true });

  internals.ipc = function (message) {
    if (pattern.pattern === 'brownfield') {
      internals.postMessage(message);
    } else {
      console.error('[{{kPlatform}}] unsupported pattern: ' + pattern.pattern);
    }
  };

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath);
    return osName === 'windows'
      ? (useHttpsScheme ? 'https' : 'http') + '://' + protocol + '.localhost/' + path
      : protocol + '://localhost/' + path;
  }

  const callbacks = new Map();
  const idSource = new Uint32Array(2);

  // Draws ids into idSource until the first `count` of them are unused and differ from each other.
  function drawIds(count) {
    for (;;) {
      crypto.getRandomValues(idSource);
      if (!callbacks.has(idSource[0]) && (count === 1 || (idSource[1] !== idSource[0] && !callbacks.has(idSource[1])))) {
        return;
      }
    }
  }

  function transformCallback(callback, once = false) {
    drawIds(1);
    const id = idSource[0];
    const run = typeof callback === 'function' ? callback : () => {};
    callbacks.set(id, once
      ? (data) => {
        callbacks.delete(id);
        return run(data);
      }
      : run);
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn('[{{kPlatform}}] callback ' + id + ' not found; this happens when the page was '
        + 'reloaded while an asynchronous call was pending');
    }
  }

  function send(message) {
    if (typeof internals.ipc === 'function') {
      internals.ipc(message);
    } else {
      setTimeout(() => send(message), 50);
    }
  }

  // The result id and the error id are drawn together and each, when it fires, removes both.
  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      drawIds(2);
      const callback = idSource[0];
      const error = idSource[1];
      const forget = () => {
        callbacks.delete(callback);
        callbacks.delete(error);
      };
      callbacks.set(callback, (result) => {
        forget();
        resolve(result);
      });
      callbacks.set(error, (reason) => {
        forget();
        reject(reason);
      });
      try {
        send({ cmd, callback, error, payload, options });
      } catch (e) {
        forget();
        reject(e);
      }
    });
  }

  Object.assign(internals, {
    convertFileSrc,
    transformCallback,
    unregisterCallback,
    runCallback,
    callbacks,
    invoke,
  });

  // Called by the shell with { event, payload } and the ids of this document's listeners that
  // receive it. Each listener gets its own copy of the event carrying its id.
  Object.defineProperty(window, '{{kEventDispatchFunction}}', {
    value: function (event, ids) {
      const listeners = window['{{kEventListenersObject}}'];
      const entry = listeners && listeners[event.event];
      if (!entry) {
        return;
      }
      for (const id of ids) {
        const listener = entry[id];
        if (!listener) {
          continue;
        }
        try {
          internals.runCallback(listener.handlerId, Object.assign({}, event, { id }));
        } catch (e) {
          console.error(e);
        }
      }
    },
  });
})();
