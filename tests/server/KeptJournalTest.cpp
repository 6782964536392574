#include "ServerHarness.h"
#include "kept/JournalCache.h"
#include "protocol/ListAnswers.h"
#include "storage/JournalStore.h"
#include "storage/Transaction.h"

#include <algorithm>
#include <functional>
#include <gmock/gmock.h>

namespace journal::testing {
namespace {

using nlohmann::json;
using storage::ServiceColumn;

struct ListOrder {
    const char* field;
    ServiceColumn column;
    bool descending;
};

constexpr ListOrder everyOrder[] = {
    {"S.id", ServiceColumn::Id, false},
    {"S.id", ServiceColumn::Id, true},
    {"M.title", ServiceColumn::MachineTitle, false},
    {"M.title", ServiceColumn::MachineTitle, true},
    {"W.title", ServiceColumn::WorkshopTitle, false},
    {"W.title", ServiceColumn::WorkshopTitle, true},
    {"S.description", ServiceColumn::Description, false},
    {"S.description", ServiceColumn::Description, true},
    {"S.time_start", ServiceColumn::Start, false},
    {"S.time_start", ServiceColumn::Start, true},
    {"S.time_finish", ServiceColumn::Finish, false},
    {"S.time_finish", ServiceColumn::Finish, true},
};
constexpr const ListOrder& byNumber = everyOrder[0];

// The server keeps the journal it wrote last; every answer taken from it must be the journal as it is now.
class KeptJournal : public ServerTest {
public:
    using ServerTest::server;
    std::vector<std::string> workshops = {server.addWorkshop("Цех №2"), server.addWorkshop("цех №10")};
    std::vector<std::string> machines = {server.addMachine(workshops[0], "Станок 16К20"),
                                         server.addMachine(workshops[1], "Пресс", "ТС-2")};
    std::vector<std::string> repairmen = {server.addRepairman("Петров"), server.addRepairman("Иванов")};
    std::vector<std::string> records = {
        server.addService(machines[0], {repairmen[0], repairmen[1]}, "10.03.2024", "11.03.2024"),
        server.addService(machines[1], {repairmen[1]}, "09.03.2024"),
        server.addService(machines[0], {repairmen[0]}, "12.03.2024", "12.03.2024")};

    json sent(const ListOrder& order) const {
        return server
            .send({{"command", "sort_service"}, {"field", order.field}, {"path", order.descending ? "desc" : "asc"}})
            .at("data");
    }

    // The journal in `order` as it is written when nothing is kept.
    json readAfresh(const ListOrder& order) const {
        auto connection = server.database().acquire();
        storage::JournalStore store(*connection);
        const ServerFormats formats("dd.MM.yyyy", "HH:mm:ss");
        const protocol::ListAnswers answers(store, formats);
        JsonText text;
        JsonWriter out(text);
        storage::Transaction transaction(*connection, false);
        answers.journal(out, {order.column, order.descending});
        transaction.commit();
        return text;
    }

    static json byId(json list) {
        std::sort(list.begin(), list.end(), [](const json& left, const json& right) {
            return std::stoll(left.at("Id").get<std::string>()) < std::stoll(right.at("Id").get<std::string>());
        });
        return list;
    }

