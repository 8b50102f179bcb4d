import assert from 'node:assert/strict';
import test from 'node:test';

import { answer, createPage, names, settle } from './page.mjs';

test('a once callback runs a single time', () => {
  const page = createPage();
  const seen = [];
  const id = page.internals.transformCallback((data) => seen.push(data), true);
  page.internals.runCallback(id, 'first');
  page.internals.runCallback(id, 'second');
  assert.deepEqual(seen, ['first']);
  assert.equal(page.logs.warn.length, 1, 'the second run finds no callback');
});

test('a lasting callback runs until unregistered', () => {
  const page = createPage();
  const seen = [];
  const id = page.internals.transformCallback((data) => seen.push(data));
  page.internals.runCallback(id, 1);
  page.internals.runCallback(id, 2);
  page.internals.unregisterCallback(id);
  page.internals.runCallback(id, 3);
  assert.deepEqual(seen, [1, 2]);
  assert.equal(page.internals.callbacks.has(id), false);
});

test('an unknown callback id warns about a reload during an async call', () => {
  const page = createPage();
  page.internals.runCallback(12345, null);
  assert.equal(page.logs.warn.length, 1);
  assert.match(page.logs.warn[0], /12345/);
  assert.match(page.logs.warn[0], /reloaded/);
});

test('callback ids are distinct 32-bit numbers', () => {
  const page = createPage();
  const ids = new Set();
  for (let i = 0; i < 200; i += 1) {
    const id = page.internals.transformCallback(() => {});
    assert.ok(Number.isInteger(id) && id >= 0 && id <= 0xffffffff);
    ids.add(id);
  }
  assert.equal(ids.size, 200);
});

// The random source is scripted: a draw whose two values are equal, then one whose first value is
// taken, then a usable one.
test('a call draws again until its two ids are unused and differ', async () => {
  const draws = [[7, 7], [5, 9], [11, 12]];
  const page = createPage({
    fetch: () => new Promise(() => {}),
    getRandomValues: (array) => {
      const next = draws.length > 0 ? draws.shift() : [1000, 1001];
      for (let i = 0; i < array.length; i += 1) array[i] = next[i] ?? 0;
      return array;
    },
  });
  page.internals.callbacks.set(5, () => {});
  page.internals.invoke('cmd');
  await settle();
  const headers = page.requests[0].headers;
  assert.equal(headers[names.kCallbackHeader.toLowerCase()], '11');
  assert.equal(headers[names.kErrorHeader.toLowerCase()], '12');
  assert.deepEqual([...page.internals.callbacks.keys()].sort((a, b) => a - b), [5, 11, 12]);
});

// Result and error ids of one call: whichever fires first settles the promise and removes the other.
test('the result id removes the error id, and the other way round', async (t) => {
  for (const [first, settles] of [['callback', 'resolves'], ['error', 'rejects']]) {
    await t.test(`${first} first`, async () => {
      const page = createPage({ fetch: () => new Promise(() => {}) });
      const call = page.internals.invoke('cmd');
      await settle();
      const headers = page.requests[0].headers;
      const ids = {
        callback: Number(headers[names.kCallbackHeader.toLowerCase()]),
        error: Number(headers[names.kErrorHeader.toLowerCase()]),
      };
      const other = first === 'callback' ? 'error' : 'callback';
      assert.equal(page.internals.callbacks.size, 2);

      page.run(`window.${names.kInternals}.runCallback(${ids[first]}, "answer")`);
      page.run(`window.${names.kInternals}.runCallback(${ids[other]}, "late")`);
      if (settles === 'resolves') {
        assert.equal(await call, 'answer');
      } else {
        await assert.rejects(call, (reason) => reason === 'answer');
      }
      assert.equal(page.internals.callbacks.size, 0);
      assert.equal(page.logs.warn.length, 1, 'the late answer only warns');
    });
  }
});

test('an answer after the document was replaced only warns', async () => {
  const old = createPage({ fetch: () => new Promise(() => {}) });
  old.internals.invoke('cmd');
  await settle();
  const id = Number(old.requests[0].headers[names.kCallbackHeader.toLowerCase()]);
  const fresh = createPage({ fetch: () => answer.ok(null) });
  fresh.run(`window.${names.kInternals}.runCallback(${id}, {})`);
  assert.equal(fresh.logs.warn.length, 1);
});
