// wav_picture IN.wav OUT.png [WIDTH HEIGHT]: draws a sound's waveform over its spectrogram.
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/wav_picture/wav_picture.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr,
                     "usage: wav_picture IN.wav OUT.png [WIDTH HEIGHT]\n"
                     "Draws the sound's waveform (top third) over its spectrogram (log frequency from 30 Hz,\n"
                     "the loudest bin brightest, 100 dB below it dark). Default 1200 x 600.\n");
        return 1;
    }
    // atoi gives 0 for text that is not a number, and 0 falls outside the range checked below.
    const int width = argc == 5 ? std::atoi(argv[3]) : 1200, height = argc == 5 ? std::atoi(argv[4]) : 600;
    if (width < 16 || width > 10000 || height < 30 || height > 10000) {
        std::fprintf(stderr, "wav_picture: the size must lie in 16..10000 x 30..10000\n");
        return 1;
    }
    SF_INFO info{};
    SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
    if (!in) {
        std::fprintf(stderr, "wav_picture: %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    // The frames are interleaved: channel c of frame i sits at index i * channels + c.
    std::vector<float> all(static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_float(in, all.data(), info.frames);
    sf_close(in);
    // got can be smaller than info.frames, so only the frames that were read are mixed down.
    std::vector<float> mono(static_cast<size_t>(got));
    // Each frame becomes the mean of its channels: the stereo pair 0.5 and -0.5 gives 0.
    for (sf_count_t i = 0; i < got; ++i) {
        float s = 0;
        for (int c = 0; c < info.channels; ++c) s += all[static_cast<size_t>(i) * info.channels + c];
        mono[static_cast<size_t>(i)] = s / static_cast<float>(info.channels);
    }
    std::string error;
    if (!WritePng(DrawSound(mono, info.samplerate, width, height), argv[2], error)) {
        std::fprintf(stderr, "wav_picture: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %lld frames at %d Hz, %d channel(s), drawn to %s (%d x %d)\n", argv[1],
                static_cast<long long>(got), info.samplerate, info.channels, argv[2], width, height);
    return 0;
}
