/*
 * Waits until no process runs the given executable, giving up after waitMs plus kWaitGraceMs. Each
 * round takes a process snapshot and filters it by file name. The survivors are confirmed by their
 * full image path, with both paths brought to long full form and compared case-insensitively. The
 * round then waits on their handles until the deadline, closes them, and snapshots again, so
 * instances started meanwhile are caught too. Only processes the installer can open for
 * SYNCHRONIZE and limited query are seen at all.
 */
#include "companions/installer/installer_private.h"

#include <tlhelp32.h>

#include <algorithm>
#include <vector>

namespace {

std::wstring Wide(const std::string& text) {
    // Text that fails to convert, or empty text, gives n = 0 and so an empty string.
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The long form of a path, so that a short (8.3) name compares equal to its long one.
std::wstring LongPath(const std::wstring& path) {
    wchar_t full[MAX_PATH * 4];
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    // Each step falls back to its input when the call fails or the result would not fit the
    // buffer; GetLongPathNameW fails for a path that does not exist, leaving the full path.
    std::wstring out = n && n < MAX_PATH * 4 ? std::wstring(full, n) : path;
    n = GetLongPathNameW(out.c_str(), full, MAX_PATH * 4);
    return n && n < MAX_PATH * 4 ? std::wstring(full, n) : out;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    // Ordinal comparison with case ignored (the TRUE argument), not locale-aware.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring FileNameOf(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Handles of every other process whose image is the path.
std::vector<HANDLE> ProcessesOf(const std::wstring& image) {
    std::vector<HANDLE> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    const std::wstring name = FileNameOf(image);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // The installer's own process is skipped, and the cheap file-name test rules out most
        // processes before any is opened.
        if (entry.th32ProcessID == GetCurrentProcessId() || !SameText(FileNameOf(entry.szExeFile), name)) continue;
        // Processes that cannot be opened with these rights are skipped and therefore never waited
        // on.
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process) continue;
        // 32768 wide characters is the longest path the system allows.
        std::wstring path(32768, L'\0');
        DWORD n = static_cast<DWORD>(path.size());
        // The process's path goes through LongPath too, so both sides are compared in the same
        // form; a matching handle stays open for the caller.
        if (QueryFullProcessImageNameW(process, 0, path.data(), &n) && SameText(LongPath(path.substr(0, n)), image))
            found.push_back(process);
        else
            CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

}  // namespace

bool WaitForProgramToEnd(const std::string& imagePath, DWORD waitMs) {
    const std::wstring image = LongPath(Wide(imagePath));
    const ULONGLONG start = GetTickCount64();
    // The grace period is added to the caller's wait, and all times come from GetTickCount64,
    // which does not wrap.
    const ULONGLONG deadline = start + waitMs + kWaitGraceMs;
    bool waited = false;
    for (;;) {
        std::vector<HANDLE> processes = ProcessesOf(image);
        // Returns true at once when nothing matches; the log line is written only if at least one
        // wait happened.
        if (processes.empty()) {
            if (waited)
                LogLine("waited " + std::to_string(GetTickCount64() - start) + " ms for " + imagePath + " to end");
            return true;
        }
        waited = true;
        const ULONGLONG now = GetTickCount64();
        if (now < deadline) {
            // WaitForMultipleObjects takes at most MAXIMUM_WAIT_OBJECTS handles, so only the first
            // ones are waited on and the rest are seen again in the next snapshot. The timeout is
            // kept below INFINITE so the wait always ends.
            const DWORD count = static_cast<DWORD>(std::min<size_t>(processes.size(), MAXIMUM_WAIT_OBJECTS));
            WaitForMultipleObjects(count, processes.data(), TRUE,
                                   static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1)));
        }
        for (HANDLE p : processes) CloseHandle(p);
        // This test uses the time read before the wait. A wait that runs up to the deadline is
        // therefore followed by one more snapshot, which still returns true if the program has
        // ended by then.
        if (now >= deadline) {
            LogLine("gave up: " + imagePath + " still runs after " + std::to_string(waitMs + kWaitGraceMs) +
                    " ms; nothing changed");
            return false;
        }
    }
}
