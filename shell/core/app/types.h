// Plain value types shared by the core and the backends.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace porthole {

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    std::string method;  // "GET", "POST", ...
    std::string url;     // canonical form, e.g. "porthole://localhost/index.html"
    std::vector<HttpHeader> headers;
    std::vector<std::uint8_t> body;

    // First header with this name, compared case-insensitively.
    std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::vector<HttpHeader> headers;
    std::vector<std::uint8_t> body;

    std::optional<std::string_view> header(std::string_view name) const;
    std::string bodyText() const { return std::string(body.begin(), body.end()); }
};

// Answers one scheme request. May be called later and from any thread; backends marshal the
// answer back to the thread that owns the web view. Call it exactly once.
using Responder = std::function<void(HttpResponse)>;

// Reads the body of a custom-scheme request, bounded by kMaxRequestBodyBytes. Nothing when the
// body could not be had whole (too large, or the engine's stream failed): the request has then
// been answered through `respond`.
using BodySource = std::function<std::optional<std::vector<std::uint8_t>>(const Responder& respond)>;

struct StartupScript {
    std::string source;
    bool mainFrameOnly = true;
};

enum class Theme { Light, Dark };

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
};

// Logical pixels to physical: multiplied by the scale factor and rounded to nearest.
PhysicalSize toPhysical(LogicalSize size, double scaleFactor);

enum class DragKind { Enter, Over, Drop, Leave };

struct DragEvent {
    DragKind kind = DragKind::Leave;
    std::vector<std::string> paths;  // Enter and Drop only
    double x = 0;                    // pointer relative to the client area (physical pixels)
    double y = 0;
};

struct Monitor {
    std::string name;
    PhysicalPosition position;
    PhysicalSize size;
    PhysicalPosition workAreaPosition;
    PhysicalSize workAreaSize;
    double scaleFactor = 1.0;
};

// RGBA pixels, rows top to bottom; the data is not owned (it lives in read-only program data).
struct Icon {
    const std::uint8_t* rgba = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

}  // namespace porthole
