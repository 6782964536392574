#pragma once

#include "storage/SqlConnection.h"

#include <memory>
#include <unordered_map>

struct pg_conn;
struct pg_result;

namespace journal::storage {

class PostgresConnection final : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& url);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    std::vector<SqlRow> query(std::string_view sql, const SqlParams& params) override;
    void visitRows(std::string_view sql, const SqlParams& params, const SqlRowVisitor& visit) override;
    void execute(std::string_view script) override;
    void begin(bool forWriting) override;
    void commit() override;
    void rollback() noexcept override;
    bool isUsable() const override;
    SqlDialect dialect() const override { return SqlDialect::Postgres; }

private:
    static constexpr int batchRows = 5000;
    using Result = std::unique_ptr<pg_result, void (*)(pg_result*)>;

    // Through the session's prepared statement of that text where it keeps one (see mostKeptStatements); a cursor's
    // declaration cannot be prepared.
    Result run(std::string_view sql, const SqlParams& params, bool preparable = true);
    // The name of the session's prepared statement of `numberedSql`, prepared now if it is new and there is room.
    const std::string* preparedStatement(const std::string& numberedSql, int paramCount);
    // The result of the statement sent, when it came.
    Result nextResult();
    void visitResult(const Result& result, const SqlRowVisitor& visit) const;

    pg_conn* connection_ = nullptr;
    unsigned long cursors_ = 0;
    std::unordered_map<std::string, std::string> prepared_; // text with numbered placeholders -> statement name
};

} // namespace journal::storage