    void change(const std::string& sql, const storage::SqlParams& params = {}) const {
        server.database().acquire()->query(sql, params);
    }
};

TEST_P(KeptJournal, EveryOrderAskedAgainIsTheJournalReadAfresh) {
    for (int round = 1; round <= 2; ++round) {
        for (const ListOrder& order : everyOrder)
            EXPECT_EQ(sent(order), readAfresh(order))
                << order.field << (order.descending ? " desc" : " asc") << ", round " << round;
        EXPECT_EQ(server.send({{"command", "all_service"}}).at("data"), readAfresh(byNumber)) << "round " << round;
    }
}

struct JournalChange {
    const char* what;
    std::function<void(const KeptJournal&)> make;
    bool postgresOnly = false;
};

// Changes made through the server and behind its back, by any session, by whatever statement.
// Made one after another, through the server and behind its back, by whatever statement; each shows in every order.
const JournalChange journalChanges[] = {
    {"a description changed",
     [](const KeptJournal& t) { t.change("UPDATE service SET description = 'Ёмкость' WHERE id = ?", {t.records[1]}); }},
    {"a finish cleared",
     [](const KeptJournal& t) { t.change("UPDATE service SET finish_at = NULL WHERE id = ?", {t.records[2]}); }},
    {"a machine renamed",
     [](const KeptJournal& t) { t.change("UPDATE machine SET title = 'Агрегат' WHERE id = ?", {t.machines[0]}); }},
    {"a machine moved",
     [](const KeptJournal& t) {
         t.change("UPDATE machine SET workshop_id = ? WHERE id = ?", {t.workshops[1], t.machines[0]});
     }},
    {"a workshop renamed",
     [](const KeptJournal& t) { t.change("UPDATE workshop SET title = 'Аа' WHERE id = ?", {t.workshops[1]}); }},
    {"a repairman renamed",
     [](const KeptJournal& t) { t.change("UPDATE repairman SET surname = 'Яковлев' WHERE id = ?", {t.repairmen[0]}); }},
    {"a crew reordered",
     [](const KeptJournal& t) {
         t.change("UPDATE service_repairman SET position = 1 - position WHERE service_id = ?", {t.records[0]});
     }},
    {"a crew cut",
     [](const KeptJournal& t) {
         t.change("DELETE FROM service_repairman WHERE service_id = ? AND position = 1", {t.records[0]});
     }},
    {"a record numbered far past the others",
     [](const KeptJournal& t) {
         t.change("INSERT INTO service (id, machine_id, description, start_at) VALUES (1000000000, ?, 'Насос',"
                  " '2024-03-08 07:00:00')",
                  {t.machines[1]});
     }},
    {"a record saved",
     [](const KeptJournal& t) { t.server.addService(t.machines[1], {t.repairmen[0]}, "01.01.2023"); }},
    {"a record edited",
     [](const KeptJournal& t) {
         json edit = ServerHarness::saveServiceCommand(t.machines[1], {t.repairmen[1]}, "13.03.2024", std::nullopt);
         edit["command"] = "edit_service";
         edit["id_service"] = t.records[0];
         t.server.send(edit);
     }},
    {"a record deleted",
     [](const KeptJournal& t) {
         t.server.send({{"command", "delete_service"}, {"id", t.records[2]}});
     }},
    {"a change from before the log's first step",
     [](const KeptJournal& t) {
         t.change("UPDATE service SET description = 'Бак' WHERE id = ?", {t.records[0]});
         t.change("DELETE FROM journal_step");
     }},
    {"every crew truncated", [](const KeptJournal& t) { t.change("TRUNCATE service_repairman"); }, true},
};

TEST_P(KeptJournal, AChangeIsSeenByTheNextAnswerInEveryOrder) {
    for (const JournalChange& journalChange : journalChanges) {
        if (journalChange.postgresOnly && GetParam() != Backend::Postgres)
            continue;
        SCOPED_TRACE(journalChange.what);
        std::vector<json> before;
        for (const ListOrder& order : everyOrder)
            before.push_back(sent(order));

        journalChange.make(*this);

        // A sorted journal read afresh is placed as the kept one is: each must also hold the records read in
        // the order of their numbers, each once.
        const json records = readAfresh(byNumber);
        for (std::size_t i = 0; i < std::size(everyOrder); ++i) {
            SCOPED_TRACE(std::string(everyOrder[i].field) + (everyOrder[i].descending ? " desc" : " asc"));
            const json after = sent(everyOrder[i]);
            EXPECT_EQ(after, readAfresh(everyOrder[i]));
            EXPECT_EQ(byId(after), records);
            EXPECT_NE(after, before[i]) << "the change does not show";
        }
    }
}

// The journal asked in the order of the numbers after each of several changes, as the journal window asks it after
// every save, and a column's order only then: each record in the order as the last change left it, a deleted one
// gone, more changes than are kept in memory as well.
TEST_P(KeptJournal, OrdersFollowSeveralChangesAtOnce) {
    std::vector<std::function<void()>> steps = {
        [this] {
            change("UPDATE service SET description = 'Ёмкость' WHERE id = ?", {records[0]});
            change("UPDATE service SET description = 'Бак' WHERE id = ?", {records[2]});
        },
        [this] {
            change("UPDATE service SET description = 'Агрегат' WHERE id = ?", {records[0]});
            server.send({{"command", "delete_service"}, {"id", records[2]}});
        },
        [this] { server.addService(machines[1], {repairmen[0]}, "01.01.2023"); },
        [this] { change("UPDATE machine SET title = 'Фреза' WHERE id = ?", {machines[1]}); },
        // From here on, more changes than are kept in memory.
        [this] { change("UPDATE service SET finish_at = NULL WHERE id = ?", {records[0]}); },
        [this] { change("UPDATE workshop SET title = 'Аа' WHERE id = ?", {workshops[0]}); },
    };
    for (int i = 0; i < 4; ++i)
        steps.push_back([this, i] {
            change("UPDATE service SET description = ? WHERE id = ?", {std::to_string(i), records[1]});
        });
    for (const auto& [first, end] : {std::pair(0, 4), std::pair(4, 10)}) {
        SCOPED_TRACE(std::to_string(end - first) + " changes");
        for (const ListOrder& order : everyOrder)
            sent(order);
        for (int step = first; step < end; ++step) {
            steps[step]();
            sent(byNumber);
        }

        const json records = readAfresh(byNumber);
        for (const ListOrder& order : everyOrder) {
            SCOPED_TRACE(std::string(order.field) + (order.descending ? " desc" : " asc"));
            const json after = sent(order);
            EXPECT_EQ(after, readAfresh(order));
            EXPECT_EQ(byId(after), records);
        }
    }
}

// After a change only the records the log names are read again: one whose lines are taken out of the log stays
// as it was kept.
TEST_P(KeptJournal, AfterAChangeOnlyTheRecordsTheLogNamesAreReadAgain) {
    const json before = sent(byNumber);
    change("UPDATE service SET description = 'Ёмкость' WHERE id = ?", {records[0]});
    change("UPDATE service SET description = 'Бак' WHERE id = ?", {records[1]});
    change("DELETE FROM journal_changed WHERE service_id = ?", {records[1]});

    const json after = sent(byNumber);

    EXPECT_EQ(after.at(0).at("Description"), "Ёмкость");
    EXPECT_EQ(after.at(1), before.at(1));
    EXPECT_EQ(after.at(2), before.at(2));
}

// The log keeps its latest steps only; a journal kept from a state it no longer reaches is read afresh, and writing
// goes on.
TEST_P(KeptJournal, TheLogKeepsItsLatestStepsOnly) {
    for (const ListOrder& order : everyOrder)
        sent(order);
    constexpr int changes = 5000;
    {
        auto connection = server.database().acquire();
        connection->begin(true);
        for (int i = 0; i < changes; ++i)
            connection->query("UPDATE workshop SET title = ? WHERE id = ?", {"Цех " + std::to_string(i), workshops[0]});
        connection->commit();
    }

    const auto steps = server.database().acquire()->query("SELECT COUNT(*) FROM journal_step");
    EXPECT_LT(std::stoi(steps.at(0).at(0).value()), changes);
    for (const ListOrder& order : everyOrder)
        EXPECT_EQ(sent(order), readAfresh(order)) << order.field << (order.descending ? " desc" : " asc");
    server.addService(machines[1], {repairmen[0]}, "01.01.2023");
    EXPECT_EQ(sent(byNumber), readAfresh(byNumber));
}

// Brought up to date change after change, past the point where the kept journal and orders are made afresh.
TEST_P(KeptJournal, ChangesInARowKeepEveryOrderRight) {
    constexpr ListOrder checked[] = {byNumber, everyOrder[7]}; // the journal itself and a column's order
    for (int i = 0; i < 70; ++i) {
        change("UPDATE service SET description = ? WHERE id = ?", {"Замена " + std::to_string(i), records[i % 3]});
        for (const ListOrder& order : checked)
            ASSERT_EQ(sent(order), readAfresh(order)) << "change " << i << ", " << order.field;
    }
}

// Once the texts a journal was brought up to date into get too many, they are copied into one: the journal is not
// read again (a change the log does not name stays unseen, as in the test above).
TEST_P(KeptJournal, TextsGrownTooManyAreCopiedIntoOneNotReadAgain) {
    const json before = sent(byNumber);
    change("UPDATE service SET description = 'Бак' WHERE id = ?", {records[1]});
    change("DELETE FROM journal_changed WHERE service_id = ?", {records[1]});
    for (int i = 0; i < 70; ++i) {
        change("UPDATE service SET description = ? WHERE id = ?", {"Замена " + std::to_string(i), records[0]});
        sent(byNumber);
    }

    const json after = sent(byNumber);

    EXPECT_EQ(after.at(0).at("Description"), "Замена 69");
    EXPECT_EQ(after.at(1), before.at(1));
    EXPECT_EQ(after.at(2), before.at(2));
}

// A database without the token of its state (an older server's tables changed by hand) is read every time.
TEST_P(KeptJournal, WithoutItsStateTheJournalIsReadEachTime) {
    change("DELETE FROM journal_state");
    EXPECT_EQ(sent(byNumber), readAfresh(byNumber));

    change("UPDATE service SET description = 'Ёмкость' WHERE id = ?", {records[1]});

    EXPECT_EQ(sent(byNumber), readAfresh(byNumber));
    EXPECT_EQ(sent(byNumber).at(1).at("Description"), "Ёмкость");
}

using kept::JournalCache;
using kept::KeptRecord;
using kept::KeptRecords;
using kept::KeptText;

// `bytes` written one after another into one text, each where its record lies.
struct WrittenText {
    KeptText text;
    std::vector<kept::TextPlace> places;
};

WrittenText written(const std::vector<std::string>& bytes) {
    JsonText text;
    std::vector<kept::TextPlace> places;
    for (const std::string& record : bytes) {
        text.append(record);
        places.push_back(KeptText::lastWritten(text, record.size()));
    }
    return {KeptText(std::move(text)), std::move(places)};
}

// Each change writes the records it touched into a text of their own; a text no record uses any longer is let go
// of at once rather than held until the journal is written afresh.
TEST(KeptJournalRecords, ATextNoRecordUsesIsLetGoOf) {
    auto [wholeText, wholePlaces] = written({"{1}", "{2}"});
    const auto whole =
        KeptRecords::written("0", std::move(wholeText), {{1, 0, wholePlaces[0]}, {2, 0, wholePlaces[1]}});
    const std::vector<storage::RecordId> second = {2}, first = {1};
    const auto change = [](const KeptRecords& records, const char* state, std::span<const storage::RecordId> changed,
                           std::vector<std::string> bytes) {
        auto [text, places] = written(bytes);
        std::vector<KeptRecord> rewritten;
        for (std::size_t i = 0; i < places.size(); ++i)
            rewritten.push_back({changed[i], 0, places[i]});
        return records.updated(state, changed, std::move(text), std::move(rewritten));
    };

    const auto once = change(*whole, "1", second, {"{2a}"});
    EXPECT_EQ(once->staleBytes, 3u);
    const auto twice = change(*once, "2", second, {"{2ab}"});
    EXPECT_EQ(twice->staleBytes, 3u);
    EXPECT_EQ(twice->textBytes(), 6u + 5u) << "the text of the first change is still held";
    const auto deleted = change(*twice, "3", first, {});
    EXPECT_EQ(deleted->staleBytes, 0u);
    EXPECT_EQ(deleted->textBytes(), 5u);
    ASSERT_EQ(deleted->records.size(), 1u);
    EXPECT_EQ(deleted->records[0].text, 2u);
    EXPECT_EQ(deleted->bytesOf(deleted->records[0]), "{2ab}");
}

constexpr int journalLength = 3000; // several pieces of text, handed on while they are copied

std::string recordText(storage::RecordId id, const char* version) {
    return "{\"Id\":\"" + std::to_string(id) + "\",\"Description\":\"" + version + std::string(150, 'x') + "\"}";
}

// The whole journal, written in the order of the numbers going up or down, and every seventh record changed since.
std::shared_ptr<KeptRecords> journalWithChanges(bool writtenDownwards) {
    std::vector<std::string> bytes;
    std::vector<storage::RecordId> ids;
    for (int i = 0; i < journalLength; ++i) {
        ids.push_back(writtenDownwards ? journalLength - i : i + 1);
        bytes.push_back(recordText(ids.back(), "first"));
    }
    auto [wholeText, wholePlaces] = written(bytes);
    std::vector<KeptRecord> records(journalLength);
    for (std::size_t i = 0; i < ids.size(); ++i)
        records[static_cast<std::size_t>(ids[i] - 1)] = {ids[i], 0, wholePlaces[i]};
    const auto first = KeptRecords::written("before", std::move(wholeText), std::move(records));

    std::vector<storage::RecordId> changed;
    bytes.clear();
    for (int id = 7; id <= journalLength; id += 7) {
        changed.push_back(id);
        bytes.push_back(recordText(id, "second"));
    }
    auto [text, places] = written(bytes);
    std::vector<KeptRecord> rewritten;
    for (std::size_t i = 0; i < changed.size(); ++i)
        rewritten.push_back({changed[i], 0, places[i]});
    return first->updated("state", changed, std::move(text), std::move(rewritten));
}

// A journal written whole holds its records in the order of the numbers, going up or down as it was first asked.
struct WholeJournal {
    const char* what;
    bool writtenDownwards;
};

TEST(KeptJournalRecords, CopiedIntoOneTheyHoldTheirBytesAsBefore) {
    for (const WholeJournal& whole : {WholeJournal{"going up", false}, WholeJournal{"going down", true}}) {
        SCOPED_TRACE(whole.what);
        JournalCache cache;
        cache.keep(journalWithChanges(whole.writtenDownwards));
        auto alone = cache.takeAlone(cache.find("state", {}).records);

        ASSERT_NE(alone, nullptr);
        EXPECT_FALSE(cache.find("state", {}).records) << "taken records are kept no longer";
        const auto compacted = std::move(*alone).copiedIntoOne();
        EXPECT_EQ(compacted->texts.size(), 1u);
        EXPECT_EQ(compacted->staleBytes, 0u);
        ASSERT_EQ(compacted->records.size(), static_cast<std::size_t>(journalLength));
        for (int id = 1; id <= journalLength; ++id) {
            const KeptRecord& record = compacted->records[static_cast<std::size_t>(id - 1)];
            ASSERT_EQ(record.id, id);
            ASSERT_EQ(compacted->bytesOf(record), recordText(id, id % 7 == 0 ? "second" : "first")) << id;
        }
    }
}

// Kept records are the taker's alone only while no other reading holds their texts: those of the records
// themselves, or of the records they were brought up to date from, which share their texts. Another reading keeps
// its bytes, and the records are let go of.
struct OtherReading {
    const char* what;
    bool ofTheRecordsBefore;
};

TEST(KeptJournalRecords, AreTakenAloneOnlyWhenNobodyElseReadsTheirTexts) {
    for (const OtherReading other :
         {OtherReading{"of the same records", false}, OtherReading{"of the records before", true}}) {
        SCOPED_TRACE(other.what);
        JournalCache cache;
        const auto before = journalWithChanges(false);
        cache.keep(before);
        JournalCache::Reading reading = cache.find("state", {}).records;
        if (other.ofTheRecordsBefore) {
            auto [text, places] = written({recordText(1, "third")});
            const std::vector<storage::RecordId> changed = {1};
            cache.keep(before->updated("after", changed, std::move(text), {{1, 0, places[0]}}));
        }

        EXPECT_EQ(cache.takeAlone(cache.find("after", {}).records), nullptr);
        EXPECT_FALSE(cache.find("after", {}).records);
        ASSERT_TRUE(reading);
        for (int id = 1; id <= journalLength; ++id)
            ASSERT_EQ(reading->bytesOf(reading->records[static_cast<std::size_t>(id - 1)]),
                      recordText(id, id % 7 == 0 ? "second" : "first"));
    }
}

JOURNAL_ON_EVERY_DATABASE(KeptJournal);

} // namespace
} // namespace journal::testing
