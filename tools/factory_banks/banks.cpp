// The three factory banks, by note. Each bank keeps the same plan: kicks on 0..11, snares on
// 12..23, hats and shakers on 24..35, toms on 36..47, a whole kit on 48..71 (the two octaves the
// editor opens on), cymbals on 72..83, percussion on 84..95, claps and noises on 96..107 and
// effects on 108..119.
#include <cmath>
#include <string>

#include "tools/factory_banks/patch_families.h"

namespace {

using K = TFactoryPatch;
// Joins a stem and a number with one space, so Num("Ac Cymbal", 12) gives "Ac Cymbal 12", twelve
// characters, the longest name the bank test allows.
std::string Num(const char* stem, int i) { return std::string(stem) + " " + std::to_string(i); }

// The position of each entry in the list is its note, so inserting or dropping one moves every
// later patch onto another note, out of the sections the file comment lays out.
std::vector<TFactoryPatch> DefaultBank() {
    // The list must hold exactly the note count of entries; main stops with an error at a bank of
    // any other size.
    std::vector<TFactoryPatch> b = {
        // 0..11 kicks
        Kick("Kick Deep", 45, 3.0, 35, 600, 0.3),
        Kick("Kick Punch", 55, 3.5, 25, 350, 0.45),
        Kick("Kick Tight", 62, 3.0, 18, 220, 0.5, 0, 10),
        Kick("Kick Boom", 42, 2.5, 60, 1400, 0.2, 0, -10),
        Kick("Kick Round", 50, 2.0, 45, 450, 0.25, -10),
        Kick("Kick Hard", 58, 4.0, 20, 300, 0.6, -20, 10, 40),
        Kick("Kick Soft", 48, 1.5, 50, 400, 0, 0, -20),
        Kick("Kick Click", 60, 4.5, 12, 250, 0.7, 0, 15, 60),
        Kick("Kick Sub", 38, 1.2, 70, 900, 0, 0, -30),
        Kick("Kick Dry", 65, 2.5, 15, 150, 0.4),
        Kick("Kick Dirty", 52, 3.0, 30, 400, 0.4, -45),
        Kick("Kick Low", 40, 2.0, 40, 700, 0.3),
        // 12..23 snares
        Snare("Snr Tight", 200, 90, 4500, 3, 160, 0.6, 0.9),
        Snare("Snr Fat", 170, 160, 3000, 4, 260, 0.8, 0.8),
        Snare("Snr Crack", 240, 60, 6000, 3, 120, 0.5, 1.0, 30),
        Snare("Snr Deep", 150, 200, 2500, 3, 300, 0.9, 0.7),
        Snare("Snr Real", 190, 120, 3500, 5, 220, 0.5, 0.9, 0, 8, 90),
        NoisePerc("Snr Brush", 5000, 5, 12, 200, 100, 0, 10, 10, K::Snare),
        Snare("Snr Rim", 330, 50, 5000, 2, 90, 0.7, 0.7),
        Snare("Snr Noise", 200, 60, 4000, 6, 200, 0.2, 1.0),
        Snare("Snr Low", 140, 150, 2000, 3, 200, 0.8, 0.7),
        Snare("Snr High", 280, 80, 7000, 3, 110, 0.6, 0.9),
        Snare("Snr Long", 185, 150, 3500, 4, 500, 0.6, 0.8, 40),
        Snare("Snr Ring", 210, 220, 4500, 3, 200, 0.45, 0.9),
        // 24..35 hats and shakers
        Hat("Hat Closed", 3, 55, 9000, 100, 30),
        Hat("Hat Pedal", 3, 90, 8000, 100, 20),
        Hat("Hat Open", 4, 450, 9000, 100, 30),
        Hat("Hat Tight", 10, 35, 10000, 90, 40),
        Hat("Hat Dark", 10, 120, 6000, 80, 10),
        Hat("Hat Half", 4, 220, 8500, 100, 30),
        Hat("Hat Metal", 0, 70, 9000, 127, 30),
        Hat("Hat Noise", -1, 60, 9000, 0, 35),
        Hat("Hat Long", 4, 900, 9000, 100, 25),
        NoisePerc("Shaker", 7000, 2, 25, 90, 60, 0, 10, 10, K::Hat),
        NoisePerc("Maracas", 9000, 2, 3, 50, 0, 0, 10, 10, K::Hat),
        NoisePerc("Cabasa", 6000, 1.5, 10, 120, 0, 2, 30, 40, K::Hat),
        // 36..47 toms
        Tom("Tom Real 1", 75, 700, 0.5, 17, -3),
        Tom("Tom Real 2", 90, 650, 0.5, 17, 0),
        Tom("Tom Real 3", 110, 600, 0.5, 13, 0),
        Tom("Tom Real 4", 130, 550, 0.5, 13, 3),
        Tom("Tom Real 5", 155, 500, 0.5, 13, 6),
        Tom("Tom Real 6", 185, 450, 0.5, 13, 9),
        Tom("Tom Elec 1", 70, 600, 1.5),
        Tom("Tom Elec 2", 88, 550, 1.5),
        Tom("Tom Elec 3", 110, 500, 1.5),
        Tom("Tom Elec 4", 140, 450, 1.5),
        Tom("Tom Elec 5", 175, 400, 1.5),
        Tom("Tom Elec 6", 220, 350, 1.5),
        // 48..71 the kit
        Kick("Kick", 52, 3.2, 28, 450, 0.4),
        WavePerc("Rim", 9, 0, 60, 1500, 6, 0),
        Snare("Snare", 195, 110, 4000, 4, 200, 0.65, 0.9),
        Clap("Clap", 1200, 1.5, 3, 9, 20, 220),
        Snare("Snare 2", 230, 80, 5500, 3, 150, 0.5, 1.0, 20),
        Tom("Tom Low", 80, 600, 0.6, 17, 0),
        Hat("Hat Shut", 3, 50, 9000, 100, 30),
        Tom("Tom Lo Mid", 100, 550, 0.6, 13, -2),
        Hat("Hat Foot", 3, 80, 8000, 100, 20),
        Tom("Tom Mid", 125, 500, 0.6, 13, 2),
        Hat("Hat Opened", 4, 500, 9000, 100, 30),
        Tom("Tom High", 160, 450, 0.6, 13, 6),
        Cymbal("Crash", 5, 2500, 6000, 20),
        Cymbal("Ride", 6, 3000, 5000, 15),
        WavePerc("Ride Bell", 15, 7, 1500, 3000, 6, 20),
        WavePerc("Tamb", 11, 0, 250, 8000, 4, 20),
        Cymbal("Splash", 2, 900, 9000, 25),
        WavePerc("Cowbell", 1, 0, 300, 2400, 5),
        WavePerc("Conga Hi", 12, 4, 300, 600, 6),
        WavePerc("Conga Lo", 12, -3, 350, 400, 6),
        WavePerc("Block", 14, 0, 100, 2000, 6),
        NoisePerc("Shake", 7000, 2, 20, 80, 60, 0, 10, 10, K::Hat),
        SinePerc("Claves", 2500, 70, -5),
        Kick("Kick 2", 58, 4.0, 18, 300, 0.6, 0, 10, 30),
        // 72..83 cymbals
        Cymbal("Crash Wide", 5, 3000, 5000, 20),
        Cymbal("Crash Dark", 5, 3000, 4000, -5),
        Cymbal("Crash Short", 5, 1200, 6500, 25),
        Cymbal("Ride Wash", 6, 3500, 4500, 10),
        Cymbal("Ride Dry", 6, 1500, 6000, 25),
        Cymbal("Splash 2", 2, 700, 10000, 30),
        Cymbal("China", 0, 2000, 5000, 10, 127),
        Cymbal("Cymbal", 0, 1800, 7500, 20),
        Cymbal("Cym Thin", 2, 1500, 9500, 30),
        Cymbal("Cym Swell", 5, 900, 6000, 20, 110, 90),
        WavePerc("Gong", 15, -12, 6000, 400, 8, -10),
        Cymbal("Sizzle", 6, 4000, 8000, 35, 90),
        // 84..95 percussion
        WavePerc("Cowbell Hi", 1, 4, 250, 2800, 5),
        WavePerc("Conga Mute", 12, 6, 120, 700, 6),
        WavePerc("Conga Open", 12, 0, 400, 500, 6),
        WavePerc("Bongo Hi", 12, 10, 200, 900, 6),
        WavePerc("Bongo Lo", 12, 6, 250, 700, 6),
        WavePerc("Rimshot", 9, -2, 80, 1500, 6),
        WavePerc("Block Hi", 14, 5, 90, 2500, 6),
        WavePerc("Block Lo", 14, -4, 110, 1600, 6),
        WavePerc("Triangle", 16, 9, 2500, 6000, 4, 20),
        WavePerc("Bell", 15, 0, 2000, 2000, 6),
        RingPerc("Agogo", 620, 950, 350, 100),
        WavePerc("Glass", 16, 0, 1800, 2000, 6),
        // 96..107 claps and noises
        Clap("Clap Big", 1100, 2, 4, 12, 25, 400),
        Clap("Clap Tight", 1500, 1.5, 2, 7, 15, 120),
        NoisePerc("Snap", 2500, 1.2, 0.5, 60),
        Clap("Clap Room", 1000, 2, 5, 14, 25, 800, -5),
        Clap("Clap Thin", 2200, 1.2, 3, 8, 15, 160, 15),
        NoisePerc("Guiro", 3000, 1.5, 1, 25, 0, 14, 18, 12, K::Fx),
        NoisePerc("Noise Hit", 3000, 8, 0.1, 150, 0, 0, 10, 10, K::Fx),
        NoisePerc("Whip", 4000, 3, 30, 60, 100, 0, 10, 10, K::Fx),
        BandNoise("Wind", 800, 1.0, 2000),
        BandNoise("Thunder", 90, 2.0, 3000),
        BandNoise("Breath", 2500, 1.5, 400),
        NoisePerc("Static", 5000, 4, 0.1, 400, 0, 20, 20, 8, K::Fx),
        // 108..119 effects
        SinePerc("Zap High", 300, 200, 0, 6, 60, K::Fx),
        SinePerc("Zap Low", 60, 300, 0, 5, 120, K::Fx),
        SinePerc("Blip High", 2000, 60, 20, 0.5, 8, K::Fx),
        SinePerc("Blip Low", 500, 90, -20, 0.5, 8, K::Fx),
        SinePerc("Boing", 150, 700, -10, 2, 600, K::Fx),
        SinePerc("Drop", 40, 1500, 0, 6, 1200, K::Fx),
        SinePerc("Ping", 1800, 400, 30, 0, 10, K::Fx),
        RingPerc("Ring Mod", 330, 1400, 500, 110, K::Fx),
        RingPerc("Metal Bell", 870, 1250, 1500, 100, K::Fx),
        BandNoise("Tuned Noise", 1000, 0.1, 400),
        SinePerc("Laser", 1200, 250, 40, 3, 150, K::Fx),
        NoisePerc("Glitch", 1500, 0.5, 0.1, 200, 0, 30, 4, 3, K::Fx),
    };
    // Main later overwrites locals 0, 1 and 34..37 of every patch, so the values Blank put there
    // are not what the files hold.
    return b;
}

// Struck, natural sounds: drum-head modes, wood, metal and filtered noise.
std::vector<TFactoryPatch> AcousticBank() {
    // Built by loops of twelve, one per section, pushed in note order, so the first patch pushed
    // is note 0.
    std::vector<TFactoryPatch> b;
    for (int i = 0; i < 12; ++i) {  // kicks: the kick waveform over a soft swept tone
        // End pitch rises 2 Hz per patch, 48 Hz to 70 Hz, while the decay cycles 300, 330, 360,
        // 390, 420 ms with period five.
        TFactoryPatch p = Kick(Num("Ac Kick", i + 1), 48 + 2 * i, 1.2, 30, 300 + 30 * (i % 5), 0.25);
        // These assignments must come after Kick: a clickNoise of 0.25 made Kick fill slots 10,
        // 11, 13 and 14 with its click, and these replace them with wave 7 tuned from -4 semitones
        // up by 0.7 per patch (TuneOf gives -17 for patch 1, 15 for patch 12) over an 8-octave
        // band (119) at 400 Hz (432).
        p.P[15] = 7, p.P[16] = TuneOf(-4 + i * 0.7), p.P[17] = 110, p.P[11] = BandOf(8), p.P[10] = SliderOfHz(400);
        // The band decays over 500 ms (86) at level 0.6 (98); slot 12 keeps the 0 Kick wrote.
        p.P[13] = T1Of(500), p.P[14] = LevelOf(0.6);
        b.push_back(p);
    }
    // Each argument steps with i or cycles with i modulo a small period, so neighbours differ in
    // several ways; for i = 5 the call is 210 Hz, 100 ms, 4250 Hz, 6 octaves, 275 ms, shape 10,
    // wave 8 mixed at 90.
    for (int i = 0; i < 12; ++i)  // snares: the snare waveform with noise, from dry to loose
        b.push_back(Snare(Num("Ac Snare", i + 1), 170 + 8 * i, 90 + 10 * (i % 4), 3000 + 250 * i, 4 + (i % 3),
                          150 + 25 * (i % 6), 0.3, 0.9, 10 * (i % 4), 8, 70 + 4 * i));
    // Indices 0..7 are hats, 8..11 shakers numbered 1..4 by i - 7.
    for (int i = 0; i < 12; ++i) {  // hats from shut to open, then shakers
        // The first four hats use wave 10, the rest wave 4; the decay 40 + 15 i² grows from 40 ms
        // at i = 0 to 775 ms at i = 7, which gives the shut-to-open order.
        if (i < 8)
            b.push_back(Hat(Num("Ac Hat", i + 1), i < 4 ? 10 : 4, 40 + i * i * 15, 8000 + 300 * i, 70, 25));
        else
            b.push_back(NoisePerc(Num("Ac Shaker", i - 7), 5000 + 1000 * (i - 8), 2, 8 + 6 * (i - 8), 70 + 20 * (i - 8),
                                  60, 0, 10, 10, K::Hat));
    }
    // Pitch grows by a factor 1.12 per tom, 65 Hz up to about 226 Hz at i = 11, as the decay
    // shortens 40 ms per step from 800 to 360 ms; the first four take wave 17, the rest wave 13,
    // tuned from -6 semitones up by 1.5 per step.
    for (int i = 0; i < 12; ++i)  // toms on the membrane and floor-tom modes
        b.push_back(
            Tom(Num("Ac Tom", i + 1), 65 * std::pow(1.12, i), 800 - 40 * i, 0.3, i < 4 ? 17 : 13, -6 + 1.5 * i, 0.8));
    // The kit is appended after exactly 48 patches so its first entry, the kick, lands on note 48,
    // where main sets the current note; its 24 entries fill notes 48..71.
    const std::vector<TFactoryPatch> kit = {
        Kick("Kick", 50, 1.2, 30, 380, 0.3),
        WavePerc("Side Stick", 9, 0, 50, 1800, 6),
        Snare("Snare", 190, 110, 3500, 5, 220, 0.35, 0.9, 0, 8, 90),
        Clap("Hands", 1100, 2, 3, 10, 18, 200),
        Snare("Snare Rim", 260, 90, 5000, 4, 160, 0.4, 1.0, 0, 8, 100),
        Tom("Floor Tom", 70, 800, 0.3, 17, -3, 0.8),
        Hat("Hat Shut", 10, 45, 9000, 70, 25),
        Tom("Low Tom", 90, 700, 0.3, 13, -2, 0.8),
        Hat("Hat Foot", 10, 80, 8500, 70, 20),
        Tom("Mid Tom", 115, 600, 0.3, 13, 1, 0.8),
        Hat("Hat Open", 4, 600, 9000, 80, 25),
        Tom("High Tom", 145, 500, 0.3, 13, 4, 0.8),
        Cymbal("Crash", 5, 2800, 5500, 15, 100),
        Cymbal("Ride", 6, 3500, 5000, 10, 100),
        WavePerc("Ride Bell", 15, 9, 1800, 3500, 6, 15),
        WavePerc("Tambourine", 11, 0, 300, 8000, 4, 20),
        Cymbal("Splash", 2, 800, 9000, 20, 100),
        WavePerc("Cowbell", 1, -2, 350, 2200, 5),
        WavePerc("Conga Hi", 12, 5, 280, 600, 6),
        WavePerc("Conga Lo", 12, -2, 350, 400, 6),
        WavePerc("Woodblock", 14, 0, 100, 2000, 6),
        NoisePerc("Shaker", 6500, 2, 20, 80, 60, 0, 10, 10, K::Hat),
        WavePerc("Claves", 14, 7, 80, 3000, 6),
        Kick("Kick Felt", 46, 1.0, 40, 330, 0.1, 0, -15),
    };
    // Appends the kit in list order, so the next section starts at note 72.
    b.insert(b.end(), kit.begin(), kit.end());
    // Wave cycles 5, 6, 2 with period three; decay rises 300 ms per step from 1000 to 4300 ms, and
    // the band centre cycles 4500..6500 Hz with period six.
    for (int i = 0; i < 12; ++i)  // cymbals
        b.push_back(Cymbal(Num("Ac Cymbal", i + 1), i % 3 == 0 ? 5 : (i % 3 == 1 ? 6 : 2), 1000 + 300 * i,
                           4500 + 400 * (i % 6), 5 + 2 * (i % 5), 100));
    for (int i = 0; i < 12; ++i) {  // hand drums, tuned across an octave and a half
        // Patches 0..5 use wave 12 and the name Conga, 6..11 wave 13 and Frame Drum, each series
        // numbered 1..6 by i % 6.
        const int wave = i < 6 ? 12 : 13;
        // Within each series the tune steps 3 semitones from -6 to +9, and decay and band centre
        // rise with it, 200..400 ms and 600..1100 Hz.
        b.push_back(WavePerc(Num(wave == 12 ? "Conga" : "Frame Drum", i % 6 + 1), wave, -6 + 3 * (i % 6),
                             200 + 40 * (i % 6), 600 + 100 * (i % 6), 6));
    }
    for (int i = 0; i < 12; ++i) {  // wood and metal: blocks, bars, bowls
        // Four patches per wave: 14, then 15, then 16.
        const int wave = i < 4 ? 14 : (i < 8 ? 15 : 16);
        // The stem follows the same split, so each name matches its wave.
        const char* stem = i < 4 ? "Wood" : (i < 8 ? "Bar" : "Bowl");
        // Tune steps 4 semitones from -5 within each group of four; wood (wave 14) decays in 110
        // ms, bars and bowls ring for 1500 ms.
        b.push_back(WavePerc(Num(stem, i % 4 + 1), wave, -5 + 4 * (i % 4), wave == 14 ? 110 : 1500, 2500, 6));
    }
    // Indices 0..5 are claps whose centre, width, spacing and tail grow with i, from 900 Hz, 1.5
    // octaves, 8 ms, 150 ms up to 1900 Hz, 2.5 octaves, 18 ms, 450 ms; 6..11 are brushes of kind
    // Snare numbered 1..6 by i - 5.
    for (int i = 0; i < 12; ++i)  // claps and brushes
        b.push_back(
            i < 6 ? Clap(Num("Ac Clap", i + 1), 900 + 200 * i, 1.5 + 0.2 * i, 2 + i % 3, 8 + 2 * i, 20, 150 + 60 * i)
                  : NoisePerc(Num("Brush", i - 5), 3000 + 400 * (i - 6), 4, 6 + 4 * (i - 6), 150 + 50 * (i - 6), 100, 0,
                              10, 10, K::Snare));
    // Holds 120 patches: 48 from the first four loops, 24 from the kit and 48 from the last four
    // loops.
    return b;
}

// Synthetic sounds: swept sines, metallic squares, ring modulation and noise bursts.
std::vector<TFactoryPatch> ElectroBank() {
    // Laid out like AcousticBank: four loops, the kit landing on note 48, then four more loops.
    std::vector<TFactoryPatch> b;
    // End pitch climbs 3 Hz per kick from 38 Hz while decay falls 100 ms per step from 1500 to 400
    // ms; click noise is 0 for i = 0, 3, 6, 9, which skips Kick's click branch, harmonics is -30
    // for i = 3, 7, 11, and dc is 50 for i = 4 and 9.
    for (int i = 0; i < 12; ++i)  // kicks: long booms to short thumps
        b.push_back(Kick(Num("El Kick", i + 1), 38 + 3 * i, 2 + 0.25 * i, 20 + 5 * (i % 6), 1500 - 100 * i,
                         i % 3 == 0 ? 0.0 : 0.3, i % 4 == 3 ? -30 : 0, 0, i % 5 == 4 ? 50 : 0));
    // Tone level falls 0.05 per step from 0.9 to 0.35 while noise level rises 0.04 from 0.5 to
    // 0.94, so the later snares are mostly noise; shape cycles 0, 30, 60.
    for (int i = 0; i < 12; ++i)  // snares: tone and noise in changing balance
        b.push_back(Snare(Num("El Snare", i + 1), 160 + 15 * i, 80 + 15 * (i % 5), 2500 + 300 * i, 3 + (i % 3),
                          120 + 30 * (i % 5), 0.9 - 0.05 * i, 0.5 + 0.04 * i, 30 * (i % 3)));
    // Wave cycles 3, 10, 0; decay rises 50 ms per step from 30 to 580 ms, all at mix 120.
    for (int i = 0; i < 12; ++i)  // metal hats from the square sets
        b.push_back(Hat(Num("El Hat", i + 1), i % 3 == 0 ? 3 : (i % 3 == 1 ? 10 : 0), 30 + 50 * i, 7000 + 400 * (i % 6),
                        120, 20 + 3 * (i % 5)));
    // Pitch grows by a factor 1.13 per step, 60 Hz to about 230 Hz, as decay shortens from 700 to
    // 370 ms and the sweep deepens from 1.5 to 2.6 octaves.
    for (int i = 0; i < 12; ++i)  // swept toms
        b.push_back(Tom(Num("El Tom", i + 1), 60 * std::pow(1.13, i), 700 - 30 * i, 1.5 + 0.1 * i));
    // Its 24 entries are appended after 48 patches, so they land on notes 48..71.
    const std::vector<TFactoryPatch> kit = {
        Kick("Kick", 45, 2.5, 45, 900, 0.2, 0, -10),
        WavePerc("Rim", 9, 3, 40, 2000, 6),
        Snare("Snare", 220, 100, 4000, 3, 180, 0.7, 0.7, 0),
        Clap("Clap", 1300, 1.5, 3, 10, 18, 250),
        Snare("Snare Snap", 250, 60, 6000, 3, 120, 0.6, 0.9, 40),
        Tom("Tom Low", 75, 550, 1.5),
        Hat("Hat Closed", 3, 45, 9000, 120, 25),
        Tom("Tom Mid Lo", 95, 500, 1.5),
        Hat("Hat Pedal", 3, 70, 8000, 120, 20),
        Tom("Tom Mid", 120, 450, 1.5),
        Hat("Hat Open", 4, 400, 9000, 120, 25),
        Tom("Tom High", 150, 400, 1.5),
        Cymbal("Crash", 0, 1800, 7500, 20, 127),
        Cymbal("Ride", 2, 2000, 9000, 25, 127),
        RingPerc("Ride Bell", 780, 1150, 1200, 100),
        NoisePerc("Tamb", 8000, 2, 2, 150, 0, 2, 25, 20, K::Perc),
        Cymbal("Splash", 2, 1400, 9000, 25, 127),
        WavePerc("Cowbell", 1, 0, 280, 2600, 5),
        SinePerc("Conga Hi", 330, 180, -5, 0.5, 15),
        SinePerc("Conga Lo", 220, 220, -5, 0.5, 15),
        SinePerc("Blip", 1500, 60, 10, 1, 10),
        NoisePerc("Maracas", 9000, 2, 2, 45, 0, 0, 10, 10, K::Hat),
        SinePerc("Claves", 2400, 60, 0),
        Kick("Kick Short", 60, 3.5, 15, 250, 0.5, 0, 10, 40),
    };
    b.insert(b.end(), kit.begin(), kit.end());
    // Even indices take wave 2, odd ones wave 0, all at mix 127; decay rises 350 ms per step from
    // 1100 to 4950 ms.
    for (int i = 0; i < 12; ++i)  // metal cymbals
        b.push_back(Cymbal(Num("El Cymbal", i + 1), i % 2 ? 0 : 2, 1100 + 350 * i, 6000 + 500 * (i % 6),
                           15 + 3 * (i % 5), 127));
    // Both frequencies climb linearly, 300..1290 Hz and 800..2670 Hz, so their ratio changes from
    // patch to patch; decay cycles 200..950 ms with period six and the ring amount rises 4 per
    // step from 80.
    for (int i = 0; i < 12; ++i)  // ring-modulated bells and blocks
        b.push_back(RingPerc(Num("Ring", i + 1), 300 + 90 * i, 800 + 170 * i, 200 + 150 * (i % 6), 80 + 4 * i));
    // The claps all pass a tone of 10; the bursts have a 0.1 ms attack, which T2Of maps to 0, and
    // a count stepping 0, 3, 6 up to 15 at a 12 ms spacing.
    for (int i = 0; i < 12; ++i)  // claps and bursts
        b.push_back(i < 6 ? Clap(Num("El Clap", i + 1), 1000 + 250 * i, 1.2 + 0.2 * i, 3 + i % 3, 7 + 2 * i, 15,
                                 150 + 80 * i, 10)
                          : NoisePerc(Num("Burst", i - 5), 2000 + 1200 * (i - 6), 3, 0.1, 80 + 60 * (i - 6), 50,
                                      (i - 6) * 3, 12, 6, K::Fx));
    // Patches with i % 3 == 0 get harmonics 30; the sweep shrinks 0.3 octaves per step from 6
    // octaves, which SweepOf maps to its ceiling of 127, and the sweep time grows 30 ms per step
    // from 40 ms.
    for (int i = 0; i < 12; ++i)  // zaps and drops
        b.push_back(SinePerc(Num("Zap", i + 1), 60 + 40 * i, 150 + 50 * (i % 6), i % 3 == 0 ? 30 : 0, 6 - 0.3 * i,
                             40 + 30 * i, K::Fx));
    return b;
}

}  // namespace

// Pairs each bank with the file name main writes it to and the test reads it from; both process
// the banks in this order.
std::vector<TFactoryBank> FactoryBanks() {
    return {{"default.bfl", DefaultBank()}, {"acoustic.bfl", AcousticBank()}, {"electro.bfl", ElectroBank()}};
}
