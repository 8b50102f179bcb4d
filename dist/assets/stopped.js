// The stopped page: shown when the page's engine failed several times in a short time and the
// shell stopped bringing the page back by itself. In Portuguese, or in English when the system's
// language is not Portuguese. "Tentar novamente" is a plain link to the shell's try-again address:
// the shell, not the page, knows which page to show again.
const texts = {
  pt: {
    title: 'O MELUDORA parou de funcionar',
    detail: 'A página fechou várias vezes seguidas, então paramos de abrir de novo sozinhos.',
    retry: 'Tentar novamente',
  },
  en: {
    title: 'MELUDORA stopped working',
    detail: 'The page closed several times in a row, so we stopped reopening it by ourselves.',
    retry: 'Try again',
  },
};

export function pageLanguage(language) {
  const tag = String(language || '').toLowerCase();
  return tag === '' || tag === 'pt' || tag.startsWith('pt-') ? 'pt' : 'en';
}

export function fillPage(document, language) {
  const lang = pageLanguage(language);
  const words = texts[lang];
  document.documentElement.lang = lang === 'pt' ? 'pt-BR' : 'en';
  document.getElementById('stopped-title').textContent = words.title;
  document.getElementById('stopped-detail').textContent = words.detail;
  document.getElementById('stopped-retry').textContent = words.retry;
}

if (typeof document !== 'undefined') fillPage(document, navigator.language);
