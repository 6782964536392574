/*
 * Checks the PDF output shared by the three document kinds: each is made by a factory in
 * kDocuments, written with writePdf and read back through poppler-utils by PdfReading. One test
 * requires every font in every document to be an embedded DejaVuSans. The PdfFileTest fixture
 * starts from an existing journal.pdf and checks that cancelling keeps it, that a full run
 * replaces it with progress rising to 1.0, and that an unwritable path gives a Failed outcome
 * naming the path.
 */
#include "DocumentOutput.h"

#include "EarlierFile.h"
#include "PdfReading.h"
#include "PeriodJournal.h"
#include "QStringPrinter.h"
#include "ReliabilityReport.h"
#include "RepairCard.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using journal::testing::PdfReading;

const journal::ReportPeriod kDecember{QDate(2026, 12, 1), QDate(2026, 12, 31)};

// Builds a plant with one machine and one month that carry the same figures: one repair and a
// downtime of 3.
journal::Reliability oneMachine() {
    journal::Figures figures;
    figures.repairs = 1;
    figures.downtime = 3;
    journal::Reliability plant;
    plant.machines.push_back({"1", "Станок", "ИН-1", "Цех 1", figures});
    plant.months.push_back({"12.2026", figures});
    return plant;
}

journal::RepairCard cardOne() {
    journal::RepairCard card;
    card.number = "1";
    return card;
}

struct DocumentCase {
    const char* name;
    // A factory rather than a document, so each test makes a fresh one; kDocuments[1], the
    // journal, is the one PdfFileTest writes.
    std::function<std::unique_ptr<journal::PagedDocument>()> make;
};

const DocumentCase kDocuments[] = {
    {"card", [] { return std::make_unique<journal::RepairCardDocument>(cardOne()); }},
    {"journal",
     [] {
         return std::make_unique<journal::PeriodJournalDocument>(
             std::vector<journal::JournalLine>{{{"1", "Станок", "Цех", "Ремонт", "Иванов", "", "", "—"}, {}}},
             kDecember);
     }},
    {"reliability", [] { return std::make_unique<journal::ReliabilityReportDocument>(oneMachine(), kDecember); }},
};

// Every document embeds the one font it is made in, whatever the workstation has, and its text reads back.
TEST(DocumentOutputTest, EveryDocumentEmbedsDejaVuSansOnly) {
    QTemporaryDir dir;
    for (const DocumentCase& document : kDocuments) {
        SCOPED_TRACE(document.name);
        const QString path = dir.filePath(QString::fromUtf8(document.name) + ".pdf");
        journal::testing::writeDocument(*document.make(), path);
        const PdfReading pdf = PdfReading::of(path);
        ASSERT_FALSE(pdf.fonts.empty());
        for (const journal::testing::PdfFont& font : pdf.fonts) {
            EXPECT_TRUE(font.embedded) << font.name.toStdString();
            EXPECT_TRUE(font.name.contains("DejaVuSans")) << font.name.toStdString();
        }
        // The card holds only its number, so its text is found by the words «Карточка ремонта»
        // rather than the machine name.
        EXPECT_TRUE(pdf.pages.join(u' ').contains("Станок") || pdf.pages.join(u' ').contains("Карточка ремонта"));
    }
}

class PdfFileTest : public ::testing::Test {
protected:
    QByteArray kept() const { return earlier.content(); }

    // earlier is declared first because dir and path are initialised from it; members are built in
    // declaration order, so moving it below them would use it before it exists.
    const journal::testing::EarlierFile earlier{"journal.pdf"};
    const QTemporaryDir& dir = earlier.folder();
    const QString path = earlier.path();
    const std::unique_ptr<journal::PagedDocument> document = kDocuments[1].make();
};

TEST_F(PdfFileTest, ACancelledDocumentLeavesTheEarlierFile) {
    // The progress callback returns false once half the document is done, which must stop the
    // output and report Cancelled.
    const journal::PdfOutcome outcome = journal::writePdf(path, *document, [](double done) { return done < 0.5; });
    EXPECT_EQ(outcome.end, journal::OutputEnd::Cancelled);
    EXPECT_TRUE(outcome.message.contains("отменено"));
    EXPECT_EQ(kept(), journal::testing::EarlierFile::kContent);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"journal.pdf"}); // no temporary file left
}

TEST_F(PdfFileTest, AWholeDocumentReplacesTheFileAndReportsProgressToTheEnd) {
    std::vector<double> heard;
    const journal::PdfOutcome outcome = journal::writePdf(path, *document, [&](double done) {
        heard.push_back(done);
        return true;
    });
    EXPECT_EQ(outcome.end, journal::OutputEnd::Done);
    EXPECT_TRUE(kept().startsWith("%PDF"));
    ASSERT_FALSE(heard.empty());
    // Progress values must never go back and must end at exactly 1.0.
    EXPECT_TRUE(std::ranges::is_sorted(heard));
    EXPECT_EQ(heard.back(), 1.0);
}

TEST_F(PdfFileTest, AFileThatCannotBeWrittenIsAMessageNamingIt) {
    const QString nowhere = dir.filePath("no such folder/journal.pdf");
    const journal::PdfOutcome outcome = journal::writePdf(nowhere, *document, [](double) { return true; });
    EXPECT_EQ(outcome.end, journal::OutputEnd::Failed);
    EXPECT_TRUE(outcome.message.startsWith("Не удалось записать файл")) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.message.contains(nowhere));
    // No file may appear at the unwritable path.
    EXPECT_FALSE(QFile::exists(nowhere));
}

} // namespace
