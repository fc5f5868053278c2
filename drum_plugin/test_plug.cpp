/*
 * Implements the drum-synth front-end's Velvo slots. Construction binds the vector library, builds
 * the editor window, loads the engine library and creates the engine through its factory; a
 * missing library, a missing factory or a null engine throws EPlugCreateError. Host calls arrive
 * through kTestPlugOps. Parameter calls go to the TParamModel, and voice calls go to TVoiceBridge,
 * which shares the engine pointer. Messages and name sections the front-end does not answer itself
 * are passed on to the engine. Saved state crosses the host's IStream through two small adapters
 * for the state reader and writer.
 */
#include "drum_plugin/test_plug.h"

#include <objidl.h>

#include <algorithm>
#include <cstring>

#include "controls/QuickTimers.h"
#include "drum_plugin/SynthRes.h"
#include "drum_plugin/engine_library.h"
#include "drum_plugin/plug_state.h"
#include "drum_plugin/vector_binding.h"

TVelvoPlugInfo gTestPlugInfo = {1, "Velvo Boomforge Live", "Boomforge", 0x00010011, kParamCount, 16, {0, 0, 0, 0}};

namespace {

// Reads the host's stream in sequence. A stream that claims more bytes than were asked for
// is broken: it counts as having nothing more.
class TStreamSource : public TStateSource {
public:
    explicit TStreamSource(IStream* stream) : FStream(stream) {}
    // Reads in pieces of at most 1 MiB so each count fits a ULONG; a 3 MiB request takes three
    // reads. A read that returns 0 bytes ends the loop early, and the bytes gathered so far are
    // returned.
    size_t Read(void* buffer, size_t count) override {
        size_t done = 0;
        while (done < count) {
            ULONG want = static_cast<ULONG>(std::min<size_t>(count - done, 1u << 20));
            ULONG got = 0;
            HRESULT hr = FStream->Read(static_cast<uint8_t*>(buffer) + done, want, &got);
            // Bytes from a failed or over-long read are not counted.
            if (FAILED(hr) || got > want) return done;
            if (got == 0) break;
            done += got;
        }
        return done;
    }

private:
    IStream* FStream;
};

class TStreamSink : public TStateSink {
public:
    explicit TStreamSink(IStream* stream) : FStream(stream) {}
    // A write that reports 0 bytes is a failure, since the loop would otherwise never end. A false
    // return can follow a partial write.
    bool Write(const void* buffer, size_t count) override {
        size_t done = 0;
        while (done < count) {
            ULONG want = static_cast<ULONG>(std::min<size_t>(count - done, 1u << 20));
            ULONG put = 0;
            HRESULT hr = FStream->Write(static_cast<const uint8_t*>(buffer) + done, want, &put);
            if (FAILED(hr) || put == 0 || put > want) return false;
            done += put;
        }
        return true;
    }

private:
    IStream* FStream;
};

// Copies the text with its terminating NUL. A null buffer gets nothing.
void CopyText(char* buffer, const std::string& text) {
    if (buffer) std::memcpy(buffer, text.c_str(), text.size() + 1);
}

// Posted, so that the audio side never waits for the window thread.
void PostNoteDisplay(void* window, int32_t note, int32_t on) {
    if (window) PostMessageA(static_cast<HWND>(window), kNoteDisplayMessage, static_cast<WPARAM>(note), on);
}

}  // namespace

// The new engine is stored before the old one is destroyed, so FEngine never points at an object
// being torn down. Reset() with no argument just destroys the current engine.
void TEngineRef::Reset(TVelvoPlug* engine) {
    TVelvoPlug* old = FEngine;
    FEngine = engine;
    if (old) old->Ops->DestroyInstance(old);
}

