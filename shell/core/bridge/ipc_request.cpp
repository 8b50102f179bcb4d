#include "core/bridge/ipc_request.h"

#include <algorithm>

#include "core/bridge/json_text.h"
#include "core/names.h"
#include "core/url/code_points.h"

namespace porthole::bridge {
namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kJson = "application/json";

bool isTokenChar(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void skipSpace(std::string_view text, std::size_t& i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
}

std::size_t tokenEnd(std::string_view text, std::size_t i) {
    while (i < text.size() && isTokenChar(text[i])) ++i;
    return i;
}

// The path of a canonical "<scheme>://localhost/<path>" address, without query and fragment.
std::string_view requestPath(std::string_view url) {
    // Two single-character searches: find_first_of searches its set once for every character.
    url = url.substr(0, std::min(url.find('?'), url.find('#')));
    auto authority = url.find("://");
    std::size_t from = authority == std::string_view::npos ? 0 : authority + 3;
    auto slash = url.find('/', from);
    if (slash == std::string_view::npos) return {};
    return url.substr(slash);
}

std::string missing(std::string_view header) { return "missing " + std::string(header) + " header"; }
std::string notString(std::string_view header) { return std::string(header) + " header value must be a string"; }

Result<std::string_view> requiredText(std::optional<std::string_view> value, std::string_view header) {
    if (!value) return fail(missing(header));
    if (!isVisibleAscii(*value)) return fail(notString(header));
    return *value;
}

Result<std::uint32_t> requiredId(std::optional<std::string_view> value, std::string_view header) {
    auto text = requiredText(value, header);
    if (!text) return text.error();
    auto id = parseDecimalId(*text);
    if (!id) return fail(std::string(header) + " header value must be a numeric string");
    return *id;
}

// The headers a call is read from, each the first of its name, found in one pass.
struct CallHeaders {
    std::optional<std::string_view> contentType;
    std::optional<std::string_view> invokeKey;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> callback;
    std::optional<std::string_view> error;
};

CallHeaders callHeaders(const HttpRequest& head) {
    CallHeaders found;
    const std::pair<std::string_view, std::optional<std::string_view>*> wanted[] = {
        {"Content-Type", &found.contentType},    {names::kInvokeKeyHeader, &found.invokeKey},
        {"Origin", &found.origin},               {names::kCallbackHeader, &found.callback},
        {names::kErrorHeader, &found.error},
    };
    for (const HttpHeader& header : head.headers) {
        for (const auto& [name, slot] : wanted) {
            // The page writes the names as the bridge spells them; any other case still matches.
            if (!*slot && (header.name == name || url::detail::equalsIgnoringAsciiCase(header.name, name))) {
                *slot = header.value;
                break;
            }
        }
    }
    return found;
}

}  // namespace

bool isVisibleAscii(std::string_view value) {
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7e)) return false;
    }
    return true;
}

std::optional<std::uint32_t> parseDecimalId(std::string_view text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<std::string> mediaTypeEssence(std::string_view text) {
    std::size_t i = 0;
    skipSpace(text, i);
    std::size_t typeEnd = tokenEnd(text, i);
    if (typeEnd == i || typeEnd >= text.size() || text[typeEnd] != '/') return std::nullopt;
    std::size_t subtypeEnd = tokenEnd(text, typeEnd + 1);
    if (subtypeEnd == typeEnd + 1) return std::nullopt;
    std::string essence;
    for (char c : text.substr(i, subtypeEnd - i)) essence += lower(c);

    // Parameters: *( OWS ";" OWS name "=" ( token / quoted-string ) ), a trailing ";" allowed.
    i = subtypeEnd;
    while (true) {
        skipSpace(text, i);
        if (i == text.size()) break;
        if (text[i] != ';') return std::nullopt;
        ++i;
        skipSpace(text, i);
        if (i == text.size()) break;
        if (text[i] == ';') continue;
        std::size_t nameEnd = tokenEnd(text, i);
        if (nameEnd == i || nameEnd >= text.size() || text[nameEnd] != '=') return std::nullopt;
        i = nameEnd + 1;
        if (i < text.size() && text[i] == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            if (i >= text.size()) return std::nullopt;
            ++i;
        } else {
            std::size_t valueEnd = tokenEnd(text, i);
            if (valueEnd == i) return std::nullopt;
            i = valueEnd;
        }
    }
    return essence;
}

Result<url::Url> OriginMemo::parse(std::string_view origin) {
    if (filled_ && origin == text_) return url_;
    auto parsed = url::parse(origin);
    if (!parsed) return parsed;
    text_ = std::string(origin);
    url_ = *parsed;
    filled_ = true;
    return parsed;
}

Result<IpcCall> parseIpcHead(const HttpRequest& head, OriginMemo* origins) {
    IpcCall call;
    InvokeRequest& parsed = call.request;

    std::string_view path = requestPath(head.url);
    if (!path.empty()) path.remove_prefix(1);
    parsed.command = url::percentDecodeUtf8Lossy(path);

    const CallHeaders headers = callHeaders(head);
    // The page sends the bare type, which is its own essence; any other spelling is parsed. A
    // type the bridge does not read is refused once the other headers have been checked.
    std::optional<std::string> unsupportedType;
    if (const auto& header = headers.contentType; header && *header == kJson) {
        call.jsonBody = true;
    } else if (header && *header != kOctetStream) {
        if (!isVisibleAscii(*header)) return fail("unknown content type");
        auto essence = mediaTypeEssence(*header);
        if (!essence) return fail("unknown content type");
        if (*essence == kJson) {
            call.jsonBody = true;
        } else if (*essence != kOctetStream) {
            unsupportedType = std::move(*essence);
        }
    }

    auto key = requiredText(headers.invokeKey, names::kInvokeKeyHeader);
    if (!key) return key.error();
    parsed.invokeKey = std::string(*key);

    const auto& origin = headers.origin;
    if (!origin) return fail("missing Origin header");
    if (!isVisibleAscii(*origin)) return fail("Origin header value must be a string");
    auto pageUrl = origins ? origins->parse(*origin) : url::parse(*origin);
    if (!pageUrl) return fail("Origin header is not a valid URL");
    parsed.pageUrl = std::move(pageUrl).value();

    auto callback = requiredId(headers.callback, names::kCallbackHeader);
    if (!callback) return callback.error();
    parsed.callback = *callback;
    auto error = requiredId(headers.error, names::kErrorHeader);
    if (!error) return error.error();
    parsed.error = *error;

    if (unsupportedType) return fail("content type " + *unsupportedType + " is not implemented");
    return call;
}

Result<void> setIpcBody(IpcCall& call, std::vector<std::uint8_t> body) {
    if (!call.jsonBody) {
        call.request.body = std::move(body);
        return {};
    }
    // No body, or the empty object of a call without arguments (the usual case): no parser needed.
    if (body.empty() || (body.size() == 2 && body[0] == '{' && body[1] == '}')) {
        call.request.body = nlohmann::json::object();
        return {};
    }
    auto value = parsePageJson(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    if (!value) return value.error();
    call.request.body = std::move(value).value();
    return {};
}

Result<InvokeRequest> parseIpcRequest(const HttpRequest& request) {
    auto call = parseIpcHead(request);
    if (!call) return call.error();
    if (auto body = setIpcBody(*call, request.body); !body) return body.error();
    call->request.headers = request.headers;
    return std::move(call->request);
}

}  // namespace porthole::bridge
