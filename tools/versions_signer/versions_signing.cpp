/*
 * Builds the signed text of a versions file. It first parses the file, refusing it when the reader
 * would and when FILESIZE differs from the package. It then rebuilds the file line by line without
 * any old SHA256 or SIGNATURE line and appends the new SHA256 line. Next it signs the parsed form
 * of that text and appends the SIGNATURE line. Last, it parses the result again and verifies it
 * with the key's public half. Any failure returns an empty Text with a one-line Error.
 */
#include "tools/versions_signer/versions_signing.h"

#include <vector>

#include "download_manager/update_rules.h"

namespace {

// The first line break in the content decides: "a\r\nb\n" gives CR LF, "a\rb" gives CR, and
// content with no break at all gives CR LF.
std::string_view LineBreakOf(std::string_view content) {
    const size_t at = content.find_first_of("\r\n");
    if (at == std::string_view::npos) return "\r\n";
    if (content[at] == '\n') return "\n";
    return at + 1 < content.size() && content[at + 1] == '\n' ? "\r\n" : "\r";
}

TSignedVersions Failed(std::string error) { return {{}, std::move(error)}; }

}  // namespace

// Blanks at both ends are ignored, including the CR LF that --new-key writes after the key. The
// trimmed text must be exactly twice the private key size, and its leading part is the public
// half.
std::string PublicKeyOfPrivate(std::string_view privateKeyText) {
    const std::string_view blanks = " \t\r\n";
    const size_t first = privateKeyText.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    privateKeyText = privateKeyText.substr(first, privateKeyText.find_last_not_of(blanks) - first + 1);
    if (privateKeyText.size() != 2 * kEcdsaP256PrivateKeySize) return {};
    return std::string(privateKeyText.substr(0, 2 * kEcdsaP256PublicKeySize));
}

TSignedVersions SignVersionsText(std::string_view content, std::string_view privateKeyText,
                                 const TSha256Digest& packageDigest, int64_t packageSize) {
    const std::optional<TVersionsFile> original = ParseVersionsFile(content);
    if (!original) return Failed("the versions file is larger than " + std::to_string(kMaxVersionsFileSize) + " bytes");
    if (original->FileSize != packageSize)
        return Failed("the versions file gives FILESIZE " + std::to_string(original->FileSize) +
                      " but the package has " + std::to_string(packageSize) + " bytes");

    std::vector<std::string_view> lines = VersionsFileLines(content);
    // When the content ends with a line break, the last piece is empty; dropping it keeps an extra
    // blank line out of the output.
    if (lines.back().empty()) lines.pop_back();  // the text after the last line break
    const std::string_view lineBreak = LineBreakOf(content);
    std::string text;
    for (const std::string_view line : lines) {
        const std::string key = VersionsLineKey(line);
        if (key == kPackageSha256Key || key == kSignatureKey) continue;
        text.append(line).append(lineBreak);
    }
    text.append(kPackageSha256Key).append("=").append(HexText(packageDigest)).append(lineBreak);

    // The key signs SignedText as the reader extracts it from this text, not the raw bytes, so the
    // signature covers exactly what the update check will verify.
    const std::optional<TVersionsFile> unsigned_ = ParseVersionsFile(text);
    if (!unsigned_) return Failed("the signed versions file would be too large");
    const std::optional<TEcdsaP256Signature> signature = SignEcdsaP256(privateKeyText, unsigned_->SignedText);
    if (!signature) return Failed("the private key file does not hold a usable key");
    text.append(kSignatureKey).append("=").append(HexText(*signature)).append(lineBreak);

    // Read back as the update check will, so the file never leaves here unless it passes.
    const std::optional<TVersionsFile> result = ParseVersionsFile(text);
    const auto bytes = result ? result->SignatureBytes() : std::nullopt;
    if (!result || result->PackageDigest() != packageDigest || !bytes ||
        !VerifyEcdsaP256(PublicKeyOfPrivate(privateKeyText), result->SignedText, *bytes))
        return Failed("the signed versions file does not verify with the key's public half");
    return {std::move(text), {}};
}
