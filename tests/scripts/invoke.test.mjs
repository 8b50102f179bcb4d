import assert from 'node:assert/strict';
import test from 'node:test';

import { answer, blocked, createPage, inPage, names, plain, settle } from './page.mjs';

const KEY = 'k3Y."<>-+=^!/*?&()[]{}@%$#';

test('invoke goes out as a POST on the IPC scheme with the bridge headers', async () => {
  const page = createPage({ key: KEY });
  const result = page.internals.invoke('plugin:window|start_dragging', { a: 1 },
    { headers: { 'X-Extra': 'yes', [names.kCallbackHeader]: 'forged' } });
  await settle();

  assert.equal(page.requests.length, 1);
  const [request] = page.requests;
  assert.equal(request.url, 'http://ipc.localhost/plugin%3Awindow%7Cstart_dragging');
  assert.equal(request.method, 'POST');
  assert.equal(request.body.toString(), '{"a":1}');
  const headers = request.headers;
  assert.equal(headers['x-extra'], 'yes');
  assert.equal(headers['content-type'], 'application/json');
  assert.equal(headers[names.kInvokeKeyHeader.toLowerCase()], KEY);
  const callback = Number(headers[names.kCallbackHeader.toLowerCase()]);
  const error = Number(headers[names.kErrorHeader.toLowerCase()]);
  assert.ok(Number.isInteger(callback) && callback >= 0 && callback < 2 ** 32, 'callback id is a u32');
  assert.ok(Number.isInteger(error) && error >= 0 && error < 2 ** 32, 'error id is a u32');
  assert.notEqual(callback, error);
  assert.equal(page.posted.length, 0, 'nothing goes through post-message while the scheme works');
  assert.equal(await result, null);
});

test('the IPC address follows the engine', async (t) => {
  const cases = [
    { os: 'windows', https: false, url: 'http://ipc.localhost/plugin%3Aapp%7Cversion' },
    { os: 'windows', https: true, url: 'https://ipc.localhost/plugin%3Aapp%7Cversion' },
    { os: 'linux', https: false, url: 'ipc://localhost/plugin%3Aapp%7Cversion' },
  ];
  for (const c of cases) {
    await t.test(`${c.os}${c.https ? ' https' : ''}`, async () => {
      const page = createPage({ os: c.os, https: c.https });
      page.internals.invoke('plugin:app|version');
      await settle();
      assert.equal(page.requests[0].url, c.url);
    });
  }
});

test('answers are read by the response-kind header and content type', async (t) => {
  const cases = [
    { name: 'ok json resolves', response: () => answer.ok({ v: '1.0.0' }), resolves: { v: '1.0.0' } },
    { name: 'error json rejects', response: () => answer.error('Command greet not found'), rejects: 'Command greet not found' },
    { name: 'error text rejects', response: () => answer.text('missing Origin header'), rejects: 'missing Origin header' },
    { name: 'ok bytes resolve to an ArrayBuffer', response: () => answer.bytes([1, 2, 250]), bytes: [1, 2, 250] },
    {
      name: 'content type with parameters',
      response: () => new Response('"x"', { headers: { 'Content-Type': 'application/json; charset=utf-8', [names.kResponseHeader]: 'ok' } }),
      resolves: 'x',
    },
    {
      name: 'content type in capitals, as a list',
      response: () => new Response('"y"', { headers: { 'Content-Type': 'Application/JSON, text/plain', [names.kResponseHeader]: 'ok' } }),
      resolves: 'y',
    },
    {
      name: 'plain text with a charset',
      response: () => new Response('hello', { headers: { 'Content-Type': 'text/plain; charset=utf-8', [names.kResponseHeader]: 'ok' } }),
      resolves: 'hello',
    },
    {
      name: 'no content type reads bytes',
      response: () => new Response(Uint8Array.from([7, 8]), { headers: { [names.kResponseHeader]: 'ok' } }),
      bytes: [7, 8],
    },
    {
      name: 'a JSON body that does not parse rejects with the command',
      response: () => new Response('{not json', { headers: { 'Content-Type': 'application/json', [names.kResponseHeader]: 'ok' } }),
      rejectsMatching: /^unreadable answer to cmd: SyntaxError/,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = createPage({ fetch: c.response });
      const outcome = await page.internals.invoke('cmd').then((value) => ({ value }), (reason) => ({ reason }));
      if (c.rejects !== undefined) {
        assert.equal(outcome.reason, c.rejects);
      } else if (c.rejectsMatching) {
        assert.match(String(outcome.reason), c.rejectsMatching);
      } else if (c.bytes) {
        assert.equal(Object.prototype.toString.call(outcome.value), '[object ArrayBuffer]');
        assert.deepEqual([...new Uint8Array(outcome.value)], c.bytes);
      } else {
        assert.deepEqual(plain(outcome.value), c.resolves);
      }
      assert.equal(page.internals.callbacks.size, 0, 'both ids are gone after the answer');
    });
  }
});

