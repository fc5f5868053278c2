#include "drum_plugin/velvo_plug.h"

#include <algorithm>
#include <vector>

namespace {

// Every live instance, oldest first. The application object is one per process, so one hint
// handler serves all of them: it was installed by the first and is given back by the last.
std::vector<TVelvoPlugBase*> gInstances;
TNotifyEvent gOriginalHintHandler;

bool Inside(TControl* c, TControl* outer) {
    for (; c; c = c->Parent())
        if (c == outer) return true;
    return false;
}

// The instance whose editor holds the control under the mouse; the newest when none does.
TVelvoPlugBase* HintTarget() {
    TControl* mouse = Application().MouseControl();
    for (TVelvoPlugBase* p : gInstances)
        if (p->Editor && mouse && Inside(mouse, p->Editor->SynthPanel())) return p;
    return gInstances.empty() ? nullptr : gInstances.back();
}

void HintChanged(TObject*) {
    if (TVelvoPlugBase* p = HintTarget()) p->ShowHintText(GetLongHint(Application().Hint()));
}

}  // namespace

namespace detail {

const char* const kSlotNames[kVelvoPlugSlots] = {
    "DestroyInstance", "HandleMessage", "IdleTick",     "TransferState", "QueryName",    "HostEvent",
    "ParamAccess",     "slot 7",        "RenderVoices", "StartVoice",    "ReleaseVoice", "EndVoice",
    "VoiceEvent",      "RenderVoice",   "slot 14",      "slot 15",       "slot 16",      "slot 17",
};

void ReportSlotError(TVelvoPlug* self, int slot, const char* message) {
    try {
        static_cast<TVelvoPlugBase*>(self)->ReportError(kSlotNames[slot], message);
    } catch (...) {
        // Reporting is best effort; the slot still returns normally.
    }
}

int32_t VELVO_CALL AbstractRenderVoice(TVelvoPlug* self, TVelvoVoice, float*, int32_t* count) {
    if (count) *count = 0;
    ReportSlotError(self, 13, "abstract call");
    return 1;
}

}  // namespace detail

TVelvoPlugBase::TVelvoPlugBase(const TVelvoPlugOps* ops, TVelvoHost* host, int32_t tag) : TVelvoPlug{}, Host(host) {
    Ops = ops;
    HostTag = tag;
    Application().SetHandle(host->MainWindow);
    SavedHintHandler = Application().OnHint;
    if (gInstances.empty()) {
        gOriginalHintHandler = Application().OnHint;
        Application().OnHint = HintChanged;
    }
    gInstances.push_back(this);
}

TVelvoPlugBase::~TVelvoPlugBase() {
    gInstances.erase(std::remove(gInstances.begin(), gInstances.end(), this), gInstances.end());
    // Only the last instance gives the handler back: the others still need it.
    if (gInstances.empty()) Application().OnHint = gOriginalHintHandler;
}

intptr_t TVelvoPlugBase::HostMessage(int32_t id, int32_t index, intptr_t value) {
    return Host->Ops->HostMessage(Host, HostTag, id, index, value);
}

void TVelvoPlugBase::ShowHintText(const std::string& text) { Host->Ops->ShowHintText(Host, HostTag, text.c_str()); }

void TVelvoPlugBase::ReportError(const char* operation, const char* message) {
    ShowHintText(std::string(kVelvoErrorMarker) + operation + ": " + message);
}

void TVelvoPlugBase::IdleTick() {
    if (Application().CaptureControl()) return;
    Application().DoMouseIdle(true);
}
