/*
 * Turns the service's one-line error reply into a failed item's Error and ErrorCode.
 * ReadErrorReplyLine reads at most MaxErrorReplyLength bytes of the file and keeps them up to the
 * first line break, using FirstReplyLine. ParseErrorReply looks at the first MaxErrorReplyParts
 * "&"-separated pairs and keeps the last ERRCODE and ERRMSG among them. ApplyErrorReply leaves an
 * item that already has error text alone; otherwise it fills Error and ErrorCode from the reply or
 * from a generic text.
 */
#include "download_manager/error_reply.h"

#include <algorithm>
#include <charconv>
#include <fstream>

namespace {

// upperName must already be upper case; only ASCII a–z in key are folded, so "ErrMsg" matches
// "ERRMSG".
bool KeyIs(std::string_view key, std::string_view upperName) {
    return key.size() == upperName.size() && std::equal(key.begin(), key.end(), upperName.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
}

// Gives 0 unless the whole text is one int32, so " 5", "5x" and 99999999999 all give 0. One
// leading "+" is skipped ("+5" gives 5), but "+-5" gives 0.
int32_t CodeOrZero(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+' && ++first != last && *first == '-') return 0;
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last ? value : 0;
}

}  // namespace

TErrorReply ParseErrorReply(std::string_view line) {
    TErrorReply reply;
    // The cut happens before splitting, so a pair that straddles the limit loses its tail.
    line = line.substr(0, std::min(line.size(), MaxErrorReplyLength));
    for (int part = 0; part < MaxErrorReplyParts; ++part) {
        const size_t amp = line.find('&');
        // Without "&" the pair runs to the end of what is left.
        const std::string_view pair = line.substr(0, amp);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key = pair.substr(0, eq);
            const std::string_view value = pair.substr(eq + 1);
            if (KeyIs(key, "ERRCODE")) {
                reply.Code = CodeOrZero(value);
            } else if (KeyIs(key, "ERRMSG")) {
                // The value is split at the first "=" only; "+" becomes a space and nothing else
                // is decoded.
                reply.Message.emplace(value);
                std::replace(reply.Message->begin(), reply.Message->end(), '+', ' ');
            }
        }
        // The last pair has been handled; the loop also ends after MaxErrorReplyParts pairs,
        // dropping the rest.
        if (amp == std::string_view::npos) break;
        line.remove_prefix(amp + 1);
    }
    return reply;
}

std::string_view FirstReplyLine(std::string_view content) {
    content = content.substr(0, std::min(content.size(), MaxErrorReplyLength));
    return content.substr(0, content.find_first_of("\r\n"));
}

std::optional<std::string> ReadErrorReplyLine(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string head(MaxErrorReplyLength, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(file.gcount()));
    if (head.empty()) return std::nullopt;
    return std::string(FirstReplyLine(head));
}

void ApplyErrorReply(TDownload& item, const std::optional<std::string>& replyLine) {
    // Existing text wins, and ErrorCode is kept with it.
    if (!item.Error.empty()) return;
    item.Error = "ERROR: Something went wrong";
    item.ErrorCode = -1;
    // No reply line leaves the generic text with code -1.
    if (!replyLine) return;
    const TErrorReply reply = ParseErrorReply(*replyLine);
    item.ErrorCode = reply.Code;
    // A reply without ERRMSG clears the text: "ERRCODE=7" gives Error "" and ErrorCode 7.
    item.Error = reply.Message ? "ERROR: " + *reply.Message : std::string();
}
