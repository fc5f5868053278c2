// A stand-in download engine for the binding tests: records every call, and reports
// events from a thread of its own as a real engine would.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Callback = void(__stdcall*)(void* instance, void* userData, int32_t event, int32_t value);

std::mutex LogLock;
std::string Log;
std::string LogCopy;

void Record(const std::string& line) {
    std::lock_guard<std::mutex> lock(LogLock);
    Log += line;
    Log += '\n';
}

std::string Bounded(const char* text, size_t max = 4096) {
    if (!text) return "(null)";
    const void* nul = std::memchr(text, 0, max);
    return std::string(text, nul ? static_cast<const char*>(nul) - text : max);
}

struct Instance {
    // Pointer-sized words read and written by the manager, in its order.
    const void* Ops;
    uintptr_t Word1;
    const char* ProxyHost;
    alignas(void*) int32_t ProxyPort;
    void* UserData;
    uintptr_t Word5;
    Callback OnEvent;
    uintptr_t Word7;
    char* Text1;
    char* Text2;
    // Private state.
    char HostBuffer[4097];
    char Buffer1[4096];
    char Buffer2[4096];
    std::thread Worker;
    std::mutex Lock;
    std::condition_variable Wake;
    int32_t StopCode = -1;  // DE_End value asked for by cancel (0) or pause (2)
    int32_t RunningId = 0;
    int32_t NextId = 1;

    void Emit(int32_t event, int32_t value) {
        if (OnEvent) OnEvent(this, UserData, event, value);
    }
    template <typename F>
    void Run(F work) {
        if (Worker.joinable()) Worker.join();
        Worker = std::thread(work);
    }
};

void __stdcall ReleaseInstance(Instance* self) {
    Record("release");
    {
        std::lock_guard<std::mutex> lock(self->Lock);
        self->StopCode = 0;
    }
    self->Wake.notify_all();
    if (self->Worker.joinable()) self->Worker.join();
    delete self;
}

int32_t __stdcall Command(Instance* self, int32_t code, int32_t zero, int32_t p2, void* p3) {
    char line[128];
    std::snprintf(line, sizeof line, "command %ld %ld %ld", long(code), long(zero), long(p2));
    std::string text = line;
    if (code == 9 || code == 10) {
        std::strcpy(static_cast<char*>(p3), code == 9 ? "first-account" : "second-account");
    } else if (code == 11) {
        // Shows the host without surrounding blanks, so that a test can tell what the
        // engine took from what it was given.
        std::string host = Bounded(static_cast<const char*>(p3));
        const size_t first = host.find_first_not_of(' ');
        const std::string shown =
            first == std::string::npos ? "" : host.substr(first, host.find_last_not_of(' ') - first + 1);
        std::memcpy(self->HostBuffer, shown.c_str(), shown.size() + 1);
        self->ProxyPort = p2;
        text += " " + host;
    } else if (code == 1 || code == 12) {
        std::lock_guard<std::mutex> lock(self->Lock);
        if (p2 == self->RunningId) self->StopCode = code == 1 ? 0 : 2;
        self->Wake.notify_all();
    }
    Record(text);
    return 0;
}

// "copy:<path>?..." stands for the file at path on a server; empty for other addresses.
std::string CopySource(const char* url) {
    const std::string text = Bounded(url);
    if (text.rfind("copy:", 0) != 0) return {};
    return text.substr(5, text.find('?') == std::string::npos ? std::string::npos : text.find('?') - 5);
}

// The file is the URL's text, or a copy of the file a "copy:" address names (0 when there is none).
int32_t __stdcall DownloadFile(Instance* self, const char* url, const char* file) {
    Record("downloadfile " + Bounded(url) + " " + Bounded(file));
    int32_t result = 0;
    if (const std::string source = CopySource(url); !source.empty()) {
        result = CopyFileA(source.c_str(), file, FALSE) ? 1 : 0;
    } else if (FILE* f = std::fopen(file, "wb")) {
        std::fputs(url, f);
        std::fclose(f);
        result = 1;
    }
    self->Run([self, result] { self->Emit(3, result); });
    return result;
}

int32_t __stdcall Install(Instance* self, const char* folder, const char* package) {
    Record("install " + Bounded(folder) + " " + Bounded(package) + " text1=" + Bounded(self->Text1) +
           " text2=" + Bounded(self->Text2));
    if (std::strstr(package, "bad")) return -2;
    const int32_t result = std::strstr(package, "installfail") ? 0 : 1;
    self->Run([self, result] {
        self->Emit(5, 0);
        self->Emit(8, 10);
        self->Emit(6, 10);
        self->Emit(7, result);
    });
    return 0;
}

// A number after "key=" in the URL, or fallback.
int64_t UrlNumber(const char* url, const char* key, int64_t fallback) {
    const char* at = std::strstr(url, key);
    return at ? std::strtoll(at + std::strlen(key), nullptr, 10) : fallback;
}

