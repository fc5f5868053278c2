// The bitmap unit's lifetime: the image every empty bitmap shares, the picture loader's
// registration, and what is freed when the unit goes.
#include "controls/DIBmp_private.h"

namespace detail {

TDIBSharedImage* EmptyImage() {
    // Holds a reference of its own, so that no TDIB ever frees it.
    static TDIBSharedImage* empty = [] {
        auto* e = new TDIBSharedImage;
        e->Reference();
        return e;
    }();
    return empty;
}

}  // namespace detail

namespace {

struct TDIBmpUnit {
    TDIBmpUnit() {
        auto make = [] { return std::unique_ptr<TGraphic>(new TDIBmp); };
        TPicture::RegisterClipboardFormat(CF_DIB, "TDIBmp", make);
        TPicture::RegisterFileFormat("dib", "Device Independent Bitmap", "TDIBmp", make);
    }
    ~TDIBmpUnit() {
        TPicture::UnregisterGraphicClass("TDIBmp");
        detail::FreeScratchDIB();
        detail::FreePaletteManager();  // after the scratch image, which may hold a palette
        // A bitmap that outlives this unit still refers to the empty image.
        TDIBSharedImage* empty = detail::EmptyImage();
        if (empty->RefCount() == 1) delete empty;
    }
} gDIBmpUnit;

}  // namespace
