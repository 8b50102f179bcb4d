// A small fake page for the script tests: a window (a vm context), fetch, the engine's message
// channel, timers and a document that takes mousedown listeners. The scripts it runs are the ones
// the shell installs, printed by dump_page_scripts (ctest passes its path in
// PORTHOLE_PAGE_SCRIPTS_DUMP).
import { execFileSync } from 'node:child_process';
import { webcrypto } from 'node:crypto';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

// The platform's fixed names, read from the same data file the scripts are generated from.
export const names = Object.assign({},
  ...JSON.parse(readFileSync(new URL('../../config/names.json', import.meta.url), 'utf8'))
    .platform.map((group) => group.names));

const cache = new Map();

export function assembledScripts(args) {
  const tool = process.env.PORTHOLE_PAGE_SCRIPTS_DUMP;
  if (!tool) {
    throw new Error('set PORTHOLE_PAGE_SCRIPTS_DUMP to the dump_page_scripts executable (ctest does)');
  }
  const key = JSON.stringify(args);
  if (!cache.has(key)) {
    cache.set(key, JSON.parse(execFileSync(tool, args, { encoding: 'utf8' })));
  }
  return cache.get(key);
}

function bodyBytes(body) {
  if (body === undefined || body === null) {
    return Buffer.alloc(0);
  }
  if (typeof body === 'string') {
    return Buffer.from(body);
  }
  if (ArrayBuffer.isView(body)) {
    return Buffer.from(body.buffer, body.byteOffset, body.byteLength);
  }
  if (Object.prototype.toString.call(body) === '[object ArrayBuffer]') {
    return Buffer.from(body);
  }
  throw new Error('unexpected fetch body: ' + Object.prototype.toString.call(body));
}

// Answers as the shell does on the IPC scheme.
export const answer = {
  ok: (value) => new Response(JSON.stringify(value), {
    headers: { 'Content-Type': 'application/json', [names.kResponseHeader]: 'ok' },
  }),
  error: (value) => new Response(JSON.stringify(value), {
    headers: { 'Content-Type': 'application/json', [names.kResponseHeader]: 'error' },
  }),
  text: (text, kind = 'error') => new Response(text, {
    status: 500,
    headers: { 'Content-Type': 'text/plain', [names.kResponseHeader]: kind },
  }),
  bytes: (bytes) => new Response(Uint8Array.from(bytes), {
    headers: { 'Content-Type': 'application/octet-stream', [names.kResponseHeader]: 'ok' },
  }),
};

export const blocked = () => {
  throw new TypeError('Failed to fetch');
};

// Lets promise chains in the page run to their end.
export async function settle() {
  for (let i = 0; i < 20; i += 1) {
    await new Promise((resolve) => setImmediate(resolve));
  }
}

/**
 * options: os ("windows" | "linux"), key, windowLabel, webviewLabel, freeze, https, pattern,
 * globalApi (also run the global API scripts), fetch (request -> Response, may throw).
 */
export function createPage(options = {}) {
  const os = options.os || 'windows';
  const key = options.key || 'test-invoke-key';
  const args = ['--os', os, '--key', key];
  if (options.windowLabel !== undefined) args.push('--window-label', options.windowLabel);
  if (options.webviewLabel !== undefined) args.push('--webview-label', options.webviewLabel);
  if (options.pattern !== undefined) args.push('--pattern', options.pattern);
  if (options.freeze) args.push('--freeze');
  if (options.https) args.push('--https');
  const scripts = assembledScripts(args);

  const logs = { warn: [], error: [] };
  const requests = [];
  const posted = [];
  const timers = [];
  const mousedownListeners = [];
  let now = 0;
  let fetchHandler = options.fetch || (() => answer.ok(null));

  const post = (text) => posted.push(text);
  const sandbox = {
    console: {
      log: () => {},
      warn: (...a) => logs.warn.push(a.map(String).join(' ')),
      error: (...a) => logs.error.push(a.map(String).join(' ')),
    },
    crypto: { getRandomValues: options.getRandomValues || ((array) => webcrypto.getRandomValues(array)) },
    Headers,
    fetch(url, init) {
      const request = {
        url,
        method: init.method,
        headers: Object.fromEntries(new Headers(init.headers)),
        body: bodyBytes(init.body),
      };
      requests.push(request);
      return Promise.resolve().then(() => fetchHandler(request));
    },
    setTimeout(fn, delay) {
      timers.push({ at: now + (delay || 0), fn });
      return timers.length;
    },
    document: {
      addEventListener(type, listener) {
        if (type === 'mousedown') mousedownListeners.push(listener);
      },
    },
  };
  if (os === 'windows') {
    sandbox.chrome = { webview: { postMessage: post } };
  } else {
    // WebKitGTK: the page posts to its own window; the relay in the shell's script world (see
    // relay.test.mjs) takes it from there.
    sandbox.postMessage = (data) => post(data[names.kRelayedMessageMember]);
  }
  vm.createContext(sandbox);
  const run = (code) => vm.runInContext(code, sandbox);
  run('globalThis.window = globalThis;');
  run(scripts.shim);
  for (const script of scripts.bridge) run(script.source);
  if (options.globalApi) {
    for (const script of scripts.globalApi) run(script);
  }

  return {
    window: sandbox,
    scripts,
    run,
    requests,
    posted,
    // The post-message texts, parsed.
    messages: () => posted.map((text) => JSON.parse(text)),
    logs,
    internals: sandbox[names.kInternals],
    api: sandbox[names.kGlobalApi],
    set fetch(handler) {
      fetchHandler = handler;
    },
    // Advances the fake clock, running the timers that fall due.
    tick(ms) {
      now += ms;
      for (;;) {
        const due = timers.filter((t) => t.at <= now && !t.done).sort((a, b) => a.at - b.at)[0];
        if (!due) break;
        due.done = true;
        due.fn();
      }
    },
    pendingTimers: () => timers.filter((t) => !t.done).length,
    // A mousedown on an element with the given attributes; answers what happened to the event.
    mousedown({ button = 0, detail = 1, attributes = {} } = {}) {
      const event = {
        button,
        detail,
        target: { getAttribute: (name) => (name in attributes ? attributes[name] : null) },
        defaultPrevented: false,
        propagationStopped: false,
        preventDefault() { this.defaultPrevented = true; },
        stopImmediatePropagation() { this.propagationStopped = true; },
      };
      for (const listener of mousedownListeners) listener(event);
      return event;
    },
  };
}

// A value made inside the page (so that instanceof checks see the page's own constructors).
export function inPage(page, expression) {
  return page.run('(' + expression + ')');
}

// Plain data from a page value, for deepStrictEqual across realms.
export const plain = (value) => JSON.parse(JSON.stringify(value));
