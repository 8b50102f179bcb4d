// PNG and ICO decoding with gdk-pixbuf. Only the loader of the expected format is used, never one
// picked by sniffing, and a picture that declares more pixels than the core allows is refused
// before its pixels are allocated.
#include <cstring>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "core/commands/image_source.h"
#include "gtk/backend.h"

namespace porthole::gtk {
namespace {

struct SizeCheck {
    bool tooLarge = false;
    int width = 0;
    int height = 0;
};

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* check = static_cast<SizeCheck*>(data);
    check->width = width;
    check->height = height;
    if (width <= 0 || height <= 0 || width > static_cast<int>(commands::kMaxImageSide) ||
        height > static_cast<int>(commands::kMaxImageSide)) {
        check->tooLarge = true;
        // Shrinks the allocation to nothing; the result is refused below.
        gdk_pixbuf_loader_set_size(loader, 1, 1);
    }
}

std::string errorText(GError* error) {
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

}  // namespace

Result<RgbaImage> GtkBackend::decodeImage(ImageFormat format, const std::vector<std::uint8_t>& bytes) const {
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format == ImageFormat::Png ? "png" : "ico", &error);
    if (!loader) return fail("no image loader for this format: " + errorText(error));
    SizeCheck check;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &check);
    bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error);
    bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
    if (!written || !closed) {
        std::string text = errorText(error);
        g_object_unref(loader);
        return fail("cannot decode the image: " + text);
    }
    if (check.tooLarge) {
        g_object_unref(loader);
        return fail("image is too large: " + std::to_string(check.width) + "x" + std::to_string(check.height));
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!pixbuf) {
        g_object_unref(loader);
        return fail("cannot decode the image: no picture");
    }
    // Straight RGBA, whatever the loader produced (RGB without alpha gets an opaque alpha).
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    g_object_unref(loader);
    if (!rgba) return fail("cannot decode the image: out of memory");
    RgbaImage image;
    image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
    image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
    image.rgba.resize(std::size_t{4} * image.width * image.height);
    for (std::uint32_t row = 0; row < image.height; ++row)
        std::memcpy(image.rgba.data() + std::size_t{4} * image.width * row, pixels + std::size_t(stride) * row,
                    std::size_t{4} * image.width);
    g_object_unref(rgba);
    return image;
}

}  // namespace porthole::gtk
