/*
 * Builds the server's log lines and writes each one to stderr with a single fwrite. Each line
 * starts with the UTC time, the peer and the command, and an empty peer or command is written as a
 * dash.
 */
#include "http/RequestLog.h"

#include "text/DateTimeFormat.h"

#include <cstdio>
#include <string>

namespace journal::http {
namespace {

// One write per line keeps lines of parallel requests whole.
void writeLine(std::string_view peer, std::string_view command, std::string_view text) {
    std::string line = toIso(currentUtc()) + " UTC " + std::string(peer.empty() ? "-" : peer) + ' ' +
                       std::string(command.empty() ? "-" : command) + ' ' + std::string(text) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

void logRequest(std::string_view peer, std::string_view command, std::string_view outcome,
                std::chrono::steady_clock::duration took) {
    // duration_cast truncates, so 1.9 ms is logged as 1 ms.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    writeLine(peer, command, std::string(outcome) + ' ' + std::to_string(milliseconds) + " ms");
}

void logFault(std::string_view peer, std::string_view command, std::string_view what) {
    std::string text = "fault: ";
    // Tabs and line breaks become spaces so that a fault keeps to one log line. The loop below
    // then drops the spaces a trailing newline leaves.
    for (const char c : what)
        text += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    while (text.ends_with(' '))
        text.pop_back();
    writeLine(peer, command, text);
}

void logConnectionsRefused(std::string_view peer, std::string_view limit, std::size_t count) {
    writeLine(peer, {},
              "too-many-connections " + std::string(limit) + ": " + std::to_string(count) + " closed at once");
}

} // namespace journal::http
