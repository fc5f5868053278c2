// libFuzzer entry: any bytes through the state reader, in reads of awkward sizes; a loaded
// state must save back to a record the reader takes again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "drum_plugin/plug_state.h"

namespace {

// Hands out at most 7, 13, 1 ... bytes per call, as a host's stream may.
class TChoppySource : public TStateSource {
public:
    TChoppySource(const uint8_t* data, size_t size) : FInner(data, size) {}
    size_t Read(void* buffer, size_t count) override {
        static const size_t kSteps[] = {7, 13, 1, 31, 4093};
        size_t done = 0;
        while (done < count) {
            size_t step = kSteps[FTurn++ % 5];
            size_t got = FInner.Read(static_cast<uint8_t*>(buffer) + done, step < count - done ? step : count - done);
            if (got == 0) break;
            done += got;
        }
        return done;
    }

private:
    TMemorySource FInner;
    unsigned FTurn = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TChoppySource source(data, size);
    TPatchSet patches;
    if (LoadState(source, patches) != TStateLoad::Loaded) return 0;
    if (patches.CurrentNote < 0 || patches.CurrentNote >= kNoteCount) std::abort();
    TMemorySink sink;
    SaveState(patches, sink);
    TMemorySource again(sink.Bytes.data(), sink.Bytes.size());
    TPatchSet back;
    if (LoadState(again, back) != TStateLoad::Loaded || back.Params != patches.Params) std::abort();
    return 0;
}
