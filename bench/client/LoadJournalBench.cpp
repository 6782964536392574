// A list answer from its bytes to a shown, filled grid, two ways on the same bytes in the same run: the client's
// road (one parse, the table referring into the kept answer, the grid painting what it shows) and the plain Qt way
// (QJsonDocument, a QStandardItemModel, a QTableView). Prints the median times, their ratio and each road's peak
// memory over the step as a multiple of the answer's size. Then the client's road from the same answer gzip-compressed,
// as the server sends it: decoded whole by libdeflate (the client's way), and by zlib as the bytes arrive (libcurl's
// way), beside the road from the plain bytes.
//
//   QT_QPA_PLATFORM=offscreen build/ci/bench/client/client_bench [records]
//
// With --server, the whole road of the client instead, from the request sent through the channel's HTTPS post to
// the painted grid, against a running server: prints the median milliseconds of RUNS (bench/server/plant-network.sh
// runs it on a plant's network).
//
//   QT_QPA_PLATFORM=offscreen build/ci/bench/client/client_bench --server URL CA_FILE [RUNS]
#include "AnswerReading.h"
#include "ContentDecoding.h"
#include "DataSource.h"
#include "GridBinding.h"
#include "HttpPost.h"
#include "JsonDocument.h"
#include "JsonLoad.h"
#include "WireFormat.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <libdeflate.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using journal::Json;
using Clock = std::chrono::steady_clock;

// What the server sends for the journal ("all_service").
std::string journalAnswer(int records) {
    Json data = Json::array();
    for (int i = 0; i < records; ++i) {
        data.push_back({{"Id", std::to_string(i + 1)},
                        {"MachineTitle", "Токарный станок 16К20 №" + std::to_string(i % 500)},
                        {"WorkshopTitle", "Корпус " + std::to_string(i % 12)},
                        {"Description", "Замена подшипника шпинделя, регулировка зазоров, проверка на холостом ходу"},
                        {"Repairman", "Иванов И. И., Петров П. П."},
                        {"TimeStart", "10.12.2026 08:30:00"},
                        {"TimeFinish", i % 3 == 0 ? std::string() : std::string("10.12.2026 16:45:00")}});
    }
    return journal::wireJson({{"success", true}, {"data", std::move(data)}});
}

// What the server sends for the machines directory: the machines and the workshops their editor offers.
std::string machinesAnswer(int machines) {
    Json list = Json::array();
    for (int i = 0; i < machines; ++i) {
        list.push_back({{"Id", std::to_string(i + 1)},
                        {"Title", "Токарно-винторезный станок 16К20 №" + std::to_string(i)},
                        {"Description", "Межцентровое расстояние 1000 мм, наибольший диаметр обработки 400 мм"},
                        {"Inventory", "ТС-" + std::to_string(i)},
                        {"TitleWorkshop", "Механический цех " + std::to_string(i % 12)},
                        {"AtCreate", "01.02.2026 09:15:00"},
                        {"AtUpdate", "03.04.2026 10:20:30"}});
    }
    Json workshops = Json::array();
    for (int i = 0; i < 12; ++i)
        workshops.push_back({{"Id", std::to_string(i + 1)}, {"Title", "Механический цех " + std::to_string(i)}});
    return journal::wireJson({{"success", true}, {"data", {{"machine", std::move(list)}, {"workshop", workshops}}}});
}

struct ListKind {
    const char* name;
    std::string (*answer)(int);
    journal::RecordTable (*makeTable)();
    const char* listPath;
};

std::vector<journal::GridColumn> columnsOf(const journal::RecordTable& table) {
    std::vector<journal::GridColumn> columns;
    for (const journal::FieldDef& field : table.fields())
        columns.push_back({field.name, field.name, 120});
    return columns;
}

// Shows the grid and paints it now, as the user would first see it.
void showAndPaint(QTableView& grid) {
    grid.resize(1000, 600);
    grid.show();
    grid.viewport()->repaint();
}

// One road, from the bytes to the painted grid; whatever it builds lives until the road is dropped.
class Road {
public:
    virtual ~Road() = default;
    virtual void run(std::string bytes) = 0; // the bytes as they arrived, handed over
};

class ClientRoad final : public Road {
public:
    explicit ClientRoad(const ListKind& kind)
        : fKind(kind)
        , fTable(kind.makeTable())
        , fSource(fTable, columnsOf(fTable), nullptr) {
        journal::bindGrid(fSource, &fGrid, &fMenu);
    }

    void run(std::string bytes) override {
        journal::ChannelAnswer answer = journal::readAnswerBody(std::move(bytes));
        fKeptWorkshops = journal::arrayAt(*answer.success, "data.workshop"); // as the machines directory keeps it
        journal::reloadTable(fTable, journal::findPath(*answer.success, fKind.listPath));
        showAndPaint(fGrid);
    }

private:
    const ListKind& fKind;
    journal::RecordTable fTable;
    journal::DataSource fSource;
    QTableView fGrid;
    QMenu fMenu;
    std::optional<journal::AnswerValue> fKeptWorkshops;
};

