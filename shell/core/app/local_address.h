// Addresses of the local bundle as the engines report them.
#pragma once

#include <optional>
#include <string_view>

#include "core/url/url.h"

namespace porthole {

// The address as a local-scheme URL in its canonical form ("<scheme>://localhost/..."), when it is
// one, given in that form or (Windows) in the local scheme's http(s) pseudo-host form.
std::optional<url::Url> localSchemeAddress(std::string_view address);

}  // namespace porthole
