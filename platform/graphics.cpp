/*
 * Keeps one process-wide registry of graphic factories, keyed by upper-case file extension and by
 * clipboard format, with PNG entered on first use. TPicture looks a format up there, builds a
 * fresh graphic from its factory and loads it, and only then replaces the graphic it holds.
 * TGraphic's file methods wrap a file stream around the stream methods each graphic overrides.
 * TPngImage checks the PNG header itself, caps the pixel count and decodes through WIC into 32-bit
 * BGRA. It then keeps the raw file bytes for saving and splits the pixels into packed BGR rows
 * plus a separate alpha plane.
 */
#include "platform/graphics.h"

#include <wincodec.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

void TGraphic::Assign(const TGraphic* source) {
    // The message names both classes, with "nil" standing in for a null source.
    throw EInvalidGraphicOperation(std::string("Cannot assign a ") + (source ? source->ClassName() : "nil") + " to a " +
                                   ClassName());
}

void TGraphic::Changed() {
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& name) {
    TFileStream f(name, fmOpenRead);
    LoadFromStream(f);
}

void TGraphic::SaveToFile(const std::string& name) {
    TFileStream f(name, fmCreate);
    SaveToStream(f);
}

void TSharedImage::Release() {
    // The count starts at zero, so an image never referenced is deleted by its first Release; two
    // References followed by two Releases delete it on the second.
    if (--FRefCount <= 0) delete this;
}

