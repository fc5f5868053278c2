/*
 * Picks the key that update packages are verified against: a stored value with any non-blank
 * character is used as it is; otherwise the built-in key is used.
 */
#include "download_manager/update_key.h"

const char* const kDefaultUpdatePublicKey =
    "6850C2C98A26A5D87EC63EE62A0B5058A6FBA13F7ABE72031256F0F3B5D772AE"
    "1CD67E85B24980DF2ACC9FC16E39801843CC5E75BB49CA8C320D17C5C6DE129D";

const char* const kUpdatePublicKeyValue = "Update public key";

std::string UpdatePublicKey(const std::optional<std::string>& stored) {
    if (stored && stored->find_first_not_of(" \t\r\n") != std::string::npos) return *stored;
    return kDefaultUpdatePublicKey;
}
