/*
 * Supplies the channel settings and curl handles the program asks for, with hooks that let tests
 * replace the settings and make handle creation return null.
 */
#include "ChannelSettingsForTesting.h"

#include "HttpPost.h"

#include <curl/curl.h>

namespace journal {
namespace {

// The settings are a function-local static, so they are built on first use and every reader sees
// what setChannelSettings last stored.
ChannelSettings& testSettings() {
    static ChannelSettings settings{"https://127.0.0.1:1/api/index", {}, 60000, kAccessKey};
    return settings;
}

bool curlHandlesFail = false;

} // namespace

const ChannelSettings& channelSettings() {
    return testSettings();
}

void testing::setChannelSettings(ChannelSettings settings) {
    testSettings() = std::move(settings);
}

void testing::setCurlHandlesFail(bool fail) {
    curlHandlesFail = fail;
}

void* newCurlHandle() {
    // When forced to fail, curl is not called at all, and callers get the same null a failed
    // curl_easy_init gives.
    return curlHandlesFail ? nullptr : curl_easy_init();
}

} // namespace journal
