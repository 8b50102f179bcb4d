// What a document holds after the scripts ran: flag, internals, metadata, plugins, global API.
import assert from 'node:assert/strict';
import test from 'node:test';

import { answer, createPage, names, settle } from './page.mjs';

const pathOf = (request) => decodeURIComponent(new URL(request.url).pathname.slice(1));

test('the shim posts strings through the engine', async (t) => {
  for (const os of ['windows', 'linux']) {
    await t.test(os, () => {
      const page = createPage({ os });
      page.window.ipc.postMessage('hello');
      assert.deepEqual(page.posted, ['hello']);
      assert.ok(Object.isFrozen(page.window.ipc));
    });
  }
});

test('the shell flag and internals exist before page code runs', () => {
  const page = createPage();
  assert.equal(page.window[names.kShellFlag], true);
  assert.deepEqual(Object.keys(page.internals.plugins), ['path']);
  for (const member of ['invoke', 'transformCallback', 'unregisterCallback', 'runCallback', 'convertFileSrc', 'postMessage', 'ipc']) {
    assert.equal(typeof page.internals[member], 'function', member);
  }
  assert.ok(page.internals.callbacks instanceof page.run('Map'));
});

test('metadata carries the labels exactly', async (t) => {
  const labels = [
    ['main', 'main'],
    ['quote\'s "and" back\\slash', '</script><script>alert(1)</script>'],
    ['line\nbreak\u2028sep', 'ünïcødé ✓'],
  ];
  for (const [windowLabel, webviewLabel] of labels) {
    await t.test(JSON.stringify(windowLabel), () => {
      const page = createPage({ windowLabel, webviewLabel });
      assert.equal(page.internals.metadata.currentWindow.label, windowLabel);
      assert.equal(page.internals.metadata.currentWebview.label, webviewLabel);
    });
  }
});

test('path separator and delimiter follow the OS', () => {
  assert.deepEqual({ ...createPage({ os: 'windows' }).internals.plugins.path }, { sep: '\\', delimiter: ';' });
  assert.deepEqual({ ...createPage({ os: 'linux' }).internals.plugins.path }, { sep: '/', delimiter: ':' });
});

test('convertFileSrc follows the OS', () => {
  const file = 'C:\\Users\\me\\a b#.png';
  const encoded = encodeURIComponent(file);
  assert.equal(createPage({ os: 'windows' }).internals.convertFileSrc(file), `http://asset.localhost/${encoded}`);
  assert.equal(createPage({ os: 'windows', https: true }).internals.convertFileSrc(file, 'media'), `https://media.localhost/${encoded}`);
  assert.equal(createPage({ os: 'linux' }).internals.convertFileSrc('/tmp/a b.png'), `asset://localhost/${encodeURIComponent('/tmp/a b.png')}`);
});

test('the global API has its namespaces and the opener', async () => {
  const page = createPage({ globalApi: true });
  assert.deepEqual(Object.keys(page.api).sort(), [
    'app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'opener', 'path', 'tray', 'webview', 'webviewWindow', 'window',
  ]);
  page.fetch = () => answer.error('plugin opener not found');
  const calls = [
    [() => page.api.opener.openUrl('https://example.com/'), 'plugin:opener|open_url', { url: 'https://example.com/' }],
    [() => page.api.opener.openPath('/tmp/x', 'viewer'), 'plugin:opener|open_path', { path: '/tmp/x', with: 'viewer' }],
    [() => page.api.opener.revealItemInDir('/tmp/x'), 'plugin:opener|reveal_item_in_dir', { path: '/tmp/x' }],
  ];
  for (const [call, command, body] of calls) {
    page.requests.length = 0;
    await assert.rejects(call(), (e) => e === 'plugin opener not found');
    assert.equal(pathOf(page.requests[0]), command);
    assert.deepEqual(JSON.parse(page.requests[0].body), body);
  }
});

test('the opener needs the global API object', () => {
  const page = createPage();
  page.run(page.scripts.globalApi[1]);
  assert.equal(page.window[names.kGlobalApi], undefined);
});