class PlainQtRoad final : public Road {
public:
    explicit PlainQtRoad(const ListKind& kind)
        : fKind(kind) {}

    void run(std::string bytes) override {
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()));
        QJsonValue list = document.object();
        for (const QString& step : QString(fKind.listPath).split('.'))
            list = list.toObject().value(step);
        const QJsonArray records = list.toArray();
        const journal::RecordTable table = fKind.makeTable();
        fModel.clear();
        fModel.setColumnCount(static_cast<int>(table.fields().size()));
        fModel.setRowCount(static_cast<int>(records.size()));
        int row = 0;
        for (const QJsonValue& record : records) {
            const QJsonObject fields = record.toObject();
            for (int column = 0; column < fModel.columnCount(); ++column) {
                const QString& name = table.fields()[static_cast<std::size_t>(column)].name;
                fModel.setItem(row, column, new QStandardItem(fields.value(name).toString()));
            }
            ++row;
        }
        fGrid.setModel(&fModel);
        showAndPaint(fGrid);
    }

private:
    const ListKind& fKind;
    QStandardItemModel fModel;
    QTableView fGrid;
};

// The client's road from gzip bytes: decoded first, then as from plain bytes.
class CompressedRoad final : public Road {
public:
    using Decode = std::string (*)(std::string);
    CompressedRoad(const ListKind& kind, Decode decode)
        : fDecode(decode)
        , fPlain(kind) {}

    void run(std::string bytes) override { fPlain.run(fDecode(std::move(bytes))); }

private:
    Decode fDecode;
    ClientRoad fPlain;
};

std::string decodedWhole(std::string gzip) {
    return journal::undoContentCoding(std::move(gzip), "gzip", simdjson::SIMDJSON_PADDING);
}

// As libcurl decodes: zlib inflates each 16 KiB that arrives into pieces handed to the channel, which appends them.
std::string decodedAsItArrives(std::string gzip) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    std::string body;
    char piece[16384];
    for (std::size_t at = 0; at < gzip.size(); at += 16384) {
        stream.next_in = reinterpret_cast<Bytef*>(gzip.data() + at);
        stream.avail_in = static_cast<uInt>(std::min<std::size_t>(16384, gzip.size() - at));
        do {
            stream.next_out = reinterpret_cast<Bytef*>(piece);
            stream.avail_out = sizeof piece;
            inflate(&stream, Z_NO_FLUSH);
            const std::size_t produced = sizeof piece - stream.avail_out;
            if (body.capacity() < body.size() + produced + simdjson::SIMDJSON_PADDING)
                body.reserve(std::max(body.size() + produced + simdjson::SIMDJSON_PADDING, 2 * body.capacity()));
            body.append(piece, produced);
        } while (stream.avail_out == 0);
    }
    inflateEnd(&stream);
    return body;
}

// The answer as the server sends it, near enough: gzip at level 6.
std::string gzipped(const std::string& text) {
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(6), &libdeflate_free_compressor);
    std::string out(libdeflate_gzip_compress_bound(compressor.get(), text.size()), '\0');
    out.resize(libdeflate_gzip_compress(compressor.get(), text.data(), text.size(), out.data(), out.size()));
    return out;
}

// The bytes as the channel receives them: with room for the parser's padding behind them.
std::string arrived(const std::string& bytes) {
    std::string received;
    received.reserve(bytes.size() + simdjson::SIMDJSON_PADDING);
    received = bytes;
    return received;
}

long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

// Peak resident memory added by one run over what was resident before it: the answer's bytes already were, unless
// `received` counts them too, as arriving within the run. Memory that earlier runs freed goes back to the system
// first, so the run cannot hide in it.
enum class Received { Before, Within };
double peakMegabytesOfRun(Road& road, const std::string& bytes, Received received = Received::Before) {
    std::string arrivedBytes = received == Received::Before ? arrived(bytes) : std::string();
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak to the current size
    const long before = statusKilobytes("VmRSS:");
    if (received == Received::Within)
        arrivedBytes = arrived(bytes);
    road.run(std::move(arrivedBytes));
    return static_cast<double>(statusKilobytes("VmHWM:") - before) / 1024.0;
}

