#pragma once
// The graphic base class, the reference-counted shared image, pictures and the
// picture loader registry (by file extension and clipboard format), and a PNG
// image decoded through the imaging component.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/graphic_errors.h"
#include "platform/streams.h"

class TGraphic {
public:
    TGraphic() = default;
    virtual ~TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    // The default refuses; graphics that can take another's content override it.
    virtual void Assign(const TGraphic* source);
    virtual void Changed();
    virtual void Draw(TCanvas& canvas, const RECT& rect) = 0;
    virtual bool Empty() const = 0;
    virtual int Height() const = 0;
    virtual HPALETTE Palette() { return nullptr; }
    virtual int Width() const = 0;
    virtual void ReadData(TStream& stream) { LoadFromStream(stream); }
    virtual void SetHeight(int height) = 0;
    virtual void SetPalette(HPALETTE) {}
    virtual void SetWidth(int width) = 0;
    virtual void WriteData(TStream& stream) { SaveToStream(stream); }
    virtual void LoadFromFile(const std::string& name);
    virtual void SaveToFile(const std::string& name);
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    virtual void LoadFromClipboardFormat(UINT format, HANDLE data, HPALETTE palette) = 0;
    virtual void SaveToClipboardFormat(UINT& format, HANDLE& data, HPALETTE& palette) = 0;
    virtual const char* ClassName() const = 0;

    std::function<void(TGraphic*)> OnChange;
};

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

// Image data shared by graphics that were assigned from one another; the count
// decides when a writer must copy first.
class TSharedImage {
public:
    virtual ~TSharedImage() = default;
    void Reference() { ++FRefCount; }
    // Frees the image when the last reference goes.
    void Release();
    int RefCount() const { return FRefCount; }

private:
    int FRefCount = 0;
};

class TPicture {
public:
    TPicture() = default;
    ~TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    TGraphic* Graphic() const { return FGraphic.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> graphic) { FGraphic = std::move(graphic); }
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }

    // Raises EInvalidGraphic for an extension no graphic class reads.
    void LoadFromFile(const std::string& name);
    void LoadFromClipboardFormat(UINT format, HANDLE data, HPALETTE palette);

    // Extensions without the dot, any case.
    static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                   const std::string& className, TGraphicFactory factory);
    static void RegisterClipboardFormat(UINT format, const std::string& className, TGraphicFactory factory);
    static void UnregisterGraphicClass(const std::string& className);
    static bool SupportsClipboardFormat(UINT format);
    static std::string FileFormatDescription(const std::string& extension);
    // "Description (*.ext)|*.ext" pairs joined by '|', as file dialogs take them.
    static std::string GraphicFilter();

private:
    std::unique_ptr<TGraphic> FGraphic;
};

// Upper-case extension of a file name with its dot (".PNG"); empty when none.
std::string UpperFileExt(const std::string& name);

// A PNG picture. Header values come from the file; pixels are decoded by the
// platform's imaging component.
class TPngImage : public TGraphic {
public:
    void Draw(TCanvas& canvas, const RECT& rect) override;
    bool Empty() const override { return FWidth == 0; }
    int Height() const override { return FHeight; }
    int Width() const override { return FWidth; }
    void SetHeight(int) override {}
    void SetWidth(int) override {}
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void LoadFromClipboardFormat(UINT, HANDLE, HPALETTE) override;
    void SaveToClipboardFormat(UINT&, HANDLE&, HPALETTE&) override;
    const char* ClassName() const override { return "TPngImage"; }

    int BitDepth() const { return FBitDepth; }
    int ColorType() const { return FColorType; }  // 6 = colour with alpha
    // Row y from the top: Width × (B, G, R).
    const std::uint8_t* Scanline(int y) const { return FBGR.data() + static_cast<std::size_t>(y) * FWidth * 3; }
    // Row y from the top: Width alpha bytes; null when the picture has no alpha.
    const std::uint8_t* AlphaScanline(int y) const {
        return FAlpha.empty() ? nullptr : FAlpha.data() + static_cast<std::size_t>(y) * FWidth;
    }

private:
    std::vector<std::uint8_t> FFile, FBGR, FAlpha;
    int FWidth = 0, FHeight = 0, FBitDepth = 0, FColorType = 0;
};
