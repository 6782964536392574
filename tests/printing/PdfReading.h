#pragma once

#include "PagedDocument.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

namespace journal::testing {

struct PdfFont {
    QString name;
    bool embedded = false;
};

// A PDF as poppler-utils read it: the text of each page as `pdftotext -layout` lays it out, the fonts as
// `pdffonts` lists them and the page size as `pdfinfo` gives it, in points.
struct PdfReading {
    QStringList pages;
    std::vector<PdfFont> fonts;
    QSizeF pageSize;
    QString pageSizeName; // "A4" when poppler recognises it

    static PdfReading of(const QString& path);
};

// Writes the document as PDF into `path`, failing the test when it does not.
void writeDocument(const PagedDocument& document, const QString& path);

} // namespace journal::testing
