// The transport of bridge calls (internals.postMessage). A call goes out as a POST on the IPC
// scheme; once that has failed in this document, every call goes through the engine's message
// channel (window.ipc) instead. Filled in per web view: the invoke key and the OS name as JSON
// strings, and whether the local schemes are served over https.
(function () {
  'use strict';
  const internals = window['{{kInternals}}'];
  const invokeKey = @@invokeKey@@;
  const osName = @@osName@@;
  const useHttpsScheme = @@useHttpsScheme@@;

  // WebView2 reaches custom schemes through a pseudo host; WebKitGTK registers the scheme itself.
  const ipcAddress = osName === 'windows'
    ? (useHttpsScheme ? 'https' : 'http') + '://{{kIpcScheme}}.localhost/'
    : '{{kIpcScheme}}://localhost/';

  let schemeFailed = false;

  // JSON form of a payload: Maps become objects, bytes become arrays of numbers, and an object
  // that knows its own bridge form is replaced by it.
  function jsonReplacer(_key, value) {
    if (value instanceof Map) {
      return Object.fromEntries(value);
    }
    if (value instanceof Uint8Array) {
      return Array.from(value);
    }
    if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value));
    }
    if (value !== null && typeof value === 'object' && typeof value['{{kToIpcMethod}}'] === 'function') {
      return value['{{kToIpcMethod}}']();
    }
    return value;
  }

  // An array payload is a list of byte values; anything else in it would be cut down to a byte
  // without a word, so it is refused.
  function byteList(payload) {
    for (let index = 0; index < payload.length; index += 1) {
      const value = payload[index];
      if (!Number.isInteger(value) || value < 0 || value > 255) {
        throw new TypeError('an array payload must be a list of bytes (integers from 0 to 255); item ' + index +
          ' is ' + (typeof value === 'string' ? JSON.stringify(value) : String(value)));
      }
    }
    return Uint8Array.from(payload);
  }

  // Whether the payload is an object with nothing in it (a call without arguments), which
  // serialises as "{}" whatever the replacer: JSON.stringify is then spared calling the replacer
  // back, a call that costs more than the rest of the encoding.
  function isEmptyRecord(value) {
    if (value === null || typeof value !== 'object' || Object.getPrototypeOf(value) !== Object.prototype) {
      return false;
    }
    if (value.toJSON !== undefined || value['{{kToIpcMethod}}'] !== undefined) {
      return false;
    }
    for (const _key in value) {
      return false;
    }
    return true;
  }

  function encodeForScheme(payload) {
    if (isEmptyRecord(payload)) {
      return { contentType: 'application/json', body: '{}' };
    }
    if (Array.isArray(payload)) {
      // As a fetch body an array would turn into the text "1,2,3", so it is sent as those bytes.
      return { contentType: 'application/octet-stream', body: byteList(payload) };
    }
    if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload)) {
      return { contentType: 'application/octet-stream', body: payload };
    }
    return { contentType: 'application/json', body: JSON.stringify(payload, jsonReplacer) };
  }

  // The answer's body by its media type. The shell writes the bare type, which is taken as it
  // stands; any other spelling (parameters, case, a list) is cut down to its essence first.
  function readBody(response, contentType) {
    let type = contentType;
    if (type !== 'application/json' && type !== 'text/plain') {
      type = (type || '').split(',')[0].split(';')[0].trim().toLowerCase();
    }
    if (type === 'application/json') {
      return response.json();
    }
    if (type === 'text/plain') {
      return response.text();
    }
    return response.arrayBuffer();
  }

  function sendOverScheme(message) {
    const { cmd, callback, error, payload, options } = message;
    const { contentType, body } = encodeForScheme(payload);
    const bridgeHeaders = {
      'Content-Type': contentType,
      '{{kCallbackHeader}}': String(callback),
      '{{kErrorHeader}}': String(error),
      '{{kInvokeKeyHeader}}': invokeKey,
    };
    // Most calls bring no headers of their own: a plain object then spares building a Headers twice.
    let headers = bridgeHeaders;
    if (options && options.headers !== undefined) {
      headers = new Headers(options.headers);
      for (const name of Object.keys(bridgeHeaders)) {
        headers.set(name, bridgeHeaders[name]);
      }
    }

    let request;
    try {
      request = fetch(ipcAddress + encodeURIComponent(cmd), { method: 'POST', body, headers });
    } catch (e) {
      request = Promise.reject(e);
    }
    request.then(
      (response) => {
        const answerHeaders = response.headers;
        const id = answerHeaders.get('{{kResponseHeader}}') === 'ok' ? callback : error;
        // Not returned: nothing waits on this chain, and adopting the body's promise would cost
        // the call two more turns of the job queue.
        readBody(response, answerHeaders.get('content-type')).then(
          (value) => internals.runCallback(id, value),
          (e) => internals.runCallback(error, 'unreadable answer to ' + cmd + ': ' + e));
      },
      (e) => {
        console.warn('[{{kPlatform}}] the IPC scheme failed, the post-message interface is used from now on:', e);
        schemeFailed = true;
        try {
          sendOverPostMessage(message);
        } catch (failure) {
          // Nobody else would settle the call: it ends here with the reason.
          internals.runCallback(error, failure);
        }
      });
  }

  function plainHeaders(headers) {
    if (headers instanceof Headers || Array.isArray(headers)) {
      return Object.fromEntries(new Headers(headers));
    }
    return headers;
  }

  function sendOverPostMessage(message) {
    const options = Object.assign({}, message.options, { customProtocolIpcBlocked: schemeFailed });
    if (options.headers !== undefined) {
      options.headers = plainHeaders(options.headers);
    }
    let payload = message.payload;
    if (ArrayBuffer.isView(payload)) {
      payload = new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength);
    }
    const text = JSON.stringify({
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      payload,
      options,
      '{{kInvokeKeyMember}}': invokeKey,
    }, jsonReplacer);
    window.ipc.postMessage(text);
  }

  internals.postMessage = function (message) {
    if (schemeFailed) {
      sendOverPostMessage(message);
    } else {
      sendOverScheme(message);
    }
  };

  // Channel data too large to deliver in one evaluated script waits in the shell under a data id;
  // the shell asks the page to fetch it and hand it to the channel's callback.
  internals.fetchChannelData = function (dataId, callbackId, index) {
    internals.invoke('{{kChannelFetchCommand}}', undefined, { headers: { '{{kChannelIdHeader}}': String(dataId) } })
      .then((message) => internals.runCallback(callbackId, { message, index }))
      .catch((e) => console.error('[{{kPlatform}}] fetching channel data failed:', e));
  };
})();