test('the global API is built on first use, once, and cannot be replaced', () => {
  const page = createPage();
  page.run(page.scripts.globalApi[0]);
  page.run(page.scripts.globalApi[1]);
  // Building it freezes its namespaces: counted from here, nothing is frozen until a read.
  page.run('globalThis.frozen = 0; const freeze = Object.freeze; Object.freeze = (o) => (frozen += 1, freeze(o));');
  assert.equal(page.run('frozen'), 0);
  const api = page.window[names.kGlobalApi];
  assert.ok(page.run('frozen') > 0);
  assert.equal(page.window[names.kGlobalApi], api);
  assert.equal(typeof api.opener.openUrl, 'function');

  const descriptor = Object.getOwnPropertyDescriptor(page.window, names.kGlobalApi);
  assert.equal(descriptor.enumerable, true);
  assert.equal(descriptor.configurable, false);
  assert.equal(descriptor.set, undefined);
  page.run(`window.${names.kGlobalApi} = {};`);
  page.run(`'use strict'; try { window.${names.kGlobalApi} = {}; } catch (e) {}`);
  assert.equal(page.window[names.kGlobalApi], api);
});

test('the namespaces are built when first read, core apart from the rest', () => {
  const page = createPage();
  page.run(page.scripts.globalApi[0]);
  page.run('globalThis.frozen = 0; const freeze = Object.freeze; Object.freeze = (o) => (frozen += 1, freeze(o));');
  const api = page.window[names.kGlobalApi];
  assert.deepEqual(Object.keys(api), ['app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'path', 'tray',
    'webview', 'webviewWindow', 'window']);
  assert.equal(page.run('frozen'), 0);

  const core = api.core;
  const afterCore = page.run('frozen');
  assert.ok(afterCore > 0);
  assert.equal(typeof core.invoke, 'function');
  assert.equal(api.core, core);
  assert.equal(page.run('frozen'), afterCore);
  assert.equal(Object.getOwnPropertyDescriptor(api, 'core').value, core);

  const windowApi = api.window;
  assert.ok(page.run('frozen') > afterCore);
  assert.equal(typeof windowApi.getCurrentWindow, 'function');
  assert.equal(typeof api.menu.Menu, 'function');

  // A part the page replaces before reading it stays replaced.
  page.run(`'use strict'; window.${names.kGlobalApi}.tray = 'replaced';`);
  assert.equal(api.tray, 'replaced');
  assert.equal(Object.keys(api).length, 12);
});

test('the opener joins a global API that is already built', () => {
  const page = createPage();
  page.run(page.scripts.globalApi[0]);
  const api = page.window[names.kGlobalApi];
  assert.equal(api.opener, undefined);
  page.run(page.scripts.globalApi[1]);
  assert.equal(typeof api.opener.revealItemInDir, 'function');
  page.run(page.scripts.globalApi[1]);
  assert.deepEqual(Object.keys(api).filter((key) => key === 'opener'), ['opener']);
});

