#pragma once
// The system's per-user data protection: a blob only this user on this machine can open.
#include <string>

// description is stored beside the blob in the clear; keep secrets out of it.
bool ProtectForUser(const std::string& plain, std::string& blob, const wchar_t* description = nullptr);
bool UnprotectForUser(const std::string& blob, std::string& plain);
