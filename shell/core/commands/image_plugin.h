// The image plugin: decoded pictures held by the shell as resources.
//
//   new        { rgba: bytes, width, height } -> rid
//   from_bytes { bytes: PNG or ICO }          -> rid
//   from_path  { path: absolute path }        -> rid
//   rgba       { rid }                        -> raw RGBA bytes
//   size       { rid }                        -> { width, height }
//
// Bytes arrive as a list of numbers 0..255. Other plugins take an "image argument" in the same
// three forms: a resource id, a path (text) or encoded bytes.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "core/app/backend.h"
#include "core/commands/plugin.h"
#include "core/commands/resource_table.h"

namespace porthole::commands {

class ImageResource final : public Resource {
public:
    explicit ImageResource(RgbaImage image) : image_(std::make_shared<const RgbaImage>(std::move(image))) {}
    std::string_view kindName() const override { return "an image"; }
    const std::shared_ptr<const RgbaImage>& image() const { return image_; }

private:
    std::shared_ptr<const RgbaImage> image_;
};

// A list of numbers 0..255.
Result<std::vector<std::uint8_t>> bytesArgument(const CommandCall& call, std::string_view name);

// The image named by an image argument; nothing when the argument is absent or null. `value` is
// the argument itself, found under `name` (for error texts).
Result<std::shared_ptr<const RgbaImage>> imageValue(const CommandCall& call, std::string_view name,
                                                    const nlohmann::json* value, const ResourceTable& resources,
                                                    const Backend& backend);
Result<std::shared_ptr<const RgbaImage>> imageArgument(const CommandCall& call, std::string_view name,
                                                       const ResourceTable& resources, const Backend& backend);

class ImagePlugin final : public Plugin {
public:
    ImagePlugin(ResourceTable& resources, const Backend& backend) : resources_(resources), backend_(backend) {}
    std::string_view name() const override { return "image"; }
    bool run(const CommandCall& call, const bridge::InvokeResponder& respond) override;

private:
    std::optional<CommandResult> runJson(const CommandCall& call);
    CommandResult add(const CommandCall& call, Result<RgbaImage> image);

    ResourceTable& resources_;
    const Backend& backend_;
};


}  // namespace porthole::commands
