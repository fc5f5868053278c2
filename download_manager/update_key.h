#pragma once
// The key versions files are signed with, shared by the manager and the installer.
#include <string>

// The public half of the maker's signing key (128 hexadecimal digits, X then Y).
extern const char* const kDefaultUpdatePublicKey;

// The stored key when one is set, else the built-in one.
std::string UpdatePublicKey(const std::string& stored);
