#pragma once
// The public key that update packages are checked against: the manager verifies the versions
// file with it before offering an update, and the installer verifies it again before it
// unpacks anything. Its text form is the one platform/crypto.h reads (128 hexadecimal digits).
#include <optional>
#include <string>

// The key the maker signs with; its private half is kept outside the source tree.
extern const char* const kDefaultUpdatePublicKey;

// Registry value (REG_SZ, under the settings key) that replaces the built-in key.
extern const char* const kUpdatePublicKeyValue;  // "Update public key"

// The key to verify with: the stored value when there is one, the built-in key otherwise. A
// value of only blanks counts as absent; any other value is used as it stands, so that a
// malformed key refuses every package rather than quietly trusting the built-in one.
std::string UpdatePublicKey(const std::optional<std::string>& stored);
