/*
 * Checks the signing in two ways: by calling SignVersionsText directly, and by running
 * versions_signer.exe as a child process on temp files and checking its exit code, its output and
 * the files it leaves behind. Verifies repeats the reader's check: parse the file, take its
 * signature bytes and verify them over SignedText with the public key. TSignerTool records every
 * temp path it hands out and deletes them all in TearDown, so a test may name files it never
 * creates. The in-process tests share one key pair through Keys.
 */
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "download_manager/test_process.h"
#include "download_manager/update_rules.h"
#include "platform/crypto.h"
#include "platform/test_files.h"
#include "tools/versions_signer/versions_signing.h"

namespace {

// Reads in binary mode, so CR LF stays as written. A file that cannot be opened reads as an empty
// string, so the refusal test can compare "before" and "after" even for a missing versions file.
std::string Contents(const std::string& path) {
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

void Write(const std::string& path, const std::string& content) { WriteBytes(path, content.data(), content.size()); }

// Waits up to 30 s. The tests read both the printed public key and the one-line error from Output.
TRun Signer(const std::string& args) {
    TChildProgram program("versions_signer.exe", args);
    return program.Wait(30000);
}

// The double quotes keep a temp path that holds spaces as one argument.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Whether the file passes the check the update check makes.
bool Verifies(const std::string& publicKey, const std::string& content) {
    const auto file = ParseVersionsFile(content);
    const auto signature = file ? file->SignatureBytes() : std::nullopt;
    return signature && VerifyEcdsaP256(publicKey, file->SignedText, *signature);
}

// Matches may overlap, because each search resumes one character past the last match: "aaa" holds
// "aa" twice.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Made once, on first use; value() throws if the system cannot make a pair, so a test fails
// instead of signing with an empty key.
const TEcdsaP256KeyPair& Keys() {
    static const TEcdsaP256KeyPair pair = MakeEcdsaP256KeyPair().value();
    return pair;
}

// Any fixed digest will do, because SignVersionsText is handed the digest and never hashes a
// package itself.
const TSha256Digest kDigest = Sha256("package").value();

// Old SHA256 and SIGNATURE lines are dropped whatever their case or spacing, while "SIGNATURES" is
// a different key and stays. A missing final break is added in the file's own style, or CR LF when
// the file has no break: "FILESIZE=7" becomes "FILESIZE=7\r\n" followed by the two new lines.
TEST(SignVersionsText, KeepsOtherLinesAndTheirLineBreak) {
    struct TCase {
        const char* What;
        std::string Content;
        std::string Kept;  // what precedes the two new lines
        std::string Break;
    };
    const TCase cases[] = {
        {"CR LF", "VEXDOWNLOAD.DLL=2.0.0.0\r\nFILESIZE=7\r\n", "VEXDOWNLOAD.DLL=2.0.0.0\r\nFILESIZE=7\r\n", "\r\n"},
        {"LF", "FILESIZE=7\n# note\n\n", "FILESIZE=7\n# note\n\n", "\n"},
        {"lone CR", "FILESIZE=7\r", "FILESIZE=7\r", "\r"},
        {"no break at the end", "FILESIZE=7\n VEXDOWNLOADMANAGER.EXE = 3.1 ",
         "FILESIZE=7\n VEXDOWNLOADMANAGER.EXE = 3.1 \n", "\n"},
        {"one line", "FILESIZE=7", "FILESIZE=7\r\n", "\r\n"},
        {"old lines in any case and spacing",
         "SHA256=00\r\n sha256 = 11\r\nFILESIZE=7\r\nSignature=22\r\nSIGNATURE\t=33\r\nSIGNATURES=1\r\n",
         "FILESIZE=7\r\nSIGNATURES=1\r\n", "\r\n"},
    };
    for (const TCase& c : cases) {
        const TSignedVersions result = SignVersionsText(c.Content, Keys().PrivateKeyText, kDigest, 7);
        ASSERT_EQ(result.Error, "") << c.What;
        const std::string sha256Line = "SHA256=" + HexText(kDigest) + c.Break;
        ASSERT_EQ(result.Text.substr(0, c.Kept.size() + sha256Line.size()), c.Kept + sha256Line) << c.What;
        const std::string rest = result.Text.substr(c.Kept.size() + sha256Line.size());
        EXPECT_EQ(rest.substr(0, 10), "SIGNATURE=") << c.What;
        // This is 10 characters for "SIGNATURE=", 128 hex digits for the 64 signature bytes, then
        // the break: 140 characters with CR LF.
        EXPECT_EQ(rest.size(), 10 + 128 + c.Break.size()) << c.What;
        EXPECT_TRUE(Verifies(Keys().PublicKeyText, result.Text)) << c.What;
    }
}

// The refusals, in order: FILESIZE 8 against a package of 7 bytes, no FILESIZE line at all,
// content one byte over the limit, and a public key text where the private one belongs.
TEST(SignVersionsText, RefusesWhatTheReaderWouldNotTrust) {
    const std::string key = Keys().PrivateKeyText;
    EXPECT_NE(SignVersionsText("FILESIZE=8\r\n", key, kDigest, 7).Error, "");
    EXPECT_NE(SignVersionsText("VEXDOWNLOAD.DLL=2\r\n", key, kDigest, 7).Error, "");  // no FILESIZE
    EXPECT_NE(SignVersionsText(std::string(kMaxVersionsFileSize + 1, 'x'), key, kDigest, 0).Error, "");
    EXPECT_NE(SignVersionsText("FILESIZE=7\r\n", Keys().PublicKeyText, kDigest, 7).Error, "");
    // A private number that is not the public point's: what it signs fails the public half.
    const std::string otherSecret = MakeEcdsaP256KeyPair().value().PrivateKeyText.substr(128);
    // otherSecret is another pair's private text minus its first 128 characters. Joined to this
    // pair's public half, it gives a key of the right length whose halves do not match. Only the
    // read-back check can notice this, and it must return no text at all.
    const TSignedVersions mismatched =
        SignVersionsText("FILESIZE=7\r\n", Keys().PublicKeyText + otherSecret, kDigest, 7);
    EXPECT_NE(mismatched.Error, "");
    EXPECT_EQ(mismatched.Text, "");
}

// Runs the real tool. Every path comes from File, so TearDown can remove whatever a test made.
class TSignerTool : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& path : FFiles) DeleteFileA(path.c_str());
    }
    std::string File(const std::string& stem, const std::string& ext) {
        FFiles.push_back(TempFileName(stem, ext));
        return FFiles.back();
    }
    // Expects exit code 0 and returns the printed public key without its trailing line break.
    std::string NewKey(const std::string& privatePath) {
        const TRun run = Signer("--new-key " + Quoted(privatePath));
        EXPECT_EQ(run.ExitCode, 0u) << run.Output;
        std::string text = run.Output;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    std::vector<std::string> FFiles;
};

