/*
 * Reads a written PDF back by running poppler's pdftotext, pdffonts and pdfinfo and parsing their
 * output into a PdfReading; writeDocument wraps writePdf for tests that only need the file on
 * disk.
 */
#include "PdfReading.h"

#include "DocumentOutput.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace journal::testing {
namespace {

// Waits up to 60 s. A timeout or a non-zero exit is recorded as a test failure with the tool's
// stderr, but whatever reached stdout is still returned and parsed.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished && process.exitCode() == 0)
        << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::vector<PdfFont> fontsOf(const QString& listing) {
    // name type encoding emb sub uni object ID, under a line of dashes; the type may hold a space.
    std::vector<PdfFont> fonts;
    const QStringList lines = listing.split(u'\n', Qt::SkipEmptyParts);
    // Starts at 2 to skip the column titles and the line of dashes.
    for (qsizetype line = 2; line < lines.size(); ++line) {
        const QStringList words = lines[line].split(u' ', Qt::SkipEmptyParts);
        // Words are counted from the end because the type may be two words and the object ID is
        // two numbers: "DejaVuSans CID TrueType Identity-H yes yes yes 9 0" is 9 words, and
        // words[9 - 5] is the emb column.
        if (words.size() >= 7)
            fonts.push_back({words.first(), words[words.size() - 5] == "yes"});
    }
    return fonts;
}

} // namespace

PdfReading PdfReading::of(const QString& path) {
    PdfReading reading;
    reading.pages = run("pdftotext", {"-layout", path, "-"}).split(u'\f');
    if (!reading.pages.isEmpty() && reading.pages.last().trimmed().isEmpty())
        reading.pages.removeLast(); // after the last page's form feed
    reading.fonts = fontsOf(run("pdffonts", {path}));
    // Captures the width and height in points and an optional paper name in parentheses; without a
    // match both numbers read as 0 and the name stays empty.
    static const QRegularExpression size(R"(Page size:\s+([\d.]+) x ([\d.]+) pts(?: \((\w+)\))?)");
    const QRegularExpressionMatch match = size.match(run("pdfinfo", {path}));
    EXPECT_TRUE(match.hasMatch());
    reading.pageSize = QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
    reading.pageSizeName = match.captured(3);
    return reading;
}

void writeDocument(const PagedDocument& document, const QString& path) {
    const PdfOutcome outcome = writePdf(path, document, [](double) { return true; });
    // ASSERT in a helper returns only from the helper, so the calling test goes on after a failed
    // write.
    ASSERT_EQ(outcome.end, OutputEnd::Done) << outcome.message.toStdString();
}

} // namespace journal::testing