namespace {

struct TFileFormat {
    std::string Extension, Description, ClassName;
    TGraphicFactory Factory;
};
struct TClipboardFormat {
    UINT Format;
    std::string ClassName;
    TGraphicFactory Factory;
};
struct TFormats {
    std::vector<TFileFormat> Files;
    std::vector<TClipboardFormat> Clipboard;
};

// Built on the first call as a function-local static, so PNG is registered before any lookup and
// before any caller's own registration can replace it.
TFormats& Formats() {
    static TFormats formats = [] {
        TFormats f;
        f.Files.push_back(
            {"PNG", "Portable Network Graphics", "TPngImage", [] { return std::make_unique<TPngImage>(); }});
        return f;
    }();
    return formats;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string UpperFileExt(const std::string& name) {
    const auto dot = name.find_last_of('.');
    const auto sep = name.find_last_of("\\/:");
    // A separator after the last dot means the dot belongs to a folder name: "no_extension.d/file"
    // gives an empty result, while "C:\some.dir\Name.Prb" gives ".PRB".
    if (dot == std::string::npos || (sep != std::string::npos && sep > dot)) return "";
    return Upper(name.substr(dot));
}

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  const std::string& className, TGraphicFactory factory) {
    auto& files = Formats().Files;
    const std::string ext = Upper(extension);
    // Registering an extension already present replaces the earlier entry, so each extension maps
    // to one factory, the latest.
    files.erase(std::remove_if(files.begin(), files.end(), [&](const TFileFormat& f) { return f.Extension == ext; }),
                files.end());
    files.push_back({ext, description, className, std::move(factory)});
}

void TPicture::RegisterClipboardFormat(UINT format, const std::string& className, TGraphicFactory factory) {
    auto& clip = Formats().Clipboard;
    // Likewise one entry per clipboard format; a later registration wins.
    clip.erase(std::remove_if(clip.begin(), clip.end(), [&](const TClipboardFormat& f) { return f.Format == format; }),
               clip.end());
    clip.push_back({format, className, std::move(factory)});
}

void TPicture::UnregisterGraphicClass(const std::string& className) {
    auto& f = Formats();
    // Removes every file and clipboard entry made under that class name, the built-in PNG entry
    // too if "TPngImage" is passed.
    std::erase_if(f.Files, [&](const TFileFormat& x) { return x.ClassName == className; });
    std::erase_if(f.Clipboard, [&](const TClipboardFormat& x) { return x.ClassName == className; });
}

bool TPicture::SupportsClipboardFormat(UINT format) {
    for (const auto& f : Formats().Clipboard)
        if (f.Format == format) return true;
    return false;
}

std::string TPicture::FileFormatDescription(const std::string& extension) {
    const std::string ext = Upper(extension);
    for (const auto& f : Formats().Files)
        if (f.Extension == ext) return f.Description;
    return "";
}

std::string TPicture::GraphicFilter() {
    std::string out;
    for (const auto& f : Formats().Files) {
        if (!out.empty()) out += '|';
        std::string ext = f.Extension;
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Extensions are stored upper case but shown lower case, so the PNG entry yields "Portable
        // Network Graphics (*.png)|*.png".
        out += f.Description + " (*." + ext + ")|*." + ext;
    }
    return out;
}

void TPicture::LoadFromFile(const std::string& name) {
    std::string ext = UpperFileExt(name);
    // Drops the dot so ".PNG" matches the stored "PNG"; a name without an extension gives an empty
    // key.
    const std::string key = ext.empty() ? "" : ext.substr(1);
    for (const auto& f : Formats().Files) {
        if (f.Extension != key) continue;
        // The new graphic loads before it is moved in, so a throwing load leaves the previously
        // held graphic in place.
        auto graphic = f.Factory();
        graphic->LoadFromFile(name);
        FGraphic = std::move(graphic);
        return;
    }
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The message shows the extension lower case with its dot, as "(.prb)", and is empty between
    // the brackets when the name has none.
    throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
}

void TPicture::LoadFromClipboardFormat(UINT format, HANDLE data, HPALETTE palette) {
    for (const auto& f : Formats().Clipboard) {
        if (f.Format != format) continue;
        auto graphic = f.Factory();
        graphic->LoadFromClipboardFormat(format, data, palette);
        FGraphic = std::move(graphic);
        return;
    }
    throw EInvalidGraphic("Unsupported clipboard format");
}

namespace {

// Owns one COM reference and releases it on scope exit; operator& exposes the inner pointer so
// creation calls can fill it as an out parameter.
template <class T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr() {
        if (p) p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
};

std::uint32_t Be32(const std::uint8_t* p) {
    // Reads a big-endian 32-bit value, the byte order of PNG header fields.
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// 256 MiB of decoded 32-bit pixels, for example 8192 by 8192.
constexpr std::uint64_t kMaxPngBytes = 256ull * 1024 * 1024;

[[noreturn]] void BadPng() { throw EInvalidGraphic("PNG image is invalid"); }

}  // namespace

void TPngImage::LoadFromStream(TStream& stream) {
    const std::int64_t n = stream.Remaining();
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes is the smallest file holding the signature, the header chunk's length and type, its
    // 13 data bytes and its CRC; width and height sit at offsets 16 and 20, bit depth and colour
    // type at 24 and 25.
    if (n < 33) BadPng();
    std::vector<std::uint8_t> file(static_cast<std::size_t>(n));
    stream.ReadBuffer(file.data(), n);
    if (!std::equal(signature, signature + 8, file.begin()) || std::memcmp(file.data() + 12, "IHDR", 4) != 0) BadPng();
    const std::uint32_t w = Be32(&file[16]), h = Be32(&file[20]);
    if (w == 0 || h == 0 || w > 65535 || h > 65535) BadPng();
    // Decoded pixels are held as 32 bits; a forged size must not reserve, or
    // wrap the 32-bit size arithmetic to, more than any real skin needs.
    if (static_cast<std::uint64_t>(w) * h * 4 > kMaxPngBytes) BadPng();

    // COM is balanced only when initialising succeeded, which includes the already-initialised
    // result; the COM pointers live in the inner block so they are all released before
    // CoUninitialize.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
    HRESULT hr;
    {
        ComPtr<IWICImagingFactory> factory;
        ComPtr<IWICStream> wicStream;
        ComPtr<IWICBitmapDecoder> decoder;
        ComPtr<IWICBitmapFrameDecode> frame;
        ComPtr<IWICBitmapSource> converted;
        hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory));
        if (SUCCEEDED(hr)) hr = factory->CreateStream(&wicStream);
        if (SUCCEEDED(hr)) hr = wicStream->InitializeFromMemory(file.data(), static_cast<DWORD>(file.size()));
        if (SUCCEEDED(hr))
            hr = factory->CreateDecoderFromStream(wicStream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
        if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
        if (SUCCEEDED(hr)) hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.p, &converted);
        UINT cw = 0, ch = 0;
        if (SUCCEEDED(hr)) hr = converted->GetSize(&cw, &ch);
        // A decoded size other than the header's would not match the buffer sized from the header,
        // so it counts as failure.
        if (SUCCEEDED(hr) && (cw != w || ch != h)) hr = E_FAIL;
        if (SUCCEEDED(hr)) hr = converted->CopyPixels(nullptr, w * 4, static_cast<UINT>(bgra.size()), bgra.data());
    }
    if (SUCCEEDED(init)) CoUninitialize();
    if (FAILED(hr)) BadPng();

