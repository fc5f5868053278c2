#pragma once
// The "pwd" query value of a download URL is a secret: it is masked wherever a URL is
// shown, and stored only in protected form.
#include <string>

// The platform's per-user data protection; blobs are binary.
class TSecretProtector {
public:
    virtual ~TSecretProtector() = default;
    virtual bool Protect(const std::string& plain, std::string& blob) = 0;
    virtual bool Unprotect(const std::string& blob, std::string& plain) = 0;
};

// Marks a protected value in a stored URL; the blob follows in hex.
extern const char* const ProtectedSecretPrefix;

// Every "pwd" value (key in any case) replaced by a fixed run of asterisks.
std::string MaskUrlSecret(const std::string& url);
// The URL as it may be stored: each "pwd" value protected, or emptied when it cannot be
// (no protector, or the protector refuses); it is never written in the clear.
std::string ProtectUrlSecret(const std::string& url, TSecretProtector* protector);
// The URL as stored back to usable form. A value without the mark is taken as it stands (older
// stores kept it plain); a marked value that cannot be unprotected is emptied.
std::string UnprotectUrlSecret(const std::string& url, TSecretProtector* protector);
