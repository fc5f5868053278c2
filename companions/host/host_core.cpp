/*
 * Implements the host: a table of host operations that plug-ins call through the THostObject they
 * were given, each routed back to its TVelvoHostProgram, which logs hints, errors, messages,
 * parameter changes and finished voices in call order. The program's constructor makes a main
 * window, a render buffer and one buffer of 2 × kBlockFrames floats per send track. LoadPlugin
 * must succeed before CreateInstance can reach the factory. Each call into an instance goes
 * through a wrapper that sets CallingSlot to that slot for as long as the call lasts. TByteStream
 * is the in-memory IStream that SaveState fills and LoadState reads from.
 */
#include "companions/host/host_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/module.h"

namespace {

// The cast holds because the only host pointer handed to plug-ins is &FHost, a THostObject whose
// Program the constructor sets.
TVelvoHostProgram* ProgramOf(TVelvoHost* host) { return static_cast<THostObject*>(host)->Program; }

intptr_t VELVO_CALL OpHostMessage(TVelvoHost* host, int32_t tag, int32_t id, int32_t index, intptr_t value) {
    return ProgramOf(host)->Message(tag, id, index, value);
}
// The second argument is ignored; only index and value are kept, one pair per call, in the order
// the calls came.
void VELVO_CALL OpReportParamChange(TVelvoHost* host, int32_t, int32_t index, int32_t value) {
    ProgramOf(host)->ParamChanges.emplace_back(index, value);
}
void VELVO_CALL OpShowHintText(TVelvoHost* host, int32_t tag, const char* text) { ProgramOf(host)->Hint(tag, text); }
// With either gain pointer null nothing is written, and the call does nothing.
void VELVO_CALL OpPanToGains(TVelvoHost*, float* left, float* right, int32_t pan, float volume) {
    if (left && right) TVelvoHostProgram::PanGains(*left, *right, pan, volume);
}
void VELVO_CALL OpVoiceFinished(TVelvoHost* host, int32_t voiceTag, int32_t code) {
    ProgramOf(host)->FinishedVoices.emplace_back(voiceTag, code);
}
// Any null pointer makes the call do nothing, so no gain state is advanced either.
void VELVO_CALL OpMixRamped(TVelvoHost*, const float* source, float* dest, int32_t count, float targetLeft,
                            float targetRight, float* curLeft, float* curRight) {
    if (source && dest && curLeft && curRight)
        TVelvoHostProgram::Mix(source, dest, count, targetLeft, targetRight, *curLeft, *curRight);
}
// Answers nullptr for an index outside the send tracks.
float* VELVO_CALL OpSendBufferOf(TVelvoHost* host, int32_t index) { return ProgramOf(host)->SendBuffer(index); }

// The entries are positional and must follow the field order of TVelvoHostOps; the nullptr and {}
// entries leave those operations null.
const TVelvoHostOps kHostOps = {
    OpHostMessage,  OpReportParamChange, OpShowHintText, OpPanToGains, nullptr, OpVoiceFinished, {}, OpMixRamped, {},
    OpSendBufferOf,
};

const char kHostWindowClass[] = "VelvoHostWindow";

// Marks the slot being called for as long as the call lasts.
class TCalling {
public:
    // The previous value is saved and put back on destruction, so a nested call restores the outer
    // slot when it returns, and so does an exception leaving the call. Example: CallingSlot -1,
    // HandleMessage sets 1, and it is -1 again after.
    TCalling(int& slot, int now) : FSlot(slot), FBefore(slot) { slot = now; }
    ~TCalling() { FSlot = FBefore; }

private:
    int& FSlot;
    int FBefore;
};

// The window procedure is DefWindowProcA, so the window has no behaviour of its own. It is created
// without WS_VISIBLE.
HWND MakeMainWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kHostWindowClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    // The result is not checked, so a second program in the same process uses the class that is
    // already registered.
    RegisterClassA(&wc);
    // Without a display there is no top-level window; plug-ins then get none.
    return CreateWindowExA(0, kHostWindowClass, "velvo_host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 480, 320,
                           nullptr, nullptr, wc.hInstance, nullptr);
}

}  // namespace