test('after one failed fetch every call of the document goes by post-message', async () => {
  const page = createPage({ key: KEY, fetch: blocked });
  const first = page.internals.invoke('plugin:app|version', { n: 1 }, { headers: { 'X-Extra': 'yes' } });
  await settle();

  assert.equal(page.requests.length, 1, 'the scheme was tried once');
  assert.equal(page.logs.warn.length, 1);
  assert.match(page.logs.warn[0], /IPC scheme failed/);
  assert.equal(page.posted.length, 1, 'the failed call was sent again by post-message');
  const [resent] = page.messages();
  const headers = page.requests[0].headers;
  assert.deepEqual(resent, {
    cmd: 'plugin:app|version',
    callback: Number(headers[names.kCallbackHeader.toLowerCase()]),
    error: Number(headers[names.kErrorHeader.toLowerCase()]),
    payload: { n: 1 },
    options: { headers: { 'X-Extra': 'yes' }, customProtocolIpcBlocked: true },
    [names.kInvokeKeyMember]: KEY,
  });

  // The shell answers by evaluating runCallback in the page.
  page.run(`window.${names.kInternals}.runCallback(${resent.callback}, "1.0.0")`);
  assert.equal(await first, '1.0.0');

  page.fetch = () => answer.ok('unused');
  page.internals.invoke('second');
  page.internals.invoke('third', {}, {});
  await settle();
  assert.equal(page.requests.length, 1, 'the scheme is not tried again in this document');
  const later = page.messages().slice(1);
  assert.deepEqual(later.map((m) => m.cmd), ['second', 'third']);
  for (const message of later) {
    assert.equal(message.options.customProtocolIpcBlocked, true);
    assert.equal(message[names.kInvokeKeyMember], KEY);
  }
});

test('a fresh document tries the scheme again', async () => {
  const failed = createPage({ fetch: blocked });
  failed.internals.invoke('a');
  await settle();
  const fresh = createPage();
  fresh.internals.invoke('a');
  await settle();
  assert.equal(fresh.requests.length, 1);
  assert.equal(fresh.posted.length, 0);
});

test('post-message on Linux goes to the engine message handler', async () => {
  const page = createPage({ os: 'linux', fetch: blocked });
  page.internals.invoke('cmd');
  await settle();
  assert.equal(page.messages()[0].cmd, 'cmd');
});

// [name, payload expression (evaluated in the page), content type, body over the scheme,
//  payload in the post-message text]
const PAYLOADS = [
  ['plain object', '{ a: 1, b: [true, null] }', 'application/json', '{"a":1,"b":[true,null]}', { a: 1, b: [true, null] }],
  ['default payload', 'undefined', 'application/json', '{}', {}],
  ['empty object', '{}', 'application/json', '{}', {}],
  ['empty Map', 'new Map()', 'application/json', '{}', {}],
  ['empty object with a hidden property', 'Object.defineProperty({}, "x", { value: 1 })', 'application/json', '{}', {}],
  ['empty object without a prototype', 'Object.create(null)', 'application/json', '{}', {}],
  ['empty object with its own JSON form', '{ toJSON() { return 5; } }', 'application/json', '5', 5],
  ['empty object inheriting a to-IPC method', `Object.create({ ${names.kToIpcMethod}() { return "p"; } })`, 'application/json', '"p"', 'p'],
  ['text', '"hi"', 'application/json', '"hi"', 'hi'],
  ['Map', 'new Map([["a", 1], ["b", new Map([["c", 2]])]])', 'application/json', '{"a":1,"b":{"c":2}}', { a: 1, b: { c: 2 } }],
  ['nested Uint8Array', '{ bytes: new Uint8Array([1, 2, 255]) }', 'application/json', '{"bytes":[1,2,255]}', { bytes: [1, 2, 255] }],
  ['nested ArrayBuffer', '{ buf: new Uint8Array([7, 8]).buffer }', 'application/json', '{"buf":[7,8]}', { buf: [7, 8] }],
  ['to-IPC method', `{ ch: { ${names.kToIpcMethod}() { return "converted"; }, secret: 1 } }`, 'application/json', '{"ch":"converted"}', { ch: 'converted' }],
  ['top-level to-IPC method', `{ ${names.kToIpcMethod}() { return [1, "x"]; } }`, 'application/json', '[1,"x"]', [1, 'x']],
  ['ArrayBuffer', 'new Uint8Array([0, 1, 2]).buffer', 'application/octet-stream', Buffer.from([0, 1, 2]), [0, 1, 2]],
  ['Uint8Array', 'new Uint8Array([9, 8, 7])', 'application/octet-stream', Buffer.from([9, 8, 7]), [9, 8, 7]],
  ['Uint8Array view into a larger buffer', 'new Uint8Array([1, 2, 3, 4]).subarray(1, 3)', 'application/octet-stream', Buffer.from([2, 3]), [2, 3]],
  ['Uint16Array', 'new Uint16Array([0x0102])', 'application/octet-stream', Buffer.from(new Uint16Array([0x0102]).buffer), [...Buffer.from(new Uint16Array([0x0102]).buffer)]],
  ['Array of byte values', '[1, 2, 255]', 'application/octet-stream', Buffer.from([1, 2, 255]), [1, 2, 255]],
];

