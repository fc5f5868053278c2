#pragma once
// SHA-256 and ECDSA P-256 through the system's cryptography (BCrypt).
//
// Key text forms, as the signing tool prints and reads them (hexadecimal digits, either case;
// blanks and line breaks around the digits are ignored):
//  - public key: 128 digits, the curve point's X then Y, 32 bytes each, big-endian;
//  - private key: 192 digits, X, Y and then the secret scalar d, 32 bytes each, big-endian.
// A signature is 64 bytes: r then s, 32 bytes each, big-endian. What is signed is the
// SHA-256 of the message.
//
// Malformed keys and signatures are refused with false or nullopt; nothing here throws.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

constexpr size_t kSha256DigestSize = 32;
constexpr size_t kEcdsaP256SignatureSize = 64;
constexpr size_t kEcdsaP256PublicKeySize = 64;
constexpr size_t kEcdsaP256PrivateKeySize = 96;

using TSha256Digest = std::array<uint8_t, kSha256DigestSize>;
using TEcdsaP256Signature = std::array<uint8_t, kEcdsaP256SignatureSize>;

// nullopt only when the system's provider fails.
std::optional<TSha256Digest> Sha256(std::string_view bytes);
// Reads the file in pieces, so its size does not matter; nullopt when it cannot be opened
// or read to its end.
std::optional<TSha256Digest> Sha256File(const std::string& path);

// true only for a well-formed key and a signature of that key over message.
bool VerifyEcdsaP256(std::string_view publicKeyText, std::string_view message, std::span<const uint8_t> signature);

struct TEcdsaP256KeyPair {
    std::string PublicKeyText;
    std::string PrivateKeyText;  // a secret: keep it out of logs and shared folders
};
std::optional<TEcdsaP256KeyPair> MakeEcdsaP256KeyPair();
// nullopt when the private key text is malformed or the provider refuses it.
std::optional<TEcdsaP256Signature> SignEcdsaP256(std::string_view privateKeyText, std::string_view message);

// Upper-case hexadecimal digits, two per byte.
std::string HexText(std::span<const uint8_t> bytes);
