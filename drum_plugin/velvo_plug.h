#pragma once
// TVelvoPlugBase: a Velvo plug-in bound to its host and to the window-class layer's application
// object (hints and mouse tracking, which the host's message loop would otherwise never drive).
// Also the guard every slot goes through: nothing unwinds into the host; a failure is reported
// to the host as a hint text starting with kVelvoErrorMarker, and the slot answers 0.
#include <exception>
#include <memory>
#include <string>
#include <type_traits>

#include "drum_plugin/SynthForm.h"
#include "drum_plugin/velvo.h"

class TVelvoPlugBase : public TVelvoPlug {
public:
    TVelvoPlugBase(const TVelvoPlugOps* ops, TVelvoHost* host, int32_t tag);
    ~TVelvoPlugBase();
    TVelvoPlugBase(const TVelvoPlugBase&) = delete;
    TVelvoPlugBase& operator=(const TVelvoPlugBase&) = delete;

    TVelvoHost* const Host;
    std::unique_ptr<TSynthEditorForm> Editor;
    TNotifyEvent SavedHintHandler;
    std::string HostFolder;

    intptr_t HostMessage(int32_t id, int32_t index, intptr_t value);
    void ShowHintText(const std::string& text);
    void ReportError(const char* operation, const char* message);

    void IdleTick();
    int32_t HostEvent(int32_t, int32_t, int32_t) { return 0; }
};

namespace detail {

extern const char* const kSlotNames[kVelvoPlugSlots];
void ReportSlotError(TVelvoPlug* self, int slot, const char* message);

template <int Slot, auto Method>
struct TSlotThunk;

// The stdcall entry of slot Slot, calling Method on the plug-in object behind the interface.
template <int Slot, class C, class R, class... A, R (C::*Method)(A...)>
struct TSlotThunk<Slot, Method> {
    static R VELVO_CALL Call(TVelvoPlug* self, A... args) {
        try {
            return (static_cast<C*>(self)->*Method)(args...);
        } catch (const std::exception& e) {
            ReportSlotError(self, Slot, e.what());
        } catch (...) {
            ReportSlotError(self, Slot, "unknown failure");
        }
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

// Slots this plug-in does not implement: the class library's abstract-call error, reported.
template <int Slot>
void VELVO_CALL AbstractSlot(TVelvoPlug* self) {
    ReportSlotError(self, Slot, "abstract call");
}
int32_t VELVO_CALL AbstractRenderVoice(TVelvoPlug* self, TVelvoVoice, float*, int32_t*);

}  // namespace detail

template <int Slot, auto Method>
constexpr auto SlotEntry = &detail::TSlotThunk<Slot, Method>::Call;
