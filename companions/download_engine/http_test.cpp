// Downloads through the engine library against real servers on loopback (started by
// serve_test.sh): lighttpd for the normal paths, our fault server for the failures.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "companions/download_engine/engine_events.h"
#include "download_manager/download_engine.h"

namespace {

using namespace std::chrono_literals;

// Holds one served file's expected size in bytes and its SHA-256, which is compared with the
// lowercase hex that Sha256 gives.
struct TSource {
    int64_t Size = 0;
    std::string Sha;
};

// An unset variable reads as an empty string, and the setups assert on that to catch runs without
// the servers.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Truncates any earlier content, so the test fully controls what the engine finds on disk.
void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << data;
}

// Gives the lowercase hex SHA-256 of a file's bytes, or an empty string when no provider or hash
// object can be had.
std::string Sha256(const std::string& path) {
    HCRYPTPROV prov = 0;
    HCRYPTHASH hash = 0;
    std::string out;
    // A verify-only context needs no key container, and PROV_RSA_AES is a provider type that
    // offers SHA-256.
    if (!CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return out;
    if (CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash)) {
        std::ifstream f(path, std::ios::binary);
        std::vector<char> buffer(1 << 20);
        // Reads in 1 MiB blocks. The last short read still sets gcount, so its bytes are hashed
        // before the loop ends.
        while (f) {
            f.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            if (f.gcount() > 0)
                CryptHashData(hash, reinterpret_cast<BYTE*>(buffer.data()), static_cast<DWORD>(f.gcount()), 0);
        }
        BYTE digest[32];
        DWORD n = sizeof digest;
        if (CryptGetHashParam(hash, HP_HASHVAL, digest, &n, 0)) {
            char hex[3];
            for (DWORD i = 0; i < n; ++i) {
                // Two hex digits plus the terminator fill hex exactly, so each byte adds two
                // characters, 64 in all.
                std::snprintf(hex, sizeof hex, "%02x", digest[i]);
                out += hex;
            }
        }
        CryptDestroyHash(hash);
    }
    CryptReleaseContext(prov, 0);
    return out;
}

// The test authority that issued the trusted server's certificate, trusted in this program's Wine
// prefix while the tests run. It is in place before the first secure connection, which reads the
// trusted roots once for the process.
class TTestAuthority : public ::testing::Environment {
public:
    // Adds the authority's DER certificate to the machine's Root store, replacing any older copy.
    // It records the SHA-1 thumbprint so TearDown can find the certificate again.
    void SetUp() override {
        const std::string der = ReadFile(Env("VEX_TEST_CA"));
        ASSERT_FALSE(der.empty()) << "run through serve_test.sh, which makes the test authority";
        HCERTSTORE root = OpenRoot();
        ASSERT_NE(root, nullptr) << GetLastError();
        PCCERT_CONTEXT added = nullptr;
        const BOOL ok =
            CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                             static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &added);
        // The error is taken before the following calls can overwrite it.
        const DWORD error = GetLastError();
        if (added) {
            FHashSize = sizeof FHash;
            if (!CertGetCertificateContextProperty(added, CERT_SHA1_HASH_PROP_ID, FHash, &FHashSize)) FHashSize = 0;
            CertFreeCertificateContext(added);
        }
        // Commit is tried only after a successful add. The store is closed before either
        // assertion, so a failure leaves no handle open.
        const BOOL written = ok && CertControlStore(root, 0, CERT_STORE_CTRL_COMMIT, nullptr);
        CertCloseStore(root, 0);
        ASSERT_TRUE(ok) << error;
        ASSERT_TRUE(written) << "the trusted roots were not written";
    }
    void TearDown() override {
        // Nothing is removed when SetUp never learned the thumbprint.
        if (!FHashSize) return;
        HCERTSTORE root = OpenRoot();
        if (!root) return;
        CRYPT_HASH_BLOB hash{FHashSize, FHash};
        if (PCCERT_CONTEXT c =
                CertFindCertificateInStore(root, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &hash, nullptr))
            CertDeleteCertificateFromStore(c);
        // Closing alone does not always write the change through.
        CertControlStore(root, 0, CERT_STORE_CTRL_COMMIT, nullptr);
        CertCloseStore(root, 0);
    }

private:
    static HCERTSTORE OpenRoot() {
        return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    }
    BYTE FHash[20] = {};
    DWORD FHashSize = 0;
};

