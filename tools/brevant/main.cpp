// brevant: tempo and beats of an audio file, through the analysis library's public interface.
#include <getopt.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "beat_analysis/include/brevant.h"
#include "tools/brevant/state_file.h"
#include "tools/brevant/svg_plot.h"

namespace {

using brevant_cli::SavedState;

enum class Format { Table, Csv, Json };

// The defaults match the usage text: table output, gain 1.1, automatic start, adaptive smoothing,
// the tempo estimate on, 4096-frame blocks and the specified mode. haveTempo records whether
// --tempo was given, and tempo is only read when it is set.
struct Options {
    Format format = Format::Table;
    float gain = 1.1f;
    std::int32_t start = 0;
    bool keepBackward = false;
    bool adaptive = true;
    bool estimate = true;
    bool haveTempo = false;
    float tempo = 0.0f;
    std::int32_t block = 4096;
    bool onsets = false;
    std::int32_t mode = BREVANT_MODE_SPECIFIED;
    std::string saveState, loadState, plot, input;
};

// In the accurate mode, relation holds the beats per bar instead of a tempo relation, and the
// printers pick the label from mode. When tracking from a stored state, channels is 0 and frames
// comes from the onsets.
struct Result {
    std::string source;
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int64_t frames = 0;
    float tempo = 0.0f;
    std::int32_t relation = -1;
    std::int32_t barPhase = -1;
    std::int32_t mode = BREVANT_MODE_SPECIFIED;
    std::vector<BrevantBeatInfo> beats;
    std::vector<BrevantEventRecord> onsets;
};

constexpr int kExitError = 1, kExitUsage = 2;

// Always returns exit code 1 after writing one stderr line.
int Fail(const std::string& message) {
    std::fprintf(stderr, "brevant: %s\n", message.c_str());
    return kExitError;
}

void PrintUsage(FILE* f) {
    std::fputs(
        "usage: brevant [options] AUDIO_FILE\n"
        "       brevant [options] --load-state STATE_FILE\n"
        "Prints the tempo, the tempo relation, the bar phase and the beats of an audio file.\n"
        "  -f, --format table|csv|json  output format (table)\n"
        "  -m, --mode specified|accurate  the specified tracker, or one beat per tapped pulse with\n"
        "                               the meter (beats per bar in place of the tempo relation);\n"
        "                               a stored state keeps the mode it was made in (specified)\n"
        "  -g, --gain G                 tracking gain; 0 derives it from the onsets (1.1)\n"
        "  -s, --start FRAME            anchor the grid at this sample frame; 0 = automatic (0)\n"
        "  -k, --keep-backward          keep the beats found walking back from the anchor\n"
        "      --no-adaptive            fixed instead of tempo-dependent smoothing\n"
        "      --no-estimate            skip the offline tempo estimate (use with --tempo)\n"
        "  -t, --tempo BPM              track at this tempo\n"
        "      --block FRAMES           frames per block fed to the analyser (4096)\n"
        "      --onsets                 list the onsets too\n"
        "      --save-state FILE        store the analysis state\n"
        "      --load-state FILE        track again from a stored state, without audio\n"
        "      --plot FILE.svg          draw the envelope, the onsets and the beats\n"
        "  -h, --help\n",
        f);
}

// Rejects empty text, trailing characters, out-of-range values (strtod sets errno) and infinity or
// NaN, so "1.5x" and "inf" both fail.
bool ParseFloat(const char* s, float* out) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s, &end);
    if (errno || end == s || *end || !std::isfinite(v)) return false;
    *out = static_cast<float>(v);
    return true;
}

// Parses base 10 only, with both bounds inclusive: with lo 1 and hi 1048576, "0" and "1048577"
// fail.
bool ParseInt(const char* s, long lo, long hi, std::int32_t* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (errno || end == s || *end || v < lo || v > hi) return false;
    *out = static_cast<std::int32_t>(v);
    return true;
}