test('payload conversion over the IPC scheme', async (t) => {
  for (const [name, expression, contentType, body] of PAYLOADS) {
    await t.test(name, async () => {
      const page = createPage();
      page.internals.invoke('cmd', inPage(page, expression));
      await settle();
      const [request] = page.requests;
      assert.equal(request.headers['content-type'], contentType);
      assert.deepEqual(request.body, typeof body === 'string' ? Buffer.from(body) : body);
    });
  }
});

test('an empty payload still takes a JSON form the page gave every object', async (t) => {
  const cases = [
    ['toJSON', '5'],
    [names.kToIpcMethod, '"p"'],
  ];
  for (const [member, body] of cases) {
    await t.test(member, async () => {
      const page = createPage();
      page.run(`Object.defineProperty(Object.prototype, '${member}', { value() { return ${body}; } })`);
      page.internals.invoke('cmd', inPage(page, '{}'));
      await settle();
      assert.equal(page.requests[0].body.toString(), body);
    });
  }
});

test('payload conversion over post-message', async (t) => {
  for (const [name, expression, , , payload] of PAYLOADS) {
    await t.test(name, async () => {
      const page = createPage({ fetch: blocked });
      page.internals.invoke('cmd', inPage(page, expression));
      await settle();
      assert.deepEqual(page.messages()[0].payload, payload);
    });
  }
});

test('invoke waits for ipc, retrying every 50 ms', async () => {
  const page = createPage();
  const ipc = page.internals.ipc;
  delete page.internals.ipc;
  const result = page.internals.invoke('late');
  page.tick(49);
  page.tick(100);
  await settle();
  assert.equal(page.requests.length, 0, 'nothing is sent while ipc is missing');
  assert.equal(page.pendingTimers(), 1, 'one retry is queued at a time');

  page.internals.ipc = ipc;
  page.tick(49);
  await settle();
  assert.equal(page.requests.length, 0, 'the retry runs on the 50 ms period');
  page.tick(1);
  await settle();
  assert.equal(page.requests.length, 1);
  assert.equal(page.requests[0].url, 'http://ipc.localhost/late');
  assert.equal(await result, null);
});

test('an unknown pattern logs an error and sends nothing', async () => {
  const page = createPage({ pattern: 'isolation' });
  page.internals.invoke('cmd');
  await settle();
  assert.equal(page.requests.length + page.posted.length, 0);
  assert.match(page.logs.error.join('\n'), /unsupported pattern: isolation/);
});

test('the pattern object is deep-frozen', () => {
  const page = createPage();
  assert.equal(page.internals.pattern.pattern, 'brownfield');
  assert.ok(Object.isFrozen(page.internals.pattern));
});

test('a throwing transport rejects the call and leaves no callbacks behind', async () => {
  const page = createPage();
  // Header names with spaces are refused by Headers before anything is sent.
  await assert.rejects(page.internals.invoke('cmd', {}, { headers: { 'bad name': 'x' } }));
  assert.equal(page.internals.callbacks.size, 0);
  assert.equal(page.requests.length, 0);
});

test('a call whose post-message resend throws still rejects, with the reason', async () => {
  const page = createPage({ fetch: blocked });
  // Converts for the scheme, then throws when the call is sent again by post-message.
  const payload = inPage(page, `(() => { let calls = 0; return { ${names.kToIpcMethod}() {
    calls += 1; if (calls > 1) throw new Error('cannot convert twice'); return 'once'; } }; })()`);
  const result = page.internals.invoke('cmd', payload);
  const rejected = assert.rejects(result, (e) => String(e) === 'Error: cannot convert twice');
  await settle();
  assert.equal(page.requests.length, 1, 'the scheme was tried');
  assert.equal(page.posted.length, 0, 'nothing was posted');
  await rejected;
});

test('an array payload that is not a list of bytes is refused, not cut down', async (t) => {
  const cases = [
    ['a value above 255', '[1, 256]', 'item 1 is 256'],
    ['a negative value', '[-1]', 'item 0 is -1'],
    ['a fraction', '[0.5]', 'item 0 is 0.5'],
    ['a text', '[1, "2"]', 'item 1 is "2"'],
    ['an object', '[{}]', 'item 0 is [object Object]'],
    ['a hole', '[1, , 3]', 'item 1 is undefined'],
  ];
  for (const [name, expression, detail] of cases) {
    await t.test(name, async () => {
      const page = createPage();
      const result = page.internals.invoke('cmd', inPage(page, expression));
      const rejected = assert.rejects(result, (e) => e.name === 'TypeError' &&
        e.message === 'an array payload must be a list of bytes (integers from 0 to 255); ' + detail);
      await settle();
      assert.equal(page.requests.length, 0, 'nothing is sent');
      await rejected;
    });
  }
});
