// Splits a URL pattern string into its component pattern strings, following the URL Pattern
// standard's constructor string parser (without a base URL).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace porthole::acl {

// Protocol, hostname, port, pathname, search, hash; absent where the string leaves one out.
// Each is pattern text still holding its escapes ("data\:x" gives the pathname "x").
using ComponentStrings = std::array<std::optional<std::string>, 6>;

// Tells whether a protocol pattern matches a special scheme; fails if it is no valid pattern.
using SpecialProtocolTest = std::function<Result<bool>(std::string_view protocol)>;

// Fails, with the problem alone, for a string without a protocol and for user info.
Result<ComponentStrings> splitPatternString(std::string_view pattern, const SpecialProtocolTest& special);

}  // namespace porthole::acl
