#include "download_manager/update_key.h"

const char* const kDefaultUpdatePublicKey = "";

std::string UpdatePublicKey(const std::string& stored) {
    return stored.empty() ? std::string(kDefaultUpdatePublicKey) : stored;
}
