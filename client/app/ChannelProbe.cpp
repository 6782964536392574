// Asks the server for its journal exactly as this build of the program would (address, CA and access key of the
// build), and tells whether it answered: a workstation's connection checked without opening a window.
#include "ChannelSettings.h"
#include "HttpPost.h"
#include "WireFormat.h"

#include <iostream>

int main() {
    const journal::ChannelSettings& settings = journal::channelSettings();
    try {
        const std::string form = journal::formBody(journal::wireJson({{"command", "all_service"}}), settings.accessKey);
        const journal::HttpResponse response = journal::HttpPost().postForm(settings, form);
        std::cout << settings.url << ": HTTP " << response.status << ", " << response.body.substr(0, 200) << std::endl;
        return response.status == 200 && response.body.find("\"success\":true") != std::string::npos ? 0 : 1;
    } catch (const journal::HttpFailure& failure) {
        std::cout << settings.url << ": " << failure.what() << std::endl;
        return 1;
    }
}
