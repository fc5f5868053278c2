/*
 * Exercises the URL secret functions against a fake protector: masking of every "pwd" value across
 * key case, fragments, empty values and look-alike keys; a protect and unprotect round trip that
 * keeps the secret out of the stored text; dropping the value when protection is impossible; and
 * how plain, marked, refused and malformed stored values come back.
 */
#include "download_manager/url_secret.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stands in for the platform: a binary blob that does not contain the plain text.
class TFakeProtector : public TSecretProtector {
public:
    // When set, both Protect and Unprotect fail, standing in for a protector that cannot or will
    // not act.
    bool Refuse = false;
    bool Protect(const std::string& plain, std::string& blob) override {
        if (Refuse) return false;
        // The two leading bytes include a NUL, so the hex encoding must carry bytes that are not
        // printable text.
        blob = std::string("\x00\xFF", 2);
        // XOR with a fixed mask keeps the output one byte per input byte and undoes itself in
        // Unprotect.
        for (char c : plain) blob += static_cast<char>(c ^ 0x5A);
        return true;
    }
    bool Unprotect(const std::string& blob, std::string& plain) override {
        // A blob that does not begin with the two marker bytes is refused, including the empty
        // blob from a bare prefix.
        if (Refuse || blob.compare(0, 2, std::string("\x00\xFF", 2)) != 0) return false;
        plain.clear();
        for (size_t i = 2; i < blob.size(); ++i) plain += static_cast<char>(blob[i] ^ 0x5A);
        return true;
    }
};

// The value "s3cr%26t" holds an encoded '&' that the parameter split must not treat as a
// separator.
const std::string Url = "http://dl.example/get?interface=2&file=pkg.zip&usr=bob&pwd=s3cr%26t&cd=1";

TEST(UrlSecret, MaskHidesEveryPwdValue) {
    // Covered: the fragment's "pwd=c" stays, an empty value stays empty, keys "xpwd", "pwdx" and a
    // bare "pwd" are not secret, "x=pwd=c" has key "x", and a URL without '?' is unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {Url, "http://dl.example/get?interface=2&file=pkg.zip&usr=bob&pwd=********&cd=1"},
        {"http://h/g?PWD=a", "http://h/g?PWD=********"},
        {"http://h/g?pwd=abcdefghijklmnop&x=1&Pwd=b#pwd=c", "http://h/g?pwd=********&x=1&Pwd=********#pwd=c"},
        {"http://h/g?pwd=&x=1", "http://h/g?pwd=&x=1"},
        {"http://h/g?xpwd=a&pwdx=b&pwd&x=pwd=c", "http://h/g?xpwd=a&pwdx=b&pwd&x=pwd=c"},
        {"http://h/pwd=abc", "http://h/pwd=abc"},
        {"http://h/g?", "http://h/g?"},
        {"", ""},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(MaskUrlSecret(url), shown) << url;
}

TEST(UrlSecret, ProtectedUrlRoundTripsWithoutTheSecretInTheClear) {
    TFakeProtector protector;
    const std::string stored = ProtectUrlSecret(Url, &protector);
    // Neither the clear secret nor a prefix of it may appear anywhere in the stored form.
    EXPECT_EQ(stored.find("s3cr"), std::string::npos);
    EXPECT_EQ(stored.rfind("http://dl.example/get?interface=2&file=pkg.zip&usr=bob&pwd=", 0), 0u);
    EXPECT_NE(stored.find(ProtectedSecretPrefix), std::string::npos);
    // The parameter after the secret must survive the rewrite byte for byte.
    EXPECT_EQ(stored.substr(stored.size() - 5), "&cd=1");
    // Unprotecting must give back the exact URL, percent escape included.
    EXPECT_EQ(UnprotectUrlSecret(stored, &protector), Url);
}

TEST(UrlSecret, SecretIsDroppedWhenItCannotBeProtected) {
    TFakeProtector refusing;
    refusing.Refuse = true;
    const std::string withheld = "http://dl.example/get?interface=2&file=pkg.zip&usr=bob&pwd=&cd=1";
    EXPECT_EQ(ProtectUrlSecret(Url, &refusing), withheld);
    EXPECT_EQ(ProtectUrlSecret(Url, nullptr), withheld);
    // A URL without a secret needs no protector and comes back unchanged.
    EXPECT_EQ(ProtectUrlSecret("http://h/g?file=a", nullptr), "http://h/g?file=a");
}

TEST(UrlSecret, StoredValuesComeBackAsTheyCan) {
    TFakeProtector protector;
    TFakeProtector refusing;
    refusing.Refuse = true;
    // The marked value is produced by ProtectUrlSecret itself, so its format matches what
    // UnprotectUrlSecret expects.
    const std::string marked = ProtectUrlSecret("http://h/g?pwd=abc&x=1", &protector);
    const std::string prefix = ProtectedSecretPrefix;
    struct Case {
        std::string stored;
        TSecretProtector* protector;
        std::string url;
    };
    const Case cases[] = {
        {"http://h/g?pwd=plain&x=1", &protector, "http://h/g?pwd=plain&x=1"},  // older, unprotected store
        {"http://h/g?pwd=plain&x=1", nullptr, "http://h/g?pwd=plain&x=1"},
        {marked, &protector, "http://h/g?pwd=abc&x=1"},
        {marked, &refusing, "http://h/g?pwd=&x=1"},  // another user's blob, say
        {marked, nullptr, "http://h/g?pwd=&x=1"},
        {"http://h/g?pwd=" + prefix + "00F", &protector, "http://h/g?pwd="},   // odd hex
        {"http://h/g?pwd=" + prefix + "00FG", &protector, "http://h/g?pwd="},  // not hex
        {"http://h/g?pwd=" + prefix, &protector, "http://h/g?pwd="},
    };
    for (const Case& c : cases) EXPECT_EQ(UnprotectUrlSecret(c.stored, c.protector), c.url) << c.stored;
}

}  // namespace
