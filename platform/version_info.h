#pragma once
// Strings of a program file's version resource.
#include <string>

// The named string (such as "FileVersion") under the first language and code page of the
// file's translation table; empty when the file has no such resource or string.
std::string FileVersionString(const std::string& path, const std::string& name = "FileVersion");
