/*
 * Brevant: tempo and beat analysis of a stream of multichannel float audio.
 *
 * The library exports CreateInstance and CreateInstanceEx. Each returns a handle whose first
 * word points at a table of 15 operations; call them by slot, passing the handle first:
 *
 *     BrevantHandle* h = CreateInstance(44100, 2);
 *     h->ops->AddSamples(h, channels, frames);   (repeat for consecutive blocks)
 *     h->ops->Analyse(h, 1);
 *     float bpm = h->ops->GetTempo(h);
 *     h->ops->TrackBeats(h, 1.1f, 0, 0, 1);
 *     for (i = 0; i < h->ops->GetBeatCount(h); ++i) h->ops->GetBeat(h, &beat, i);
 *     h->ops->Release(h);
 *
 * On 32-bit Windows (Brevant.dll) CreateInstance and every operation use __stdcall; the
 * native library (libbrevant.so) uses the platform's default calling convention. The table
 * layout is the same in both.
 *
 * Threads: a handle is used from one thread at a time. Handles are independent.
 * Memory: sample blocks are read during AddSamples only. Pointers handed out by GetState stay
 * valid until the next AddSamples, Analyse, SetState, TrackBeats, SetTempo, Reset or Release.
 * Positions count sample frames from the first frame fed after CreateInstance (Reset does not
 * restart the count).
 */
#ifndef BREVANT_H
#define BREVANT_H

#include <stdint.h>

#if defined(_WIN32)
#define BREVANT_API __stdcall
#else
#define BREVANT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes (int32). Queries that return a value answer sentinels instead. */
#define BREVANT_OK 0
#define BREVANT_ERR_NO_MEMORY 1000001   /* building the analyser failed (any cause) */
#define BREVANT_ERR_NOT_READY 5000002   /* no analysis yet, or fewer than 7 onsets to track */
#define BREVANT_ERR_INVALID 5000003     /* bad argument, bad index, or a handle without analyser */
#define BREVANT_ERR_SAMPLE_RATE 5000004 /* sample rate below 11025 Hz (reported as NO_MEMORY by CreateInstance) */
#define BREVANT_ERR_CHANNELS 5000005    /* channel count 0 or less (reported as NO_MEMORY by CreateInstance) */

#define BREVANT_MIN_SAMPLE_RATE 11025
#define BREVANT_AGENT_COUNT 7
#define BREVANT_AGENT_BLOCK_SIZE 252 /* 7 tracker hypotheses of 36 bytes, opaque to the caller */

/* One onset or beat record, 16 bytes, little-endian. Onsets: value = strength (0..0.95),
 * aux1 = aux2 = 0. Beats: value = strength of the onset matched before the beat or -1,
 * aux1 = tempo (BPM), aux2 = weight (0..1). */
typedef struct BrevantEventRecord {
    int32_t position; /* sample frame */
    float value;
    float aux1;
    float aux2;
} BrevantEventRecord;

/* Filled by GetBeat. */
typedef struct BrevantBeatInfo {
    int32_t position; /* sample frame of the beat */
    float tempo;      /* local tempo, BPM */
    float weight;     /* confidence of the beat, 0..1 */
} BrevantBeatInfo;

typedef struct BrevantHandle BrevantHandle;

