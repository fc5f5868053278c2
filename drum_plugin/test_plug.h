#pragma once
// TTestPlug: the drum-synth front-end as a Velvo plug-in. It keeps 120 patches of 38
// parameters (4560 host parameters), names them, saves and restores them, and drives the
// engine library's own plug-in object, which renders the voices.
#include <stdexcept>
#include <string>

#include "drum_plugin/param_model.h"
#include "drum_plugin/velvo_plug.h"
#include "drum_plugin/voices.h"

// Creation could not finish; nothing of the instance is left.
class EPlugCreateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ParamAccess flag bits.
enum : int32_t {
    kParamSet = 0x01,
    kParamGet = 0x02,
    kParamShowText = 0x04,
    kParamUpdateControl = 0x10,
    kParamFraction = 0x20,
};

// The engine's object, destroyed through its own slot 0.
class TEngineRef {
public:
    TEngineRef() = default;
    ~TEngineRef() { Reset(); }
    TEngineRef(const TEngineRef&) = delete;
    TEngineRef& operator=(const TEngineRef&) = delete;
    void Reset(TVelvoPlug* engine = nullptr);
    TVelvoPlug* operator->() const { return FEngine; }
    TVelvoPlug* Get() const { return FEngine; }

private:
    TVelvoPlug* FEngine = nullptr;
};

class TTestPlug : public TVelvoPlugBase {
public:
    // Throws EPlugCreateError when the engine cannot be had.
    TTestPlug(TVelvoHost* host, int32_t tag);
    ~TTestPlug();

    // Slots.
    void Destroy();
    int32_t HandleMessage(int32_t id, int32_t index, intptr_t value);
    void TransferState(IStream* stream, int32_t save);
    void QueryName(int32_t section, int32_t index, int32_t value, char* buffer);
    int32_t ParamAccess(int32_t index, int32_t value, int32_t flags);
    void RenderVoices(float* dest, int32_t* count);
    TVelvoVoice StartVoice(TVelvoVoiceParams* params, int32_t hostVoiceTag);
    int32_t ReleaseVoice(TVelvoVoice voice);
    void EndVoice(TVelvoVoice voice);
    int32_t VoiceEvent(intptr_t a, int32_t b, int32_t c, int32_t d);

    // Reads every parameter and writes it back through ParamAccess (get, then set and update).
    void RepublishParams();
    void SelectPatch(int note);
    // Sets the engine's parameters from note's patch, morphed when allowMorph lets it.
    void LoadPatchIntoEngine(int note, bool allowMorph) { Voices.LoadPatchIntoEngine(note, allowMorph); }
    // Ends every voice, telling the host each with code 0 first.
    void EndAllVoices() { Voices.EndAllVoices(); }

    TParamModel Model;
    TEngineRef Engine;
    TVoiceBridge Voices;
    bool EditorHidden = true;
    bool KeyboardShown = true;
    bool AutoSelectPatch = false;

private:
    void LoadState(IStream* stream);
    void SaveState(IStream* stream);
};

// The plug-in library's own folder, with a trailing separator.
const std::string& PluginFolder();
extern const TVelvoPlugOps kTestPlugOps;
extern TVelvoPlugInfo gTestPlugInfo;