// Indexed by the numbers CallingSlot holds. The factory's marker, kVelvoPlugSlots, is one past the
// end, so readers must test for it before indexing.
const char* const kPlugSlotNames[kVelvoPlugSlots] = {
    "DestroyInstance", "HandleMessage", "IdleTick",     "TransferState", "QueryName",    "HostEvent",
    "ParamAccess",     "slot 7",        "RenderVoices", "StartVoice",    "ReleaseVoice", "EndVoice",
    "VoiceEvent",      "RenderVoice",   "slot 14",      "slot 15",       "slot 16",      "slot 17"};

// Message answers a pointer to one of these, so they must outlive every plug-in that reads them.
const TVelvoMenuEntry TVelvoHostProgram::kMenuEntries[] = {
    {"Edit automation", 0},
    {"Link to controller", kMenuDisabled},
    {"Record changes", kMenuChecked},
};
const int TVelvoHostProgram::kMenuEntryCount = 3;

// Only leading two-character codes are skipped. "^b^aC4" moves i from 0 to 2 to 4 and gives "C4".
// A lone trailing "^" is kept, and "^b" alone gives "".
std::string StripHintCodes(const std::string& text) {
    size_t i = 0;
    while (i + 1 < text.size() && text[i] == '^') i += 2;
    return text.substr(i);
}

TVelvoHostProgram::TVelvoHostProgram(int sendTracks)
    : Folder(ProgramFolder()), SendTracks(sendTracks), FRender(kBlockFrames), FSends(sendTracks) {
    FHost.Ops = &kHostOps;
    FHost.Program = this;
    // Null when no window could be made; plug-ins then get a null window.
    FHost.MainWindow = MakeMainWindow();
    FHost.RenderBuffer = FRender.data();
    for (auto& s : FSends) s.assign(2 * kBlockFrames, 0.0f);
}

TVelvoHostProgram::~TVelvoHostProgram() {
    UnloadPlugin();
    if (FHost.MainWindow) DestroyWindow(FHost.MainWindow);
}