    // Members change only after every check and the decode succeed, so a rejected file leaves the
    // image as it was, empty if it was new.
    FFile = std::move(file);
    FWidth = static_cast<int>(w);
    FHeight = static_cast<int>(h);
    FBitDepth = FFile[24];
    FColorType = FFile[25];
    // Colour types 4 and 6 carry an alpha channel; for the others the alpha plane stays empty and
    // AlphaScanline returns null.
    const bool alpha = FColorType == 4 || FColorType == 6;
    FBGR.resize(static_cast<std::size_t>(w) * h * 3);
    FAlpha.assign(alpha ? static_cast<std::size_t>(w) * h : 0, 0);
    for (std::size_t i = 0, n4 = bgra.size() / 4; i < n4; ++i) {
        FBGR[i * 3] = bgra[i * 4];
        FBGR[i * 3 + 1] = bgra[i * 4 + 1];
        FBGR[i * 3 + 2] = bgra[i * 4 + 2];
        if (alpha) FAlpha[i] = bgra[i * 4 + 3];
    }
    Changed();
}

void TPngImage::SaveToStream(TStream& stream) {
    // Writes back the original file bytes unchanged; an image never loaded writes nothing.
    if (!FFile.empty()) stream.WriteBuffer(FFile.data(), static_cast<std::int64_t>(FFile.size()));
}

void TPngImage::Draw(TCanvas& canvas, const RECT& rect) {
    if (Empty()) return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = FWidth;
    bi.bmiHeader.biHeight = -FHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    // DIB rows are padded to four bytes: a width of 3 needs 9 bytes, rounded to 12; the negative
    // height makes row 0 the top.
    const int wb = (FWidth * 3 + 3) & ~3;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(wb) * FHeight);
    for (int y = 0; y < FHeight; ++y) std::memcpy(&rows[static_cast<std::size_t>(y) * wb], Scanline(y), FWidth * 3);
    canvas.Changing();  // a bitmap's kept canvas makes its shared pixels private first
    HDC dc = canvas.Handle();
    // The old mode is restored only when reading it succeeded, since a zero return leaves nothing
    // to restore.
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    // The raster operation comes from the canvas's copy mode, so SRCINVERT XORs the picture onto
    // what is already there.
    StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, FWidth, FHeight,
                  rows.data(), &bi, DIB_RGB_COLORS, canvas.CopyMode());
    if (oldMode) SetStretchBltMode(dc, oldMode);
}

void TPngImage::LoadFromClipboardFormat(UINT, HANDLE, HPALETTE) {
    throw EInvalidGraphicOperation("Cannot load a PNG image from the clipboard");
}

void TPngImage::SaveToClipboardFormat(UINT&, HANDLE&, HPALETTE&) {
    throw EInvalidGraphicOperation("Cannot copy a PNG image to the clipboard");
}
