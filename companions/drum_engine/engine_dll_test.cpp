// Boomforge_Eng.dll through its exported factory and table, as the front-end drives it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "drum_plugin/velvo.h"

namespace {

// A host that answers only the folder question (message 29).
struct TFakeHost : TVelvoHost {
    // Its c_str() pointer is what the engine receives, so the string must stay unchanged while an
    // instance is being created.
    std::string Folder;
    int FolderAsks = 0;
};

// The cast holds because Create passes only TFakeHost objects. Any other message gets 0, which the
// engine treats like an empty folder and falls back to its plain loops.
intptr_t VELVO_CALL HostMessage(TVelvoHost* self, int32_t, int32_t id, int32_t, intptr_t) {
    auto* host = static_cast<TFakeHost*>(self);
    if (id != kHostFolder) return 0;
    ++host->FolderAsks;
    return reinterpret_cast<intptr_t>(host->Folder.c_str());
}

// Keeps everything up to and including the last slash or backslash, so appending a file name gives
// a file beside the test executable.
std::string ExeFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

// Loads the engine library before each test and frees it afterwards, so every test gets its own
// load.
class EngineDll : public testing::Test {
protected:
    void SetUp() override {
        FLib = LoadLibraryA((ExeFolder() + "Boomforge_Eng.dll").c_str());
        ASSERT_NE(FLib, nullptr);
        FCreate =
            reinterpret_cast<TCreatePlugInstance>(reinterpret_cast<void*>(GetProcAddress(FLib, "CreatePlugInstance")));
        ASSERT_NE(FCreate, nullptr);
        // Only HostMessage is set; the rest of the zero-initialized table stays null, and the
        // engine checks HostMessage before calling it.
        FOps.HostMessage = HostMessage;
    }
    void TearDown() override {
        if (FLib) FreeLibrary(FLib);
    }

    // The ops table must be attached before the factory runs, because creation asks the host for
    // its folder; tag 7 should come back as HostTag.
    TVelvoPlug* Create(TFakeHost& host) {
        host.Ops = &FOps;
        return FCreate(&host, 7);
    }

    // What the front-end does before a start: parameter 0 := 45000, then 2..33.
    static void LoadPatch(TVelvoPlug* e, const int32_t (&params)[34]) {
        // Flag 1 stores the value; index 1 is never written.
        e->Ops->ParamAccess(e, 0, 45000, 1);
        for (int i = 2; i <= 33; ++i) e->Ops->ParamAccess(e, i, params[i], 1);
    }

    // Renders one voice to its end in blocks; false if it never ends within 30 s.
    static bool RenderToEnd(TVelvoPlug* e, TVelvoVoice v, int block, std::vector<float>& out) {
        std::vector<float> buf(static_cast<size_t>(block));
        for (int guard = 0; guard < 30 * 48000 / block + 2; ++guard) {
            // Reset on every call because RenderVoice gets the count through a pointer.
            int32_t count = block;
            const int32_t status = e->Ops->RenderVoice(e, v, buf.data(), &count);
            EXPECT_EQ(count, block);
            out.insert(out.end(), buf.begin(), buf.begin() + count);
            if (status == 1) return true;
        }
        return false;
    }