/* The operation table, in slot order. Bool arguments and results are int32 0 or 1. */
typedef struct BrevantOps {
    /* 0: frees the analyser and the handle; the handle is gone afterwards. */
    void(BREVANT_API* Release)(BrevantHandle* h);
    /* 1: forgets fed audio, onsets, beats and tempo; positions keep counting. 0, or
     * ERR_INVALID on a handle without analyser (a failed CreateInstance). */
    int32_t(BREVANT_API* Reset)(BrevantHandle* h);
    /* 2: feeds `frames` frames; channels[c] points at channel c's samples. The first 24 s are
     * kept for the offline tempo estimate. 0, or ERR_INVALID for a null pointer or frames < 0. */
    int32_t(BREVANT_API* AddSamples)(BrevantHandle* h, const float* const* channels, int32_t frames);
    /* 3: once at the end of the audio. estimate = 1 makes an offline estimate from the kept
     * 24 s and then releases them; 0 keeps the tempo already held (e.g. from SetTempo).
     * Ends with beats tracked (gain 1.1, start 0, no backward beats kept, adaptive). Once the
     * kept audio has been released a later estimate keeps the held tempo. Answers 0
     * (ERR_NO_MEMORY if the tracker cannot be made). */
    int32_t(BREVANT_API* Analyse)(BrevantHandle* h, int32_t estimate);
    /* 4: 1 once 24 s of audio are kept. */
    int32_t(BREVANT_API* IsBufferFull)(BrevantHandle* h);
    /* 5: early offline estimate in BPM, folded into [50, 180]; 0 with fewer than 4096 frames.
     * After Analyse(1) released the kept audio it answers the held tempo unchanged. */
    float(BREVANT_API* EstimateTempo)(BrevantHandle* h);
    /* 6: hands out the analysis state: onset records, the agent block (252 bytes, agentCount 7)
     * and the tracker exponent. 0, ERR_NOT_READY before analysis, ERR_INVALID for null outputs. */
    int32_t(BREVANT_API* GetState)(BrevantHandle* h, BrevantEventRecord** onsets, int32_t* onsetCount, void** agents,
                                   int32_t* agentCount, float* exponent);
    /* 7: restores a state (copied). agentCount is ignored. Records must come from a handle of the
     * same sample rate; positions must not decrease and every value must be finite, else
     * ERR_INVALID and nothing changes. GetState then hands back what was restored. Follow with
     * SetTempo(stored tempo) and TrackBeats with the same arguments to get the same beats. */
    int32_t(BREVANT_API* SetState)(BrevantHandle* h, const BrevantEventRecord* onsets, int32_t onsetCount,
                                   const void* agents, int32_t agentCount, float exponent);
    /* 8: current tempo in BPM (0 when unknown). */
    float(BREVANT_API* GetTempo)(BrevantHandle* h);
    /* 9: sets the tempo used for tracking; 0 <= bpm <= 1000, else ERR_INVALID. */
    int32_t(BREVANT_API* SetTempo)(BrevantHandle* h, float bpm);
    /* 10: rebuilds the beat list. gain 0 derives the gain from the onsets; startPosition 0 lets
     * the tracker choose its anchor. 0, or ERR_NOT_READY before analysis, with fewer than 7
     * onsets or with a restored state whose periods are under 15 ms (faster than any tempo
     * SetTempo takes; the beats stay as they were), ERR_INVALID for a non-finite gain. */
    int32_t(BREVANT_API* TrackBeats)(BrevantHandle* h, float gain, int32_t startPosition, int32_t keepBackward,
                                     int32_t adaptiveSmoothing);
    /* 11: number of beats, 0 before analysis. Consecutive beats lie one unit period apart:
     * 30 * sampleRate / tempo samples, half a beat of the tempo. */
    int32_t(BREVANT_API* GetBeatCount)(BrevantHandle* h);
    /* 12: which beat index modulo 4 starts a bar (0..3), or -1 before analysis. */
    int32_t(BREVANT_API* GetBarPhase)(BrevantHandle* h);
    /* 13: 0, or ERR_INVALID for an index outside 0..count-1 or a null out (out untouched). */
    int32_t(BREVANT_API* GetBeat)(BrevantHandle* h, BrevantBeatInfo* out, int32_t index);
    /* 14: relation of the tracked tempo to the offline estimate: 0 same or octave, 1 ratio 5/4,
     * 2 ratio 3/4 or 3/2, -1 unknown. */
    int32_t(BREVANT_API* GetTempoRelation)(BrevantHandle* h);
} BrevantOps;

/* The handle: the operation table, then the analyser (null when building it failed; every
 * operation is then safe and answers ERR_INVALID or its sentinel). */
struct BrevantHandle {
    const BrevantOps* ops;
    void* analyser;
};

/* Builds an analyser for audio of sampleRate Hz (>= 11025) and channelCount channels (>= 1).
 * Null only when the handle itself cannot be allocated. */
BrevantHandle* BREVANT_API CreateInstance(int32_t sampleRate, int32_t channelCount);

typedef BrevantHandle*(BREVANT_API* BrevantCreateInstanceFn)(int32_t sampleRate, int32_t channelCount);

/* Modes for CreateInstanceEx. */
#define BREVANT_MODE_SPECIFIED 0 /* the tracker CreateInstance makes */
#define BREVANT_MODE_ACCURATE 1  /* one beat per tapped pulse, its tempo, and the meter */

/*
 * The accurate mode answers the same operations with these differences:
 * - beats (GetBeat): one per pulse a listener taps; tempo = BPM from the interval to the next
 *   beat, weight = onset strength at the beat (0..1). GetTempo: BPM of that pulse.
 * - no audio is kept: Analyse and TrackBeats decode the whole stream (its first hour) in one
 *   offline pass; TrackBeats checks gain as the other mode does and otherwise decodes at the
 *   tempo held (GetTempo or SetTempo, folded by octaves into 40..240 BPM); its other arguments
 *   do not steer it. ERR_NOT_READY with less than about 2.3 s of audio.
 * - EstimateTempo: the pulse's tempo from the audio so far (0 under about 2.3 s).
 *   IsBufferFull: 1 once 24 s have been fed.
 * - GetBarPhase: index (0..beats per bar - 1) of the first downbeat, -1 when no meter was found.
 * - GetTempoRelation: beats per bar (2, 3 or 4), -1 when no meter was found.
 * - GetState: onsets = the onset envelope (value and aux1: flux of two bands); the agent block
 *   records the mode, so SetState of either mode refuses the other's state with ERR_INVALID.
 *   Restore with SetState, SetTempo(stored tempo), TrackBeats to get the same beats.
 */
typedef struct BrevantOptions {
    int32_t size;         /* sizeof(BrevantOptions) */
    int32_t channelCount; /* >= 1 */
    int32_t mode;         /* BREVANT_MODE_* */
} BrevantOptions;

/* As CreateInstance, with the mode chosen by options. A null options, a size smaller than this
 * record or an unknown mode give a handle without analyser. */
BrevantHandle* BREVANT_API CreateInstanceEx(int32_t sampleRate, const BrevantOptions* options);

typedef BrevantHandle*(BREVANT_API* BrevantCreateInstanceExFn)(int32_t sampleRate, const BrevantOptions* options);

#ifdef __cplusplus
}
#endif

#endif
