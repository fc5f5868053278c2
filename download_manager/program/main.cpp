// VexDownloadManager.exe: one instance per user session; a second start hands its client to the first.
#include <windows.h>

#include "controls/QuickPopup.h"
#include "download_manager/client_link.h"
#include "download_manager/link_record.h"
#include "download_manager/main_window.h"
#include "platform/module.h"

int main(int argc, char** argv) {
    HWND client = reinterpret_cast<HWND>(ParseHandleArgument(argc, argv));
    if (ManagerStartup(client) == TManagerStartup::EndAlreadyRunning) return 0;

    // The library's menus share one appearance record, made at start-up with the defaults.
    DefaultMenuProp();
    Application().Title = ProgramTitle;
    TMainFormSetup setup;
    setup.Folder = ProgramFolder();
    auto* form = new TVexDownloadManagerMainForm(setup);
    form->CreateOptionsDlg();
    if (client && form->Link()) {
        try {
            form->Link()->ConnectClient(client);
        } catch (const ELinkError& e) {
            form->Link()->OnLinkError(e.what());
        }
    }
    form->Show();
    Application().Run();
    delete form;
    return 0;
}
