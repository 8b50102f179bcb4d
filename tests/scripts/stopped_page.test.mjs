// The bundle's stopped page: its language, its texts, and that its one way on is the shell's
// try-again address.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { fillPage, pageLanguage } from '../../dist/assets/stopped.js';
import { names } from './page.mjs';

const html = readFileSync(new URL('../../dist/stopped.html', import.meta.url), 'utf8');
const offline = readFileSync(new URL('../../dist/offline.html', import.meta.url), 'utf8');
const script = readFileSync(new URL('../../dist/assets/stopped.js', import.meta.url), 'utf8');

function fakeDocument() {
  const element = () => ({ textContent: '' });
  const byId = { 'stopped-title': element(), 'stopped-detail': element(), 'stopped-retry': element() };
  return { documentElement: { lang: 'pt-BR' }, byId, getElementById: (id) => byId[id] ?? null };
}

test('Portuguese unless the system language is another one', () => {
  const cases = [['pt-BR', 'pt'], ['pt', 'pt'], ['', 'pt'], [undefined, 'pt'], ['en-US', 'en'], ['es', 'en'], ['ptx', 'en']];
  for (const [language, expected] of cases) assert.equal(pageLanguage(language), expected, String(language));
});

test('the texts in each language', () => {
  const cases = [
    ['pt-BR', 'O MELUDORA parou de funcionar', 'Tentar novamente', 'pt-BR'],
    ['en-GB', 'MELUDORA stopped working', 'Try again', 'en'],
  ];
  for (const [language, title, retry, lang] of cases) {
    const document = fakeDocument();
    fillPage(document, language);
    assert.equal(document.byId['stopped-title'].textContent, title);
    assert.equal(document.byId['stopped-retry'].textContent, retry);
    assert.ok(document.byId['stopped-detail'].textContent.length > 20);
    assert.equal(document.documentElement.lang, lang);
  }
});

test('the page as written: the offline page look, one link to the shell, no other address', () => {
  assert.match(html, /<html lang="pt-BR">/);
  const links = [...html.matchAll(/href="([^"]*)"/g)].map((m) => m[1]);
  assert.deepEqual(links, ['/assets/offline.css', names.kTryAgainPath]);
  assert.match(html, new RegExp(`<a id="stopped-retry" class="retry" href="${names.kTryAgainPath}">Tentar novamente</a>`));
  // The same mascot and card as the offline page.
  const mascot = (text) => text.slice(text.indexOf('<svg'), text.indexOf('</svg>'));
  assert.ok(mascot(html).length > 100);
  assert.equal(mascot(html), mascot(offline));
  assert.match(html, /<main class="offline">/);
  for (const word of ['fetch', 'XMLHttpRequest', 'invoke', 'postMessage', names.kInternals, names.kGlobalApi, 'http:', 'https:']) {
    assert.ok(!script.includes(word), word);
    assert.ok(!html.includes(word), word);
  }
});
