#include "core/commands/image_plugin.h"

#include "core/commands/arguments.h"
#include "core/commands/image_source.h"

namespace porthole::commands {
namespace {

using nlohmann::json;

Result<std::vector<std::uint8_t>> bytesOf(const CommandCall& call, std::string_view name, const json& value) {
    if (!value.is_array()) return fail(argumentError(call, name, "expected a list of bytes"));
    if (value.size() > kMaxEncodedImageBytes) return fail(argumentError(call, name, "too many bytes"));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(value.size());
    for (const auto& item : value) {
        if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255)
            return fail(argumentError(call, name, "expected a list of bytes"));
        bytes.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
    }
    return bytes;
}

Result<std::uint32_t> imageRid(const CommandCall& call) { return idArgument(call, "rid"); }

}  // namespace

Result<std::vector<std::uint8_t>> bytesArgument(const CommandCall& call, std::string_view name) {
    auto value = anyArgument(call, name);
    if (!value) return value.error();
    return bytesOf(call, name, *value);
}

Result<std::shared_ptr<const RgbaImage>> imageArgument(const CommandCall& call, std::string_view name,
                                                       const ResourceTable& resources, const Backend& backend) {
    const json& args = call.args();
    if (!args.is_object()) return std::shared_ptr<const RgbaImage>();
    auto it = args.find(name);
    return imageValue(call, name, it == args.end() ? nullptr : &*it, resources, backend);
}

Result<std::shared_ptr<const RgbaImage>> imageValue(const CommandCall& call, std::string_view name,
                                                    const nlohmann::json* it, const ResourceTable& resources,
                                                    const Backend& backend) {
    if (!it || it->is_null()) return std::shared_ptr<const RgbaImage>();
    if (it->is_number_unsigned()) {
        if (it->get<std::uint64_t>() > UINT32_MAX) return fail(resourceNotFound(UINT32_MAX));
        auto rid = static_cast<std::uint32_t>(it->get<std::uint64_t>());
        auto image = resources.getAs<ImageResource>(call.webviewLabel, rid, "an image");
        if (!image) return image.error();
        return (*image)->image();
    }
    Result<RgbaImage> decoded = fail("");
    if (it->is_string()) {
        decoded = decodeImageFile(backend, it->get<std::string>());
    } else if (it->is_array()) {
        auto bytes = bytesOf(call, name, *it);
        if (!bytes) return bytes.error();
        decoded = decodeImageBytes(backend, *bytes);
    } else {
        return fail(argumentError(call, name, "expected an image, a path or image bytes"));
    }
    if (!decoded) return decoded.error();
    return std::make_shared<const RgbaImage>(std::move(decoded).value());
}

CommandResult ImagePlugin::add(const CommandCall& call, Result<RgbaImage> image) {
    if (!image) return image.error();
    return json(resources_.add(call.webviewLabel, std::make_shared<ImageResource>(std::move(image).value())));
}

bool ImagePlugin::run(const CommandCall& call, const bridge::InvokeResponder& respond) {
    if (call.command == "rgba") {
        // The pixels go back as raw bytes, not as a list of numbers.
        auto rid = imageRid(call);
        if (!rid) {
            respond(bridge::InvokeResponse::failure(rid.message()));
            return true;
        }
        auto image = resources_.getAs<ImageResource>(call.webviewLabel, *rid, "an image");
        if (!image) {
            respond(bridge::InvokeResponse::failure(image.message()));
            return true;
        }
        respond(bridge::InvokeResponse::bytes((*image)->image()->rgba));
        return true;
    }
    auto result = runJson(call);
    if (!result) return false;
    if (result->ok()) {
        respond(bridge::InvokeResponse::success(std::move(*result).value()));
    } else {
        respond(bridge::InvokeResponse::failure(result->message()));
    }
    return true;
}

std::optional<CommandResult> ImagePlugin::runJson(const CommandCall& call) {
    const std::string_view command = call.command;
    if (command == "new") {
        auto rgba = bytesArgument(call, "rgba");
        if (!rgba) return CommandResult(rgba.error());
        auto width = idArgument(call, "width");
        if (!width) return CommandResult(width.error());
        auto height = idArgument(call, "height");
        if (!height) return CommandResult(height.error());
        return add(call, imageFromRgba(std::move(rgba).value(), *width, *height));
    }
    if (command == "from_bytes") {
        auto bytes = bytesArgument(call, "bytes");
        if (!bytes) return CommandResult(bytes.error());
        return add(call, decodeImageBytes(backend_, *bytes));
    }
    if (command == "from_path") {
        auto path = stringArgument(call, "path");
        if (!path) return CommandResult(path.error());
        return add(call, decodeImageFile(backend_, *path));
    }
    if (command == "size") {
        auto rid = imageRid(call);
        if (!rid) return CommandResult(rid.error());
        auto image = resources_.getAs<ImageResource>(call.webviewLabel, *rid, "an image");
        if (!image) return CommandResult(image.error());
        return json{{"width", (*image)->image()->width}, {"height", (*image)->image()->height}};
    }
    return std::nullopt;
}

}  // namespace porthole::commands
