#pragma once

#include "http/JournalHttpServer.h"
#include "protocol/Protocol.h"
#include "storage/ConnectionPool.h"

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace journal::bench {

// A journal server on its own thread over real HTTPS, with a pool of its own on the database at `location`.
class BenchServer {
public:
    explicit BenchServer(const std::string& location,
                         protocol::ChangeHistory history = protocol::ChangeHistory::Recorded);
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // One command on a fresh connection, as the client sends it: the answer's body as it came, and read.
    std::string post(const nlohmann::json& command) const;
    nlohmann::json send(const nlohmann::json& command) const;

    storage::ConnectionPool& database() { return *database_; }
    // The date and time forms the server reads the commands' fields in.
    const ServerFormats& formats() const { return formats_; }

private:
    std::filesystem::path directory_;
    ServerFormats formats_;
    std::unique_ptr<storage::ConnectionPool> database_;
    protocol::Protocol protocol_;
    std::unique_ptr<http::JournalHttpServer> server_;
    std::filesystem::path authority_;
    int port_ = 0;
    std::thread serving_;
};

} // namespace journal::bench
