#pragma once
// Shows a plug-in's editor in the host's main window and drives it as a user would: presses
// at points or on named controls, the window fitted to the editor when the plug-in says it
// was resized (message 2), pictures of the window, and of a menu or dialog while it is open.
// velvo_host's editor commands and the editor's tests are both built on it. Window thread only.
#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "companions/host/host_core.h"

// A command or target the driver cannot carry out; the message is one line.
class EEditorDriver : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TPressButton { Left, Right };

class TEditorDriver {
public:
    explicit TEditorDriver(TVelvoHostProgram& program) : FProgram(program) {}
    ~TEditorDriver();

    // Message 0 with the host's window, which is fitted to the editor and shown; or with 0.
    void Show(TVelvoPlug* plug);
    void Hide(TVelvoPlug* plug);
    // A press and release of the button at target: a control's name (ControlNames) or "X,Y"
    // on the editor. Menus and dialogs the press opens run until something closes them.
    void Click(TVelvoPlug* plug, const std::string& target, TPressButton button = TPressButton::Left);
    // Pumps the window messages for ms milliseconds, fitting the window to the editor on message 2.
    void Wait(int ms);
    // The host's window as the screen shows it, as PNG.
    void Shot(const std::string& path);
    // Called once, about delayMs after the next menu or dialog of this thread opens, with the
    // window; Escape then closes it. Times out unanswered after 5 s.
    void DuringNextModal(std::function<void(HWND)> action, int delayMs = 400);
    // The next menu or dialog is photographed with the host's window and then closed.
    void ShotNextModal(const std::string& path);

    // Panel point of a target, as Click reads it.
    POINT TargetPoint(const std::string& target) const;
    static std::vector<std::string> ControlNames();
    // Top-level windows of this thread that are shown, other than the host's.
    static std::vector<HWND> OpenPopups(HWND host);

private:
    void Fit(TVelvoPlug* plug);
    void FitOnResize();

    TVelvoHostProgram& FProgram;
    TVelvoPlug* FShown = nullptr;
    size_t FMessagesSeen = 0;
};

// The editor commands of velvo_host ("show-editor", "click", ...); answers the index after the
// command, or 0 when args[i] is none of them.
size_t RunEditorCommand(TEditorDriver& driver, const std::vector<std::string>& args, size_t i,
                        const std::function<TVelvoPlug*()>& plug);
extern const char kEditorCommandsUsage[];
