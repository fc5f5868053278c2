/*
 * Computes SHA-256 digests of bytes or of a file, and makes, signs with and checks ECDSA P-256
 * keys, all through the Windows CNG (bcrypt) API. Small owners close algorithm providers, hash
 * objects and keys on scope exit, and TSecretBytes wipes key blobs before freeing them. Keys
 * travel as hex text: ImportEccKey decodes the text into the bytes after a CNG ECC blob header and
 * imports that blob, while MakeEcdsaP256KeyPair exports a private blob and hex-encodes its numbers
 * with HexText. Signing and verifying both work on the SHA-256 digest of the message, and any
 * failure returns false or std::nullopt.
 */
#include "platform/crypto.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstring>
#include <vector>

namespace {

// Bytes in one P-256 coordinate: the cbKey written into every imported blob header and checked in
// every exported one.
constexpr ULONG kCoordinateSize = 32;

class TAlgorithm {
public:
    explicit TAlgorithm(const wchar_t* id) {
        // A failed open leaves FHandle null, and callers test Handle() before use.
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&FHandle, id, nullptr, 0))) FHandle = nullptr;
    }
    ~TAlgorithm() {
        if (FHandle) BCryptCloseAlgorithmProvider(FHandle, 0);
    }
    TAlgorithm(const TAlgorithm&) = delete;
    TAlgorithm& operator=(const TAlgorithm&) = delete;
    BCRYPT_ALG_HANDLE Handle() const { return FHandle; }

private:
    BCRYPT_ALG_HANDLE FHandle = nullptr;
};

class TKey {
public:
    TKey() = default;
    ~TKey() {
        if (FHandle) BCryptDestroyKey(FHandle);
    }
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;
    // Address where a CNG call stores a new key; the destructor then destroys that key.
    BCRYPT_KEY_HANDLE* Out() { return &FHandle; }
    BCRYPT_KEY_HANDLE Handle() const { return FHandle; }

private:
    BCRYPT_KEY_HANDLE FHandle = nullptr;
};

// Feeds bytes in, hands the digest out; owns the hash object.
class TSha256 {
public:
    TSha256() : FAlgorithm(BCRYPT_SHA256_ALGORITHM) {
        // Without the provider or the hash object FHash stays null, and Add and Finish then fail
        // instead of calling CNG.
        if (!FAlgorithm.Handle() ||
            !BCRYPT_SUCCESS(BCryptCreateHash(FAlgorithm.Handle(), &FHash, nullptr, 0, nullptr, 0, 0)))
            FHash = nullptr;
    }
    ~TSha256() {
        if (FHash) BCryptDestroyHash(FHash);
    }
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    bool Add(const void* data, size_t size) {
        if (!FHash) return false;
        auto* p = static_cast<UCHAR*>(const_cast<void*>(data));
        while (size > 0) {
            // Feeds at most 0x40000000 bytes per call so each piece fits the ULONG length. An
            // empty input makes no call and succeeds.
            const ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
            if (!BCRYPT_SUCCESS(BCryptHashData(FHash, p, piece, 0))) return false;
            p += piece;
            size -= piece;
        }
        return true;
    }
    std::optional<TSha256Digest> Finish() {
        TSha256Digest digest{};
        if (!FHash || !BCRYPT_SUCCESS(BCryptFinishHash(FHash, digest.data(), kSha256DigestSize, 0)))
            return std::nullopt;
        return digest;
    }

private:
    TAlgorithm FAlgorithm;
    BCRYPT_HASH_HANDLE FHash = nullptr;
};

