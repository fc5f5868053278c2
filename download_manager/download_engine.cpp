#include "download_manager/download_engine.h"

#include <algorithm>
#include <cctype>
#include <cstring>

const char* const EngineLibraryName = "VexDownload.dll";

namespace {

// "X:\..." or "\\server\...": a path that no search rule completes.
bool IsFullPath(const std::string& path) {
    auto slash = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && slash(path[2]))
        return true;
    return path.size() >= 3 && slash(path[0]) && slash(path[1]) && !slash(path[2]);
}

}  // namespace

bool TDownloadEngine::Load(const std::string& folder) {
    Unload();
    // A folder the system could not tell (empty) or a relative one would leave the choice of
    // library to the search path: the current folder, PATH, whatever lies there.
    if (!IsFullPath(folder)) return false;
    std::string path = folder;
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    path += EngineLibraryName;
    // This thread's mode only: the process-wide one would race other threads' file errors.
    DWORD previous = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
    // The engine's own dependencies are looked up beside it, not beside the program.
    FModule = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetThreadErrorMode(previous, nullptr);
    if (!FModule) return false;
    FAddInstance = reinterpret_cast<TAddInstance>(reinterpret_cast<void*>(GetProcAddress(FModule, "addinstance")));
    if (!FAddInstance) {
        FreeLibrary(FModule);
        FModule = nullptr;
        return false;
    }
    return true;
}

TEngineInstance* TDownloadEngine::CreateInstance(void* owner, void* userData, TEngineCallback callback) {
    if (!FAddInstance) return nullptr;
    TEngineInstance* e = FAddInstance(owner);
    if (!e) return nullptr;
    // Without a table the instance can be neither used nor released through the engine, and its
    // memory is the engine's to free. It stays held, untouched, until the library is unloaded.
    FInstances.push_back(e);
    if (!e->Ops) return nullptr;
    e->UserData = userData;
    e->Callback = callback;
    return e;
}

void TDownloadEngine::ReleaseInstance(TEngineInstance* instance) {
    auto it = std::find(FInstances.begin(), FInstances.end(), instance);
    if (it == FInstances.end()) return;  // not ours, or released already
    FInstances.erase(it);
    if (instance->Ops && instance->Ops->ReleaseInstance) instance->Ops->ReleaseInstance(instance);
}

void TDownloadEngine::Unload() {
    while (!FInstances.empty()) ReleaseInstance(FInstances.back());
    if (FModule) FreeLibrary(FModule);
    FModule = nullptr;
    FAddInstance = nullptr;
}

void TDownloadEngine::Command(TEngineInstance* e, int32_t code, int32_t p2, void* p3) {
    if (e && e->Ops->Command) e->Ops->Command(e, code, 0, p2, p3);
}

void TDownloadEngine::SetProxy(TEngineInstance* e, const std::string& host, int32_t port) {
    std::vector<char> buffer(EngineProxyHostMax + 1, '\0');
    std::memcpy(buffer.data(), host.data(), std::min(host.size(), EngineProxyHostMax));
    Command(e, EC_SetProxy, port, buffer.data());
}

std::string TDownloadEngine::ReadAccount(TEngineInstance* e, int32_t code) {
    std::vector<char> buffer(EngineAccountSize, '\0');
    Command(e, code, 0, buffer.data());
    buffer.back() = '\0';  // whatever the engine wrote, the text ends inside the buffer
    return std::string(buffer.data());
}

std::string TDownloadEngine::ProxyHost(const TEngineInstance* e) {
    if (!e || !e->ProxyHost) return std::string();
    const void* nul = std::memchr(e->ProxyHost, 0, EngineProxyHostMax + 1);
    size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - e->ProxyHost) : EngineProxyHostMax;
    return std::string(e->ProxyHost, len);
}

void TDownloadEngine::SetText(char* buffer, const std::string& text) {
    if (!buffer) return;
    size_t len = std::min(text.size(), EngineTextMax);
    std::memcpy(buffer, text.data(), len);
    buffer[len] = '\0';
}

int32_t TDownloadEngine::BeginDownload(TEngineInstance* e, const std::string& url, const std::string& file,
                                       int64_t knownTotal, const std::string& extra) {
    if (!e || !e->Ops->BeginDownload) return 0;
    SetText(e->Text2, extra);
    return e->Ops->BeginDownload(e, url.c_str(), file.c_str(), 1, knownTotal);
}

int32_t TDownloadEngine::DownloadFile(TEngineInstance* e, const std::string& url, const std::string& file) {
    if (!e || !e->Ops->DownloadFile) return 0;
    return e->Ops->DownloadFile(e, url.c_str(), file.c_str());
}

int32_t TDownloadEngine::Install(TEngineInstance* e, const std::string& folder, const std::string& package,
                                 const std::string& hostFolder, const std::string& extra) {
    if (!e || !e->Ops->Install) return -2;
    SetText(e->Text1, hostFolder);
    SetText(e->Text2, extra);
    return e->Ops->Install(e, folder.c_str(), package.c_str());
}
