/*
 * Rewrites the values of "pwd" query parameters in a URL in three ways: masked for display,
 * protected through a TSecretProtector and hex-encoded behind ProtectedSecretPrefix for storage,
 * and turned back into plain form. All three share one scanner, ReplaceSecrets, which walks the
 * query and hands each secret value to a callback while copying everything else unchanged.
 */
#include "download_manager/url_secret.h"

#include <algorithm>
#include <string_view>

const char* const ProtectedSecretPrefix = "*P1*";

namespace {

constexpr char Mask[] = "********";
constexpr char HexDigits[] = "0123456789ABCDEF";

bool IsSecretKey(std::string_view key) {
    // OR-ing with 0x20 folds only the upper-case letter onto the lower-case one for each of these
    // three letters, so the match is exactly case-insensitive; any other length fails at once.
    return key.size() == 3 && (key[0] | 0x20) == 'p' && (key[1] | 0x20) == 'w' && (key[2] | 0x20) == 'd';
}

// Rewrites the value of every secret query parameter; the rest of the URL is kept byte for byte.
template <typename F>
std::string ReplaceSecrets(const std::string& url, F replace) {
    const size_t query = url.find('?');
    if (query == std::string::npos) return url;
    // The query ends at the first '#' after the '?', or at the end of the URL; the fragment is
    // copied untouched, so a "pwd=" there is never rewritten.
    const size_t end = std::min(url.find('#', query), url.size());
    std::string out = url.substr(0, query + 1);
    size_t start = query + 1;
    while (true) {
        const size_t amp = std::min(url.find('&', start), end);
        const std::string_view param(url.data() + start, amp - start);
        // A parameter without '=', such as a bare "pwd", is copied as it stands.
        const size_t eq = param.find('=');
        if (eq != std::string_view::npos && IsSecretKey(param.substr(0, eq))) {
            out.append(param.substr(0, eq + 1));
            out += replace(std::string(param.substr(eq + 1)));
        } else {
            out.append(param);
        }
        // The last parameter stops at end, so no '&' is added after it.
        if (amp >= end) break;
        out += '&';
        start = amp + 1;
    }
    out.append(url, end, std::string::npos);
    return out;
}

std::string ToHex(const std::string& bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // Each byte becomes two upper-case digits, high nibble first: 0x3C gives "3C".
        hex += HexDigits[b >> 4];
        hex += HexDigits[b & 15];
    }
    return hex;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool FromHex(std::string_view hex, std::string& bytes) {
    // An odd length fails before any byte is decoded; both upper- and lower-case digits are
    // accepted.
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]), low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high << 4 | low);
    }
    return true;
}

}  // namespace

std::string MaskUrlSecret(const std::string& url) {
    // An empty value stays empty; any other value becomes the same eight asterisks, whatever its
    // length.
    return ReplaceSecrets(url, [](const std::string& value) { return value.empty() ? value : std::string(Mask); });
}

std::string ProtectUrlSecret(const std::string& url, TSecretProtector* protector) {
    return ReplaceSecrets(url, [protector](const std::string& value) {
        std::string blob;
        if (value.empty() || !protector || !protector->Protect(value, blob)) return std::string();
        // The hex digits and the prefix contain no '&' or '#', so the stored value cannot split
        // the query.
        return ProtectedSecretPrefix + ToHex(blob);
    });
}

std::string UnprotectUrlSecret(const std::string& url, TSecretProtector* protector) {
    return ReplaceSecrets(url, [protector](const std::string& value) {
        const std::string_view prefix = ProtectedSecretPrefix;
        // A value shorter than the prefix also fails the compare and is returned unchanged.
        if (value.compare(0, prefix.size(), prefix) != 0) return value;
        std::string blob, plain;
        // An empty hex part decodes to an empty blob, which is still handed to Unprotect to accept
        // or refuse.
        if (!protector || !FromHex(std::string_view(value).substr(prefix.size()), blob) ||
            !protector->Unprotect(blob, plain))
            return std::string();
        return plain;
    });
}
