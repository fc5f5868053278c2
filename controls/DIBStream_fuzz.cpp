// libFuzzer entry: any byte string read as a stored bitmap (file header optional).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "controls/DIBFormat.h"
#include "controls/test_dib.h"

// The input is copied into a memory stream and read with a limit of 1 << 22. Every 7th row and 5th
// column is then decoded. The three caught exception types count as rejected input; any other
// exception escapes to the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream s;
    // Empty input writes nothing and is read as an empty stream.
    if (size) s.WriteBuffer(data, static_cast<std::int64_t>(size));
    s.SetPosition(0);
    try {
        TDIBStreamHeader h;
        const std::vector<std::uint8_t> pixels = ReadWholeDIB(s, h, 1 << 22);
        if (pixels.empty()) return 0;
        const int wb = DIBWidthBytes(h.Width, h.BitCount);
        std::uint8_t b, g, r;
        for (int y = 0; y < h.Height; y += 7)
            for (int x = 0; x < h.Width; x += 5)
                ReadPixelBGR(pixels.data() + static_cast<std::size_t>(y) * wb, x, h.BitCount, h.PixelFormat,
                             h.ColorTable, b, g, r);
    } catch (const EInvalidGraphic&) {
    } catch (const EInvalidGraphicOperation&) {
    } catch (const EReadError&) {}
    return 0;
}
