/*
 * Puts a paged document on paper or into a PDF, behind a progress window that can stop it. The
 * preview paints through printDocument, and its save action goes through saveDocumentAs, which
 * asks for a path and hands it to saveDocument. saveDocument asks before replacing a file. Each
 * path ends in true or false and at most one message.
 */
#include "PaperOutput.h"

#include "DocumentOutput.h"
#include "MessageSink.h"
#include "QuestionBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QToolBar>
#include <exception>

namespace journal {
namespace {

// The dialog's range: a progress fraction from 0 to 1 becomes 0 to 1000, so 0.25 shows as 250.
constexpr int kProgressSteps = 1000;

// Shows how far a document is once it takes longer than half a second, and lets the user stop it; the window
// keeps answering between pages.
class ProgressWindow final {
public:
    ProgressWindow(QWidget* parent, const QString& title)
        : fDialog(title, QStringLiteral("Отмена"), 0, kProgressSteps, parent) {
        fDialog.setWindowTitle(QStringLiteral("Подготовка документа"));
        fDialog.setWindowModality(Qt::WindowModal);
        fDialog.setMinimumDuration(500);
        fDialog.setValue(0);
    }

    DocumentProgress progress() {
        // Each call moves the bar and lets pending events run, so the window repaints and a cancel
        // click is seen. It returns false once the user has cancelled, telling the painting to
        // stop.
        return [this](double done) {
            fDialog.setValue(static_cast<int>(done * kProgressSteps));
            QApplication::processEvents();
            return !fDialog.wasCanceled();
        };
    }

private:
    QProgressDialog fDialog;
};

} // namespace

bool printDocument(QWidget* parent, QPrinter& printer, const PagedDocument& document) {
    printer.setDocName(document.title());
    OutputEnd end = OutputEnd::Failed;
    try {
        // Made inside the try, so the progress window is already closed when any message below
        // appears.
        ProgressWindow window(parent, document.title());
        end = paintDocument(printer, document, window.progress());
    } catch (const std::exception& error) {
        messageSink().View(QString::fromUtf8(error.what()), false);
        return false;
    }
    // Cancellation is checked first, and the print run is aborted before the message.
    if (end == OutputEnd::Cancelled) {
        printer.abort();
        messageSink().View(kPrintCancelledMessage, false);
    } else if (end == OutputEnd::Failed || printer.printerState() == QPrinter::Error) {
        messageSink().View(kPrintFailedMessage, false);
    } else if (printer.printerState() == QPrinter::Aborted) {
        messageSink().View(kPrintCancelledMessage, false);
    } else {
        return true;
    }
    return false;
}

void previewDocument(QWidget* parent, const PagedDocument& document, const QString& fileName) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(document.pageLayout());
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(document.title());
    // Every repaint of the preview goes through printDocument. The captured references stay valid
    // because exec() blocks until the dialog closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter* shown) { printDocument(&preview, *shown, document); });
    // The save action is added only when the dialog's toolbar is found; without it, the preview
    // still works.
    if (auto* tools = preview.findChild<QToolBar*>()) {
        QAction* save = tools->addAction(QStringLiteral("Сохранить в PDF…"));
        save->setObjectName(QStringLiteral("SavePdfAction"));
        QObject::connect(save, &QAction::triggered, &preview, [&] { saveDocumentAs(&preview, document, fileName); });
    }
    preview.exec();
}

void saveDocumentAs(QWidget* parent, const PagedDocument& document, const QString& fileName) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The question before replacing a file is ours, the same on every desktop.
    const QString path = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Сохранить в PDF"), QDir(folder).filePath(fileName),
        QStringLiteral("Документ PDF (*.pdf)"), nullptr, QFileDialog::DontConfirmOverwrite);
    // An empty path means the dialog was cancelled, and nothing is saved.
    if (!path.isEmpty())
        saveDocument(parent, document, path);
}

bool saveDocument(QWidget* parent, const PagedDocument& document, const QString& path) {
    // Declining the replacement returns false and shows no message.
    if (QFileInfo::exists(path) &&
        !confirmReplacing(parent,
                          QStringLiteral("Файл %1 уже есть. Заменить его?").arg(QDir::toNativeSeparators(path))))
        return false;
    ProgressWindow window(parent, document.title());
    const PdfOutcome outcome = writePdf(path, document, window.progress());
    // Any end but Done, cancellation included, shows writePdf's own message.
    if (outcome.end != OutputEnd::Done)
        messageSink().View(outcome.message, false);
    return outcome.end == OutputEnd::Done;
}

} // namespace journal
