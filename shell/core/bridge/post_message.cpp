#include "core/bridge/post_message.h"

#include <limits>

#include "core/bridge/json_text.h"
#include "core/names.h"

namespace porthole::bridge {
namespace {

using nlohmann::json;

std::string missingField(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

std::string invalidType(std::string_view name, std::string_view expected) {
    return "invalid type for `" + std::string(name) + "`: expected " + std::string(expected);
}

Result<std::uint32_t> callbackId(const json& message, const char* name) {
    auto it = message.find(name);
    if (it == message.end()) return fail(missingField(name));
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
        return fail(invalidType(name, "an unsigned 32-bit integer"));
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

Result<std::string> text(const json& message, std::string_view name) {
    auto it = message.find(name);
    if (it == message.end()) return fail(missingField(name));
    if (!it->is_string()) return fail(invalidType(name, "a string"));
    return it->get<std::string>();
}

}  // namespace

Result<InvokeRequest> parsePostMessage(std::string_view messageText, std::string_view sourceUrl) {
    auto parsed = parsePageJson(messageText);
    if (!parsed) return parsed.error();
    json message = std::move(parsed).value();
    if (!message.is_object()) return fail("invalid type: expected a bridge message object");

    InvokeRequest request;
    auto command = text(message, "cmd");
    if (!command) return command.error();
    request.command = std::move(command).value();

    auto callback = callbackId(message, "callback");
    if (!callback) return callback.error();
    request.callback = *callback;
    auto error = callbackId(message, "error");
    if (!error) return error.error();
    request.error = *error;

    auto payload = message.find("payload");
    request.body = payload == message.end() ? json::object() : std::move(*payload);

    if (auto options = message.find("options"); options != message.end() && !options->is_null()) {
        if (!options->is_object()) return fail(invalidType("options", "an object"));
        if (auto headers = options->find("headers"); headers != options->end() && !headers->is_null()) {
            if (!headers->is_object()) return fail(invalidType("options.headers", "an object"));
            for (const auto& [name, value] : headers->items()) {
                if (!value.is_string()) return fail(invalidType("options.headers", "texts as header values"));
                request.headers.push_back(HttpHeader{name, value.get<std::string>()});
            }
        }
    }

    auto key = text(message, names::kInvokeKeyMember);
    if (!key) return key.error();
    request.invokeKey = std::move(key).value();

    auto source = url::parse(sourceUrl);
    if (!source) return fail("the message's source is not a valid URL");
    request.pageUrl = std::move(source).value();
    return request;
}

}  // namespace porthole::bridge
