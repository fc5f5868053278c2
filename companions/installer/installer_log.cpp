/*
 * Appends one line with a local-time stamp to vexinstaller.log in ProgramFolder(), opening and
 * closing the file on each call. Line breaks in the text become spaces, so each message stays on
 * one line. When the file cannot be opened, the message is dropped.
 */
#include <cstdio>

#include "companions/installer/installer_private.h"
#include "platform/module.h"

void LogLine(const std::string& text) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    std::string line = stamp + text;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    line += "\r\n";
    const std::string path = ProgramFolder() + "vexinstaller.log";
    // FILE_APPEND_DATA with OPEN_ALWAYS creates the log or writes at its end, and the sharing
    // flags let others read or write while it is open.
    HANDLE log = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
    CloseHandle(log);
}
