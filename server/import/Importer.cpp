/*
 * Imports workshops, machines, repairmen and journal rows from CSV into the store. Each bad row
 * becomes a problem in an ImportReport and does not stop the import. FileRows turns each row into
 * a JSON object keyed by protocol members, so the protocol's own readers check it. KnownRecords
 * decides for each key whether a directory row adds, updates or leaves a record, JournalReferences
 * resolves names to ids, and JournalBatch drops repeats and adds journal rows in batches.
 * importRecords runs workshops before machines, which look workshops up, and every directory
 * before the journal.
 */
#include "import/Importer.h"

#include "protocol/CommandInput.h"
#include "protocol/RecordFields.h"
#include "protocol/Refusal.h"
#include "storage/JournalStore.h"
#include "storage/PersonName.h"
#include "text/UnicodeText.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <tuple>
#include <unordered_map>

namespace journal::importing {
namespace {

using storage::RecordId;

// A column of a directory's file: its header, the protocol's member it fills, and whether a file must have it.
struct Column {
    std::string_view header;
    std::string_view member;
    // A file without a required header is reported once and none of its rows are read.
    bool required;
};

constexpr Column workshopColumns[] = {{"Название", "name_workshop", true},
                                      {"Описание", "description_workshop", false},
                                      {"Дата постройки", "date_workshop", true}};
// Machine rows carry their workshop's title under this member. readMachine resolves it to an id
// itself, since the protocol's machine reader does not take a title.
constexpr std::string_view workshopTitleMember = "workshop";
constexpr Column machineColumns[] = {{"Название", "name_machine", true},
                                     {"Описание", "description_machine", false},
                                     {"Инвентарный номер", "inventory_machine", false},
                                     {"Цех (корпус)", workshopTitleMember, true}};
constexpr Column repairmanColumns[] = {{"Фамилия", "surname_repairman", true},
                                       {"Имя", "name_repairman", false},
                                       {"Отчество", "patronymic_repairman", false},
                                       {"Профессия", "profession_repairman", false}};

// The columns `journal-server export` writes; the id and the duration are its own and are not read back.
constexpr Column journalColumns[] = {{"№", "id", false},
                                     {"Оборудование", "machine", false},
                                     {"Инв. номер", "inventory", false},
                                     {"Цех", "workshop", false},
                                     {"Описание", "description_service", false},
                                     {"Ремонтники", "repairmen", false},
                                     {"Начало", "start", true},
                                     {"Окончание", "finish", false},
                                     {"Длительность, ч", "hours", false}};

std::string inGuillemets(std::string_view text) {
    return "«" + std::string(text) + "»";
}

// Reads one file row by row: each row becomes a command object of the protocol's members, handed to `take`; what
// is wrong with the file or a row goes to the report's problems.
class FileRows {
public:
    // With `oneTable`, a blank line ends what is read: an export puts another table after one.
    FileRows(const std::filesystem::path& file, CsvEncoding encoding, std::span<const Column> columns,
             ImportReport& report, bool oneTable = false)
        : name_(file.filename().string())
        , columns_(columns)
        , report_(report)
        , oneTable_(oneTable) {
        // A file that cannot be opened or has no header becomes one problem without a line.
        // reader_ stays empty, and forEach then reads nothing.
        try {
            reader_.emplace(file, encoding);
        } catch (const CsvFileError& error) {
            problem({}, error.what());
            return;
        }
        findColumns();
    }

