// The window-definition reader, from JSON text as a page or the configuration would give it.
//
// Invariants:
// - A definition that names a field in both its camelCase and its hyphenated form is refused.
// - An accepted definition carries the values it was given (label, title, size, flags, start
//   address by the three-kind rule) and the defaults for what it left out.
// - A refusal carries a message naming a field or the expected type.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check.h"
#include "core/app/window_definition.h"

namespace {

using nlohmann::json;

// Every field of a window definition that has a hyphenated spelling besides its camelCase one.
constexpr std::array<std::string_view, 28> kTwoSpellings = {
    "userAgent", "dragDropEnabled", "minWidth", "minHeight", "maxWidth", "maxHeight", "preventOverflow",
    "alwaysOnBottom", "alwaysOnTop", "visibleOnAllWorkspaces", "contentProtected", "skipTaskbar", "titleBarStyle",
    "trafficLightPosition", "hiddenTitle", "acceptFirstMouse", "tabbingIdentifier", "additionalBrowserArgs",
    "windowEffects", "proxyUrl", "zoomHotkeysEnabled", "browserExtensionsEnabled", "useHttpsScheme",
    "backgroundColor", "backgroundThrottling", "javascriptDisabled", "allowLinkPreview", "disableInputAccessoryView"};

std::string hyphenated(std::string_view camel) {
    std::string out;
    for (char c : camel) {
        if (c >= 'A' && c <= 'Z') {
            out += '-';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

// The value under either spelling, or null.
const json* valueOf(const json& object, std::string_view camel) {
    for (const std::string& key : {std::string(camel), hyphenated(camel)}) {
        auto it = object.find(key);
        if (it != object.end()) return &*it;
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    json object = json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (object.is_discarded()) return -1;
    auto definition = porthole::readWindowDefinition(object);
    const std::string text = object.dump(-1, ' ', true, json::error_handler_t::replace).substr(0, 400);

    bool duplicate = false;
    for (std::string_view field : kTwoSpellings)
        duplicate = duplicate || (object.is_object() && object.contains(field) && object.contains(hyphenated(field)));
    if (duplicate) FUZZ_CHECK(!definition.ok(), "accepted a field given twice: " + text);

    if (!definition) {
        const std::string& message = definition.message();
        FUZZ_CHECK(message.starts_with("duplicate field `") || message.find('`') != std::string::npos ||
                       message.starts_with("invalid type"),
                   "refusal message: " + message);
        return 0;
    }

    const porthole::WindowDefinition defaults;
    auto check = [&](const char* field, const auto& actual, const auto& fallback, auto read) {
        const json* given = valueOf(object, field);
        if (!given) {
            FUZZ_CHECK(actual == fallback, std::string(field) + " lost its default: " + text);
        } else {
            FUZZ_CHECK(actual == read(*given), std::string(field) + " differs from the input: " + text);
        }
    };
    auto asString = [](const json& v) { return v.get<std::string>(); };
    auto asNumber = [](const json& v) { return v.get<double>(); };
    auto asBool = [](const json& v) { return v.get<bool>(); };
    check("label", definition->label, defaults.label, asString);
    check("title", definition->title, defaults.title, asString);
    check("width", definition->width, defaults.width, asNumber);
    check("height", definition->height, defaults.height, asNumber);
    check("resizable", definition->resizable, defaults.resizable, asBool);
    check("alwaysOnTop", definition->alwaysOnTop, defaults.alwaysOnTop, asBool);
    check("useHttpsScheme", definition->useHttpsScheme, defaults.useHttpsScheme, asBool);

    using Kind = porthole::StartAddress::Kind;
    if (const json* url = valueOf(object, "url")) {
        const std::string given = url->get<std::string>();
        auto parsed = porthole::url::parse(given);
        const Kind expected = !parsed ? Kind::LocalPath
                              : (parsed->scheme == "http" || parsed->scheme == "https") ? Kind::External
                                                                                          : Kind::CustomScheme;
        FUZZ_CHECK(definition->url.kind == expected, "start address kind for " + given);
        if (expected == Kind::LocalPath) FUZZ_CHECK(definition->url.path == given, "local path for " + given);
    } else {
        FUZZ_CHECK(definition->url.kind == Kind::LocalPath && definition->url.path == "index.html",
                   "default start address: " + text);
    }
    return 0;
}