    HMODULE FLib = nullptr;
    TCreatePlugInstance FCreate = nullptr;
    TVelvoHostOps FOps{};
};

// A snare-like patch: swept tone with harmonics, noise band over a waveform, click.
constexpr int32_t kSnare[34] = {0,  0, 10, -20, 250, 40, 40, 80, 110, 30, 620, 90, 0, 85, 100, 8, 0,
                                64, 0, 64, 64,  121, 0,  40, 0,  0,   20, 0,   20, 0, 0,  0,   0, 20};

TEST_F(EngineDll, RendersAVoiceToItsEndThroughTheTable) {
    TFakeHost host;
    host.Folder = ExeFolder();
    TVelvoPlug* e = Create(host);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(host.FolderAsks, 1);
    EXPECT_NE(GetModuleHandleA("SIGPACK.dll"), nullptr);  // bound from the host's folder
    EXPECT_EQ(e->HostTag, 7);
    ASSERT_NE(e->Info, nullptr);
    EXPECT_EQ(e->Ops->HandleMessage(e, kMsgSampleRate, 0, 48000), 1);
    EXPECT_EQ(e->Ops->HandleMessage(e, kMsgSampleRate, 0, 100), 0);  // refused, 48000 kept
    LoadPatch(e, kSnare);
    // Flag 2 only reads back the stored value.
    EXPECT_EQ(e->Ops->ParamAccess(e, 4, 0, 2), 250);
    EXPECT_EQ(e->Ops->ParamAccess(e, 0, 0, 2), 45000);
    EXPECT_EQ(e->Ops->ParamAccess(e, 5000, 33, 1), 33);  // outside: answered, not stored

    TVelvoVoiceParams voice{};
    voice.Pitch = 6000;
    voice.Pitch2 = 6000;
    voice.Velocity = 100;
    // Handles are positive; 0 means no voice started.
    const TVelvoVoice v = e->Ops->StartVoice(e, &voice, 1);
    ASSERT_GT(v, 0);
    std::vector<float> out;
    ASSERT_TRUE(RenderToEnd(e, v, 512, out));
    double energy = 0;
    for (float x : out) {
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_LE(std::fabs(x), 4.0f);
        energy += double(x) * x;
    }
    EXPECT_GT(energy, 1.0);
    EXPECT_LT(out.size(), 48000u * 3);  // a snare, not a drone
    EXPECT_EQ(out.back(), 0.0f);
    // Finished stays finished; the host then ends it, after which its handle finds nothing.
    int32_t count = 64;
    float tail[64];
    EXPECT_EQ(e->Ops->RenderVoice(e, v, tail, &count), 1);
    e->Ops->EndVoice(e, v);
    // Once ended, the handle finds no voice, and an unknown handle reports finished.
    EXPECT_EQ(e->Ops->RenderVoice(e, v, tail, &count), 1);
    e->Ops->DestroyInstance(e);
    EXPECT_EQ(GetModuleHandleA("SIGPACK.dll"), nullptr);  // released with the last instance
}

// Renders the same bent voice at 44100 Hz in several block sizes, once with the vector library and
// once without, and requires identical bits. Trailing zeros are dropped because the final block is
// padded with silence to full size.
TEST_F(EngineDll, BlockSizeAndTheVectorLibraryChangeNoSample) {
    auto render = [&](const std::string& folder, int block) {
        TFakeHost host;
        host.Folder = folder;
        TVelvoPlug* e = Create(host);
        e->Ops->HandleMessage(e, kMsgSampleRate, 0, 44100);
        LoadPatch(e, kSnare);
        TVelvoVoiceParams voice{};
        voice.Pitch = 6000;
        voice.Pitch2 = 6050;  // a quarter-tone bend
        voice.Velocity = 90;
        const TVelvoVoice v = e->Ops->StartVoice(e, &voice, 1);
        // Changing the set after the start touches nothing that sounds.
        e->Ops->ParamAccess(e, 4, 1000, 1);
        std::vector<float> out;
        EXPECT_TRUE(RenderToEnd(e, v, block, out));
        while (!out.empty() && out.back() == 0) out.pop_back();
        e->Ops->EndVoice(e, v);
        e->Ops->DestroyInstance(e);
        return out;
    };
    const std::vector<float> ref = render(ExeFolder(), 4096);
    ASSERT_GT(ref.size(), 1000u);
    for (int block : {1, 64, 511}) {
        const std::vector<float> r = render(ExeFolder(), block);
        ASSERT_EQ(r.size(), ref.size()) << block;
        EXPECT_EQ(0, std::memcmp(r.data(), ref.data(), r.size() * sizeof(float))) << block;
    }
    // That folder does not exist, so loading fails and the plain loops run.
    const std::vector<float> plain = render(ExeFolder() + "no such folder\\", 64);
    ASSERT_EQ(plain.size(), ref.size());
    EXPECT_EQ(0, std::memcmp(plain.data(), ref.data(), plain.size() * sizeof(float)));
}

// With Folder empty the host returns a pointer to an empty string, which the engine treats as no
// folder.
TEST_F(EngineDll, ForeignHandlesAndAFullPoolFindNoVoice) {
    TFakeHost host;
    TVelvoPlug* e = Create(host);  // no folder: plain loops
    ASSERT_NE(e, nullptr);
    LoadPatch(e, kSnare);
    TVelvoVoiceParams voice{};
    voice.Velocity = 127;
    EXPECT_EQ(e->Ops->StartVoice(e, nullptr, 1), 0);
    int started = 0;
    while (e->Ops->StartVoice(e, &voice, 1) > 0 && started < 1000) ++started;
    EXPECT_EQ(started, 64);
    float buf[16];
    int32_t count = 16;
    // -1, 0 and a large value that no start returned.
    for (TVelvoVoice bad : {TVelvoVoice(-1), TVelvoVoice(0), TVelvoVoice(0x7FFFFF00)}) {
        // All-ones bytes form a NaN float, so buf[0] equals 0 only if the engine wrote silence.
        std::memset(buf, 0xFF, sizeof buf);
        EXPECT_EQ(e->Ops->RenderVoice(e, bad, buf, &count), 1);
        EXPECT_EQ(buf[0], 0.0f);
        // Release and end must be harmless on handles that find no voice.
        e->Ops->ReleaseVoice(e, bad);
        e->Ops->EndVoice(e, bad);
    }
    e->Ops->DestroyInstance(e);
}

}  // namespace
