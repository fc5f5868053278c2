#pragma once
// The download service's error reply: one line of "&"-separated key=value pairs that
// the service writes in place of the package, e.g. "ERRCODE=503&ERRMSG=Try+later".
#include "download_manager/download_item.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Longer lines are cut here; a real reply is a few dozen bytes, a package is not a reply.
constexpr size_t MaxErrorReplyLength = 8192;
// Pairs after this many are ignored.
constexpr int MaxErrorReplyParts = 16;

struct TErrorReply {
    int32_t Code = 0;
    std::optional<std::string> Message;
};

TErrorReply ParseErrorReply(std::string_view line);

// Text up to the first line break, at most MaxErrorReplyLength bytes.
std::string_view FirstReplyLine(std::string_view content);
// First line of the file; nullopt when it cannot be read or is empty.
std::optional<std::string> ReadErrorReplyLine(const std::string& path);

// Fills Error and ErrorCode of a failed item that has no error text yet; replyLine is the
// first line of its Destination file, when there is one.
void ApplyErrorReply(TDownload& item, const std::optional<std::string>& replyLine);
