// Reading a bridge call from a POST on the IPC scheme.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/app/types.h"
#include "core/bridge/invoke.h"
#include "core/result.h"
#include "core/url/url.h"

namespace porthole::bridge {

// A bridge call read from its request's method, address and headers, its body still to come.
struct IpcCall {
    InvokeRequest request;  // `body` and `headers` not yet filled in
    bool jsonBody = false;  // the body is JSON text; otherwise it is passed on as bytes
};

// A page sends the same Origin with every call: the last one parsed is kept with its URL.
class OriginMemo {
public:
    Result<url::Url> parse(std::string_view origin);

private:
    std::string text_;
    url::Url url_;
    bool filled_ = false;
};

// Checks, in order: command (the percent-decoded path), content type, invoke key, Origin,
// callback id, error id, then whether the content type is one the bridge reads. The first failure
// ends parsing; its message goes back to the page.
Result<IpcCall> parseIpcHead(const HttpRequest& head, OriginMemo* origins = nullptr);

// The body of a call whose head has been read: bytes as they are, or JSON text parsed (an empty
// body is an empty object).
Result<void> setIpcBody(IpcCall& call, std::vector<std::uint8_t> body);

// The whole request: its head, then its body; the call gets a copy of the request's headers.
Result<InvokeRequest> parseIpcRequest(const HttpRequest& request);

// Header values as the bridge accepts them: visible ASCII, space and tab.
bool isVisibleAscii(std::string_view value);

// A decimal unsigned 32-bit number, digits only.
std::optional<std::uint32_t> parseDecimalId(std::string_view text);

// The lower-case "type/subtype" of a media type ("text/plain; charset=utf-8" -> "text/plain"),
// or nothing when the text is not a media type.
std::optional<std::string> mediaTypeEssence(std::string_view text);

}  // namespace porthole::bridge
