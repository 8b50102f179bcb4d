#include "win32/window_icon.h"

#include <cstring>

#include "win32/wide_text.h"

namespace porthole::win32 {

Result<HICON> makeIcon(const Icon& icon) {
    if (!icon.rgba || icon.width == 0 || icon.height == 0) return fail("invalid icon: the icon has no pixels");
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(icon.width);
    header.bV5Height = -static_cast<LONG>(icon.height);  // rows top to bottom
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                     nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!color || !bits) return fail("invalid icon: " + errorText(GetLastError()));

    auto* pixels = static_cast<std::uint8_t*>(bits);
    const std::size_t count = static_cast<std::size_t>(icon.width) * icon.height;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* source = icon.rgba + i * 4;
        pixels[i * 4 + 0] = source[2];
        pixels[i * 4 + 1] = source[1];
        pixels[i * 4 + 2] = source[0];
        pixels[i * 4 + 3] = source[3];
    }
    HBITMAP mask = CreateBitmap(static_cast<int>(icon.width), static_cast<int>(icon.height), 1, 1, nullptr);

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON handle = CreateIconIndirect(&info);
    DWORD error = GetLastError();
    DeleteObject(color);
    if (mask) DeleteObject(mask);
    if (!handle) return fail("invalid icon: " + errorText(error));
    return handle;
}

}  // namespace porthole::win32
