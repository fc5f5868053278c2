// The palettes shared by every image with the same colour table.
#include "controls/DIBmp_private.h"

#include <algorithm>
#include <cstring>

namespace {

// The manager is created on first use by PaletteManager() and deleted by
// detail::FreePaletteManager().
TPaletteManager* gPaletteManager = nullptr;

}  // namespace

TPaletteManager::~TPaletteManager() {
    // Every GDI palette still listed is deleted, whatever its reference count.
    for (auto& item : FItems) DeleteObject(item->Handle);
}

HPALETTE TPaletteManager::Acquire(const TRGBQuad* entries, int n) {
    // The count is clamped to 0..256 so that it fits Entries. The checksum only filters; a match
    // also needs an equal count and byte-equal entries.
    n = std::clamp(n, 0, 256);
    const int sum = PaletteChecksum(entries, n);
    for (auto& item : FItems) {
        if (item->Checksum == sum && item->Count == n && std::memcmp(item->Entries, entries, n * 4u) == 0) {
            ++item->RefCount;
            return item->Handle;
        }
    }
    auto item = std::make_unique<TPaletteItem>();
    item->Checksum = sum;
    item->Count = n;
    std::memcpy(item->Entries, entries, n * 4u);
    // The block has room for 256 entries, even when n is smaller.
    std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(n);
    for (int i = 0; i < n; ++i)
        lp->palPalEntry[i] = PALETTEENTRY{entries[i].rgbRed, entries[i].rgbGreen, entries[i].rgbBlue, 0};
    item->Handle = CreatePalette(lp);
    // The throw comes before push_back, so the unique_ptr frees the unused item.
    if (!item->Handle) throw EOutOfResources("Palette cannot be made");
    item->RefCount = 1;
    FItems.push_back(std::move(item));
    return FItems.back()->Handle;
}

void TPaletteManager::Release(HPALETTE& handle) {
    if (!handle) return;
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if ((*it)->Handle != handle) continue;
        // The caller's handle is cleared whether or not it was found. An item is erased and its
        // palette deleted only when its last reference goes.
        handle = nullptr;
        if (--(*it)->RefCount == 0) {
            DeleteObject((*it)->Handle);
            FItems.erase(it);
        }
        return;
    }
    handle = nullptr;
}

TPaletteManager& PaletteManager() {
    if (!gPaletteManager) gPaletteManager = new TPaletteManager;
    return *gPaletteManager;
}

namespace detail {

// This returns null after FreePaletteManager, so releasing a palette late does not create a new
// manager.
TPaletteManager* ExistingPaletteManager() { return gPaletteManager; }

void FreePaletteManager() {
    delete gPaletteManager;
    gPaletteManager = nullptr;
}

}  // namespace detail
