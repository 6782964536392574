#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace journal::http {

// One stderr line per request: UTC time, the peer's address, command, outcome, milliseconds. Never the key or the
// body.
void logRequest(std::string_view peer, std::string_view command, std::string_view outcome,
                std::chrono::steady_clock::duration took);

// One stderr line per internal fault: UTC time, the peer's address, command, "fault:" and what went wrong, line
// breaks made spaces.
void logFault(std::string_view peer, std::string_view command, std::string_view what);

// One stderr line for connections closed as soon as they came: the address of the latest, the limit it met and how
// many were closed since the last such line.
void logConnectionsRefused(std::string_view peer, std::string_view limit, std::size_t count);

} // namespace journal::http
