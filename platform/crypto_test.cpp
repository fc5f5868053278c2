/*
 * Tests the SHA-256 and ECDSA P-256 helpers against fixed known answers and against a published
 * key and signature, so that byte order is checked from outside rather than only against this
 * code's own output. A million-byte file is hashed in pieces and compared with hashing the whole
 * string. Fresh key pairs are shown to sign and verify, and to reject each other's signatures. The
 * key and signature text rules are then walked case by case: letter case, surrounding blanks,
 * wrong lengths, stray characters and swapped key kinds.
 */
#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/test_files.h"

namespace {

// Prints "(none)" for nullopt, so a failed hash shows up as a readable mismatch in EXPECT_EQ
// instead of a dereference of an empty optional.
std::string Hex(const std::optional<TSha256Digest>& digest) { return digest ? HexText(*digest) : "(none)"; }

// Turns each pair of hex digits into one byte, so "0AFF" gives {0x0A, 0xFF}. Because the loop
// needs i + 1 < size, a lone trailing digit is dropped.
std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A published P-256 key and its deterministic signature of "sample" with SHA-256: checks
// our byte order against an outside source rather than against ourselves.
const std::string kPublishedX = "60FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6";
const std::string kPublishedY = "7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299";
const std::string kPublishedD = "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721";
// X followed by Y is the 128-digit public key text; appending kPublishedD gives the 192-digit
// private key text.
const std::string kPublishedKey = kPublishedX + kPublishedY;
// r then s, 64 bytes, in the layout VerifyEcdsaP256 expects.
const std::vector<uint8_t> kPublishedSignature = Bytes(
    "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716"
    "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8");

TEST(Sha256, KnownAnswers) {
    // Both hashes are the standard SHA-256 test values for the empty message and for "abc".
    EXPECT_EQ(Hex(Sha256("")), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(Hex(Sha256("abc")), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

TEST(Sha256, FileReadInPiecesMatchesTheWhole) {
    // A million "a": many read pieces and a short last one.
    const std::string content(1000000, 'a');
    const std::string path = TempFileName("sha256", ".bin");
    WriteBytes(path, content.data(), content.size());
    EXPECT_EQ(Hex(Sha256File(path)), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0");
    EXPECT_EQ(Hex(Sha256(content)), Hex(Sha256File(path)));

    const std::string empty = TempFileName("sha256", ".bin");
    // A zero-length file must hash like the empty string, which covers a read loop that gets no
    // piece at all.
    WriteBytes(empty, "", 0);
    EXPECT_EQ(Hex(Sha256File(empty)), Hex(Sha256("")));
    std::remove(path.c_str());
    std::remove(empty.c_str());
    // Once the file is removed it cannot be opened, so Sha256File must give nullopt.
    EXPECT_FALSE(Sha256File(path));
}

TEST(EcdsaP256, PublishedSignatureVerifies) {
    EXPECT_TRUE(VerifyEcdsaP256(kPublishedKey, "sample", kPublishedSignature));
    // One changed letter in the message is enough to fail verification.
    EXPECT_FALSE(VerifyEcdsaP256(kPublishedKey, "samplf", kPublishedSignature));
}

TEST(EcdsaP256, PublishedPrivateKeySignsForItsPublicKey) {
    // The new signature is checked by verifying it, not by comparing it with kPublishedSignature,
    // because a signature from SignEcdsaP256 need not repeat the same bytes.
    const auto signature = SignEcdsaP256(kPublishedKey + kPublishedD, "sample");
    ASSERT_TRUE(signature);
    EXPECT_TRUE(VerifyEcdsaP256(kPublishedKey, "sample", *signature));
}

TEST(EcdsaP256, NewKeyPairSignsAndVerifies) {
    const auto pair = MakeEcdsaP256KeyPair();
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->PublicKeyText.size(), 128u);
    EXPECT_EQ(pair->PrivateKeyText.size(), 192u);
    // The private key text begins with the public key's 128 digits, as the text form in crypto.h
    // lays out.
    EXPECT_EQ(pair->PrivateKeyText.substr(0, 128), pair->PublicKeyText);
    const std::string message = "VEXDOWNLOAD.DLL=2.1.0.0\nFILESIZE=1234\n";
    const auto signature = SignEcdsaP256(pair->PrivateKeyText, message);
    ASSERT_TRUE(signature);
    EXPECT_TRUE(VerifyEcdsaP256(pair->PublicKeyText, message, *signature));
    // Another key's signature does not pass for this one.
    const auto other = MakeEcdsaP256KeyPair();
    ASSERT_TRUE(other);
    EXPECT_NE(other->PublicKeyText, pair->PublicKeyText);
    EXPECT_FALSE(VerifyEcdsaP256(other->PublicKeyText, message, *signature));
}

TEST(EcdsaP256, AnyChangedByteFails) {
    const std::string message = "sample";
    for (size_t i = 0; i < message.size(); ++i) {
        std::string changed = message;
        changed[i] ^= 1;
        EXPECT_FALSE(VerifyEcdsaP256(kPublishedKey, changed, kPublishedSignature)) << "message byte " << i;
    }
    // Flipping the top bit of the first and last byte of r and of s shows that every end of each
    // half is checked.
    for (const size_t i : {0u, 31u, 32u, 63u}) {  // both ends of r and of s
        std::vector<uint8_t> changed = kPublishedSignature;
        changed[i] ^= 0x80;
        EXPECT_FALSE(VerifyEcdsaP256(kPublishedKey, message, changed)) << "signature byte " << i;
    }
    for (const size_t digit : {0u, 63u, 64u, 127u}) {  // both ends of X and of Y
        std::string changed = kPublishedKey;
        // The digit becomes '1', or '2' if it already was '1', so it always changes and stays a
        // valid hex digit.
        changed[digit] = changed[digit] == '1' ? '2' : '1';
        EXPECT_FALSE(VerifyEcdsaP256(changed, message, kPublishedSignature)) << "key digit " << digit;
    }
}

TEST(EcdsaP256, KeyTextForms) {
    struct TCase {
        const char* What;
        std::string Key;
        bool Valid;
    };
    std::string lower = kPublishedKey;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const TCase cases[] = {
        {"lower case", lower, true},
        {"blanks and line break around", "  " + kPublishedKey + "\r\n", true},
        {"empty", "", false},
        {"blank", "   ", false},
        {"one digit short", kPublishedKey.substr(1), false},
        {"one digit more", kPublishedKey + "0", false},
        {"one byte more", kPublishedKey + "00", false},
        {"X alone", kPublishedX, false},
        {"not hex", "G" + kPublishedKey.substr(1), false},
        {"blank inside", kPublishedX + " " + kPublishedY.substr(1), false},
        {"sign prefix", "0x" + kPublishedKey.substr(2), false},
        {"point at zero", std::string(128, '0'), false},
        {"private key where the public one belongs", kPublishedKey + kPublishedD, false},
    };
    // The signature is right for the published key, so a false here can only mean the key text
    // itself was refused.
    for (const TCase& c : cases) EXPECT_EQ(VerifyEcdsaP256(c.Key, "sample", kPublishedSignature), c.Valid) << c.What;
}

TEST(EcdsaP256, MalformedSignaturesAreRefused) {
    std::vector<uint8_t> shortOne(kPublishedSignature.begin(), kPublishedSignature.end() - 1);
    std::vector<uint8_t> longOne = kPublishedSignature;
    longOne.push_back(0);
    const std::vector<uint8_t> cases[] = {
        {}, shortOne, longOne, std::vector<uint8_t>(64, 0), std::vector<uint8_t>(64, 0xFF)};
    for (const auto& signature : cases)
        EXPECT_FALSE(VerifyEcdsaP256(kPublishedKey, "sample", signature)) << signature.size() << " bytes";
}

TEST(EcdsaP256, MalformedPrivateKeysAreRefused) {
    const std::string good = kPublishedKey + kPublishedD;
    // Empty text, two digits short (190), two digits more (194), the public key alone (128) and a
    // non-hex first digit must all give nullopt.
    for (const std::string& key : {std::string(), good.substr(2), good + "00", kPublishedKey, "Z" + good.substr(1)})
        EXPECT_FALSE(SignEcdsaP256(key, "sample")) << key.size() << " digits";
}

}  // namespace