// 0 when parsed, else the exit code.
int ParseOptions(int argc, char** argv, Options* o) {
    // Long-only options start at 256 so their codes cannot clash with any single-character option.
    enum { kNoAdaptive = 256, kNoEstimate, kBlock, kOnsets, kSave, kLoad, kPlot };
    static const option longs[] = {{"format", required_argument, nullptr, 'f'},
                                   {"mode", required_argument, nullptr, 'm'},
                                   {"gain", required_argument, nullptr, 'g'},
                                   {"start", required_argument, nullptr, 's'},
                                   {"keep-backward", no_argument, nullptr, 'k'},
                                   {"no-adaptive", no_argument, nullptr, kNoAdaptive},
                                   {"no-estimate", no_argument, nullptr, kNoEstimate},
                                   {"tempo", required_argument, nullptr, 't'},
                                   {"block", required_argument, nullptr, kBlock},
                                   {"onsets", no_argument, nullptr, kOnsets},
                                   {"save-state", required_argument, nullptr, kSave},
                                   {"load-state", required_argument, nullptr, kLoad},
                                   {"plot", required_argument, nullptr, kPlot},
                                   {"help", no_argument, nullptr, 'h'},
                                   {nullptr, 0, nullptr, 0}};
    // getopt's own messages are turned off, so each bad option produces only the single line that
    // bad writes.
    opterr = 0;
    int c;
    auto bad = [](const std::string& what) {
        std::fprintf(stderr, "brevant: %s (try --help)\n", what.c_str());
        return kExitUsage;
    };
    // The short options f, m, g, s and t take a value; k and h do not.
    while ((c = getopt_long(argc, argv, "f:m:g:s:kt:h", longs, nullptr)) != -1) {
        switch (c) {
            case 'f':
                if (!std::strcmp(optarg, "table"))
                    o->format = Format::Table;
                else if (!std::strcmp(optarg, "csv"))
                    o->format = Format::Csv;
                else if (!std::strcmp(optarg, "json"))
                    o->format = Format::Json;
                else
                    return bad(std::string("unknown format '") + optarg + "'");
                break;
            case 'm':
                if (!std::strcmp(optarg, "specified"))
                    o->mode = BREVANT_MODE_SPECIFIED;
                else if (!std::strcmp(optarg, "accurate"))
                    o->mode = BREVANT_MODE_ACCURATE;
                else
                    return bad(std::string("unknown mode '") + optarg + "'");
                break;
            case 'g':
                if (!ParseFloat(optarg, &o->gain) || o->gain < 0) return bad("gain must be a number of 0 or more");
                break;
            case 's':
                if (!ParseInt(optarg, 0, 0x7fffffff, &o->start))
                    return bad("start must be a sample frame of 0 or more");
                break;
            case 'k':
                o->keepBackward = true;
                break;
            case kNoAdaptive:
                o->adaptive = false;
                break;
            case kNoEstimate:
                o->estimate = false;
                break;
            case 't':
                // ParseFloat already rules out NaN, so the negated comparison rejects 0 and
                // negatives; 1000 itself is accepted.
                if (!ParseFloat(optarg, &o->tempo) || !(o->tempo > 0) || o->tempo > 1000)
                    return bad("tempo must lie between 0 and 1000 BPM");
                o->haveTempo = true;
                break;
            case kBlock:
                if (!ParseInt(optarg, 1, 1 << 20, &o->block)) return bad("block must be 1 to 1048576 frames");
                break;
            case kOnsets:
                o->onsets = true;
                break;
            case kSave:
                o->saveState = optarg;
                break;
            case kLoad:
                o->loadState = optarg;
                break;
            case kPlot:
                o->plot = optarg;
                break;
            case 'h':
                PrintUsage(stdout);
                // Help goes to stdout and ends the process at once with exit 0.
                std::exit(0);
            default:
                // For an unknown short option, or one missing its value, optopt names the letter.
                // For an unknown long option it is 0, so the argument getopt just consumed is
                // quoted instead.
                return bad(optopt ? std::string("bad option -") + static_cast<char>(optopt)
                                  : std::string("bad option ") + argv[optind - 1]);
        }
    }
    const int rest = argc - optind;
    // Audio mode needs exactly one file. With --load-state, any operand is an error, since the
    // state takes the place of the audio.
    if (o->loadState.empty()) {
        if (rest != 1) return bad("give one audio file");
        o->input = argv[optind];
    } else if (rest != 0) {
        return bad("--load-state takes no audio file");
    }
    return 0;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>* out, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        *error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    // The whole file is read. An empty file gives an empty vector and success, leaving the decoder
    // to refuse it.
    out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const std::string& path, const void* data, std::size_t size, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
        *error = "cannot write '" + path + "': " + std::strerror(errno);
        if (f) std::fclose(f);
        return false;
    }
    return true;
}

