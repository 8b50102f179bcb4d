// The offline page: tells why the service could not be reached, in Portuguese, or in English when
// the system's language is not Portuguese. The reason comes from the page's address; the shell
// decides it, and tries the service again by itself. "Tentar novamente" is a plain link to the
// shell's retry address: the page never names the service's address.
const texts = {
  pt: {
    'no-connection': ['Sem conexão com a internet', 'Não conseguimos chegar ao MELUDORA. Confira o Wi-Fi ou o cabo de rede.'],
    'not-answering': ['O MELUDORA não está respondendo', 'O serviço pode estar fora do ar por alguns instantes.'],
    'not-secure': ['A conexão não é segura', 'Não foi possível confirmar que este é mesmo o MELUDORA. Para proteger seus dados, a página não foi aberta.'],
    retry: 'Tentar novamente',
    auto: 'Vamos tentar de novo automaticamente.',
  },
  en: {
    'no-connection': ['No internet connection', "We couldn't reach MELUDORA. Check your Wi-Fi or network cable."],
    'not-answering': ['MELUDORA is not responding', 'The service may be down for a moment.'],
    'not-secure': ['The connection is not secure', "We couldn't confirm that this really is MELUDORA. To protect your data, the page was not opened."],
    retry: 'Try again',
    auto: "We'll try again automatically.",
  },
};

export function pageLanguage(language) {
  const tag = String(language || '').toLowerCase();
  return tag === '' || tag === 'pt' || tag.startsWith('pt-') ? 'pt' : 'en';
}

export function pageReason(search) {
  const reason = new URLSearchParams(search).get('reason');
  return Object.prototype.hasOwnProperty.call(texts.pt, reason) && Array.isArray(texts.pt[reason])
    ? reason
    : 'no-connection';
}

export function fillPage(document, language, search) {
  const lang = pageLanguage(language);
  const reason = pageReason(search);
  const words = texts[lang];
  document.documentElement.lang = lang === 'pt' ? 'pt-BR' : 'en';
  document.querySelector('main').dataset.reason = reason;
  document.getElementById('offline-title').textContent = words[reason][0];
  document.getElementById('offline-detail').textContent = words[reason][1];
  document.getElementById('offline-retry').textContent = words.retry;
  document.getElementById('offline-auto').textContent = words.auto;
}

if (typeof document !== 'undefined') fillPage(document, navigator.language, location.search);