TTestPlug::TTestPlug(TVelvoHost* host, int32_t tag)
    : TVelvoPlugBase(&kTestPlugOps, host, tag), Voices(host, tag, Model) {
    // The host's folder for the vector library; a host that names none gets the search path.
    const char* folder = reinterpret_cast<const char*>(HostMessage(kHostFolder, 0, 0));
    HostFolder = folder ? folder : "";
    BindVectorLibrary(HostFolder + "SIGPACK.dll");
    Info = &gTestPlugInfo;
    MakeSynthRes(*this);
    KeyboardShown = true;
    Model.Patches.CurrentNote = 0;
    // The editor must exist before its window handle is handed to the voices below.
    Editor = std::make_unique<TSynthEditorForm>(this);
    // The window is made here, on the window thread; voices only post to it.
    Voices.NoteDisplay = PostNoteDisplay;
    Voices.NoteDisplayContext = Editor->Handle();

    TCreatePlugInstance factory = nullptr;
    switch (LoadEngineLibrary(PluginFolder(), factory)) {
        case TEngineLoad::NoLibrary:
            throw EPlugCreateError(std::string("the engine library ") + kEngineLibraryName + " cannot be loaded from " +
                                   PluginFolder());
        case TEngineLoad::NoFactory:
            throw EPlugCreateError(std::string("the engine library ") + kEngineLibraryName +
                                   " has no CreatePlugInstance");
        case TEngineLoad::Loaded:
            break;
    }
    // From here Engine owns the engine, so a later throw from this constructor destroys it through
    // TEngineRef's destructor.
    Engine.Reset(factory(host, tag));
    if (!Engine.Get()) throw EPlugCreateError("the engine library made no engine");
    Voices.Engine = Engine.Get();
    if (Engine->Info) gTestPlugInfo.EngineValue = Engine->Info->EngineValue;

    InitialFill(*this);
    HostMessage(kHostCreated, 0, kHostCreatedValue);
}

// The bridge's pointer is cleared first so it never holds the engine after Reset destroys it
// through slot 0.
TTestPlug::~TTestPlug() {
    Voices.Engine = nullptr;
    Engine.Reset();
    // The engine's voices went with it; the records are freed without a call per voice.
    Voices.ForgetVoices();
}

int32_t TTestPlug::HandleMessage(int32_t id, int32_t index, intptr_t value) {
    switch (id) {
        case kMsgEditor: {
            EditorHidden = value == 0;
            // A value of 0 marks the editor hidden. KeyboardShown, derived next, later decides the
            // third argument of StartVoice.
            EditorHandle = Editor->Embed(reinterpret_cast<HWND>(value));
            KeyboardShown = Editor->SynthPanel()->Height() > kKeyboardShownMinHeight && !EditorHidden;
            break;
        }
        case kMsgCaps:
            return 2;
        case kMsgSendTracks:
            Model.LimitSendTracks(static_cast<int>(value));
            Editor->SetSendTrackMax(Model.SendTrackMax);
            RepublishParams();
            break;
        case kMsgTimerInterval:
            // Intervals of zero or less are ignored.
            if (value > 0) SetSmoothingTick(static_cast<int>(value));
            break;
    }
    return Engine->Ops->HandleMessage(Engine.Get(), id, index, value);
}

// Fraction conversion runs before storing, so flags 0x21 store the converted value. Set takes
// precedence over Get when both bits are given. Controls are updated only for the current note's
// patch. The returned value is the converted or fetched one.
int32_t TTestPlug::ParamAccess(int32_t index, int32_t value, int32_t flags) {
    // Indexes outside the parameter table (negative ones too) are answered and left alone.
    if (index < 0 || index >= kParamCount) return value;
    const int k = LocalOf(index);
    const int note = NoteOf(index);
    if (flags & kParamFraction) value = FractionToValue(value, Model.ControlMin(k), Model.ControlMax(k));
    if (flags & kParamSet)
        Model.SetParam(index, value);
    else if (flags & kParamGet)
        value = Model.Param(index);
    if ((flags & kParamUpdateControl) && note == Model.CurrentNote()) {
        Editor->ShowParamValue(k, value);
        if (k == kParamOsc1Mode) Editor->ShowOsc1Mode();
    }
    if (flags & kParamShowText) {
        std::string text;
        if (ParamValueText(k, value, text)) ShowHintText(text);
    }
    return value;
}

void TTestPlug::QueryName(int32_t section, int32_t index, int32_t value, char* buffer) {
    switch (section) {
        case kNameParam:
            // Indexes outside the table get an empty name.
            CopyText(buffer, index >= 0 && index < kParamCount ? ParamName(index) : std::string());
            return;
        case kNamePatch:
            CopyText(buffer, Model.PatchNameOfNote(index));
            return;
        case kNameSection4:
            CopyText(buffer, index == 0 ? "Osc2 freq" : "Black");
            return;
        case kNameSection5:
            CopyText(buffer, index == 0 ? "Oscillator 2 frequency" : "Black knobs offset");
            return;
    }
    Engine->Ops->QueryName(Engine.Get(), section, index, value, buffer);
}

