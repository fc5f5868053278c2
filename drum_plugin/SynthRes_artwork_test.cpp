// The editor's pictures as the plug-in loads them: lists from its resources, the
// background from "Artwork\Back.bmp" beside it.
#include <gtest/gtest.h>

#include "drum_plugin/SynthRes.h"
#include "platform/module.h"

// The test program stands where the plug-in would: its folder holds "Artwork" and "data".
const std::string& PluginFolder() {
    static const std::string folder = ProgramFolder();
    return folder;
}

namespace {

bool AnyPixelSet(TDIBmp& glyph) {
    const std::uint8_t* bits = glyph.Bits();
    for (int i = 0; i < glyph.Size(); ++i)
        if (bits[i]) return true;
    return false;
}

}  // namespace

TEST(SynthResArtwork, EveryListHoldsItsPictureFromTheResources) {
    TSynthResModule res;
    struct TCase {
        const char* Name;
        TDIBmpList* List;
        int Frames, Width, Height;
        bool Alpha;
    };
    const TCase cases[] = {
        {"KbBtnIL", &res.KbBtnIL, 8, 21, 13, true},        {"TestKbIL", &res.TestKbIL, 2, 119, 66, false},
        {"HSliderIL", &res.HSliderIL, 2, 19, 12, true},    {"SweepPhaseIL", &res.SweepPhaseIL, 4, 21, 13, true},
        {"MuteBtnIL", &res.MuteBtnIL, 6, 66, 9, false},    {"WaveformIL", &res.WaveformIL, 19, 66, 9, false},
        {"Digits11IL", &res.Digits11IL, 12, 7, 11, false}, {"SliderBackIL", &res.SliderBackIL, 2, 184, 12, false},
        {"ModWheelIL", &res.ModWheelIL, 62, 8, 62, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDIBmp& g = c.List->Glyph();
        EXPECT_EQ(g.Width(), c.Frames * c.Width);
        EXPECT_EQ(g.Height(), c.Height);
        EXPECT_EQ(g.FrameCount(), c.Frames);
        EXPECT_EQ(c.List->DefaultWidth(), c.Width);
        EXPECT_EQ(c.List->DefaultHeight(), c.Height);
        EXPECT_EQ(g.BitCount(), c.Alpha ? 32 : 24);
        EXPECT_EQ(g.DrawMode(), c.Alpha ? dmAlphaBlend : dmNormal);
        EXPECT_TRUE(AnyPixelSet(g)) << "blank frames: the resource was not read";
    }
    // The slider knob's corner lets the slot show through; its middle covers it.
    EXPECT_LT(res.HSliderIL.Glyph().PixelPtr(0, 0)[3], 128);
    EXPECT_EQ(res.HSliderIL.Glyph().PixelPtr(9, 6)[3], 255);
}

TEST(SynthResArtwork, TheBackgroundShipsBesideThePlugin) {
    TSynthResModule res;
    ASSERT_TRUE(res.Background);
    EXPECT_EQ(res.Background->Width(), 413);
    EXPECT_EQ(res.Background->Height(), 246);
    EXPECT_EQ(res.Background->BitCount(), 24);
}
