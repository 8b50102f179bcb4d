#include "core/app/window_definition.h"

#include <array>
#include <functional>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/names.h"

namespace porthole {

using nlohmann::json;

StartAddress StartAddress::localPath(std::string path) {
    StartAddress address;
    address.kind = Kind::LocalPath;
    address.path = std::move(path);
    return address;
}

StartAddress StartAddress::fromText(std::string_view text) {
    auto parsed = url::parse(text);
    if (!parsed) return localPath(std::string(text));
    StartAddress address;
    address.kind = (parsed->scheme == "http" || parsed->scheme == "https") ? Kind::External : Kind::CustomScheme;
    address.url = std::move(parsed).value();
    return address;
}

std::string StartAddress::text() const { return url ? url->href() : path; }

WindowDefinition::WindowDefinition() : title(names::kDefaultWindowTitle) {}

namespace {

using Setter = std::function<Result<void>(WindowDefinition&, const json&, std::string_view key)>;

struct Field {
    std::string_view key;
    std::string_view hyphenated;  // empty when the field has a single form
    Setter set;
};

Error typeError(std::string_view key, std::string_view expected) {
    return fail("invalid type for field `" + std::string(key) + "`: expected " + std::string(expected));
}

Result<bool> readBool(const json& v, std::string_view key) {
    if (!v.is_boolean()) return typeError(key, "a boolean");
    return v.get<bool>();
}

Result<double> readNumber(const json& v, std::string_view key) {
    if (!v.is_number()) return typeError(key, "a number");
    return v.get<double>();
}

Result<std::string> readString(const json& v, std::string_view key) {
    if (!v.is_string()) return typeError(key, "a string");
    return v.get<std::string>();
}

// Integers parsed from text are unsigned when non-negative, but ones built in code may be signed.
std::optional<std::uint64_t> nonNegativeInteger(const json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return std::nullopt;
}

Result<std::uint8_t> readByte(const json& v, std::string_view key) {
    auto n = nonNegativeInteger(v);
    if (!n || *n > 255) return typeError(key, "a colour channel 0-255");
    return static_cast<std::uint8_t>(*n);
}

Result<std::uint32_t> readU32(const json& v, std::string_view key) {
    auto n = nonNegativeInteger(v);
    if (!n || *n > std::numeric_limits<std::uint32_t>::max()) return typeError(key, "an unsigned 32-bit integer");
    return static_cast<std::uint32_t>(*n);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A colour is "#rgb", "#rrggbb", "#rrggbbaa", [r, g, b(, a)] or {red, green, blue(, alpha)}.
Result<Color> readColor(const json& v, std::string_view key) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (s.empty() || s[0] != '#') return typeError(key, "a colour");
        std::string hex = s.substr(1);
        if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
        if (hex.size() != 6 && hex.size() != 8) return typeError(key, "a colour");
        std::array<std::uint8_t, 4> channels{0, 0, 0, 255};
        for (std::size_t i = 0; i < hex.size() / 2; ++i) {
            int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
            if (hi < 0 || lo < 0) return typeError(key, "a colour");
            channels[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        return Color{channels[0], channels[1], channels[2], channels[3]};
    }
    if (v.is_array()) {
        if (v.size() != 3 && v.size() != 4) return typeError(key, "a colour of 3 or 4 channels");
        std::array<std::uint8_t, 4> channels{0, 0, 0, 255};
        for (std::size_t i = 0; i < v.size(); ++i) {
            auto b = readByte(v[i], key);
            if (!b) return b.error();
            channels[i] = *b;
        }
        return Color{channels[0], channels[1], channels[2], channels[3]};
    }
    if (v.is_object()) {
        const char* names[] = {"red", "green", "blue", "alpha"};
        std::array<std::uint8_t, 4> channels{0, 0, 0, 255};
        for (int i = 0; i < 4; ++i) {
            auto it = v.find(names[i]);
            if (it == v.end()) {
                if (i == 3) break;
                return fail("missing field `" + std::string(names[i]) + "` in `" + std::string(key) + "`");
            }
            auto b = readByte(*it, key);
            if (!b) return b.error();
            channels[static_cast<std::size_t>(i)] = *b;
        }
        return Color{channels[0], channels[1], channels[2], channels[3]};
    }
    return typeError(key, "a colour");
}

Result<Position> readPosition(const json& v, std::string_view key) {
    if (!v.is_object()) return typeError(key, "a position object");
    Position p;
    for (auto [name, target] : {std::pair{"x", &p.x}, std::pair{"y", &p.y}}) {
        auto it = v.find(name);
        if (it == v.end()) return fail("missing field `" + std::string(name) + "` in `" + std::string(key) + "`");
        auto n = readNumber(*it, key);
        if (!n) return n.error();
        *target = *n;
    }
    return p;
}

template <typename T, typename Reader>
Setter optionalOf(std::optional<T> WindowDefinition::*member, Reader read) {
    return [member, read](WindowDefinition& d, const json& v, std::string_view key) -> Result<void> {
        if (v.is_null()) {
            d.*member = std::nullopt;
            return {};
        }
        auto r = read(v, key);
        if (!r) return r.error();
        d.*member = std::move(r).value();
        return {};
    };
}

template <typename T, typename Reader>
Setter valueOf(T WindowDefinition::*member, Reader read) {
    return [member, read](WindowDefinition& d, const json& v, std::string_view key) -> Result<void> {
        auto r = read(v, key);
        if (!r) return r.error();
        d.*member = std::move(r).value();
        return {};
    };
}

Setter flag(bool WindowDefinition::*member) { return valueOf(member, readBool); }
Setter number(double WindowDefinition::*member) { return valueOf(member, readNumber); }
Setter optionalNumber(std::optional<double> WindowDefinition::*member) { return optionalOf(member, readNumber); }
Setter optionalText(std::optional<std::string> WindowDefinition::*member) { return optionalOf(member, readString); }

Result<StartAddress> readStartAddress(const json& v, std::string_view key) {
    if (!v.is_string()) return typeError(key, "a URL or a path");
    return StartAddress::fromText(v.get<std::string>());
}

Result<std::variant<bool, Margin>> readPreventOverflow(const json& v, std::string_view key) {
    if (v.is_boolean()) return std::variant<bool, Margin>(v.get<bool>());
    if (!v.is_object()) return typeError(key, "a boolean or a margin");
    Margin m;
    for (auto [name, target] : {std::pair{"width", &m.width}, std::pair{"height", &m.height}}) {
        auto it = v.find(name);
        if (it == v.end()) return fail("missing field `" + std::string(name) + "` in `" + std::string(key) + "`");
        auto n = readU32(*it, key);
        if (!n) return n.error();
        *target = *n;
    }
    return std::variant<bool, Margin>(m);
}

Result<Theme> readTheme(const json& v, std::string_view key) {
    if (v == "light") return Theme::Light;
    if (v == "dark") return Theme::Dark;
    return typeError(key, "\"light\" or \"dark\"");
}

Result<TitleBarStyle> readTitleBarStyle(const json& v, std::string_view key) {
    if (v == "Visible" || v == "visible") return TitleBarStyle::Visible;
    if (v == "Transparent" || v == "transparent") return TitleBarStyle::Transparent;
    if (v == "Overlay" || v == "overlay") return TitleBarStyle::Overlay;
    return typeError(key, "\"Visible\", \"Transparent\" or \"Overlay\"");
}

Result<BackgroundThrottling> readThrottling(const json& v, std::string_view key) {
    if (v == "disabled") return BackgroundThrottling::Disabled;
    if (v == "suspend") return BackgroundThrottling::Suspend;
    if (v == "throttle") return BackgroundThrottling::Throttle;
    return typeError(key, "\"disabled\", \"suspend\" or \"throttle\"");
}

Result<WindowEffects> readEffects(const json& v, std::string_view key) {
    if (!v.is_object()) return typeError(key, "an effects object");
    WindowEffects e;
    auto effects = v.find("effects");
    if (effects == v.end()) return fail("missing field `effects` in `" + std::string(key) + "`");
    if (!effects->is_array()) return typeError(key, "a list of effects");
    for (const auto& item : *effects) {
        if (!item.is_string()) return typeError(key, "a list of effect names");
        e.effects.push_back(item.get<std::string>());
    }
    if (auto it = v.find("state"); it != v.end() && !it->is_null()) {
        auto s = readString(*it, key);
        if (!s) return s.error();
        e.state = *s;
    }
    if (auto it = v.find("radius"); it != v.end() && !it->is_null()) {
        auto r = readNumber(*it, key);
        if (!r) return r.error();
        e.radius = *r;
    }
    if (auto it = v.find("color"); it != v.end() && !it->is_null()) {
        auto c = readColor(*it, key);
        if (!c) return c.error();
        e.color = *c;
    }
    return e;
}

const std::vector<Field>& fields() {
    using D = WindowDefinition;
    static const std::vector<Field> table = {
        {"label", "", valueOf(&D::label, readString)},
        {"create", "", flag(&D::create)},
        {"url", "", valueOf(&D::url, readStartAddress)},
        {"userAgent", "user-agent", optionalText(&D::userAgent)},
        {"dragDropEnabled", "drag-drop-enabled", flag(&D::dragDropEnabled)},
        {"center", "", flag(&D::center)},
        {"x", "", optionalNumber(&D::x)},
        {"y", "", optionalNumber(&D::y)},
        {"width", "", number(&D::width)},
        {"height", "", number(&D::height)},
        {"minWidth", "min-width", optionalNumber(&D::minWidth)},
        {"minHeight", "min-height", optionalNumber(&D::minHeight)},
        {"maxWidth", "max-width", optionalNumber(&D::maxWidth)},
        {"maxHeight", "max-height", optionalNumber(&D::maxHeight)},
        {"preventOverflow", "prevent-overflow", optionalOf(&D::preventOverflow, readPreventOverflow)},
        {"resizable", "", flag(&D::resizable)},
        {"maximizable", "", flag(&D::maximizable)},
        {"minimizable", "", flag(&D::minimizable)},
        {"closable", "", flag(&D::closable)},
        {"title", "", valueOf(&D::title, readString)},
        {"fullscreen", "", flag(&D::fullscreen)},
        {"focus", "", flag(&D::focus)},
        {"focusable", "", flag(&D::focusable)},
        {"transparent", "", flag(&D::transparent)},
        {"maximized", "", flag(&D::maximized)},
        {"visible", "", flag(&D::visible)},
        {"decorations", "", flag(&D::decorations)},
        {"alwaysOnBottom", "always-on-bottom", flag(&D::alwaysOnBottom)},
        {"alwaysOnTop", "always-on-top", flag(&D::alwaysOnTop)},
        {"visibleOnAllWorkspaces", "visible-on-all-workspaces", flag(&D::visibleOnAllWorkspaces)},
        {"contentProtected", "content-protected", flag(&D::contentProtected)},
        {"skipTaskbar", "skip-taskbar", flag(&D::skipTaskbar)},
        {"windowClassname", "", optionalText(&D::windowClassname)},
        {"theme", "", optionalOf(&D::theme, readTheme)},
        {"titleBarStyle", "title-bar-style", valueOf(&D::titleBarStyle, readTitleBarStyle)},
        {"trafficLightPosition", "traffic-light-position", optionalOf(&D::trafficLightPosition, readPosition)},
        {"hiddenTitle", "hidden-title", flag(&D::hiddenTitle)},
        {"acceptFirstMouse", "accept-first-mouse", flag(&D::acceptFirstMouse)},
        {"tabbingIdentifier", "tabbing-identifier", optionalText(&D::tabbingIdentifier)},
        {"additionalBrowserArgs", "additional-browser-args", optionalText(&D::additionalBrowserArgs)},
        {"shadow", "", flag(&D::shadow)},
        {"windowEffects", "window-effects", optionalOf(&D::windowEffects, readEffects)},
        {"incognito", "", flag(&D::incognito)},
        {"parent", "", optionalText(&D::parent)},
        {"proxyUrl", "proxy-url", optionalText(&D::proxyUrl)},
        {"zoomHotkeysEnabled", "zoom-hotkeys-enabled", flag(&D::zoomHotkeysEnabled)},
        {"browserExtensionsEnabled", "browser-extensions-enabled", flag(&D::browserExtensionsEnabled)},
        {"useHttpsScheme", "use-https-scheme", flag(&D::useHttpsScheme)},
        {"devtools", "", optionalOf(&D::devtools, readBool)},
        {"backgroundColor", "background-color", optionalOf(&D::backgroundColor, readColor)},
        {"backgroundThrottling", "background-throttling", optionalOf(&D::backgroundThrottling, readThrottling)},
        {"javascriptDisabled", "javascript-disabled", flag(&D::javascriptDisabled)},
        {"allowLinkPreview", "allow-link-preview", flag(&D::allowLinkPreview)},
        {"disableInputAccessoryView", "disable-input-accessory-view", flag(&D::disableInputAccessoryView)},
    };
    return table;
}

}  // namespace

Result<WindowDefinition> readWindowDefinition(const json& object) {
    if (!object.is_object()) return fail("invalid type: expected a window definition object");
    const auto& table = fields();
    std::vector<bool> seen(table.size(), false);
    WindowDefinition definition;
    for (const auto& [key, value] : object.items()) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            const Field& field = table[i];
            if (key != field.key && (field.hyphenated.empty() || key != field.hyphenated)) continue;
            if (seen[i]) return fail("duplicate field `" + std::string(field.key) + "`");
            seen[i] = true;
            auto applied = field.set(definition, value, field.key);
            if (!applied) return applied.error();
            break;
        }
    }
    return definition;
}

}  // namespace porthole