TEST_F(TSignerTool, SignsAVersionsFileTheUpdateCheckTrusts) {
    const std::string privatePath = File("signer_key", ".txt");
    const std::string publicKey = NewKey(privatePath);
    ASSERT_EQ(publicKey.size(), 128u) << publicKey;
    // The private key file must begin with the printed public half, which is how
    // PublicKeyOfPrivate derives it.
    EXPECT_EQ(PublicKeyOfPrivate(Contents(privatePath)), publicKey);

    const std::string package = File("signer_package", ".vexinstaller");
    const std::string packageBytes(3000, 'p');
    Write(package, packageBytes);
    const std::string versions = File("signer_versions", ".zip");
    // The stale SHA256 and SIGNATURE lines make sure the tool replaces them rather than adding a
    // second pair.
    Write(versions,
          "; offered\r\nVEXDOWNLOAD.DLL=2.1.0.0\r\nVEXDOWNLOADMANAGER.EXE=2.1.0.5\r\nFILESIZE=3000\r\n"
          "SHA256=00\r\nSIGNATURE=00\r\n");

    const std::string args = "--sign " + Quoted(privatePath) + " " + Quoted(versions) + " " + Quoted(package);
    TRun run = Signer(args);
    ASSERT_EQ(run.ExitCode, 0u) << run.Output;
    EXPECT_EQ(run.Output, "");

    const std::string signedText = Contents(versions);
    const std::string kept =
        "; offered\r\nVEXDOWNLOAD.DLL=2.1.0.0\r\nVEXDOWNLOADMANAGER.EXE=2.1.0.5\r\nFILESIZE=3000\r\n";
    EXPECT_EQ(signedText.substr(0, kept.size()), kept);
    EXPECT_EQ(Count(signedText, "SHA256="), 1u);
    EXPECT_EQ(Count(signedText, "SIGNATURE="), 1u);
    const auto parsed = ParseVersionsFile(signedText);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->ProgramVersion, "2.1.0.5");
    EXPECT_EQ(parsed->FileSize, 3000);
    EXPECT_EQ(parsed->PackageDigest(), Sha256(packageBytes));
    ASSERT_TRUE(parsed->SignatureBytes());
    EXPECT_TRUE(VerifyEcdsaP256(publicKey, parsed->SignedText, *parsed->SignatureBytes()));

    // Any change the signature covers breaks it; CR LF against LF does not.
    struct TTamper {
        const char* What;
        std::string From, To;
        bool Verifies;
    };
    // Each case replaces From with To. Only the line-break case replaces every occurrence. It is
    // the one case that still verifies, so the signature does not depend on which line break the
    // file uses.
    const TTamper tampers[] = {
        {"engine version", "VEXDOWNLOAD.DLL=2.1.0.0", "VEXDOWNLOAD.DLL=2.1.0.1", false},
        {"program version", "EXE=2.1.0.5", "EXE=9.1.0.5", false},
        {"size", "FILESIZE=3000", "FILESIZE=3001", false},
        {"package digest", "SHA256=" + HexText(Sha256(packageBytes).value()), "SHA256=" + HexText(kDigest), false},
        {"comment", "; offered", "; offered!", false},
        {"a line dropped", "; offered\r\n", "", false},
        {"a line added after the signature", "\r\nSIGNATURE=", "\r\nVEXDOWNLOAD.DLL=9.0.0.0\r\nSIGNATURE=", false},
        {"line breaks", "\r\n", "\n", true},
    };
    for (const TTamper& t : tampers) {
        std::string changed = signedText;
        // The next search starts past the text just inserted, so the LF that replaces a CR LF is
        // never searched again.
        for (size_t at = changed.find(t.From); at != std::string::npos; at = changed.find(t.From, at + t.To.size())) {
            changed.replace(at, t.From.size(), t.To);
            if (t.From != "\r\n") break;
        }
        ASSERT_NE(changed, signedText) << t.What;
        EXPECT_EQ(Verifies(publicKey, changed), t.Verifies) << t.What;
    }

    // Signing again after a new package replaces both lines.
    Write(package, std::string(3000, 'q'));
    // The new package has the same size, 3000 bytes, so FILESIZE still matches and only the digest
    // changes.
    run = Signer(args);
    ASSERT_EQ(run.ExitCode, 0u) << run.Output;
    const std::string again = Contents(versions);
    EXPECT_EQ(Count(again, "SHA256="), 1u);
    EXPECT_EQ(Count(again, "SIGNATURE="), 1u);
    EXPECT_EQ(ParseVersionsFile(again)->PackageDigest(), Sha256(std::string(3000, 'q')));
    EXPECT_TRUE(Verifies(publicKey, again));
}