void TTestPlug::TransferState(IStream* stream, int32_t save) {
    if (!stream) throw std::invalid_argument("no stream");
    if (save)
        SaveState(stream);
    else
        LoadState(stream);
}

void TTestPlug::SaveState(IStream* stream) {
    TStreamSink sink(stream);
    // A short or failed write becomes an exception instead of a silently partial state.
    if (!::SaveState(Model.Patches, sink)) throw std::runtime_error("the host's stream took only part of the state");
}

void TTestPlug::LoadState(IStream* stream) {
    TStreamSource source(stream);
    auto loaded = std::make_unique<TPatchSet>();
    switch (::LoadState(source, *loaded)) {
        case TStateLoad::Ignored:
            return;
        case TStateLoad::Refused:
            // Nothing was taken: the patches are as they were.
            throw std::runtime_error("the state is damaged or cut short and was not loaded");
        case TStateLoad::Loaded:
            break;
    }
    EndAllVoices();
    Model.Patches = std::move(*loaded);
    Editor->RefreshPatchLists();
    SelectPatch(Model.Patches.CurrentNote);
    HostMessage(kHostNamesChanged, 0, kHostNamesChangedValue);
}

void TTestPlug::RepublishParams() {
    // Each of the 4560 parameters is read, then set to the same value with kParamUpdateControl.
    // Only the current note's controls change on screen.
    for (int i = 0; i < kParamCount; ++i) ParamAccess(i, ParamAccess(i, 0, kParamGet), kParamSet | kParamUpdateControl);
}

void TTestPlug::SelectPatch(int note) {
    // CurrentNote is set before RepublishParams because ParamAccess updates controls only for the
    // current note.
    Model.Patches.CurrentNote = note;
    Editor->SelectPatch(note);
    RepublishParams();
}

void TTestPlug::RenderVoices(float* dest, int32_t* count) { Voices.RenderVoices(dest, count); }
TVelvoVoice TTestPlug::StartVoice(TVelvoVoiceParams* params, int32_t hostVoiceTag) {
    // The bridge receives whether the keyboard is shown or AutoSelectPatch is set.
    return Voices.StartVoice(params, hostVoiceTag, KeyboardShown || AutoSelectPatch);
}
int32_t TTestPlug::ReleaseVoice(TVelvoVoice voice) { return Voices.ReleaseVoice(voice); }
void TTestPlug::EndVoice(TVelvoVoice voice) { Voices.EndVoice(voice); }
int32_t TTestPlug::VoiceEvent(intptr_t a, int32_t b, int32_t c, int32_t d) { return Voices.VoiceEvent(a, b, c, d); }

// Deleting runs the destructor, which destroys the engine as well.
void TTestPlug::Destroy() { delete this; }

// Each SlotEntry<N> sits at position N of TVelvoPlugOps. Positions 7 and 13 to 17 hold the detail
// placeholders rather than TTestPlug methods.
const TVelvoPlugOps kTestPlugOps = {
    SlotEntry<0, &TTestPlug::Destroy>,
    SlotEntry<1, &TTestPlug::HandleMessage>,
    SlotEntry<2, &TVelvoPlugBase::IdleTick>,
    SlotEntry<3, &TTestPlug::TransferState>,
    SlotEntry<4, &TTestPlug::QueryName>,
    SlotEntry<5, &TVelvoPlugBase::HostEvent>,
    SlotEntry<6, &TTestPlug::ParamAccess>,
    detail::AbstractSlot<7>,
    SlotEntry<8, &TTestPlug::RenderVoices>,
    SlotEntry<9, &TTestPlug::StartVoice>,
    SlotEntry<10, &TTestPlug::ReleaseVoice>,
    SlotEntry<11, &TTestPlug::EndVoice>,
    SlotEntry<12, &TTestPlug::VoiceEvent>,
    detail::AbstractRenderVoice,
    detail::AbstractSlot<14>,
    detail::AbstractSlot<15>,
    detail::AbstractSlot<16>,
    detail::AbstractSlot<17>,
};