int64_t FileSize(const char* file) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(file, GetFileExInfoStandard, &data)) return 0;
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Adds count bytes to the file (a fresh file when append is false); paths that cannot be
// written are left alone, as the binding tests hand over made-up ones.
void WriteBytes(const std::string& file, int64_t count, bool append, const std::string& text = "") {
    FILE* f = std::fopen(file.c_str(), append ? "ab" : "wb");
    if (!f) return;
    if (!text.empty()) std::fputs(text.c_str(), f);
    for (int64_t i = 0; i < count; ++i) std::fputc('a' + int(i % 26), f);
    std::fclose(f);
}

// What the URL asks the stand-in to do: "refuse" (no id), "hang" (open until cancelled or
// paused, 5 s at most), "hold" (the same, 120 s at most; "holdfirst" only for a fresh file), "fail" (ends in failure
// with the text after "reply=" as the server's reply), "short" (ends complete with half the bytes); "size=N" is the
// full size of the file. A partial file is continued.
int32_t __stdcall BeginDownload(Instance* self, const char* url, const char* file, int32_t one, int64_t total) {
    Record("begin " + Bounded(url) + " " + Bounded(file) + " " + std::to_string(one) + " " + std::to_string(total) +
           " text2=" + Bounded(self->Text2));
    if (std::strstr(url, "refuse")) return 0;
    const int64_t existing = FileSize(file);
    // "holdfirst" holds only a fresh file, so that a resumed download completes.
    const bool hold = std::strstr(url, "hold") != nullptr && !(std::strstr(url, "holdfirst") && existing > 0);
    const bool hang = hold || std::strstr(url, "hang") != nullptr;
    const bool fail = std::strstr(url, "fail") != nullptr;
    const bool shortFile = std::strstr(url, "short") != nullptr;
    const char* reply = std::strstr(url, "reply=");
    const std::string replyText = reply ? std::string(reply + 6) : std::string();
    int32_t id;
    {
        std::lock_guard<std::mutex> lock(self->Lock);
        id = self->NextId++;
        self->RunningId = id;
        self->StopCode = -1;
    }
    if (const std::string source = CopySource(url); !source.empty()) {
        // Comes whole from the named file, which ends the download complete.
        const auto size = static_cast<int32_t>(FileSize(source.c_str()));
        const std::string path = Bounded(file);
        self->Run([self, source, path, size] {
            self->Emit(1, 0);
            self->Emit(4, size);
            const bool copied = CopyFileA(source.c_str(), path.c_str(), FALSE) != 0;
            self->Emit(2, size);
            self->Emit(3, copied ? 1 : 0);
        });
        return id;
    }
    const int64_t full = UrlNumber(url, "size=", total > 0 ? static_cast<int32_t>(total) : 300);
    const int32_t size = static_cast<int32_t>(full > existing ? full - existing : 0);
    const std::string path = Bounded(file);
    self->Run([self, hang, hold, fail, shortFile, replyText, size, path] {
        self->Emit(1, 0);
        self->Emit(4, size);
        WriteBytes(path, size / 3, true);
        self->Emit(2, size / 3);
        int32_t end = 1;
        if (fail) {
            WriteBytes(path, 0, false, replyText);
            end = 0;
        } else if (hang) {  // stays open until cancelled or paused
            std::unique_lock<std::mutex> lock(self->Lock);
            self->Wake.wait_for(lock, std::chrono::seconds(hold ? 120 : 5), [self] { return self->StopCode >= 0; });
            end = self->StopCode >= 0 ? self->StopCode : 0;
        } else {
            WriteBytes(path, shortFile ? 0 : size - size / 3, true);
            self->Emit(2, size);
        }
        self->Emit(3, end);
    });
    return id;
}

const void* const OpsTable[7] = {
    reinterpret_cast<const void*>(&ReleaseInstance),
    reinterpret_cast<const void*>(&Command),
    nullptr,
    reinterpret_cast<const void*>(&DownloadFile),
    nullptr,
    reinterpret_cast<const void*>(&Install),
    reinterpret_cast<const void*>(&BeginDownload),
};

bool NextWithoutTable = false;

}  // namespace

extern "C" void* __stdcall addinstance(void* owner) {
    auto* self = new (std::nothrow) Instance{};
    if (!self) return nullptr;
    self->Ops = NextWithoutTable ? nullptr : OpsTable;
    if (NextWithoutTable) Record("no table");
    NextWithoutTable = false;
    self->ProxyHost = self->HostBuffer;
    self->Text1 = self->Buffer1;
    self->Text2 = self->Buffer2;
    Record("addinstance " + std::to_string(reinterpret_cast<uintptr_t>(owner)));
    return self;
}

// Everything recorded so far, one call a line.
extern "C" const char* __stdcall engine_calls() {
    std::lock_guard<std::mutex> lock(LogLock);
    LogCopy = Log;
    return LogCopy.c_str();
}

// The next instance handed out has no operation table, as a broken engine might do.
extern "C" void __stdcall engine_next_without_table() { NextWithoutTable = true; }