    // `take` gets each row and its line; the row notes the faults of its fields, which `take` throws with
    // refuseNoted() once it has read them all.
    void forEach(const std::function<void(const protocol::CommandInput&, std::size_t)>& take,
                 const ServerFormats& formats) {
        // A missing required column was already reported by findColumns, so no row of that file is
        // read.
        if (!reader_ || !missing_.empty())
            return;
        try {
            while (const auto record = reader_->next()) {
                // Stops at the first record after a blank line and notes where reading stopped,
                // without counting the rest as problems.
                if (oneTable_ && record->afterBlankLine) {
                    report_.notes.push_back(name_ + ": строки со строки " + std::to_string(record->line) +
                                            " не прочитаны: после пустой строки начинается другая таблица");
                    return;
                }
                // A refusal thrown by commandOf or by `take` is a problem of this row only, and
                // the loop goes on. A CsvFileError, an unclosed quote at the end, ends the file
                // but keeps the rows already taken.
                try {
                    const nlohmann::json command = commandOf(*record);
                    std::vector<std::string> notes;
                    take(protocol::CommandInput(command, formats, notes), record->line);
                } catch (const protocol::Refusal& refusal) {
                    reportRow(record->line, refusal.what());
                }
            }
        } catch (const CsvFileError& error) {
            problem({}, error.what());
        }
    }

    // A row found bad after it was read.
    void reportRow(std::size_t line, std::string_view reason) { problem(line, withHeaders(std::string(reason))); }

private:
    // Gives `name, строка N: reason` with a line, and `name: reason` without one.
    void problem(std::optional<std::size_t> line, std::string_view reason) {
        report_.problems.push_back(name_ + (line ? ", строка " + std::to_string(*line) : std::string()) + ": " +
                                   std::string(reason));
    }

    // The protocol names a field by its member where it has no label for it; the file's reader knows it by header.
    std::string withHeaders(std::string text) const {
        // Replaces the first occurrence of each «member» with its «header». For example,
        // «name_machine» in a refusal becomes «Название» in the report.
        for (const Column& column : columns_) {
            const std::string member = inGuillemets(column.member);
            if (const std::size_t at = text.find(member); at != std::string::npos)
                text.replace(at, member.size(), inGuillemets(column.header));
        }
        return text;
    }

    void findColumns() {
        const std::vector<std::string>& header = reader_->header();
        std::vector<std::string> ignored;
        for (std::size_t i = 0; i < header.size(); ++i) {
            // Headers are matched trimmed and case-folded, so ` название ` finds the Название
            // column.
            const std::string key = foldCase(trimmed(header[i]));
            const auto column = std::find_if(columns_.begin(), columns_.end(),
                                             [&key](const Column& c) { return foldCase(c.header) == key; });
            if (column == columns_.end()) {
                if (!key.empty())
                    ignored.push_back(inGuillemets(trimmed(header[i])));
            } else if (!positions_.contains(column->member)) {
                positions_.emplace(column->member, i);
            }
        }
        for (const Column& column : columns_)
            if (column.required && !positions_.contains(column.member))
                missing_.push_back(inGuillemets(column.header));
        if (!missing_.empty())
            problem({}, "нет " + std::string(missing_.size() == 1 ? "столбца " : "столбцов ") + join(missing_) +
                            " (найдены столбцы " + join(quotedAll(header)) + ")");
        // Unknown columns are noted only when the file is read at all; otherwise the
        // missing-column problem already lists every header.
        if (!ignored.empty() && missing_.empty())
            report_.notes.push_back(name_ + ": пропущены неизвестные столбцы " + join(ignored));
        if (reader_->encoding() == CsvEncoding::Windows1251)
            report_.notes.push_back(name_ + ": прочитан в кодировке Windows-1251");
    }

    nlohmann::json commandOf(const CsvRecord& record) const {
        // Refuses a row shorter than the header. Cells past the header's count are allowed only
        // when empty, as spreadsheets leave them. With a 3-column header, `a;b;c;` has 4 fields,
        // the last empty, and passes; `a;b` is refused.
        const std::size_t expected = reader_->header().size();
        const bool extraFilled =
            std::any_of(record.fields.begin() + static_cast<std::ptrdiff_t>(std::min(expected, record.fields.size())),
                        record.fields.end(), [](const std::string& f) { return !f.empty(); });
        if (record.fields.size() < expected || extraFilled)
            throw protocol::Refusal("полей в строке " + std::to_string(record.fields.size()) + ", а в заголовке " +
                                    std::to_string(expected));
        nlohmann::json command = nlohmann::json::object();
        for (const Column& column : columns_) {
            const auto found = positions_.find(column.member);
            // A column the file lacks reaches the protocol's reader as an empty text, as an empty
            // cell would.
            command[std::string(column.member)] = found == positions_.end() ? "" : record.fields[found->second];
        }
        return command;
    }

