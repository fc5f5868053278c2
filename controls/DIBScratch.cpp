// The process-wide 24-bit scratch image that controls compose in.
#include "controls/DIBmp_private.h"

namespace {

TDIB* gScratch = nullptr;
bool gScratchBusy = false;

}  // namespace

TDIB* GetScratchDIB(int width, int height) {
    if (gScratchBusy) {
        // A control of no size still gets an image to compose nothing in.
        if (width <= 0 || height <= 0) return new TDIB;
        return new TDIB(width, height, 24, false);
    }
    if (!gScratch) gScratch = new TDIB;
    if (gScratch->Width() < width || gScratch->Height() < height || gScratch->BitCount() != 24)
        gScratch->SetSize(width, height, 24);
    gScratch->MakeUnique(false);
    gScratchBusy = true;
    return gScratch;
}

void ReleaseScratchDIB(TDIB* dib) {
    if (dib == gScratch)
        gScratchBusy = false;
    else
        delete dib;
}

namespace detail {

void FreeScratchDIB() {
    delete gScratch;
    gScratch = nullptr;
}

}  // namespace detail
