#pragma once

#include "PagedDocument.h"

#include <QString>

class QPagedPaintDevice;

namespace journal {

enum class OutputEnd { Done, Cancelled, Failed };

// Paints the document onto a printer or a PDF writer in the document's page layout.
OutputEnd paintDocument(QPagedPaintDevice& device, const PagedDocument& document, const DocumentProgress& progress);

struct PdfOutcome {
    OutputEnd end = OutputEnd::Done;
    QString message; // why it failed, for the error box
};

// Writes the document as PDF into a file beside `path` and puts it in place of `path` only when whole: a
// cancelled or failed document leaves an existing file as it was.
PdfOutcome writePdf(const QString& path, const PagedDocument& document, const DocumentProgress& progress);

} // namespace journal
