/*
 * Checks that the reliability report renders to a landscape A4 PDF: a table on as many pages as
 * the plant's machines need, then one page with a Pareto chart and one with a monthly chart.
 * plantOf builds a plant with a chosen number of machines, and writeDocument prints it. PdfReading
 * reads the file back as a page size and the text of each page. Every page must carry the period
 * heading and a "Лист N из M" footer, and each table page must repeat the column headings.
 */
#include "ReliabilityReport.h"

#include "PdfReading.h"
#include "QStringPrinter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using journal::testing::PdfReading;

journal::Figures downtimeOf(int repairs, double hours) {
    journal::Figures figures;
    figures.repairs = repairs;
    figures.downtime = hours;
    return figures;
}

journal::Reliability plantOf(int machines) {
    journal::Reliability plant;
    plant.from = "01.10.2026";
    plant.to = "31.12.2026";
    // 2208 hours is 92 days × 24, the length of 1 October to 31 December.
    plant.hours = 2208;
    // Machine k gets two repairs and 10 + k hours of downtime, so every row differs.
    for (int machine = 0; machine < machines; ++machine)
        plant.machines.push_back({QString::number(machine + 1), QStringLiteral("Станок %1").arg(machine + 1),
                                  QStringLiteral("ИН-%1").arg(machine + 1), QStringLiteral("Цех 1"),
                                  downtimeOf(2, 10.0 + machine)});
    plant.months = {{"10.2026", downtimeOf(3, 30)}, {"11.2026", downtimeOf(1, 5)}};
    plant.total = downtimeOf(2 * machines, 99);
    return plant;
}

struct ReportCase {
    int machines;
    int pages; // the table's, then one for each chart
};

class ReliabilityReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReliabilityReportTest, TableOnItsPagesThenBothCharts) {
    QTemporaryDir dir;
    const QString path = dir.filePath("reliability.pdf");
    journal::testing::writeDocument(
        journal::ReliabilityReportDocument(plantOf(GetParam().machines), {QDate(2026, 10, 1), QDate(2026, 12, 31)}),
        path);
    const PdfReading pdf = PdfReading::of(path);
    EXPECT_EQ(pdf.pageSizeName, "A4");
    EXPECT_GT(pdf.pageSize.width(), pdf.pageSize.height());
    ASSERT_EQ(pdf.pages.size(), GetParam().pages);
    for (qsizetype page = 0; page < pdf.pages.size(); ++page) {
        SCOPED_TRACE(page + 1);
        EXPECT_TRUE(pdf.pages[page].contains("Надёжность оборудования за период с 01.10.2026 по 31.12.2026"));
        EXPECT_TRUE(pdf.pages[page].contains(QStringLiteral("Лист %1 из %2").arg(page + 1).arg(pdf.pages.size())));
        // page + 2 < size selects every page but the last two, which are the table pages: with 3
        // pages only page 0 is checked.
        if (page + 2 < pdf.pages.size()) {
            EXPECT_TRUE(pdf.pages[page].contains("Оборудование") && pdf.pages[page].contains("Простой, ч"));
        }
    }
    // The third page from the end is the last table page, where the total row ends the table.
    EXPECT_TRUE(pdf.pages[pdf.pages.size() - 3].contains("Итого"));
    EXPECT_TRUE(pdf.pages[pdf.pages.size() - 2].contains("Простой по оборудованию (Парето)"));
    EXPECT_TRUE(pdf.pages.last().contains("Простой по месяцам"));
    EXPECT_TRUE(pdf.pages.last().contains("11.2026"));
}

// Three machines fit on one table page. A hundred machines take four table pages, so the PDF has
// six pages with the two charts.
INSTANTIATE_TEST_SUITE_P(Plants, ReliabilityReportTest, ::testing::Values(ReportCase{3, 3}, ReportCase{100, 6}));

} // namespace
