#pragma once

#include "PagedDocument.h"

#include <QString>

class QPrinter;
class QWidget;

namespace journal {

// How the windows put a document on paper. Every failure and cancellation is a message in the message sink;
// the window and its data stay as they were.

// The preview, from which the user prints the document or saves it as PDF (`fileName` is the file offered).
void previewDocument(QWidget* parent, const PagedDocument& document, const QString& fileName);

// Asks for a PDF file, offering `fileName` in the user's documents, and saves the document there.
void saveDocumentAs(QWidget* parent, const PagedDocument& document, const QString& fileName);

// Saves the document as PDF at `path`, asking first when a file is there. True when saved.
bool saveDocument(QWidget* parent, const PagedDocument& document, const QString& path);

// Paints the document onto the printer. True when it printed whole.
bool printDocument(QWidget* parent, QPrinter& printer, const PagedDocument& document);

inline const QString kPrintCancelledMessage = QStringLiteral("Печать отменена: документ не напечатан.");
inline const QString kPrintFailedMessage =
    QStringLiteral("Принтер сообщил об ошибке: документ не напечатан. Проверьте принтер и напечатайте снова.");

} // namespace journal