    static std::vector<std::string> quotedAll(const std::vector<std::string>& texts) {
        std::vector<std::string> result;
        for (const std::string& text : texts)
            result.push_back(inGuillemets(text));
        return result;
    }

    static std::string join(const std::vector<std::string>& texts) {
        std::string result;
        for (const std::string& text : texts)
            result += (result.empty() ? "" : ", ") + text;
        return result;
    }

    std::string name_;
    std::span<const Column> columns_;
    ImportReport& report_;
    bool oneTable_;
    std::optional<CsvReader> reader_;
    std::unordered_map<std::string_view, std::size_t> positions_; // member -> field
    std::vector<std::string> missing_;
};

// Records of one kind by their key: those there before and those this import added.
template <typename Input>
class KnownRecords {
public:
    struct Known {
        RecordId id;
        Input input;
    };

    // The pointer stays valid while other keys are inserted, because unordered_map does not move
    // its elements on rehash.
    Known* find(const std::string& key) {
        const auto found = byKey_.find(key);
        return found == byKey_.end() ? nullptr : &found->second;
    }
    void remember(const std::string& key, RecordId id, const Input& input) {
        byKey_.insert_or_assign(key, Known{id, input});
    }

    // Adds the record, or updates the one of that key when asked to and it differs.
    template <typename Add, typename Update>
    void take(const std::string& key, const Input& input, bool update, KindCount& count, Add add, Update change) {
        Known* known = find(key);
        if (known == nullptr) {
            remember(key, add(input), input);
            ++count.added;
        } else if (update && !(known->input == input)) {
            change(known->id, input);
            known->input = input;
            ++count.updated;
        } else {
            ++count.unchanged;
        }
    }

private:
    std::unordered_map<std::string, Known> byKey_;
};

std::string workshopKey(const storage::WorkshopInput& workshop) {
    return matchKey(workshop.title);
}

std::string repairmanKey(const storage::RepairmanInput& repairman) {
    return matchKey(storage::fullName(repairman));
}

std::string machineKey(const storage::MachineInput& machine) {
    // A machine without an inventory number is known by its title in its workshop; the two kinds of key never meet.
    return machine.inventory.empty() ? "\n" + matchKey(machine.title) + "\n" + std::to_string(machine.workshopId)
                                     : matchKey(machine.inventory);
}

// The arguments every directory import shares, passed as one.
struct ImportRun {
    const ImportFiles& files;
    const ServerFormats& formats;
    ImportReport& report;
};

// One directory's file, if given: each row read by `read`, known by `key`, and added or updated through the store.
template <typename Input, typename Read, typename Add, typename Update>
void importDirectory(const ImportRun& run, const std::optional<std::filesystem::path>& file,
                     std::span<const Column> columns, const char* kind, KnownRecords<Input>& known,
                     std::string (*key)(const Input&), Read read, Add add, Update update) {
    if (!file)
        return;
    // The count is added before the file is read, so the kind shows in the report even when its
    // file yields no row.
    KindCount& count = run.report.counts.emplace_back(KindCount{kind});
    FileRows(*file, run.files.encoding, columns, run.report)
        .forEach(
            [&](const protocol::CommandInput& row, std::size_t) {
                // The reader notes every bad field. refuseNoted then throws them together, so a
                // row reports all its faults at once, and the key is built only from a row that
                // passed.
                const Input input = read(row);
                row.refuseNoted();
                known.take(key(input), input, run.files.update, count, add, update);
            },
            run.formats);
}

// The machines and repairmen a journal row names, found in the journal's directories as they stand after the
// directories of the same import.
class JournalReferences {
public:
    // Built after the directory imports, so journal rows can name machines and repairmen that the
    // same import added. Titles keep their workshop's key so repeated titles can be told apart.
    explicit JournalReferences(storage::JournalStore& store) {
        for (const storage::Machine& machine : store.machines({})) {
            if (!machine.inventory.empty())
                byInventory_.emplace(matchKey(machine.inventory), machine.id);
            byTitle_[matchKey(machine.title)].push_back({machine.id, matchKey(machine.workshopTitle)});
        }
        for (const storage::Repairman& repairman : store.repairmen({}))
            repairmen_[repairmanKey(repairman)].push_back(repairman.id);
    }