// A second --new-key on the same path must exit with 1, print one line starting with
// "versions_signer: " and leave the key file byte for byte as it was.
TEST_F(TSignerTool, KeyFileIsNeverOverwrittenAndOnlyItsUserMayOpenIt) {
    const std::string privatePath = File("signer_key", ".txt");
    ASSERT_EQ(NewKey(privatePath).size(), 128u);
    const std::string key = Contents(privatePath);

    const TRun run = Signer("--new-key " + Quoted(privatePath));
    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(run.Output.rfind("versions_signer: ", 0), 0u) << run.Output;
    EXPECT_EQ(Count(run.Output, "\n"), 1u) << run.Output;
    EXPECT_EQ(Contents(privatePath), key);

    // No one but this user may open it (the system keeps its own access beside).
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Reads back the file's DACL. Every allow entry must belong to this user or to LocalSystem,
    // and at least one must belong to this user. Entries of other types are skipped.
    ASSERT_EQ(GetNamedSecurityInfoA(privatePath.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    HANDLE token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    char user[256];
    DWORD size = sizeof user;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, size, &size));
    CloseHandle(token);
    const PSID me = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
    char system[SECURITY_MAX_SID_SIZE];
    size = sizeof system;
    ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size));
    bool mine = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        if (static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        mine = mine || EqualSid(sid, me);
        EXPECT_TRUE(EqualSid(sid, me) || EqualSid(sid, system)) << "ACE " << i;
    }
    EXPECT_TRUE(mine);
    LocalFree(descriptor);
}