bool TVelvoHostProgram::LoadPlugin(const std::string& path, std::string& error) {
    UnloadPlugin();
    // The error mode stops the system from showing dialogs while the library loads, and the old
    // mode is put back straight after.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    FModule = LoadLibraryA(path.c_str());
    SetErrorMode(oldMode);
    if (!FModule) {
        error = "cannot load the plug-in library " + path + " (system error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    FFactory =
        reinterpret_cast<TCreatePlugInstance>(reinterpret_cast<void*>(GetProcAddress(FModule, "CreatePlugInstance")));
    if (!FFactory) {
        error = path + " is not a Velvo plug-in: it exports no CreatePlugInstance";
        // The library is freed again, so FFactory stays null and a later CreateInstance reports
        // that no plug-in is loaded.
        UnloadPlugin();
        return false;
    }
    return true;
}

void TVelvoHostProgram::UnloadPlugin() {
    if (FModule) FreeLibrary(FModule);
    FModule = nullptr;
    FFactory = nullptr;
}

TVelvoPlug* TVelvoHostProgram::CreateInstance(int32_t tag, std::string& error) {
    if (!FFactory) {
        error = "no plug-in is loaded";
        return nullptr;
    }
    // The count taken before the call means only an error reported during this factory call is
    // added to the reason, never an older one.
    const size_t errorsBefore = Errors.size();
    TVelvoPlug* plug;
    {
        // kVelvoPlugSlots lies outside the slot numbers and marks the factory.
        TCalling calling(CallingSlot, kVelvoPlugSlots);  // the factory
        plug = FFactory(&FHost, tag);
    }
    if (!plug) {
        error = Errors.size() > errorsBefore ? "the plug-in made no instance: " + Errors.back()
                                             : std::string("the plug-in made no instance");
        return nullptr;
    }
    return plug;
}

void TVelvoHostProgram::DestroyInstance(TVelvoPlug* plug) {
    // A null plug is accepted and nothing is called.
    TCalling calling(CallingSlot, 0);
    if (plug) plug->Ops->DestroyInstance(plug);
}

int32_t TVelvoHostProgram::HandleMessage(TVelvoPlug* plug, int32_t id, int32_t index, intptr_t value) {
    TCalling calling(CallingSlot, 1);
    return plug->Ops->HandleMessage(plug, id, index, value);
}

void TVelvoHostProgram::IdleTick(TVelvoPlug* plug) {
    TCalling calling(CallingSlot, 2);
    plug->Ops->IdleTick(plug);
}

int32_t TVelvoHostProgram::GetParam(TVelvoPlug* plug, int32_t index) {
    TCalling calling(CallingSlot, 6);
    return plug->Ops->ParamAccess(plug, index, 0, 0x02);
}

int32_t TVelvoHostProgram::SetParam(TVelvoPlug* plug, int32_t index, int32_t value, int32_t flags) {
    TCalling calling(CallingSlot, 6);
    return plug->Ops->ParamAccess(plug, index, value, flags);
}

// The zeroed buffer gives "" when the plug-in writes nothing.
std::string TVelvoHostProgram::QueryName(TVelvoPlug* plug, int32_t section, int32_t index, int32_t value) {
    // Patch names reach 255 bytes; the rest is room for the plug-in's own texts.
    char buffer[1024] = {};
    TCalling calling(CallingSlot, 4);
    plug->Ops->QueryName(plug, section, index, value, buffer);
    // A plug-in that fills all 1024 bytes without a terminator still yields at most 1023
    // characters.
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

std::string TVelvoHostProgram::ParamName(TVelvoPlug* plug, int32_t index) {
    return StripHintCodes(QueryName(plug, 0, index));
}

int32_t TVelvoHostProgram::FindParam(TVelvoPlug* plug, const std::string& name) {
    // Without an info record there are no parameters to search, and the answer is -1. Each lookup
    // queries names in order, and the first match wins when names repeat.
    const int32_t count = plug->Info ? plug->Info->ParamCount : 0;
    for (int32_t i = 0; i < count; ++i)
        if (ParamName(plug, i) == name) return i;
    return -1;
}

std::vector<uint8_t> TVelvoHostProgram::SaveState(TVelvoPlug* plug) {
    TByteStream stream;
    TCalling calling(CallingSlot, 3);
    // Direction 1 writes into the stream. LoadState passes 0 and reads from the stream's current
    // Position.
    plug->Ops->TransferState(plug, &stream, 1);
    return stream.Bytes;
}

void TVelvoHostProgram::LoadState(TVelvoPlug* plug, TByteStream& stream) { plug->Ops->TransferState(plug, &stream, 0); }

void TVelvoHostProgram::PanGains(float& left, float& right, int32_t pan, float volume) {
    const double p = std::clamp(pan, -64, 64);
    // Pan is clamped to -64..64 and mapped to an angle of 0..π/2, so left² + right² = volume². Pan
    // 0 gives π/4 and both gains about 0.7071 × volume. Pan -64 gives left = volume and right = 0.
    const double angle = (p + 64) / 128 * (std::acos(-1.0) / 2);
    left = static_cast<float>(std::cos(angle) * volume);
    right = static_cast<float>(std::sin(angle) * volume);
}

namespace {

// One frame's step of a gain toward its target.
float Toward(float current, float target) {
    const float step = TVelvoHostProgram::kRampStep;
    // When the target lies within a step, the gain lands exactly on it, so Mix's equality test
    // ends the ramp. Example: 0 toward 0.5 takes 32 frames at 1/64.
    if (current < target) return target - current > step ? current + step : target;
    if (current > target) return current - target > step ? current - step : target;
    return target;
}

}  // namespace

// source holds count mono frames, and dest holds 2 × count interleaved samples that are added to,
// not overwritten. Example: gains 0 ramping to 1 over a 16-frame block end at 0.25, written back
// for the next block.
void TVelvoHostProgram::Mix(const float* source, float* dest, int32_t count, float targetLeft, float targetRight,
                            float& curLeft, float& curRight) {
    float l = curLeft, r = curRight;
    int32_t i = 0;
    // The ramp is a frame-by-frame walk, so that a render does not depend on where blocks split.
    for (; i < count && (l != targetLeft || r != targetRight); ++i) {
        l = Toward(l, targetLeft);
        r = Toward(r, targetRight);
        dest[2 * i] += source[i] * l;
        dest[2 * i + 1] += source[i] * r;
    }
    // Once both gains are at their targets, the rest of the block uses them unchanged.
    for (; i < count; ++i) {
        dest[2 * i] += source[i] * l;
        dest[2 * i + 1] += source[i] * r;
    }
    curLeft = l;
    curRight = r;
}

float* TVelvoHostProgram::SendBuffer(int index) {
    return index >= 0 && index < static_cast<int>(FSends.size()) ? FSends[index].data() : nullptr;
}

void TVelvoHostProgram::Hint(int32_t tag, const char* text) {
    // A null text is treated as empty. A text starting with kVelvoErrorMarker goes to Errors
    // without the marker, and OnError is told; any other text goes to Hints and OnHint. The
    // callbacks run after the push, so Errors.back() is the new one.
    std::string t = text ? text : "";
    const size_t marker = std::strlen(kVelvoErrorMarker);
    if (t.compare(0, marker, kVelvoErrorMarker) == 0) {
        Errors.push_back(t.substr(marker));
        if (OnError) OnError(tag, Errors.back());
        return;
    }
    Hints.push_back(t);
    if (OnHint) OnHint(tag, t);
}

intptr_t TVelvoHostProgram::Message(int32_t tag, int32_t id, int32_t index, intptr_t value) {
    // Every message is logged before it is answered, including ids answered with 0.
    Messages.push_back({tag, id, index, value});
    switch (id) {
        case kHostFolder:
            // The pointer stays valid only until Folder is next changed.
            return reinterpret_cast<intptr_t>(Folder.c_str());
        case kHostMenuEntry:
            // value is the entry number and index is ignored, so every parameter gets the same
            // menu. Out-of-range numbers give 0.
            return value >= 0 && value < kMenuEntryCount ? reinterpret_cast<intptr_t>(&kMenuEntries[value]) : 0;
        default:
            return 0;
    }
}

// ---- TByteStream --------------------------------------------------------------------------------

HRESULT TByteStream::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    // The same object serves all three interfaces. AddRef and Release do nothing, so the owner
    // alone decides the stream's lifetime.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStream) || IsEqualIID(riid, IID_ISequentialStream)) {
        *out = static_cast<IStream*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT TByteStream::Read(void* buffer, ULONG count, ULONG* done) {
    ++ReadCalls;
    // The inner min keeps a Position past the end (after Seek) from wrapping round; it reads 0
    // bytes. Example: 10 bytes, Position 8, count 4 gives n = 2 and S_FALSE.
    size_t n = std::min<size_t>(count, Bytes.size() - std::min(Position, Bytes.size()));
    // ReadCalls counts every call, empty ones included.
    if (MaxChunk > 0) n = std::min(n, MaxChunk);
    if (n > 0) std::memcpy(buffer, Bytes.data() + Position, n);
    Position += n;
    if (done) *done = static_cast<ULONG>(n);
    return n < count ? S_FALSE : S_OK;
}

HRESULT TByteStream::Write(const void* buffer, ULONG count, ULONG* done) {
    // Writing past the end grows Bytes, and resize zero-fills any gap left by a Seek beyond the
    // end.
    if (Position + count > Bytes.size()) Bytes.resize(Position + count);
    std::memcpy(Bytes.data() + Position, buffer, count);
    Position += count;
    if (done) *done = count;
    return S_OK;
}

HRESULT TByteStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
    // Any origin other than SET or CUR is taken as END.
    int64_t base = origin == STREAM_SEEK_SET   ? 0
                   : origin == STREAM_SEEK_CUR ? int64_t(Position)
                                               : int64_t(Bytes.size());
    int64_t to = base + move.QuadPart;
    // A negative target is refused and Position is left as it was. A target past the end is
    // allowed.
    if (to < 0) return STG_E_INVALIDFUNCTION;
    Position = static_cast<size_t>(to);
    if (position) position->QuadPart = static_cast<ULONGLONG>(to);
    return S_OK;
}

HRESULT TByteStream::SetSize(ULARGE_INTEGER size) {
    // Position is left where it is, even if it now lies past the end.
    Bytes.resize(static_cast<size_t>(size.QuadPart));
    return S_OK;
}

HRESULT TByteStream::Stat(STATSTG* stat, DWORD) {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = Bytes.size();
    return S_OK;
}
