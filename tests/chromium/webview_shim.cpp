#include "chromium/webview_shim.h"

namespace porthole::chromium {

std::string webviewShim() {
    const std::string binding(kMessageBinding);
    return "(() => {\n"
           "  const name = '" + binding + "';\n"
           "  const send = window[name];\n"
           "  delete window[name];\n"
           "  if (typeof send !== 'function') return;\n"
           "  const chrome = window.chrome || (window.chrome = {});\n"
           "  const webview = {\n"
           "    postMessage(message) {\n"
           "      const text = JSON.stringify(message);\n"
           "      if (text === undefined) throw new TypeError('postMessage: the message has no JSON form');\n"
           "      send(text);\n"
           "    },\n"
           "  };\n"
           "  Object.defineProperty(chrome, 'webview', { value: webview, configurable: true });\n"
           "})();\n";
}

}  // namespace porthole::chromium
