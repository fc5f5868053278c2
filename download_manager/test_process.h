#pragma once
// Running a program of the build folder from a test, with its output.
#include <windows.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/module.h"

struct TRun {
    std::string Output;
    DWORD ExitCode = STILL_ACTIVE;
    bool Has(const std::string& line) const {
        return Output.find(line + "\r\n") != std::string::npos || Output.find(line + "\n") != std::string::npos;
    }
};

// Runs a program of the build folder, pumping this thread's messages while it runs
// (it talks to windows of this thread); onTick runs between pumps.
inline TRun RunProgram(const std::string& exe, const std::string& args, const std::function<void()>& onTick = {},
                       DWORD limitMs = 20000) {
    TRun run;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return run;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::string path = ProgramFolder() + exe;
    std::string cmd = "\"" + path + "\" " + args;
    if (!CreateProcessA(path.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return run;
    }
    CloseHandle(writeEnd);
    std::thread reader([&] {
        char buf[512];
        DWORD got;
        while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got) run.Output.append(buf, got);
    });
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < limitMs) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        if (onTick) onTick();
        if (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    }
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, 5000);
    GetExitCodeProcess(pi.hProcess, &run.ExitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    reader.join();
    CloseHandle(readEnd);
    return run;
}
