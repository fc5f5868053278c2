/*
 * Runs the built brevant executable through the shell, in a fresh temporary directory for each
 * test, on 120 BPM drum patterns that libsndfile writes in several formats, rates and channel
 * counts. The tests check the reported tempo, and that the table, CSV and JSON carry the same
 * beats. They also check that a saved state tracks again to the same beats, that the accurate mode
 * reports the meter, and that the SVG plot has the expected element counts. Every bad input must
 * give one stderr line and the right exit code. A last test round-trips the state encoder and
 * decoder directly and feeds them damaged byte strings.
 */
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/brevant/state_file.h"
#include "tools/brevant/svg_plot.h"
#include "beat_analysis/test_signal.h"

namespace fs = std::filesystem;

namespace {

// exit is -1 when the process did not exit normally, for example when a signal killed it.
struct Outcome {
    int exit = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template must be a writable array.
        char tmpl[] = "/tmp/brevant_cli_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Path(const std::string& name) const { return dir_ / name; }

    // Paths are wrapped in single quotes for the shell, and both streams go to files in the test
    // directory, which are read back after the command ends. args is passed as given, so callers
    // quote their own paths.
    Outcome Brevant(const std::string& args) const {
        const fs::path out = Path("stdout"), err = Path("stderr");
        const std::string cmd =
            std::string("'") + BREVANT_EXE + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(cmd.c_str());
        Outcome r;
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(out);
        r.err = Slurp(err);
        return r;
    }

    // A drum pattern at 120 BPM; channel c carries the signal scaled by 1 / (c + 1).
    fs::path WriteAudio(const std::string& name, int format, int rate, int channels, double seconds = 12.0) const {
        // With 0.45 as the first channel's gain, a third channel gets 0.15.
        const auto mono = brevant::testing::Drums(120.0f, seconds, rate);
        std::vector<float> inter(mono.size() * static_cast<std::size_t>(channels));
        for (std::size_t i = 0; i < mono.size(); ++i)
            for (int c = 0; c < channels; ++c) inter[i * channels + c] = 0.45f * mono[i] / static_cast<float>(c + 1);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        const fs::path path = Path(name);
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        // When the file cannot be opened the failure is already recorded and the path is still
        // returned, so the tool's later run fails on a missing file.
        if (!f) return path;
        EXPECT_EQ(sf_writef_float(f, inter.data(), static_cast<sf_count_t>(mono.size())),
                  static_cast<sf_count_t>(mono.size()));
        sf_close(f);
        return path;
    }