// Every refusal must exit with 1, print one line and leave its versions file unchanged. The shared
// versions file is rewritten before each case, so one case cannot affect the next.
TEST_F(TSignerTool, RefusalsChangeNothing) {
    const std::string privatePath = File("signer_key", ".txt");
    NewKey(privatePath);
    const std::string publicOnly = File("signer_public", ".txt");
    // This file holds only another pair's public key text, in the form the private file has when
    // someone mixes up the two halves.
    Write(publicOnly, NewKey(File("signer_other", ".txt")) + "\r\n");
    const std::string garbage = File("signer_garbage", ".txt");
    Write(garbage, "not a key\r\n");
    const std::string package = File("signer_package", ".bin");
    Write(package, "12345");
    const std::string versions = File("signer_versions", ".zip");
    const std::string original = "VEXDOWNLOAD.DLL=2.0.0.0\r\nFILESIZE=5\r\n";
    const std::string wrongSize = File("signer_versions", ".zip");
    Write(wrongSize, "FILESIZE=6\r\n");
    const std::string large = File("signer_versions", ".zip");
    Write(large, std::string(kMaxVersionsFileSize + 1, '\n'));
    const std::string missing = File("signer_missing", ".txt");

    struct TCase {
        const char* What;
        std::string Key, Versions, Package;
    };
    // For the folder case, the program folder path without its trailing separator names an
    // existing directory, which Sign rejects from its attributes before hashing anything.
    const TCase cases[] = {
        {"no key file", missing, versions, package},
        {"key file without a key", garbage, versions, package},
        {"public key given as the private one", publicOnly, versions, package},
        {"no versions file", privatePath, missing, package},
        {"no package", privatePath, versions, missing},
        {"package is a folder", privatePath, versions, ProgramFolder().substr(0, ProgramFolder().size() - 1)},
        {"size differs from the package", privatePath, wrongSize, package},
        {"versions file too large", privatePath, large, package},
    };
    for (const TCase& c : cases) {
        Write(versions, original);
        const std::string before = Contents(c.Versions);
        const TRun run = Signer("--sign " + Quoted(c.Key) + " " + Quoted(c.Versions) + " " + Quoted(c.Package));
        EXPECT_EQ(run.ExitCode, 1u) << c.What;
        EXPECT_EQ(run.Output.rfind("versions_signer: ", 0), 0u) << c.What << ": " << run.Output;
        EXPECT_EQ(Count(run.Output, "\n"), 1u) << c.What << ": " << run.Output;
        EXPECT_EQ(Contents(c.Versions), before) << c.What;
    }
    // The missing path was given as key, versions file and package, and it must still not exist,
    // so a refused run creates no file.
    EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);

    // Too few arguments, an unknown command and an empty command line each print the usage and
    // exit with 2.
    for (const std::string& args :
         {std::string(), std::string("--sign a b"), std::string("--verify a b c"), std::string("--new-key")}) {
        const TRun run = Signer(args);
        EXPECT_EQ(run.ExitCode, 2u) << args;
        EXPECT_NE(run.Output.find("usage: versions_signer"), std::string::npos) << args;
    }
}

}  // namespace