// Registering during static initialisation puts the authority in place before any test runs; gtest
// then owns and deletes the environment.
const ::testing::Environment* const TestAuthority = ::testing::AddGlobalTestEnvironment(new TTestAuthority);

class Http : public ::testing::Test {
protected:
    TDownloadEngine engine;
    TEventLog log;
    TEngineInstance* e = nullptr;
    std::string dir, www, plain, faulty;
    std::map<std::string, TSource> sources;

    void SetUp() override {
        www = Env("VEX_WWW");
        ASSERT_FALSE(www.empty()) << "run through serve_test.sh, which starts the servers";
        plain = "http://127.0.0.1:" + Env("VEX_HTTP_PORT") + "/";
        faulty = "http://127.0.0.1:" + Env("VEX_FAULT_PORT") + "/";
        // Each manifest line holds a name, a size and a hash separated by whitespace. Exactly four
        // files are expected: empty, one, small and big.
        std::ifstream manifest(www + "/manifest.txt");
        std::string name;
        TSource s;
        while (manifest >> name >> s.Size >> s.Sha) sources[name] = s;
        ASSERT_EQ(sources.size(), 4u);
        ASSERT_TRUE(engine.Load(ProgramFolder()));
        // Every event of this instance lands in log through TEventLog::OnEvent.
        e = engine.CreateInstance(&engine, &log, &TEventLog::OnEvent);
        ASSERT_NE(e, nullptr);
        dir = TTempFolder::Make("http");
    }
    void TearDown() override {
        // The engine is unloaded first, and only then is the temporary folder its downloads wrote
        // into removed.
        engine.Unload();
        TTempFolder::Remove(dir);
    }
    int32_t Begin(const std::string& url, const std::string& file) {
        // Returns the download's id; 0 means the download was refused, which every test asserts
        // against.
        return TDownloadEngine::BeginDownload(e, url, file, 0, "");
    }
    // Waits (bounded) for the end of the download and gives the event line.
    std::string Finish(double seconds = 60) {
        EXPECT_TRUE(log.WaitFor(DE_End, seconds));
        // The pause lets any stray event after the end reach the log, where it would break the
        // string comparison.
        std::this_thread::sleep_for(100ms);  // nothing may follow the end
        return log.Text();
    }
    // Fetches the fault server's request log through a separate instance and event log, so the
    // test's own log is undisturbed. Tests call it once before their cases so that each later call
    // shows only the requests made since.
    std::string Requests() {
        TEventLog probe;
        TEngineInstance* p = engine.CreateInstance(&engine, &probe, &TEventLog::OnEvent);
        const std::string file = dir + "\\log.txt";
        TDownloadEngine::DownloadFile(p, faulty + "_log", file);
        probe.WaitFor(DE_End, 10);
        engine.ReleaseInstance(p);
        return ReadFile(file);
    }
    // Builds the event line for a download with remaining bytes still to fetch. Example:
    // Events(100000) gives "1:0 4:100000 2:100000 3:1", while Events(0) drops the progress entry
    // and gives "1:0 4:0 3:1".
    static std::string Events(int64_t remaining, int end = 1) {
        std::string s = "1:0 4:" + std::to_string(remaining);
        if (remaining) s += " 2:" + std::to_string(remaining);
        return s + " 3:" + std::to_string(end);
    }
};

TEST_F(Http, WholeFilesOfEverySizeArriveIntact) {
    for (const char* name : {"empty", "one", "small", "big"}) {
        SCOPED_TRACE(name);
        log.Clear();
        const std::string file = dir + "\\" + name + ".part";
        ASSERT_NE(Begin(plain + name, file), 0);
        EXPECT_EQ(Finish(), Events(sources[name].Size));
        EXPECT_TRUE(log.ProgressRises());
        // No event may be delivered on the test's own thread.
        EXPECT_FALSE(log.AnyFrom(GetCurrentThreadId()));
        EXPECT_EQ(Sha256(file), sources[name].Sha);
    }
}

TEST_F(Http, ABodyOfUnsaidLengthArrivesWithoutATotal) {
    const std::string file = dir + "\\chunked.part";
    ASSERT_NE(Begin(faulty + "f/small?chunked=1", file), 0);
    // A chunked body announces no length, so the 4: entry is absent.
    EXPECT_EQ(Finish(), "1:0 2:100000 3:1");
    EXPECT_EQ(Sha256(file), sources["small"].Sha);
}

