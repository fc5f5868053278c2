#pragma once
// Drum families in musical units; each returns a patch with its front-end locals filled.
#include <string>

#include "tools/factory_banks/factory_banks.h"

int SliderOfHz(double hz);
int T1Of(double ms);  // decay-style times
int T2Of(double ms);  // attack and re-trigger times
int BandOf(double octaves);
int SweepOf(double octaves);
int LevelOf(double gain);
int TuneOf(double semitones);

TFactoryPatch Blank(const std::string& name, TFactoryPatch::TKind kind);
// A falling sine with an optional noise click (clickNoise: its level) and DC click (dc 0..100).
TFactoryPatch Kick(const std::string& name, double endHz, double sweepOct, double sweepMs, double decayMs,
                   double clickNoise, int harmonics = 0, int tone = 0, int dc = 0);
// A short drum-head tone and a band of noise (or of a waveform when wave >= 0).
TFactoryPatch Snare(const std::string& name, double toneHz, double toneMs, double noiseHz, double noiseOct,
                    double noiseMs, double toneLevel, double noiseLevel, int shape = 0, int wave = -1, int waveMix = 0);
TFactoryPatch Clap(const std::string& name, double hz, double octaves, int count, double rateMs, double burstMs,
                   double tailMs, int tone = 0);
// wave -1: noise only. group: the voice mode (2 = the first choke group).
TFactoryPatch Hat(const std::string& name, int wave, double decayMs, double bandHz, int mix, int tone, int group = 2);
TFactoryPatch Tom(const std::string& name, double hz, double decayMs, double sweepOct, int wave = -1, double tune = 0,
                  double waveLevel = 0.5);
TFactoryPatch Cymbal(const std::string& name, int wave, double decayMs, double bandHz, int tone, int mix = 110,
                     int shape = 0);
TFactoryPatch WavePerc(const std::string& name, int wave, double tune, double decayMs, double bandHz, double octaves,
                       int tone = 0, TFactoryPatch::TKind kind = TFactoryPatch::Perc);
TFactoryPatch SinePerc(const std::string& name, double hz, double decayMs, int harmonics = 0, double sweepOct = 0,
                       double sweepMs = 10, TFactoryPatch::TKind kind = TFactoryPatch::Perc);
TFactoryPatch NoisePerc(const std::string& name, double hz, double octaves, double attackMs, double decayMs,
                        int shape = 0, int count = 0, double rateMs = 10, double burstMs = 10,
                        TFactoryPatch::TKind kind = TFactoryPatch::Perc);
// Osc1 ring-modulating a narrow band of Osc2: bells and metal.
TFactoryPatch RingPerc(const std::string& name, double hz1, double hz2, double decayMs, int ring = 100,
                       TFactoryPatch::TKind kind = TFactoryPatch::Perc);
// Osc1 as a band of noise.
TFactoryPatch BandNoise(const std::string& name, double hz, double octaves, double decayMs,
                        TFactoryPatch::TKind kind = TFactoryPatch::Fx);