// Owns one analyser handle and releases it through the handle's own ops table on destruction.
// Copying is forbidden so the release happens once. ok() also requires a non-null analyser,
// because creation can return a handle without one, and that handle is still released.
class Handle {
public:
    Handle(std::int32_t rate, std::int32_t channels, std::int32_t mode) : h_(Create(rate, channels, mode)) {}
    ~Handle() {
        if (h_) h_->ops->Release(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const { return h_ && h_->analyser; }
    BrevantHandle* get() const { return h_; }
    const BrevantOps& ops() const { return *h_->ops; }

private:
    static BrevantHandle* Create(std::int32_t rate, std::int32_t channels, std::int32_t mode) {
        const BrevantOptions o{static_cast<std::int32_t>(sizeof(BrevantOptions)), channels, mode};
        // The specified mode uses the plain constructor. Any other mode passes an options struct
        // whose first field is its own size.
        return mode == BREVANT_MODE_SPECIFIED ? CreateInstance(rate, channels) : CreateInstanceEx(rate, &o);
    }
    BrevantHandle* h_;
};

// The accurate mode marks its state block with "BRAC" in its first bytes.
std::int32_t ModeOfState(const unsigned char* agents) {
    return std::memcmp(agents, "BRAC", 4) == 0 ? BREVANT_MODE_ACCURATE : BREVANT_MODE_SPECIFIED;
}

// Reads the results from a tracked handle. Beats whose GetBeat fails are skipped, so beats can
// hold fewer entries than GetBeatCount. Onsets are copied out of the array GetState points at; the
// agent block and exponent it returns are not used here.
void Collect(const Handle& h, Result* r) {
    BrevantHandle* p = h.get();
    r->tempo = h.ops().GetTempo(p);
    r->relation = h.ops().GetTempoRelation(p);
    r->barPhase = h.ops().GetBarPhase(p);
    const std::int32_t n = h.ops().GetBeatCount(p);
    r->beats.clear();
    for (std::int32_t i = 0; i < n; ++i) {
        BrevantBeatInfo b;
        if (h.ops().GetBeat(p, &b, i) == BREVANT_OK) r->beats.push_back(b);
    }
    BrevantEventRecord* onsets = nullptr;
    std::int32_t count = 0, agentCount = 0;
    void* agents = nullptr;
    float exponent = 0;
    if (h.ops().GetState(p, &onsets, &count, &agents, &agentCount, &exponent) == BREVANT_OK && onsets)
        r->onsets.assign(onsets, onsets + count);
}

// Too few onsets only warns and returns 0, so the result is still printed with whatever tempo and
// beats the handle reports. Any other error code fails the run.
int Track(const Handle& h, const Options& o) {
    const std::int32_t rc = h.ops().TrackBeats(h.get(), o.gain, o.start, o.keepBackward ? 1 : 0, o.adaptive ? 1 : 0);
    if (rc == BREVANT_ERR_NOT_READY)
        std::fprintf(stderr, "brevant: too few onsets to track beats\n");
    else if (rc != BREVANT_OK)
        return Fail("tracking failed (code " + std::to_string(rc) + ")");
    return 0;
}

int SaveState(const Handle& h, const Options& o, std::int32_t rate) {
    BrevantEventRecord* onsets = nullptr;
    std::int32_t count = 0, agentCount = 0;
    void* agents = nullptr;
    SavedState s;
    if (h.ops().GetState(h.get(), &onsets, &count, &agents, &agentCount, &s.exponent) != BREVANT_OK)
        return Fail("no analysis state to save");
    s.sampleRate = rate;
    // The stored tempo is the one after tracking, so loading this state starts from it.
    s.tempo = h.ops().GetTempo(h.get());
    // Exactly BREVANT_AGENT_BLOCK_SIZE bytes are copied from the analyser's agent block into the
    // saved state's fixed array.
    std::memcpy(s.agents, agents, BREVANT_AGENT_BLOCK_SIZE);
    if (count > 0) s.onsets.assign(onsets, onsets + count);
    const auto bytes = brevant_cli::EncodeState(s);
    std::string error;
    if (!WriteFile(o.saveState, bytes.data(), bytes.size(), &error)) return Fail(error);
    return 0;
}

int FromState(const Options& o, Result* r) {
    std::vector<unsigned char> bytes;
    std::string error;
    SavedState s;
    if (!ReadFile(o.loadState, &bytes, &error)) return Fail(error);
    if (!brevant_cli::DecodeState(bytes, &s, &error)) return Fail(o.loadState + ": " + error);
    // The mode is not stored apart. It is read from the agent block's marker, so --mode has no
    // effect on a loaded state.
    const std::int32_t mode = ModeOfState(s.agents);
    // One channel is enough because no audio is added, only onsets and agent state.
    Handle h(s.sampleRate, 1, mode);
    if (!h.ok()) return Fail("cannot create an analyser for " + std::to_string(s.sampleRate) + " Hz");
    if (h.ops().SetState(h.get(), s.onsets.data(), static_cast<std::int32_t>(s.onsets.size()), s.agents,
                         BREVANT_AGENT_COUNT, s.exponent) != BREVANT_OK)
        return Fail(o.loadState + ": the analyser refused the stored state");
    // --tempo overrides the stored tempo.
    if (h.ops().SetTempo(h.get(), o.haveTempo ? o.tempo : s.tempo) != BREVANT_OK)
        return Fail(o.loadState + ": invalid stored tempo");
    if (int rc = Track(h, o)) return rc;
    r->source = o.loadState;
    r->mode = mode;
    r->sampleRate = s.sampleRate;
    r->channels = 0;
    Collect(h, r);
    // The length reported for a state is the last onset's position, or 0 when there are no onsets.
    r->frames = r->onsets.empty() ? 0 : r->onsets.back().position;
    // A loaded state can be saved again after tracking.
    if (!o.saveState.empty()) return SaveState(h, o, s.sampleRate);
    return 0;
}

// Splits n interleaved frames into the channel planes, times scale.
template <typename Sample>
void Deinterleave(const Sample* src, std::int32_t n, float scale, std::vector<std::vector<float>>* planes) {
    const auto nch = static_cast<std::int32_t>(planes->size());
    if (nch == 2) {  // the common case, in a form the compiler vectorises
        float* left = (*planes)[0].data();
        float* right = (*planes)[1].data();
        for (std::int32_t i = 0; i < n; ++i) {
            left[i] = static_cast<float>(src[2 * i]) * scale;
            right[i] = static_cast<float>(src[2 * i + 1]) * scale;
        }
        return;
    }
    // For three channels and two frames, src a0 b0 c0 a1 b1 c1 gives the planes a0 a1, b0 b1 and
    // c0 c1.
    for (std::int32_t c = 0; c < nch; ++c) {
        float* plane = (*planes)[static_cast<std::size_t>(c)].data();
        for (std::int32_t i = 0; i < n; ++i)
            plane[i] = static_cast<float>(src[static_cast<std::size_t>(i) * nch + c]) * scale;
    }
}

int FromAudio(const Options& o, Result* r, std::unique_ptr<brevant_cli::Envelope>* envelope) {
    SF_INFO info{};
    SNDFILE* f = sf_open(o.input.c_str(), SFM_READ, &info);
    if (!f) return Fail("cannot read '" + o.input + "': " + sf_strerror(nullptr));
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{f};
    // A header can announce zero channels. This is checked before any buffer is sized by the
    // channel count.
    if (info.channels <= 0) return Fail(o.input + ": the file has no channels");
    if (info.samplerate < BREVANT_MIN_SAMPLE_RATE)
        return Fail(o.input + ": sample rate " + std::to_string(info.samplerate) + " Hz is below 11025 Hz");

    Handle h(info.samplerate, info.channels, o.mode);
    r->mode = o.mode;
    if (!h.ok())
        return Fail("cannot create an analyser for " + std::to_string(info.samplerate) + " Hz, " +
                    std::to_string(info.channels) + " channels");
    // The tempo is set before the samples and again after Analyse, so the given tempo is the one
    // tracking starts from whatever the analysis leaves.
    if (o.haveTempo) h.ops().SetTempo(h.get(), o.tempo);

    const std::int32_t nch = info.channels, block = o.block;
    // 16-bit samples are read as they are stored and scaled here: the same floats libsndfile's
    // conversion gives (a power-of-two scale is exact), without its extra pass.
    const bool pcm16 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    // Only one of the two read buffers is allocated, each block * nch samples: 4096 frames of 2
    // channels give 8192 values.
    std::vector<short> shorts(pcm16 ? static_cast<std::size_t>(block) * nch : 0);
    std::vector<float> interleaved(pcm16 ? 0 : static_cast<std::size_t>(block) * nch),
        mono(static_cast<std::size_t>(block));
    std::vector<std::vector<float>> planes(static_cast<std::size_t>(nch),
                                           std::vector<float>(static_cast<std::size_t>(block)));
    std::vector<const float*> ptrs(static_cast<std::size_t>(nch));
    // The channel pointers are set once. The planes are never resized, so Deinterleave refills the
    // same storage for each block.
    for (std::int32_t c = 0; c < nch; ++c)
        ptrs[static_cast<std::size_t>(c)] = planes[static_cast<std::size_t>(c)].data();
    // Only a picture needs the envelope.
    if (!o.plot.empty()) *envelope = std::make_unique<brevant_cli::Envelope>(info.frames > 0 ? info.frames : 1, 1500);
    brevant_cli::Envelope* env = envelope->get();

    // Progress is drawn only on a terminal and only when the length is known, since the percentage
    // needs it.
    const bool progress = isatty(STDERR_FILENO) && info.frames > 0;
    int shown = -1;
    std::int64_t total = 0;
    for (;;) {
        const sf_count_t got =
            pcm16 ? sf_readf_short(f, shorts.data(), block) : sf_readf_float(f, interleaved.data(), block);
        // A short last read is handled through n. A result of 0 or less ends the loop, and the
        // check after the loop tells an error from the end of the file.
        if (got <= 0) break;
        const auto n = static_cast<std::int32_t>(got);
        if (pcm16)
            Deinterleave(shorts.data(), n, 1.0f / 32768.0f, &planes);
        else
            Deinterleave(interleaved.data(), n, 1.0f, &planes);
        if (env) {
            // The envelope follows the mean of the channels: 0.4 and 0.2 give 0.3.
            const float scale = 1.0f / static_cast<float>(nch);
            for (std::int32_t i = 0; i < n; ++i) {
                float sum = 0;
                for (std::int32_t c = 0; c < nch; ++c)
                    sum += planes[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
                mono[static_cast<std::size_t>(i)] = sum * scale;
            }
            env->Add(mono.data(), n);
        }
        if (h.ops().AddSamples(h.get(), ptrs.data(), n) != BREVANT_OK) return Fail("the analyser refused a block");
        total += n;
        if (progress) {
            // total is 64-bit, so 100 * total cannot overflow on a long file. The line is
            // rewritten only when the percentage changes: 44100 of 441000 frames shows 10.
            const int pct = static_cast<int>(100 * total / info.frames);
            if (pct != shown) std::fprintf(stderr, "\ranalysing %s: %d%%", o.input.c_str(), shown = pct);
        }
    }
    // The carriage return and the erase-to-end-of-line escape remove the progress line before
    // results are printed.
    if (progress) std::fprintf(stderr, "\r\033[K");
    if (sf_error(f) != SF_ERR_NO_ERROR) return Fail("error while reading '" + o.input + "': " + sf_strerror(f));
    // An empty file passes the open but has no frames, so it fails here instead of tracking
    // nothing.
    if (total == 0) return Fail(o.input + ": the file holds no audio");

    // Any failure of Analyse is reported as running out of memory. --no-estimate passes 0 to skip
    // the offline tempo estimate.
    if (h.ops().Analyse(h.get(), o.estimate ? 1 : 0) != BREVANT_OK) return Fail("the analysis ran out of memory");
    if (o.haveTempo) h.ops().SetTempo(h.get(), o.tempo);
    if (int rc = Track(h, o)) return rc;
    r->source = o.input;
    r->sampleRate = info.samplerate;
    r->channels = nch;
    r->frames = total;
    Collect(h, r);
    if (!o.saveState.empty()) return SaveState(h, o, info.samplerate);
    return 0;
}

// Names the codes 0, 1 and 2 of the specified mode; any other value, -1 included, is shown as
// unknown.
const char* RelationText(std::int32_t r) {
    switch (r) {
        case 0:
            return "same or octave";
        case 1:
            return "5:4";
        case 2:
            return "3:4 or 3:2";
        default:
            return "unknown";
    }
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", ch);
            out += b;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

std::string JsonNumber(double v, const char* fmt) {
    // JSON has no literal for NaN or infinity, so such values are written as null.
    if (!std::isfinite(v)) return "null";
    char b[64];
    std::snprintf(b, sizeof b, fmt, v);
    return b;
}

void Print(const Result& r, const Options& o) {
    // The rate is held as a double so position / rate divides in floating point: 88200 at 44100 Hz
    // gives 2.000 s.
    const double rate = r.sampleRate;
    switch (o.format) {
        case Format::Table:
            std::printf("source:         %s\n", r.source.c_str());
            std::printf("sample rate:    %d Hz\n", r.sampleRate);
            std::printf("tempo:          %.2f BPM\n", r.tempo);
            if (r.mode == BREVANT_MODE_ACCURATE)
                std::printf("beats per bar:  %d\n", r.relation);
            else
                std::printf("tempo relation: %d (%s)\n", r.relation, RelationText(r.relation));
            std::printf("bar phase:      %d\n", r.barPhase);
            std::printf("onsets:         %zu\n", r.onsets.size());
            std::printf("beats:          %zu\n\n", r.beats.size());
            std::printf("%6s %10s %10s %8s %7s\n", "beat", "position", "seconds", "tempo", "weight");
            for (std::size_t i = 0; i < r.beats.size(); ++i) {
                const auto& b = r.beats[i];
                std::printf("%6zu %10d %10.3f %8.2f %7.3f\n", i, b.position, b.position / rate, b.tempo, b.weight);
            }
            if (o.onsets) {
                std::printf("\n%6s %10s %10s %8s\n", "onset", "position", "seconds", "strength");
                for (std::size_t i = 0; i < r.onsets.size(); ++i)
                    std::printf("%6zu %10d %10.3f %8.3f\n", i, r.onsets[i].position, r.onsets[i].position / rate,
                                r.onsets[i].value);
            }
            break;
        case Format::Csv:
            // Metadata lines start with "# " so a CSV reader can skip them; the relation's label
            // follows the mode.
            std::printf("# source,%s\n# sample_rate,%d\n# tempo,%.4f\n# %s,%d\n# bar_phase,%d\n", r.source.c_str(),
                        r.sampleRate, r.tempo, r.mode == BREVANT_MODE_ACCURATE ? "beats_per_bar" : "tempo_relation",
                        r.relation, r.barPhase);
            std::printf("kind,index,position,seconds,tempo,weight\n");
            for (std::size_t i = 0; i < r.beats.size(); ++i) {
                const auto& b = r.beats[i];
                std::printf("beat,%zu,%d,%.6f,%.4f,%.6f\n", i, b.position, b.position / rate, b.tempo, b.weight);
            }
            // Onset rows leave the tempo column empty, so their strength falls in the weight
            // column of the shared header.
            if (o.onsets)
                for (std::size_t i = 0; i < r.onsets.size(); ++i)
                    std::printf("onset,%zu,%d,%.6f,,%.6f\n", i, r.onsets[i].position, r.onsets[i].position / rate,
                                r.onsets[i].value);
            break;
        case Format::Json: {
            std::printf(
                "{\n  \"source\": %s,\n  \"sample_rate\": %d,\n  \"tempo\": %s,\n  \"%s\": %d,\n"
                "  \"bar_phase\": %d,\n  \"onset_count\": %zu,\n  \"beats\": [",
                JsonString(r.source).c_str(), r.sampleRate, JsonNumber(r.tempo, "%.4f").c_str(),
                r.mode == BREVANT_MODE_ACCURATE ? "beats_per_bar" : "tempo_relation", r.relation, r.barPhase,
                r.onsets.size());
            for (std::size_t i = 0; i < r.beats.size(); ++i) {
                const auto& b = r.beats[i];
                // A comma goes before every element but the first, and each element sits on its
                // own line.
                std::printf("%s\n    {\"position\": %d, \"seconds\": %s, \"tempo\": %s, \"weight\": %s}", i ? "," : "",
                            b.position, JsonNumber(b.position / rate, "%.6f").c_str(),
                            JsonNumber(b.tempo, "%.4f").c_str(), JsonNumber(b.weight, "%.6f").c_str());
            }
            // An empty array prints as [], and a full one closes on its own indented line.
            std::printf("%s]", r.beats.empty() ? "" : "\n  ");
            if (o.onsets) {
                std::printf(",\n  \"onsets\": [");
                for (std::size_t i = 0; i < r.onsets.size(); ++i)
                    std::printf("%s\n    {\"position\": %d, \"seconds\": %s, \"strength\": %s}", i ? "," : "",
                                r.onsets[i].position, JsonNumber(r.onsets[i].position / rate, "%.6f").c_str(),
                                JsonNumber(r.onsets[i].value, "%.6f").c_str());
                std::printf("%s]", r.onsets.empty() ? "" : "\n  ");
            }
            std::printf("\n}\n");
            break;
        }
    }
}

}  // namespace

static int Run(int argc, char** argv) {
    Options o;
    if (int rc = ParseOptions(argc, argv, &o)) return rc;
    Result r;
    std::unique_ptr<brevant_cli::Envelope> envelope;
    // Only FromAudio fills the envelope. With --load-state, the plot gets a null envelope.
    const int rc = o.loadState.empty() ? FromAudio(o, &r, &envelope) : FromState(o, &r);
    if (rc == 0) {
        Print(r, o);
        // The picture is written only after a successful run and after the results are printed.
        if (!o.plot.empty()) {
            brevant_cli::PlotInput in;
            const auto slash = r.source.find_last_of('/');
            // The title is the file name without its directory.
            in.title = slash == std::string::npos ? r.source : r.source.substr(slash + 1);
            in.sampleRate = r.sampleRate;
            in.totalFrames = r.frames;
            in.envelope = envelope.get();
            in.onsets = r.onsets;
            in.beats = r.beats;
            in.tempo = r.tempo;
            in.barPhase = r.barPhase;
            const std::string svg = brevant_cli::RenderSvg(in);
            std::string error;
            if (!WriteFile(o.plot, svg.data(), svg.size(), &error)) return Fail(error);
        }
    }
    return rc;
}

int main(int argc, char** argv) {
    // Out of memory (a huge --block on a file with many channels) is one more bad input.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory for this file and block size");
    } catch (const std::exception& e) {
        // Any other standard exception is also reported as one line with exit code 1.
        return Fail(e.what());
    }
}
