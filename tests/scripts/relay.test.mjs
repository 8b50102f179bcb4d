// The WebKitGTK message relay: it runs in the shell's own script world, takes the bridge messages a
// page posts to its own window and hands them to the engine's handler with the frame's address.
import assert from 'node:assert/strict';
import test from 'node:test';
import vm from 'node:vm';

import { assembledScripts, names, plain } from './page.mjs';

function relayWorld({ href = 'porthole://localhost/index.html', top = true } = {}) {
  const listeners = [];
  const handed = [];
  const world = {
    location: { href },
    addEventListener(type, listener, capture) {
      listeners.push({ type, listener, capture });
    },
    webkit: { messageHandlers: { [names.kMessageHandler]: { postMessage: (value) => handed.push(value) } } },
  };
  vm.createContext(world);
  vm.runInContext(`globalThis.window = globalThis; globalThis.top = ${top} ? globalThis : { other: true };`, world);
  vm.runInContext(assembledScripts(['--os', 'linux']).relay, world);
  const self = vm.runInContext('window', world);
  const dispatch = (event) => {
    let stopped = false;
    const full = Object.assign({ stopImmediatePropagation() { stopped = true; } }, event);
    for (const { type, listener } of listeners) if (type === 'message') listener(full);
    return stopped;
  };
  return { world: self, listeners, handed, dispatch };
}

test('the relay listens for messages in the capture phase', () => {
  const { listeners } = relayWorld();
  assert.deepEqual(listeners.map((l) => [l.type, l.capture]), [['message', true]]);
});

test('a bridge message the page posted to itself goes to the engine with the frame address', () => {
  const { world, handed, dispatch } = relayWorld();
  const stopped = dispatch({ source: world, data: { [names.kRelayedMessageMember]: '{"cmd":"x"}' } });
  assert.equal(stopped, true, 'the page\'s own listeners never see it');
  assert.deepEqual(plain(handed), [{ source: 'porthole://localhost/index.html', top: true, text: '{"cmd":"x"}' }]);
});

test('a frame says it is not the top document', () => {
  const { world, handed, dispatch } = relayWorld({ href: 'http://127.0.0.1:1/frame', top: false });
  dispatch({ source: world, data: { [names.kRelayedMessageMember]: 'm' } });
  assert.deepEqual(plain(handed), [{ source: 'http://127.0.0.1:1/frame', top: false, text: 'm' }]);
});

test('other messages pass untouched', async (t) => {
  const cases = [
    ['from another window', (w) => ({ source: { other: true }, data: { [names.kRelayedMessageMember]: 'm' } })],
    ['text data', (w) => ({ source: w, data: 'hello' })],
    ['null data', (w) => ({ source: w, data: null })],
    ['an object without the member', (w) => ({ source: w, data: { frameReport: 1 } })],
    ['a member that is not text', (w) => ({ source: w, data: { [names.kRelayedMessageMember]: 42 } })],
  ];
  for (const [name, make] of cases) {
    await t.test(name, () => {
      const { world, handed, dispatch } = relayWorld();
      assert.equal(dispatch(make(world)), false);
      assert.deepEqual(handed, []);
    });
  }
});
