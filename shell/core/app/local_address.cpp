#include "core/app/local_address.h"

#include <string>

#include "core/names.h"
#include "core/webview2/pseudo_host.h"

namespace porthole {

std::optional<url::Url> localSchemeAddress(std::string_view address) {
    const std::string scheme(names::kLocalScheme);
    std::string canonical(address);
    if (canonical.rfind(scheme + "://", 0) != 0) canonical = webview2::canonicalSchemeAddress(canonical, scheme);
    if (canonical.empty()) return std::nullopt;
    auto parsed = url::parse(canonical);
    if (!parsed || parsed->scheme != scheme || parsed->host != "localhost") return std::nullopt;
    return std::move(parsed).value();
}

}  // namespace porthole
