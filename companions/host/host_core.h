#pragma once
// A host of the Velvo plug-in interface: loads a plug-in library, creates instances through
// its factory and drives them by slot, and answers every host operation a plug-in may call.
// The command-line program velvo_host and the plug-in's tests are both built on it.
#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drum_plugin/velvo.h"

// An IStream over bytes in memory, read and written in sequence. MaxChunk > 0 hands out at
// most that many bytes per Read, as a slow stream would.
class TByteStream : public IStream {
public:
    explicit TByteStream(std::vector<uint8_t> bytes = {}) : Bytes(std::move(bytes)) {}
    virtual ~TByteStream() = default;
    std::vector<uint8_t> Bytes;
    size_t Position = 0;
    size_t MaxChunk = 0;
    size_t ReadCalls = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* done) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* done) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
};

struct THostMessage {
    int32_t Tag, Id, Index;
    intptr_t Value;
};

class TVelvoHostProgram;

// The object handed to plug-ins: the interface's words, then the program it belongs to.
struct THostObject : TVelvoHost {
    TVelvoHostProgram* Program;
};

class TVelvoHostProgram {
public:
    static constexpr int kBlockFrames = 4096;

    explicit TVelvoHostProgram(int sendTracks = 4);
    ~TVelvoHostProgram();
    TVelvoHostProgram(const TVelvoHostProgram&) = delete;
    TVelvoHostProgram& operator=(const TVelvoHostProgram&) = delete;

    // The folder answered to message 29 (with a trailing separator); the program's own by default.
    std::string Folder;
    int SendTracks;
    // What the plug-ins sent, in order.
    std::vector<std::string> Hints;      // plain hint texts
    std::vector<std::string> Errors;     // "<slot name>: <message>" of failures the plug-ins reported
    std::vector<THostMessage> Messages;  // HostMessage calls
    std::vector<std::pair<int32_t, int32_t>> FinishedVoices;
    std::vector<std::pair<int32_t, int32_t>> ParamChanges;
    // Told of every hint text and every error as they come.
    std::function<void(int32_t tag, const std::string&)> OnHint, OnError;

    THostObject* Host() { return &FHost; }
    HWND MainWindow() const { return FHost.MainWindow; }

    // false with a one-line reason.
    bool LoadPlugin(const std::string& path, std::string& error);
    void UnloadPlugin();
    HMODULE Plugin() const { return FModule; }
    // nullptr with a one-line reason when the factory gives no instance.
    TVelvoPlug* CreateInstance(int32_t tag, std::string& error);
    void DestroyInstance(TVelvoPlug* plug);

    // The plug-in slot being called, for a report should the plug-in crash; -1 outside calls.
    int CallingSlot = -1;
    int32_t HandleMessage(TVelvoPlug* plug, int32_t id, int32_t index, intptr_t value);
    void IdleTick(TVelvoPlug* plug);

    // Parameter access by index; names are QueryName's section 0 without its "^x" codes.
    int32_t GetParam(TVelvoPlug* plug, int32_t index);
    int32_t SetParam(TVelvoPlug* plug, int32_t index, int32_t value, int32_t flags = 0x01);
    std::string ParamName(TVelvoPlug* plug, int32_t index);
    std::string QueryName(TVelvoPlug* plug, int32_t section, int32_t index, int32_t value = 0);
    // -1 when no parameter has that name.
    int32_t FindParam(TVelvoPlug* plug, const std::string& name);
    std::vector<uint8_t> SaveState(TVelvoPlug* plug);
    void LoadState(TVelvoPlug* plug, TByteStream& stream);

    // Equal-power pan and the ramped mix, as this host does them. Gains ramp by at most
    // kRampStep per frame.
    static constexpr float kRampStep = 1.0f / 64;
    static void PanGains(float& left, float& right, int32_t pan, float volume);
    static void Mix(const float* source, float* dest, int32_t count, float targetLeft, float targetRight,
                    float& curLeft, float& curRight);
    float* SendBuffer(int index);

    // The menu entries message 18 answers for any parameter.
    static const TVelvoMenuEntry kMenuEntries[];
    static const int kMenuEntryCount;

    // Called by the host operations.
    void Hint(int32_t tag, const char* text);
    intptr_t Message(int32_t tag, int32_t id, int32_t index, intptr_t value);

private:
    THostObject FHost{};
    HMODULE FModule = nullptr;
    TCreatePlugInstance FFactory = nullptr;
    std::vector<float> FRender;
    std::vector<std::vector<float>> FSends;
};

extern const char* const kPlugSlotNames[kVelvoPlugSlots];

// "^b^aC4 - Patch Level" -> "C4 - Patch Level".
std::string StripHintCodes(const std::string& text);