double medianMilliseconds(const std::function<std::unique_ptr<Road>()>& makeRoad, const std::string& bytes, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const std::unique_ptr<Road> road = makeRoad();
        std::string received = arrived(bytes);
        const auto start = Clock::now();
        road->run(std::move(received));
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void compare(const ListKind& kind, int records, int runs) {
    const std::string bytes = kind.answer(records);
    const double megabytes = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    const auto client = [&] { return std::make_unique<ClientRoad>(kind); };
    const auto plainQt = [&] { return std::make_unique<PlainQtRoad>(kind); };

    client()->run(bytes); // the parser's buffers are made once per program, by its first answer
    const double clientTime = medianMilliseconds(client, bytes, runs);
    const double plainTime = medianMilliseconds(plainQt, bytes, runs);
    const double clientPeak = peakMegabytesOfRun(*client(), bytes);
    const double plainPeak = peakMegabytesOfRun(*plainQt(), bytes);
    std::printf("%-9s %7d records, answer %6.1f MB | client %8.2f ms, plain Qt %8.2f ms, %5.1f times faster | "
                "peak over the step: client %6.1f MB (%.2f x answer), plain Qt %6.1f MB (%.2f x answer)\n",
                kind.name, records, megabytes, clientTime, plainTime, plainTime / clientTime, clientPeak,
                clientPeak / megabytes, plainPeak, plainPeak / megabytes);
    std::fflush(stdout);
}

void compareCompressed(const ListKind& kind, int records, int runs) {
    const std::string plain = kind.answer(records);
    const std::string gzip = gzipped(plain);
    const double megabytes = static_cast<double>(plain.size()) / (1024.0 * 1024.0);
    const auto fromPlain = [&] { return std::make_unique<ClientRoad>(kind); };
    const auto libdeflate = [&] { return std::make_unique<CompressedRoad>(kind, decodedWhole); };
    const auto zlib = [&] { return std::make_unique<CompressedRoad>(kind, decodedAsItArrives); };
    const double plainTime = medianMilliseconds(fromPlain, plain, runs);
    const double libdeflateTime = medianMilliseconds(libdeflate, gzip, runs);
    const double zlibTime = medianMilliseconds(zlib, gzip, runs);
    // The decoded bytes are new within the step; beside it, the plain road with the bytes it received counted too.
    const double libdeflatePeak = peakMegabytesOfRun(*libdeflate(), gzip, Received::Within);
    const double plainPeak = peakMegabytesOfRun(*fromPlain(), plain, Received::Within);
    std::printf("%-9s %7d records, gzip %5.2f MB of %6.1f | from gzip: libdeflate whole %8.2f ms (goal 100 ms), zlib "
                "as it arrives %8.2f ms (%.2f x) | from plain %8.2f ms (%.2f x) | peak, received bytes counted: from "
                "gzip %6.1f MB (%.2f x plain answer), from plain %6.1f MB (%.2f x)\n",
                kind.name, records, static_cast<double>(gzip.size()) / (1024.0 * 1024.0), megabytes, libdeflateTime,
                zlibTime, zlibTime / libdeflateTime, plainTime, libdeflateTime / plainTime, libdeflatePeak,
                libdeflatePeak / megabytes, plainPeak, plainPeak / megabytes);
    std::fflush(stdout);
}

// The journal asked of a real server, received, decoded, read and shown, as the journal window does.
int timeEndToEnd(const journal::ChannelSettings& settings, int runs, const ListKind& journalList) {
    const std::string form = journal::formBody(journal::wireJson({{"command", "all_service"}}), journal::kAccessKey);
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int i = 0; i <= runs; ++i) {
        ClientRoad road(journalList);
        const auto start = Clock::now();
        journal::HttpResponse response = journal::HttpPost().postForm(settings, form);
        bytes = response.body.size();
        road.run(std::move(response.body));
        if (i > 0) // the first makes the parser's buffers and warms the server
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%.2f ms %zu bytes\n", times[times.size() / 2], bytes);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const ListKind journalList{"journal", journalAnswer, journal::makeServiceTable, "data"};
    if (argc >= 4 && std::string(argv[1]) == "--server")
        return timeEndToEnd({argv[2], argv[3], 60000}, argc > 4 ? std::stoi(argv[4]) : 7, journalList);
    const int largest = argc > 1 ? std::stoi(argv[1]) : 100000;
    const ListKind machineList{"machines", machinesAnswer, journal::makeMachineTable, "data.machine"};
    const std::string first = journalAnswer(largest);
    const double firstPeak = peakMegabytesOfRun(*std::make_unique<ClientRoad>(journalList), first);
    std::printf("the program's first answer, %d journal records: the parser makes its buffers, peak %.1f MB "
                "(%.2f x answer)\n",
                largest, firstPeak, firstPeak * 1024.0 * 1024.0 / static_cast<double>(first.size()));
    for (const ListKind* kind : {&journalList, &machineList}) {
        for (int records : {1000, 10000, largest})
            compare(*kind, records, records >= 100000 ? 7 : 21);
    }
    for (const ListKind* kind : {&journalList, &machineList}) {
        for (int records : {1000, 10000, largest})
            compareCompressed(*kind, records, records >= 100000 ? 7 : 21);
    }
    return 0;
}