TEST_F(Http, PartialFilesAreContinuedOrStartedOverWhenTheServerSendsItAll) {
    const std::string source = ReadFile(www + "/small");
    struct Case {
        const char* What;
        std::string Url;
    } cases[] = {{"range honoured", plain + "small"}, {"range ignored", faulty + "f/small?norange=1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        log.Clear();
        const std::string file = dir + "\\resume.part";
        // 40000 bytes of small on disk leave 60000 to fetch. Both cases expect the same events,
        // whether the server answers the range or sends all 100000 bytes.
        WriteFile(file, source.substr(0, 40000));
        ASSERT_NE(Begin(c.Url, file), 0);
        EXPECT_EQ(Finish(), Events(60000));
        EXPECT_EQ(Sha256(file), sources["small"].Sha);
    }
    // A partial file that is already whole is complete without a byte more.
    log.Clear();
    const std::string whole = dir + "\\whole.part";
    WriteFile(whole, source);
    ASSERT_NE(Begin(faulty + "f/small", whole), 0);
    // Nothing remains to fetch, so there is no progress entry.
    EXPECT_EQ(Finish(), "1:0 4:0 3:1");
    EXPECT_EQ(Sha256(whole), sources["small"].Sha);
}

TEST_F(Http, DroppedConnectionsAndBusyRepliesAreRetriedFromTheBytesOnDisk) {
    // Log lists the expected requests, separated by spaces, each as a query suffix, the Range
    // value sent and a last field. MinSeconds is the least time the retries may take: 0.4 s is the
    // shortest first wait (0.5*0.8), and 2 s covers two failures with retry=1.
    struct Case {
        const char* Query;
        const char* Log;
        double MinSeconds;
    } cases[] = {
        {"drop=30000", "||0 |bytes=30000-|0", 0.4},
        {"fail=503:2&retry=1", "||0 ||0 ||0", 2.0},
        {"fail=502:1", "||0 ||0", 0.4},
    };
    // Reads the request log once so that the check after each case sees only that case's requests.
    Requests();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Query);
        log.Clear();
        const std::string path = std::string("f/small?") + c.Query;
        const std::string file = dir + "\\retry.part";
        DeleteFileA(file.c_str());
        const auto started = std::chrono::steady_clock::now();
        ASSERT_NE(Begin(faulty + path, file), 0);
        EXPECT_EQ(Finish(), Events(100000));
        EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), c.MinSeconds);
        EXPECT_EQ(Sha256(file), sources["small"].Sha);
        std::string expected, rest = c.Log;
        // Expands the Log field into full lines. With path f/small?fail=502:1, "||0 ||0" becomes
        // two lines, each "/f/small?fail=502:1||0".
        for (size_t at = 0; at <= rest.size();) {
            size_t space = rest.find(' ', at);
            if (space == std::string::npos) space = rest.size();
            expected += "/" + path + rest.substr(at, space - at) + "\n";
            at = space + 1;
        }
        EXPECT_EQ(Requests(), expected);
    }
}

TEST_F(Http, FinalErrorRepliesEndAsFailedWithTheServiceReplyInTheFile) {
    struct Case {
        const char* Query;
        int Requests;
        const char* Body;
    } cases[] = {
        {"status=404", 1, "ERRCODE=404&ERRMSG=Failure+number+404\n"},
        {"fail=503:99&retry=3600", 1, "ERRCODE=503&ERRMSG=Failure+number+503\n"},  // longer than we wait
        {"fail=500:99", 6, "ERRCODE=500&ERRMSG=Failure+number+500\n"},             // five retries, then give up
    };
    Requests();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Query);
        log.Clear();
        const std::string file = dir + "\\failed.part";
        // The file starts with old bytes, to show that a final error replaces them with the
        // server's reply instead of keeping or resuming them.
        WriteFile(file, "an earlier part");
        ASSERT_NE(Begin(faulty + "f/small?" + c.Query, file), 0);
        // The download ends with code 0 and has no total or progress entry, so nothing of the body
        // is counted.
        EXPECT_EQ(Finish(60), "1:0 3:0");
        EXPECT_EQ(ReadFile(file), c.Body);
        const std::string requests = Requests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), '\n'), c.Requests) << requests;
    }
}

