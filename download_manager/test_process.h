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

// A program of the build folder (or at a whole path) started beside the test; its output is
// gathered as it comes, and is the test's to read once Wait has returned.
class TChildProgram {
public:
    TChildProgram(const std::string& exe, const std::string& args) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE writeEnd;
        if (!CreatePipe(&FReadEnd, &writeEnd, &sa, 0)) return;
        SetHandleInformation(FReadEnd, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = writeEnd;
        si.hStdError = writeEnd;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        const bool whole = exe.size() > 2 && (exe[1] == ':' || (exe[0] == '\\' && exe[1] == '\\'));
        std::string path = whole ? exe : ProgramFolder() + exe;
        std::string cmd = "\"" + path + "\" " + args;
        const bool started =
            CreateProcessA(path.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &FProcess);
        CloseHandle(writeEnd);
        if (!started) {
            FProcess = {};
            CloseHandle(FReadEnd);
            FReadEnd = nullptr;
            return;
        }
        FReader = std::thread([this] {
            char buf[512];
            DWORD got;
            while (ReadFile(FReadEnd, buf, sizeof buf, &got, nullptr) && got) FRun.Output.append(buf, got);
        });
    }
    ~TChildProgram() { Wait(0); }
    TChildProgram(const TChildProgram&) = delete;
    TChildProgram& operator=(const TChildProgram&) = delete;

    // Pumps this thread's messages (the program talks to windows of this thread) until it
    // ends or limitMs have passed, then ends it if need be; onTick runs between pumps.
    const TRun& Wait(DWORD limitMs, const std::function<void()>& onTick = {}) {
        if (!FProcess.hProcess) return FRun;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < limitMs) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            if (onTick) onTick();
            if (MsgWaitForMultipleObjects(1, &FProcess.hProcess, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0) break;
        }
        if (WaitForSingleObject(FProcess.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(FProcess.hProcess, 99);
        WaitForSingleObject(FProcess.hProcess, 5000);
        GetExitCodeProcess(FProcess.hProcess, &FRun.ExitCode);
        CloseHandle(FProcess.hThread);
        CloseHandle(FProcess.hProcess);
        FProcess = {};
        FReader.join();
        CloseHandle(FReadEnd);
        FReadEnd = nullptr;
        return FRun;
    }

private:
    PROCESS_INFORMATION FProcess{};
    HANDLE FReadEnd = nullptr;
    std::thread FReader;
    TRun FRun;
};

// Runs a program of the build folder to its end, pumping this thread's messages meanwhile.
inline TRun RunProgram(const std::string& exe, const std::string& args, const std::function<void()>& onTick = {},
                       DWORD limitMs = 20000) {
    TChildProgram program(exe, args);
    return program.Wait(limitMs, onTick);
}
