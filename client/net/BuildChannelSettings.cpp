/*
 * Builds the channel's settings once from build constants, with a one-minute timeout.
 */
#include "ChannelSettings.h"

const journal::ChannelSettings& journal::channelSettings() {
    static const ChannelSettings settings{JOURNAL_SERVER_URL, JOURNAL_CA_FILE, 60000, JOURNAL_ACCESS_KEY};
    return settings;
}
