#pragma once
// The factory banks: named patches made from a few drum families, rendered through the
// synthesis core to choose their levels and to check that each family sounds as it should.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kLocals = 38;

struct TFactoryPatch {
    std::string Name;
    std::array<int32_t, kLocals> P{};
    enum TKind { Kick, Snare, Clap, Hat, Tom, Cymbal, Perc, Fx } Kind = Perc;
};

// 120 patches by note (0..119).
struct TFactoryBank {
    std::string FileName;
    std::vector<TFactoryPatch> Patches;
};

std::vector<TFactoryBank> FactoryBanks();

// What a rendered patch measures.
struct TPatchAnalysis {
    double Peak = 0;
    double Loudness = 0;    // RMS over the first 150 ms
    double DecayMs = 0;     // from the peak to 40 dB below it (10 ms RMS windows)
    double CentroidHz = 0;  // of the first 4096 frames
    double PitchHz = 0;     // strongest frequency below 2 kHz, 20..200 ms in
    double LengthMs = 0;    // until the voice ended
};

// Renders one patch at 44.1 kHz, velocity 127.
std::vector<float> RenderPatch(const TFactoryPatch& patch, double rate = 44100);
TPatchAnalysis Analyse(const std::vector<float>& samples, double rate = 44100);
// Level (local 0) in 75..100 that brings the patch's loudness near its kind's target.
int ChooseLevel(const TPatchAnalysis& a, TFactoryPatch::TKind kind);
// Plain reasons why a patch does not sound like its kind; empty when it does.
std::string CheckKind(const TPatchAnalysis& a, TFactoryPatch::TKind kind);
