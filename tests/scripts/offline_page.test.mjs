// The bundle's offline page: its language, the reason it tells, and the texts it shows.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { fillPage, pageLanguage, pageReason } from '../../dist/assets/offline.js';
import { names } from './page.mjs';

const html = readFileSync(new URL('../../dist/offline.html', import.meta.url), 'utf8');

// Just enough of a document for the page's script: the elements it fills, by id.
function fakeDocument() {
  const element = () => ({ textContent: '', dataset: {} });
  const byId = {
    'offline-title': element(),
    'offline-detail': element(),
    'offline-retry': element(),
    'offline-auto': element(),
  };
  const main = element();
  return {
    documentElement: { lang: 'pt-BR' },
    main,
    byId,
    querySelector: (selector) => (selector === 'main' ? main : null),
    getElementById: (id) => byId[id] ?? null,
  };
}

test('Portuguese unless the system language is another one', () => {
  const cases = [
    ['pt-BR', 'pt'], ['pt', 'pt'], ['PT-pt', 'pt'], ['pt-AO', 'pt'], ['', 'pt'], [undefined, 'pt'],
    ['en-US', 'en'], ['es-ES', 'en'], ['de', 'en'], ['C', 'en'], ['ptx', 'en'],
  ];
  for (const [language, expected] of cases) assert.equal(pageLanguage(language), expected, String(language));
});

test('the reason comes from the address and only the three known ones are told', () => {
  const cases = [
    ['?reason=no-connection', 'no-connection'],
    ['?reason=not-answering', 'not-answering'],
    ['?reason=not-secure', 'not-secure'],
    ['?reason=retry', 'no-connection'],
    ['?reason=toString', 'no-connection'],
    ['?reason=__proto__', 'no-connection'],
    ['?reason=https://elsewhere.example/', 'no-connection'],
    ['', 'no-connection'],
  ];
  for (const [search, expected] of cases) assert.equal(pageReason(search), expected, search);
});

test('each reason in each language', () => {
  const cases = [
    ['pt-BR', 'no-connection', 'Sem conexão com a internet', 'Tentar novamente', 'pt-BR'],
    ['pt-BR', 'not-answering', 'O MELUDORA não está respondendo', 'Tentar novamente', 'pt-BR'],
    ['pt-BR', 'not-secure', 'A conexão não é segura', 'Tentar novamente', 'pt-BR'],
    ['en-US', 'no-connection', 'No internet connection', 'Try again', 'en'],
    ['en-US', 'not-answering', 'MELUDORA is not responding', 'Try again', 'en'],
    ['en-US', 'not-secure', 'The connection is not secure', 'Try again', 'en'],
  ];
  for (const [language, reason, title, retry, lang] of cases) {
    const document = fakeDocument();
    fillPage(document, language, '?reason=' + reason);
    assert.equal(document.byId['offline-title'].textContent, title);
    assert.equal(document.byId['offline-retry'].textContent, retry);
    assert.ok(document.byId['offline-detail'].textContent.length > 20);
    assert.ok(document.byId['offline-auto'].textContent.length > 10);
    assert.equal(document.main.dataset.reason, reason);
    assert.equal(document.documentElement.lang, lang);
  }
});

test('the not-secure page offers no way to go on anyway', () => {
  const document = fakeDocument();
  fillPage(document, 'pt-BR', '?reason=not-secure');
  const shown = Object.values(document.byId).map((e) => e.textContent).join(' ').toLowerCase();
  for (const word of ['continuar', 'prosseguir', 'ignorar', 'continue', 'proceed', 'anyway']) {
    assert.ok(!shown.includes(word), word);
  }
});

test('the page as written: Portuguese, the one link asks the shell for a try, no other address', () => {
  assert.match(html, /<html lang="pt-BR">/);
  assert.match(html, /<h1 id="offline-title">Sem conexão com a internet<\/h1>/);
  const links = [...html.matchAll(/href="([^"]*)"/g)].map((m) => m[1]);
  assert.deepEqual(links, ['/assets/offline.css', names.kRetryServicePath]);
  assert.match(html, new RegExp(`<a id="offline-retry" class="retry" href="${names.kRetryServicePath}">Tentar novamente</a>`));
  // Nothing of the page reaches the network or the bridge.
  const script = readFileSync(new URL('../../dist/assets/offline.js', import.meta.url), 'utf8');
  for (const word of ['fetch', 'XMLHttpRequest', 'invoke', 'postMessage', names.kInternals, names.kGlobalApi, 'http:', 'https:']) {
    assert.ok(!script.includes(word), word);
    assert.ok(!html.includes(word), word);
  }
});
