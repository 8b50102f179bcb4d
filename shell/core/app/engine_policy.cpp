#include "core/app/engine_policy.h"

#include "core/names.h"
#include "core/url/url.h"

namespace porthole {

std::string urlScheme(std::string_view url) {
    auto parsed = url::parse(url);
    return parsed ? parsed->scheme : std::string();
}

NavigationTarget navigationTarget(std::string_view url) {
    const std::string scheme = urlScheme(url);
    if (scheme.empty()) return NavigationTarget::Nowhere;
    if (scheme == "http" || scheme == "https" || scheme == names::kLocalScheme) return NavigationTarget::Engine;
    if (scheme == "about" || scheme == "data" || scheme == "blob") return NavigationTarget::Engine;
    if (scheme == "javascript" || scheme == "file" || scheme == names::kIpcScheme) return NavigationTarget::Nowhere;
    return NavigationTarget::Desktop;
}

NavigationDecision navigationDecision(const NavigationRequest& request, ForeignLinks foreignLinks) {
    if (foreignLinks == ForeignLinks::Engine) return NavigationDecision::Allow;
    switch (navigationTarget(request.url)) {
    case NavigationTarget::Engine:
        return NavigationDecision::Allow;
    case NavigationTarget::Desktop:
        return request.userInitiated ? NavigationDecision::OpenOnDesktop : NavigationDecision::Cancel;
    case NavigationTarget::Nowhere:
        return NavigationDecision::Cancel;
    }
    return NavigationDecision::Cancel;
}

std::string plainDownloadName(std::string_view suggested) {
    if (auto cut = suggested.find_last_of("/\\"); cut != std::string_view::npos) suggested.remove_prefix(cut + 1);
    std::string name;
    for (char c : suggested) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) continue;
        if (name.empty() && (c == '.' || c == ' ')) continue;
        name += c;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name.empty() ? "download" : name;
}

}  // namespace porthole