TEST_F(Http, PauseAndCancelAnswerAtOnceOnAStalledConnectionAndPauseResumes) {
    for (int32_t code : {EC_Pause, EC_Cancel}) {
        SCOPED_TRACE(code);
        log.Clear();
        const std::string file = dir + "\\stall.part";
        DeleteFileA(file.c_str());
        // n makes the address differ between the pause run and the cancel run, so each starts with
        // a first request, which stalls.
        const std::string url = faulty + "f/small?stall=20000&n=" + std::to_string(code);
        const int32_t id = Begin(url, file);
        ASSERT_NE(id, 0);
        ASSERT_TRUE(log.WaitFor(DE_Progress, 10));
        std::this_thread::sleep_for(300ms);  // well into the stall
        const auto asked = std::chrono::steady_clock::now();
        TDownloadEngine::Command(e, code, id, nullptr);
        ASSERT_TRUE(log.WaitFor(DE_End, 5));
        // The end's own timestamp is measured, not the moment WaitFor returned.
        const auto ended = log.Snapshot().back().At;
        EXPECT_LT(ended - asked, 500ms);
        // The stall comes after 20000 bytes. The end code is 2 for pause and 0 for cancel.
        EXPECT_EQ(log.Text(), "1:0 4:100000 2:20000 3:" + std::to_string(code == EC_Pause ? 2 : 0));
        // The file is the caller's at once: it can be read, and removed when cancelled.
        EXPECT_EQ(ReadFile(file).size(), 20000u);
        if (code == EC_Pause) {
            log.Clear();
            ASSERT_NE(Begin(url, file), 0);  // the second request of this address does not stall
            // The resumed run fetches only the 80000 bytes after the paused 20000.
            EXPECT_EQ(Finish(), Events(80000));
            EXPECT_EQ(Sha256(file), sources["small"].Sha);
        } else {
            EXPECT_TRUE(DeleteFileA(file.c_str()));
        }
    }
}

TEST_F(Http, ProxyCarriesLaterRequestsOfEveryInstance) {
    TEventLog otherLog;
    TEngineInstance* other = engine.CreateInstance(&engine, &otherLog, &TEventLog::OnEvent);
    // The proxy is set through e but is expected to carry other's request too.
    TDownloadEngine::SetProxy(e, "127.0.0.1", std::atoi(Env("VEX_FAULT_PORT").c_str()));
    Requests();  // through the proxy too, harmlessly
    const std::string file = dir + "\\proxied.part";
    // Nothing listens on port 9 of loopback: only the proxy can answer.
    ASSERT_NE(TDownloadEngine::BeginDownload(other, "http://127.0.0.1:9/f/one", file, 0, ""), 0);
    EXPECT_TRUE(otherLog.WaitFor(DE_End, 30));
    EXPECT_EQ(otherLog.Text(), Events(1));
    EXPECT_EQ(Sha256(file), sources["one"].Sha);
    EXPECT_EQ(Requests(), "/f/one||1\n");
    TDownloadEngine::SetProxy(e, "", 0);
}

TEST_F(Http, AnUntrustedCertificateFailsAtOnceWithoutRetries) {
    Requests();
    ASSERT_NE(Begin("https://127.0.0.1:" + Env("VEX_TLS_PORT") + "/f/one", dir + "\\untrusted.part"), 0);
    EXPECT_EQ(Finish(), "1:0 3:0");
    EXPECT_EQ(Requests(), "tls|connect|0\n");  // one connection and no request: no second try
}

TEST_F(Http, ACertificateFromATrustedAuthorityCarriesTheDownload) {
    Requests();
    const std::string file = dir + "\\secure.part";
    ASSERT_NE(Begin("https://localhost:" + Env("VEX_TRUSTED_TLS_PORT") + "/f/small", file), 0);
    EXPECT_EQ(Finish(), Events(100000));
    EXPECT_EQ(Sha256(file), sources["small"].Sha);
    // One request and no retry; the handshake is logged only when no kept connection was reused.
    std::string requests = Requests();
    // A leading handshake line, the 14 characters of "tls|connect|0\n", is removed when present.
    if (requests.rfind("tls|connect|0\n", 0) == 0) requests.erase(0, 14);
    EXPECT_EQ(requests, "/f/small||0\n");
}

TEST_F(Http, DownloadFileStartsAFreshFile) {
    const std::string file = dir + "\\versions.txt";
    WriteFile(file, std::string(150000, 'j'));  // longer than the download, and not a part of it
    // DownloadFile counts all 100000 bytes and ends with exactly the source's content, so the
    // 150000 stale bytes neither count nor remain.
    ASSERT_NE(TDownloadEngine::DownloadFile(e, plain + "small", file), 0);
    EXPECT_EQ(Finish(), Events(100000));
    EXPECT_EQ(Sha256(file), sources["small"].Sha);
}

}  // namespace