    // By inventory number, else by title (and workshop, where titles repeat).
    RecordId machine(const std::string& inventory, const std::string& title, const std::string& workshop) const {
        // A given inventory number decides alone; the title and workshop cells are then not looked
        // at.
        if (!trimmed(inventory).empty()) {
            const auto found = byInventory_.find(matchKey(inventory));
            if (found == byInventory_.end())
                throw protocol::Refusal("оборудование с инвентарным номером " + inGuillemets(trimmed(inventory)) +
                                        " не найдено ни в базе, ни среди импортируемого");
            return found->second;
        }
        if (trimmed(title).empty())
            throw protocol::Refusal("не указано оборудование: нет ни инвентарного номера, ни названия");
        const auto found = byTitle_.find(matchKey(title));
        if (found == byTitle_.end())
            throw protocol::Refusal("оборудование " + inGuillemets(trimmed(title)) +
                                    " не найдено ни в базе, ни среди импортируемого");
        std::vector<RecordId> matching;
        // A title held by one machine matches whatever the workshop cell says. With several, only
        // those in the named workshop count, and anything but exactly one is refused; a blank
        // workshop cell usually matches none.
        for (const auto& [id, workshopKey] : found->second)
            if (found->second.size() == 1 || workshopKey == matchKey(workshop))
                matching.push_back(id);
        if (matching.size() != 1)
            throw protocol::Refusal("оборудование " + inGuillemets(trimmed(title)) +
                                    " не одно: укажите его инвентарный номер или цех");
        return matching.front();
    }