    fs::path dir_;
};

// The number is read just past the six characters of "tempo:". A missing label gives -1, which
// makes any tempo check fail.
double TableTempo(const std::string& out) {
    const auto at = out.find("tempo:");
    return at == std::string::npos ? -1 : std::atof(out.c_str() + at + 6);
}

// rfind starting at position 0 only tests whether the line starts with prefix.
std::vector<std::string> Lines(const std::string& s, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
std::size_t Count(const std::string& s, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = s.find(needle); at != std::string::npos; at = s.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(Cli, ReadsEveryCommonFormatRateAndChannelCount) {
    struct Case {
        const char* name;
        int format, rate, channels;
    };
    // The cases cover three channels, 11025 Hz (the lowest rate the tool accepts) and compressed
    // formats.
    const Case cases[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
        {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 1},
        {"pcm32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 22050, 3},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 11025, 1},
        {"audio.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2},
        {"audio.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = WriteAudio(c.name, c.format, c.rate, c.channels);
        const Outcome r = Brevant("'" + path.string() + "'");
        ASSERT_EQ(r.exit, 0) << r.err;
        // Half or double the tempo also passes, within 2 BPM.
        EXPECT_TRUE(brevant::testing::IsTempoOrOctave(TableTempo(r.out), 120.0, 2.0)) << r.out.substr(0, 300);
        EXPECT_NE(r.out.find("sample rate:    " + std::to_string(c.rate) + " Hz"), std::string::npos);
        // Table beat rows start with spaces from the padded index. 12 s at 120 BPM holds about 24
        // beats, so more than 20 leaves room for missed beats at the ends.
        EXPECT_GT(Lines(r.out, "    ").size(), 20u);  // beat rows
    }
}

TEST_F(Cli, TableCsvAndJsonCarryTheSameBeats) {
    const auto wav = WriteAudio("drums.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
    const Outcome table = Brevant("'" + wav.string() + "'");
    const Outcome csv = Brevant("--format csv --onsets '" + wav.string() + "'");
    const Outcome json = Brevant("-f json '" + wav.string() + "'");
    ASSERT_EQ(table.exit, 0);
    ASSERT_EQ(csv.exit, 0);
    ASSERT_EQ(json.exit, 0);

    // The CSV beat rows are the reference count for the table's summary line and for the JSON's
    // position entries.
    const auto beats = Lines(csv.out, "beat,");
    ASSERT_GT(beats.size(), 20u);
    EXPECT_NE(table.out.find("beats:          " + std::to_string(beats.size()) + "\n"), std::string::npos);
    EXPECT_FALSE(Lines(csv.out, "onset,").empty());
    EXPECT_EQ(Lines(csv.out, "kind,index,position,seconds,tempo,weight").size(), 1u);
    // beat,index,position,seconds,...: seconds = position / rate.
    int index = 0, position = 0;
    double seconds = 0;
    // The fourth beat row must carry index 3, and its seconds must equal its position divided by
    // 44100.
    ASSERT_EQ(std::sscanf(beats[3].c_str(), "beat,%d,%d,%lf", &index, &position, &seconds), 3);
    EXPECT_EQ(index, 3);
    EXPECT_NEAR(seconds, position / 44100.0, 1e-6);
    EXPECT_NE(json.out.find("\"beats\": ["), std::string::npos);
    // The JSON run has no --onsets, so every position key belongs to a beat.
    EXPECT_EQ(Count(json.out, "\"position\": "), beats.size());
    EXPECT_NE(json.out.find("\"position\": " + std::to_string(position) + ","), std::string::npos);
    EXPECT_EQ(json.out.back(), '\n');
}

TEST_F(Cli, SavedStateTracksAgainWithoutAudio) {
    const auto wav = WriteAudio("drums.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1);
    const std::string state = Path("drums.state").string();
    // Each option set is given both when saving and when tracking again, and the reloaded run must
    // reproduce the first run's beat and tempo lines.
    for (const std::string opts : {"", "-g 0 -k", "--start 200000 --no-adaptive", "--mode accurate"}) {
        SCOPED_TRACE(opts);
        const Outcome first = Brevant("-f csv " + opts + " --save-state '" + state + "' '" + wav.string() + "'");
        ASSERT_EQ(first.exit, 0) << first.err;
        const Outcome again = Brevant("-f csv " + opts + " --load-state '" + state + "'");
        ASSERT_EQ(again.exit, 0) << again.err;
        EXPECT_EQ(Lines(again.out, "beat,"), Lines(first.out, "beat,"));
        EXPECT_EQ(Lines(again.out, "# tempo,"), Lines(first.out, "# tempo,"));
    }
}

TEST_F(Cli, AccurateModeGivesOneBeatPerPulseAndTheMeter) {
    const auto wav = WriteAudio("drums.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
    const Outcome r = Brevant("--mode accurate '" + wav.string() + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    // Unlike the format test, no octave is allowed here: the accurate mode must find 120 BPM
    // itself.
    EXPECT_NEAR(TableTempo(r.out), 120.0, 2.0) << r.out.substr(0, 300);
    EXPECT_NE(r.out.find("beats per bar:  "), std::string::npos);
    const Outcome csv = Brevant("-m accurate -f csv '" + wav.string() + "'");
    ASSERT_EQ(csv.exit, 0) << csv.err;
    EXPECT_EQ(Lines(csv.out, "# beats_per_bar,").size(), 1u);
}

TEST_F(Cli, PlotDrawsEnvelopeOnsetsAndBeats) {
    const auto wav = WriteAudio("drums.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 6.0);
    const std::string svg = Path("grid.svg").string();
    // --onsets makes the CSV list the onset rows that the picture's onset stems are counted
    // against.
    const Outcome r = Brevant("-f csv --onsets --plot '" + svg + "' '" + wav.string() + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string pic = Slurp(svg);
    ASSERT_EQ(pic.rfind("<svg", 0), 0u);
    EXPECT_NE(pic.find("class=\"envelope\""), std::string::npos);
    const auto onsetsAt = pic.find("class=\"onsets\""), beatsAt = pic.find("class=\"beats\"");
    ASSERT_NE(onsetsAt, std::string::npos);
    ASSERT_NE(beatsAt, std::string::npos);
    // One stem per onset; two lines per beat (through the wave, and the weight stem).
    EXPECT_EQ(Count(pic.substr(onsetsAt, beatsAt - onsetsAt), "<line"), Lines(r.out, "onset,").size());
    EXPECT_EQ(Count(pic.substr(beatsAt, pic.find("class=\"axis\"") - beatsAt), "<line"),
              2 * Lines(r.out, "beat,").size());
    EXPECT_NE(pic.find(">seconds</text>"), std::string::npos);
}

TEST_F(Cli, BadInputGetsOneLineAndAFailingExit) {
    const auto low = WriteAudio("low.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 1.0);
    // Text with a .wav name cannot be opened as audio.
    std::ofstream(Path("text.wav")) << "not audio at all\n";
    // A RIFF/WAVE header that announces no channels.
    {
        const unsigned char header[44] = {'R', 'I', 'F', 'F', 36, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm', 't',
                                          ' ', 16,  0,   0,   0,  1, 0,   0,   0,   0x44, 0xAC, 0,   0,   0,   0,
                                          0,   0,   0,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
        std::ofstream(Path("nochan.wav"), std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    }
    // Holds only a short prefix of a state file, too short to decode.
    std::ofstream(Path("short.state"), std::ios::binary) << "BRVSTATE\x01";
    // Zero seconds writes a valid file with no frames.
    const auto silent = WriteAudio("empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0.0);

    struct Case {
        std::string args, message;
        int exit;
    };
    // Usage errors exit with 2 before any file is opened, so x.wav need not exist. An empty
    // message matches any text, so for the channel-less header only the exit code and the one-line
    // form are checked.
    const Case cases[] = {
        {"'" + Path("missing.wav").string() + "'", "cannot read", 1},
        {"'" + Path("text.wav").string() + "'", "cannot read", 1},
        {"'" + low.string() + "'", "8000 Hz is below 11025 Hz", 1},
        {"'" + Path("nochan.wav").string() + "'", "", 1},
        {"'" + silent.string() + "'", "holds no audio", 1},
        {"--load-state '" + Path("short.state").string() + "'", "not an analysis state file", 1},
        {"--format xml x.wav", "unknown format", 2},
        {"--mode fast x.wav", "unknown mode", 2},
        {"--tempo -5 x.wav", "tempo must", 2},
        {"", "give one audio file", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = Brevant(c.args);
        EXPECT_EQ(r.exit, c.exit);
        // Every failure must leave stdout empty and write exactly one stderr line that starts with
        // "brevant: ".
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(Count(r.err, "\n"), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("brevant: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(StateFile, RoundTripsAndRefusesDamagedFiles) {
    brevant_cli::SavedState s;
    s.sampleRate = 48000;
    s.tempo = 128.5f;
    s.exponent = 3.25f;
    for (int i = 0; i < 252; ++i) s.agents[i] = static_cast<unsigned char>(i * 7);
    s.onsets = {{100, 0.5f, 0, 0}, {5000, 0.95f, 0, 0}};
    const auto bytes = brevant_cli::EncodeState(s);
    // The encoding has a fixed 8 + 20 + 252 bytes plus 16 bytes per onset, so two onsets give 312
    // bytes.
    ASSERT_EQ(bytes.size(), 8u + 20 + 252 + 2 * 16);
    EXPECT_EQ(bytes[12], 0x80);  // 48000 = 0xBB80, little-endian
    EXPECT_EQ(bytes[13], 0xBB);

    brevant_cli::SavedState back;
    std::string error;
    ASSERT_TRUE(brevant_cli::DecodeState(bytes, &back, &error)) << error;
    EXPECT_EQ(back.sampleRate, 48000);
    EXPECT_EQ(back.tempo, 128.5f);
    EXPECT_EQ(back.exponent, 3.25f);
    EXPECT_EQ(std::memcmp(back.agents, s.agents, 252), 0);
    ASSERT_EQ(back.onsets.size(), 2u);
    EXPECT_EQ(back.onsets[1].position, 5000);
    EXPECT_EQ(back.onsets[1].value, 0.95f);

    // A byte fewer and a byte more both fail, so the length must match exactly.
    auto truncated = bytes;
    truncated.pop_back();
    auto longer = bytes;
    longer.push_back(0);
    auto badMagic = bytes;
    badMagic[0] = 'X';
    auto lowRate = bytes;
    lowRate[12] = 0x40, lowRate[13] = 0x1F;  // 8000 Hz
    auto hugeCount = bytes;
    // The four bytes at offsets 24 to 27 are overwritten with a very large value, which the
    // decoder must refuse.
    hugeCount[24] = 0xFF, hugeCount[25] = 0xFF, hugeCount[26] = 0xFF, hugeCount[27] = 0x7F;
    for (const auto& bad : {truncated, longer, badMagic, lowRate, hugeCount})
        EXPECT_FALSE(brevant_cli::DecodeState(bad, &back, &error));
}
