#pragma once
// Signing a versions file: its package's SHA-256 and the signature over the file's other
// lines go into it as the "SHA256" and "SIGNATURE" lines, as the update check reads them.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/crypto.h"

struct TSignedVersions {
    std::string Text;   // the new file; empty on failure
    std::string Error;  // one line; empty on success
};

// Lines with either key are replaced; every other line is kept byte for byte, in the file's
// own line break (CR LF when it has none), and the result ends in a line break. Refused:
// content the reader would refuse, a "FILESIZE" other than packageSize, a malformed key.
TSignedVersions SignVersionsText(std::string_view content, std::string_view privateKeyText,
                                 const TSha256Digest& packageDigest, int64_t packageSize);

// The public half of a private key in its text form; empty when the text is not one.
std::string PublicKeyOfPrivate(std::string_view privateKeyText);