    // Full names separated by `,` or `;`, in order, each once.
    std::vector<RecordId> crew(const std::string& names) const {
        std::vector<RecordId> ids;
        std::size_t begin = 0;
        // Runs to `end == size` so the last name is taken without a trailing separator. Empty
        // pieces, as in `A, ,B;`, are skipped, which leaves A then B.
        for (std::size_t end = 0; end <= names.size(); ++end) {
            if (end < names.size() && names[end] != ',' && names[end] != ';')
                continue;
            const std::string name = trimmed(std::string_view(names).substr(begin, end - begin));
            begin = end + 1;
            if (name.empty())
                continue;
            const auto found = repairmen_.find(matchKey(name));
            if (found == repairmen_.end())
                throw protocol::Refusal("ремонтник " + inGuillemets(name) +
                                        " не найден ни в базе, ни среди импортируемых");
            // A full name shared by several repairmen is refused rather than guessed.
            if (found->second.size() > 1)
                throw protocol::Refusal("ремонтников " + inGuillemets(name) + " несколько: имя не указывает одного");
            // A name listed twice adds its id once, at its first place.
            if (std::find(ids.begin(), ids.end(), found->second.front()) == ids.end())
                ids.push_back(found->second.front());
        }
        return ids;
    }

private:
    std::unordered_map<std::string, RecordId> byInventory_;
    std::unordered_map<std::string, std::vector<std::pair<RecordId, std::string>>> byTitle_;
    std::unordered_map<std::string, std::vector<RecordId>> repairmen_;
};

// A time in the server's forms, the date and the time of day separated by a blank.
std::optional<DateTime> parseDateTime(const ServerFormats& formats, std::string_view text) {
    // Tries each blank as the split between date and time, left to right, and takes the first
    // split where both parse. A date form that contains blanks itself is then still found.
    for (std::size_t blank = text.find(' '); blank != std::string_view::npos; blank = text.find(' ', blank + 1)) {
        const auto date = formats.parseDate(text.substr(0, blank));
        const auto time = formats.parseTime(trimmed(text.substr(blank + 1)));
        if (date && time)
            return DateTime{*date, *time};
    }
    return std::nullopt;
}

std::optional<DateTime> readDateTime(const protocol::CommandInput& row, std::string_view member, std::string_view label,
                                     const ServerFormats& formats) {
    const std::string text = trimmed(row.text(member));
    const auto parsed = parseDateTime(formats, text);
    // The message shows the expected form by formatting a sample date and time in the server's
    // formats.
    if (!parsed)
        row.refuse(std::string(label) + " " + inGuillemets(text) + " не соответствует формату " +
                   formats.formatDate({2024, 12, 31}) + " " + formats.formatTime({23, 59, 58}) + ".");
    return parsed;
}

// A journal row without its crew, which the row's record needs only when it is new.
storage::ServiceInput readService(const protocol::CommandInput& row, const JournalReferences& references,
                                  const ServerFormats& formats) {
    storage::ServiceInput service;
    try {
        service.machineId = references.machine(row.text("inventory"), row.text("machine"), row.text("workshop"));
    } catch (const protocol::Refusal& refusal) {
        row.refuse(refusal.what());
    }
    service.description = row.boundedText("description_service", "Описание", protocol::descriptionLimit);
    const auto start = readDateTime(row, "start", "Начало", formats);
    // A start that did not parse leaves a default time. The row is then refused by refuseNoted
    // before the value is used.
    service.start = start.value_or(DateTime{});
    // An empty finish cell leaves finish unset; a filled one must parse and may not come before
    // the start.
    if (!trimmed(row.text("finish")).empty()) {
        service.finish = readDateTime(row, "finish", "Окончание", formats);
        if (start && service.finish && *service.finish < *start)
            row.refuse("Окончание ремонта не может быть раньше его начала.");
    }
    return service;
}

// Journal rows read and waiting to be checked against the journal and added, a batch at a time: four statements a
// batch instead of five a row.
class JournalBatch {
public:
    JournalBatch(storage::JournalStore& store, FileRows& file, KindCount& count)
        : store_(store)
        , file_(file)
        , count_(count) {}

    // `crewProblem`: why the row's crew cannot be taken, which matters only when the row is new.
    void add(std::size_t line, storage::ServiceInput service, std::optional<std::string> crewProblem) {
        rows_.push_back({line, std::move(crewProblem)});
        services_.push_back(std::move(service));
        // Flushing at mostServicesAtOnce keeps each call to the store within its batch size.
        if (services_.size() == storage::mostServicesAtOnce)
            flush();
    }

    void flush() {
        // One flag per row for a same service already in the store. Earlier batches were added
        // before this check runs, so repeats across batches are found here.
        const std::vector<bool> there = store_.haveSameServices(services_);
        std::vector<storage::ServiceInput> added;
        std::set<std::tuple<RecordId, DateTime, std::string>> taken;
        for (std::size_t i = 0; i < services_.size(); ++i) {
            storage::ServiceInput& service = services_[i];
            // `taken` catches repeats within the batch by machine, start and description. Both
            // kinds of repeat count as unchanged.
            if (there[i] || !taken.emplace(service.machineId, service.start, service.description).second) {
                ++count_.unchanged;
            } else if (rows_[i].crewProblem) {
                file_.reportRow(rows_[i].line, *rows_[i].crewProblem);
            } else {
                added.push_back(std::move(service));
                ++count_.added;
            }
        }
        store_.addServices(added);
        rows_.clear();
        services_.clear();
    }

private:
    struct Row {
        std::size_t line;
        std::optional<std::string> crewProblem;
    };

