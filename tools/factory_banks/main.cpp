// factory_banks <bank folder> [<audition folder>]: writes the factory bank files. With an
// audition folder it also writes, per bank, every patch rendered in note order to a WAV file,
// a picture of their envelopes (PGM) and a table of what each measures.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "drum_plugin/param_model.h"
#include "drum_plugin/plug_state.h"
#include "tools/factory_banks/factory_banks.h"

namespace {

// Writes the low bytes of v, least significant first; 44100 (0xAC44) in four bytes gives 44, AC,
// 00, 00.
void PutLe(std::ofstream& f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Writes 16-bit mono PCM: a 44-byte header whose RIFF size is 36 plus the data bytes, then two
// bytes per float.
bool WriteWav(const std::string& path, const std::vector<float>& x, int rate) {
    std::ofstream f(path, std::ios::binary);
    const auto bytes = static_cast<uint32_t>(x.size() * 2);
    f.write("RIFF", 4), PutLe(f, 36 + bytes, 4), f.write("WAVEfmt ", 8), PutLe(f, 16, 4), PutLe(f, 1, 2);
    // The byte rate is rate * 2 and the block align 2 because each frame is one two-byte sample.
    PutLe(f, 1, 2), PutLe(f, static_cast<uint32_t>(rate), 4), PutLe(f, static_cast<uint32_t>(rate * 2), 4);
    PutLe(f, 2, 2), PutLe(f, 16, 2), f.write("data", 4), PutLe(f, bytes, 4);
    for (float s : x) {
        // Samples outside -1..1 are clipped before scaling, so 1.5 writes 32767 and 0.5 rounds to
        // 16384.
        const long v = std::lround(std::fmax(-1.0, std::fmin(1.0, s)) * 32767);
        PutLe(f, static_cast<uint32_t>(static_cast<int16_t>(v)), 2);
    }
    // Reports the stream state; main does not check it.
    return static_cast<bool>(f);
}

// 12 columns by 10 rows of 120 x 60 cells: each patch's level in dB over its first 1.5 s.
bool WritePicture(const std::string& path, const std::vector<std::vector<float>>& renders, int rate) {
    // The image is 1440 by 600 pixels, one gray byte each, white (255) where nothing is drawn.
    constexpr int kCellW = 120, kCellH = 60, kCols = 12, kRows = 10;
    std::vector<uint8_t> img(kCellW * kCols * kCellH * kRows, 255);
    for (size_t n = 0; n < renders.size() && n < 120; ++n) {
        const auto& x = renders[n];
        const int cx = static_cast<int>(n % kCols) * kCellW, cy = static_cast<int>(n / kCols) * kCellH;
        // Samples per column: 1.5 s at 44100 Hz is 66150 samples, and dividing by 120 truncates to
        // 551.
        const size_t per = static_cast<size_t>(1.5 * rate) / kCellW;
        for (int col = 0; col < kCellW; ++col) {
            float peak = 0;
            for (size_t i = col * per; i < (col + 1) * per && i < x.size(); ++i)
                peak = std::fmax(peak, std::fabs(x[i]));
            // Floors the peak at 1e-5, so a silent column gives -100 dB instead of the log of
            // zero.
            const double db = 20 * std::log10(std::fmax(peak, 1e-5));
            // Maps -60..0 dB onto 0..56 pixels: a peak of 0.1 is -20 dB and draws 37 pixels, and
            // anything below -60 dB draws nothing.
            const int h = static_cast<int>(std::fmax(0.0, (db + 60) / 60) * (kCellH - 4));
            // Bars grow upward in dark gray from the row two above the cell's bottom.
            for (int y = 0; y < h; ++y) img[(cy + kCellH - 2 - y) * kCellW * kCols + cx + col] = 40;
        }
        // A light gray line down each cell's left edge separates the patches.
        for (int y = 0; y < kCellH; ++y) img[(cy + y) * kCellW * kCols + cx] = 160;
    }
    std::ofstream f(path, std::ios::binary);
    f << "P5\n" << kCellW * kCols << " " << kCellH * kRows << "\n255\n";
    f.write(reinterpret_cast<const char*>(img.data()), static_cast<std::streamsize>(img.size()));
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 is for wrong usage; bank, save or write errors and patches that fail their kind
    // give 1.
    if (argc < 2) {
        std::fprintf(stderr, "usage: factory_banks <bank folder> [<audition folder>]\n");
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    // An empty audition path switches off the table, the WAV and the picture.
    const std::string audition = argc > 2 ? std::string(argv[2]) + "/" : "";
    constexpr int kRate = 44100;
    int problems = 0;
    for (TFactoryBank& bank : FactoryBanks()) {
        if (bank.Patches.size() != kNoteCount) {
            std::fprintf(stderr, "%s: %zu patches, not %d\n", bank.FileName.c_str(), bank.Patches.size(), kNoteCount);
            return 1;
        }
        TPatchSet set;
        // The saved set opens on note 48, the kick at the start of each bank's kit.
        set.CurrentNote = 48;
        std::vector<float> wav;
        std::vector<std::vector<float>> renders;
        std::FILE* table = audition.empty() ? nullptr : std::fopen((audition + bank.FileName + ".txt").c_str(), "w");
        if (table) std::fprintf(table, "note name          level  peak  loud  decay_ms centroid pitch length_ms\n");
        for (int note = 0; note < kNoteCount; ++note) {
            TFactoryPatch& p = bank.Patches[static_cast<size_t>(note)];
            std::vector<float> x = RenderPatch(p, kRate);
            const TPatchAnalysis a = Analyse(x, kRate);
            // Local 0 is replaced by the level ChooseLevel picks from the measured loudness; the
            // render itself stays unscaled.
            p.P[0] = ChooseLevel(a, p.Kind);
            // Fixes the locals outside 2..33 to the values the test expects for level-free slots:
            // 0, the note itself, 0, 0 and 64.
            p.P[1] = 0, p.P[34] = note, p.P[35] = 0, p.P[36] = 0, p.P[37] = 64;
            const std::string why = CheckKind(a, p.Kind);
            // A patch that fails its kind is reported and counted but still saved; the exit code
            // turns to 1 only after every bank has been written.
            if (!why.empty()) {
                ++problems;
                std::fprintf(stderr, "%s note %d \"%s\": %s\n", bank.FileName.c_str(), note, p.Name.c_str(),
                             why.c_str());
            }
            const int slot = SlotOfNote(note);
            set.Names[static_cast<size_t>(slot)] = p.Name;
            // Copies all 38 locals, including the chosen level and the fixed values, into this
            // note's block.
            for (int k = 0; k < kLocals; ++k) set.Params[static_cast<size_t>(ParamIndex(k, note))] = p.P[k];
            if (table)
                std::fprintf(table, "%4d %-14s %5d %5.2f %5.3f %8.0f %8.0f %5.0f %9.0f\n", note, p.Name.c_str(), p.P[0],
                             a.Peak, a.Loudness, a.DecayMs, a.CentroidHz, a.PitchHz, a.LengthMs);
            if (!audition.empty()) {
                // The WAV plays each patch at its chosen level through LevelGain, while the
                // picture is drawn from the unscaled render.
                const float gain = LevelGain(p.P[0]);
                // Each patch gets at most 1.5 s, followed by 0.25 s (11025 samples) of silence.
                const size_t keep = std::min(x.size(), static_cast<size_t>(1.5 * kRate));
                for (size_t i = 0; i < keep; ++i) wav.push_back(x[i] * gain);
                wav.insert(wav.end(), static_cast<size_t>(0.25 * kRate), 0.0f);
                renders.push_back(std::move(x));
            }
        }
        if (table) std::fclose(table);
        TMemorySink sink;
        // A failed SaveState exits with 1 and no message; banks already written stay on disk.
        if (!SaveState(set, sink)) return 1;
        std::ofstream f(out + bank.FileName, std::ios::binary);
        f.write(reinterpret_cast<const char*>(sink.Bytes.data()), static_cast<std::streamsize>(sink.Bytes.size()));
        if (!f) {
            std::fprintf(stderr, "cannot write %s%s\n", out.c_str(), bank.FileName.c_str());
            return 1;
        }
        if (!audition.empty()) {
            WriteWav(audition + bank.FileName + ".wav", wav, kRate);
            WritePicture(audition + bank.FileName + ".pgm", renders, kRate);
        }
    }
    if (problems) std::fprintf(stderr, "%d patches do not sound like their kind\n", problems);
    return problems ? 1 : 0;
}
