/*
 * Saves a blue-green-red pixel buffer as a PNG through the Windows Imaging Component, and grabs a
 * screen rectangle into exactly that layout. SavePng chains its steps so that each call runs only
 * while hr still holds success: the first failure skips the rest. It then releases every object it
 * obtained, in reverse order. CaptureScreen blits the screen into a 24-bit top-down DIB section
 * and copies the section's bits out.
 */
#include "platform/png_writer.h"

#include <wincodec.h>

bool SavePng(const std::string& path, const std::vector<BYTE>& bgr, int w, int h, int stride) {
    std::wstring wpath(path.begin(), path.end());
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr)) hr = factory->CreateStream(&stream);
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(wpath.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(hr)) hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
    if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
    if (SUCCEEDED(hr)) hr = frame->SetSize(static_cast<UINT>(w), static_cast<UINT>(h));
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    // SetPixelFormat may substitute the nearest format the encoder supports; any other format
    // would misread the buffer, so it counts as failure.
    if (SUCCEEDED(hr) && format != GUID_WICPixelFormat24bppBGR) hr = E_FAIL;
    // The whole vector is passed as the buffer, from which the encoder reads h rows of stride
    // bytes each.
    if (SUCCEEDED(hr))
        hr = frame->WritePixels(static_cast<UINT>(h), static_cast<UINT>(stride), static_cast<UINT>(bgr.size()),
                                const_cast<BYTE*>(bgr.data()));
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    if (frame) frame->Release();
    if (encoder) encoder->Release();
    if (stream) stream->Release();
    if (factory) factory->Release();
    return SUCCEEDED(hr);
}

std::vector<BYTE> CaptureScreen(const RECT& area, int& stride) {
    const int w = area.right - area.left, h = area.bottom - area.top;
    // DIB rows are padded to a multiple of 4 bytes: w = 5 gives 15 bytes, rounded up to 16. stride
    // is set even when the area is empty and nothing is returned.
    stride = (w * 3 + 3) & ~3;
    if (w <= 0 || h <= 0) return {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top-down, as the encoder wants the rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(screen);
    std::vector<BYTE> pixels;
    if (bmp && dc) {
        HGDIOBJ old = SelectObject(dc, bmp);
        BitBlt(dc, 0, 0, w, h, screen, area.left, area.top, SRCCOPY);
        // GdiFlush makes sure the blit has reached the section's bits before they are copied.
        GdiFlush();
        pixels.assign(static_cast<const BYTE*>(bits), static_cast<const BYTE*>(bits) + stride * h);
        SelectObject(dc, old);
    }
    if (dc) DeleteDC(dc);
    if (bmp) DeleteObject(bmp);
    ReleaseDC(nullptr, screen);
    return pixels;
}