    storage::JournalStore& store_;
    FileRows& file_;
    KindCount& count_;
    std::vector<Row> rows_;
    std::vector<storage::ServiceInput> services_;
};

} // namespace

// Trims, folds case and writes ё as е, so the two spellings of a name give one key. The search
// resumes at the replaced spot, which now holds е and cannot match again.
std::string matchKey(std::string_view text) {
    std::string key = foldCase(trimmed(text));
    for (std::size_t at = 0; (at = key.find("ё", at)) != std::string::npos;)
        key.replace(at, std::string_view("ё").size(), "е");
    return key;
}

ImportReport importRecords(storage::SqlConnection& sql, const ImportFiles& files, const ServerFormats& formats) {
    ImportReport report;
    // Changes made here are recorded with the origin "import".
    storage::JournalStore store(sql, storage::ChangeOrigin{{}, "import", std::nullopt});
    const ImportRun run{files, formats, report};
    KnownRecords<storage::WorkshopInput> workshops;
    // Existing workshops are loaded first, so file rows naming them update or count as unchanged
    // instead of adding duplicates.
    for (const storage::Workshop& workshop : store.workshops({}))
        workshops.remember(workshopKey(workshop), workshop.id, workshop);
    importDirectory(
        run, files.workshops, workshopColumns, "Цеха", workshops, workshopKey, protocol::readWorkshop,
        [&](const auto& input) { return store.addWorkshop(input); },
        [&](RecordId id, const auto& input) { store.updateWorkshop(id, input); });
    if (files.machines) {
        KnownRecords<storage::MachineInput> machines;
        for (const storage::Machine& machine : store.machines({}))
            machines.remember(machineKey(machine), machine.id, machine);
        // Looks the workshop up among the known workshops, which include those this import just
        // added. The id is set only when the title is found.
        const auto readMachine = [&workshops](const protocol::CommandInput& row) {
            storage::MachineInput machine = protocol::readMachineFields(row);
            const std::string workshopTitle = trimmed(row.text(workshopTitleMember));
            const auto* workshop = workshops.find(matchKey(workshopTitle));
            if (workshop == nullptr)
                row.refuse("цех " + inGuillemets(workshopTitle) + " не найден ни в базе, ни среди импортируемых цехов");
            else
                machine.workshopId = workshop->id;
            return machine;
        };
        importDirectory(
            run, files.machines, machineColumns, "Оборудование", machines, machineKey, readMachine,
            [&](const auto& input) { return store.addMachine(input); },
            [&](RecordId id, const auto& input) { store.updateMachine(id, input); });
    }
    if (files.repairmen) {
        KnownRecords<storage::RepairmanInput> repairmen;
        for (const storage::Repairman& repairman : store.repairmen({}))
            repairmen.remember(repairmanKey(repairman), repairman.id, repairman);
        importDirectory(
            run, files.repairmen, repairmanColumns, "Ремонтники", repairmen, repairmanKey, protocol::readRepairman,
            [&](const auto& input) { return store.addRepairman(input); },
            [&](RecordId id, const auto& input) { store.updateRepairman(id, input); });
    }
    if (files.journal) {
        const JournalReferences references(store);
        // Reads only the file's first table, since an export may put another after a blank line.
        FileRows rows(*files.journal, files.encoding, journalColumns, report, true);
        JournalBatch batch(store, rows, report.counts.emplace_back(KindCount{"Записи журнала"}));
        rows.forEach(
            [&](const protocol::CommandInput& row, std::size_t line) {
                // The crew is read after refuseNoted, so a bad crew cell does not refuse the row
                // here. JournalBatch decides whether it matters.
                storage::ServiceInput service = readService(row, references, formats);
                row.refuseNoted();
                std::optional<std::string> crewProblem;
                try {
                    service.repairmanIds = references.crew(row.text("repairmen"));
                } catch (const protocol::Refusal& refusal) {
                    crewProblem = refusal.what();
                }
                batch.add(line, std::move(service), std::move(crewProblem));
            },
            formats);
        // Adds the last, partial batch. With no rows read, it flushes empty lists.
        batch.flush();
    }
    return report;
}

} // namespace journal::importing