test('API functions are thin layers over the commands', async (t) => {
  const page = createPage({ globalApi: true });
  const api = page.api;
  // [call, command, payload, answer, expected result]
  const cases = [
    [() => api.app.getVersion(), 'plugin:app|version', {}, '1.0.0', '1.0.0'],
    [() => api.app.getName(), 'plugin:app|name', {}, 'MELUDORA', 'MELUDORA'],
    [() => api.app.getIdentifier(), 'plugin:app|identifier', {}, 'com.meludora.app', 'com.meludora.app'],
    [() => api.app.getBundleType(), 'plugin:app|bundle_type', {}, 'msi', 'msi'],
    [() => api.app.getPortholeVersion(), `plugin:app|${names.kShellVersionCommand}`, {}, '0.3.0', '0.3.0'],
    [() => api.window.getCurrentWindow().title(), 'plugin:window|title', { label: 'main' }, 't', 't'],
    [() => api.window.getCurrentWindow().innerSize(), 'plugin:window|inner_size', { label: 'main' }, { width: 444, height: 768 }, { width: 444, height: 768 }],
    [async () => (await api.window.getCurrentWindow().innerSize()) instanceof api.dpi.PhysicalSize, 'plugin:window|inner_size', { label: 'main' }, { width: 1, height: 1 }, true],
    [() => api.window.getCurrentWindow().setTitle('x'), 'plugin:window|set_title', { label: 'main', value: 'x' }, null, null],
    [() => api.window.getCurrentWindow().setSize(new api.dpi.LogicalSize(1, 2)), 'plugin:window|set_size', { label: 'main', value: { Logical: { width: 1, height: 2 } } }, null, null],
    [async () => (await api.window.getAllWindows()).map((w) => w.label), 'plugin:window|get_all_windows', {}, ['main'], ['main']],
    [() => api.webview.getCurrentWebview().size(), 'plugin:webview|webview_size', { label: 'main' }, { width: 3, height: 4 }, { width: 3, height: 4 }],
    [() => api.webview.getCurrentWebview().position(), 'plugin:webview|webview_position', { label: 'main' }, { x: 0, y: 0 }, { x: 0, y: 0 }],
    [() => api.path.join('a', 'b'), 'plugin:path|join', { paths: ['a', 'b'] }, 'a/b', 'a/b'],
    [() => api.path.basename('a.txt', '.txt'), 'plugin:path|basename', { path: 'a.txt', ext: '.txt' }, 'a', 'a'],
    [() => api.path.appDataDir(), 'plugin:path|resolve_directory', { directory: 'AppData' }, '/d', '/d'],
    [() => api.path.resolveResource('x'), 'plugin:path|resolve_directory', { directory: 'Resource', path: 'x' }, '/r/x', '/r/x'],
    [async () => (await api.image.Image.fromPath('/i.png')).rid, 'plugin:image|from_path', { path: '/i.png' }, 5, 5],
    [() => new api.core.Resource(8).close(), 'plugin:resources|close', { rid: 8 }, null, null],
    [async () => (await api.menu.MenuItem.new({ text: 'Go' })).id, 'plugin:menu|new', null, [3, 'go'], 'go'],
    [async () => (await api.tray.TrayIcon.getById('t')).rid, 'plugin:tray|get_by_id', { id: 't' }, 11, 11],
  ];
  for (const [call, command, payload, reply, expected] of cases) {
    await t.test(command, async () => {
      page.requests.length = 0;
      page.fetch = () => answer.ok(reply);
      const result = await call();
      assert.equal(page.requests.length, 1);
      assert.equal(pathOf(page.requests[0]), command);
      if (payload !== null) {
        assert.deepEqual(JSON.parse(page.requests[0].body), payload);
      }
      // Own members only: sizes and positions have a bridge form of their own under JSON.stringify.
      const members = result !== null && typeof result === 'object' && !Array.isArray(result) ? { ...result } : result;
      assert.deepEqual(JSON.parse(JSON.stringify(members ?? null)), expected);
    });
  }
});

test('mockIPC answers calls in the page until cleared', async () => {
  const page = createPage({ globalApi: true });
  page.api.mocks.mockIPC((cmd, payload) => ({ cmd, payload }));
  assert.deepEqual(JSON.parse(JSON.stringify(await page.api.app.getVersion())), { cmd: 'plugin:app|version', payload: {} });
  assert.equal(page.requests.length, 0);
  page.api.mocks.clearMocks();
  page.fetch = () => answer.ok('1.0.0');
  assert.equal(await page.api.app.getVersion(), '1.0.0');
  assert.equal(page.requests.length, 1);
});

test('with prototype freezing every script still works', async () => {
  const page = createPage({ freeze: true, globalApi: true, fetch: () => answer.ok('1.0.0') });
  assert.ok(Object.isFrozen(page.run('Object.prototype')));
  assert.equal(await page.api.app.getVersion(), '1.0.0');
  assert.equal(typeof page.api.opener.openUrl, 'function');
  await settle();
  assert.deepEqual(page.logs.error, []);
});

test('without prototype freezing the prototype stays open', () => {
  const page = createPage({ globalApi: true });
  assert.equal(Object.isFrozen(page.run('Object.prototype')), false);
});
