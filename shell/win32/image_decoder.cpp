// PNG and ICO decoding with the Windows Imaging Component. The decoder is created for the expected
// container format (never picked by sniffing) and a frame's size is checked before its pixels are
// copied.
#include <wincodec.h>
#include <wrl/client.h>

#include "core/commands/image_source.h"
#include "win32/backend.h"
#include "win32/wide_text.h"

namespace porthole::win32 {

using Microsoft::WRL::ComPtr;

Result<RgbaImage> Win32Backend::decodeImage(ImageFormat format, const std::vector<std::uint8_t>& bytes) const {
    // The web view initialises COM on this thread; a decode before any web view must not depend on it.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComPtr<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
    if (FAILED(hr)) return fail("the imaging component is not available: " + hresultText(hr));
    ComPtr<IWICStream> stream;
    if (FAILED(hr = factory->CreateStream(&stream)) ||
        FAILED(hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))))
        return fail("cannot read the image: " + hresultText(hr));
    ComPtr<IWICBitmapDecoder> decoder;
    const GUID& container = format == ImageFormat::Png ? GUID_ContainerFormatPng : GUID_ContainerFormatIco;
    if (FAILED(hr = factory->CreateDecoder(container, nullptr, &decoder)) ||
        FAILED(hr = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)))
        return fail("cannot decode the image: " + hresultText(hr));

    // An ICO holds several pictures: the largest one is used.
    UINT frames = 0;
    decoder->GetFrameCount(&frames);
    ComPtr<IWICBitmapFrameDecode> best;
    UINT bestWidth = 0, bestHeight = 0;
    for (UINT i = 0; i < frames; ++i) {
        ComPtr<IWICBitmapFrameDecode> frame;
        UINT width = 0, height = 0;
        if (FAILED(decoder->GetFrame(i, &frame)) || FAILED(frame->GetSize(&width, &height))) continue;
        if (std::uint64_t(width) * height > std::uint64_t(bestWidth) * bestHeight) {
            best = frame;
            bestWidth = width;
            bestHeight = height;
        }
    }
    if (!best) return fail("cannot decode the image: no picture");
    if (bestWidth > commands::kMaxImageSide || bestHeight > commands::kMaxImageSide)
        return fail("image is too large: " + std::to_string(bestWidth) + "x" + std::to_string(bestHeight));

    ComPtr<IWICFormatConverter> converter;
    if (FAILED(hr = factory->CreateFormatConverter(&converter)) ||
        FAILED(hr = converter->Initialize(best.Get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr,
                                          0.0, WICBitmapPaletteTypeCustom)))
        return fail("cannot convert the image: " + hresultText(hr));
    RgbaImage image;
    image.width = bestWidth;
    image.height = bestHeight;
    image.rgba.resize(std::size_t{4} * bestWidth * bestHeight);
    if (FAILED(hr = converter->CopyPixels(nullptr, bestWidth * 4, static_cast<UINT>(image.rgba.size()),
                                          image.rgba.data())))
        return fail("cannot decode the image: " + hresultText(hr));
    return image;
}

}  // namespace porthole::win32