// Holds key material and wipes it when it goes.
class TSecretBytes {
public:
    explicit TSecretBytes(size_t size) : FBytes(size) {}
    // Wipes the bytes before the vector frees them; SecureZeroMemory, unlike a plain memset, is
    // not optimised away.
    ~TSecretBytes() { SecureZeroMemory(FBytes.data(), FBytes.size()); }
    TSecretBytes(const TSecretBytes&) = delete;
    TSecretBytes& operator=(const TSecretBytes&) = delete;
    std::vector<uint8_t>& Bytes() { return FBytes; }

private:
    std::vector<uint8_t> FBytes;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly into.size() bytes of digits, blanks and line breaks around them ignored.
bool DecodeHexText(std::string_view text, std::span<uint8_t> into) {
    const std::string_view blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // Empty or all-blank text is rejected, even when into is empty.
    if (first == std::string_view::npos) return false;
    // Only leading and trailing blanks are trimmed; a blank inside, as in "0a ff" for two bytes,
    // is read as a digit and fails. Example: "  0aFf\n" into two bytes gives 0x0A then 0xFF.
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    if (text.size() != into.size() * 2) return false;
    for (size_t i = 0; i < into.size(); ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        into[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

// The system's key blob: its header, then the key's numbers as the text form has them.
bool ImportEccKey(const TAlgorithm& algorithm, const wchar_t* blobType, ULONG magic, std::string_view text,
                  size_t keySize, TKey& key) {
    if (!algorithm.Handle()) return false;
    // The decoded numbers are written straight after the header in one buffer that is wiped on
    // return, so the key bytes are held nowhere else.
    TSecretBytes blob(sizeof(BCRYPT_ECCKEY_BLOB) + keySize);
    const BCRYPT_ECCKEY_BLOB header{magic, kCoordinateSize};
    std::memcpy(blob.Bytes().data(), &header, sizeof header);
    if (!DecodeHexText(text, std::span(blob.Bytes()).subspan(sizeof header))) return false;
    // key is filled only when CNG accepts the blob; the blob is wiped when this returns, whatever
    // the result.
    return BCRYPT_SUCCESS(BCryptImportKeyPair(algorithm.Handle(), nullptr, blobType, key.Out(), blob.Bytes().data(),
                                              static_cast<ULONG>(blob.Bytes().size()), 0));
}

}  // namespace

std::optional<TSha256Digest> Sha256(std::string_view bytes) {
    TSha256 hash;
    // Empty input gives the digest of zero bytes.
    if (!hash.Add(bytes.data(), bytes.size())) return std::nullopt;
    return hash.Finish();
}

std::optional<TSha256Digest> Sha256File(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    TSha256 hash;
    // Reads 64 KiB at a time; a read of zero bytes marks the end of the file.
    std::vector<uint8_t> buffer(64 * 1024);
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        if (!hash.Add(buffer.data(), got)) {
            ok = false;
            break;
        }
    }
    // The file is closed on every path after it opens, before the digest is finished.
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return hash.Finish();
}

bool VerifyEcdsaP256(std::string_view publicKeyText, std::string_view message, std::span<const uint8_t> signature) {
    // A signature of the wrong length is refused before any key work.
    if (signature.size() != kEcdsaP256SignatureSize) return false;
    const TAlgorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
    TKey key;
    if (!ImportEccKey(algorithm, BCRYPT_ECCPUBLIC_BLOB, BCRYPT_ECDSA_PUBLIC_P256_MAGIC, publicKeyText,
                      kEcdsaP256PublicKeySize, key))
        return false;
    std::optional<TSha256Digest> digest = Sha256(message);
    if (!digest) return false;
    TEcdsaP256Signature copy;
    // Copied because BCryptVerifySignature takes a non-const buffer; the fixed-size signature is r
    // followed by s.
    std::memcpy(copy.data(), signature.data(), copy.size());
    return BCRYPT_SUCCESS(BCryptVerifySignature(key.Handle(), nullptr, digest->data(), kSha256DigestSize, copy.data(),
                                                kEcdsaP256SignatureSize, 0));
}

std::optional<TEcdsaP256KeyPair> MakeEcdsaP256KeyPair() {
    const TAlgorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
    if (!algorithm.Handle()) return std::nullopt;
    TKey key;
    if (!BCRYPT_SUCCESS(BCryptGenerateKeyPair(algorithm.Handle(), key.Out(), 256, 0)) ||
        !BCRYPT_SUCCESS(BCryptFinalizeKeyPair(key.Handle(), 0)))
        return std::nullopt;
    TSecretBytes blob(sizeof(BCRYPT_ECCKEY_BLOB) + kEcdsaP256PrivateKeySize);
    ULONG got = 0;
    // The private blob is exported whole. A short write, another magic or another coordinate size
    // is refused, because the split below depends on that layout.
    if (!BCRYPT_SUCCESS(BCryptExportKey(key.Handle(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.Bytes().data(),
                                        static_cast<ULONG>(blob.Bytes().size()), &got, 0)) ||
        got != blob.Bytes().size())
        return std::nullopt;
    BCRYPT_ECCKEY_BLOB header;
    std::memcpy(&header, blob.Bytes().data(), sizeof header);
    if (header.dwMagic != BCRYPT_ECDSA_PRIVATE_P256_MAGIC || header.cbKey != kCoordinateSize) return std::nullopt;
    // CNG's private ECC blob holds X, Y and then d after the header. The first
    // kEcdsaP256PublicKeySize bytes are therefore the public X and Y, while the private text keeps
    // all three, as ImportEccKey expects for each blob type.
    const auto numbers = std::span<const uint8_t>(blob.Bytes()).subspan(sizeof header);
    TEcdsaP256KeyPair pair;
    pair.PublicKeyText = HexText(numbers.first(kEcdsaP256PublicKeySize));
    pair.PrivateKeyText = HexText(numbers);
    return pair;
}

std::optional<TEcdsaP256Signature> SignEcdsaP256(std::string_view privateKeyText, std::string_view message) {
    const TAlgorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
    TKey key;
    if (!ImportEccKey(algorithm, BCRYPT_ECCPRIVATE_BLOB, BCRYPT_ECDSA_PRIVATE_P256_MAGIC, privateKeyText,
                      kEcdsaP256PrivateKeySize, key))
        return std::nullopt;
    std::optional<TSha256Digest> digest = Sha256(message);
    if (!digest) return std::nullopt;
    TEcdsaP256Signature signature{};
    ULONG got = 0;
    // No padding info is passed, so ECDSA signs the raw digest, and got must be the full fixed
    // signature size.
    if (!BCRYPT_SUCCESS(BCryptSignHash(key.Handle(), nullptr, digest->data(), kSha256DigestSize, signature.data(),
                                       kEcdsaP256SignatureSize, &got, 0)) ||
        got != kEcdsaP256SignatureSize)
        return std::nullopt;
    return signature;
}

std::string HexText(std::span<const uint8_t> bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) {
        // High nibble first, in uppercase: 0x3C becomes "3C". DecodeHexText accepts either case,
        // so the text reads back to the same bytes.
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}
