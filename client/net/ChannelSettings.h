#pragma once

#include <string>

namespace journal {

// Where and how the channel posts. The shipped program always uses the build's constants;
// only tests replace them (ChannelSettingsForTesting.h), never the environment.
// The key that servers take unless given their own; a plant's build has the key of its server.
inline constexpr const char* kAccessKey = "QmWrTsXnPdKa";

struct ChannelSettings {
    std::string url;
    std::string caFile; // empty: the system's trust store
    long timeoutMs = 60000;
    std::string accessKey = kAccessKey;
};

const ChannelSettings& channelSettings();

} // namespace journal
