/*
 * Paints a paged document onto a printer or PDF device, scaled so that one unit is one point. PDFs
 * go through a save file that replaces the target only after a whole, committed write. Cancelling,
 * painter failure and exceptions each end in an OutputEnd, and the PDF path adds a message.
 */
#include "DocumentOutput.h"

#include <QDir>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <exception>

namespace journal {

QPageLayout a4Layout(QPageLayout::Orientation orientation) {
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

OutputEnd paintDocument(QPagedPaintDevice& device, const PagedDocument& document, const DocumentProgress& progress) {
    if (!device.setPageLayout(document.pageLayout()))
        return OutputEnd::Failed;
    QPainter painter;
    if (!painter.begin(&device))
        return OutputEnd::Failed;
    // A 1200 dpi writer gets 1200 / 72 ≈ 16.7 device pixels per point, so the same layout fits any
    // resolution.
    const qreal pointsToDevice = device.logicalDpiX() / 72.0;
    painter.scale(pointsToDevice, pointsToDevice);
    const bool whole = document.paint(device, painter, progress);
    // A painter that fails to end counts as Failed, even when painting was cancelled.
    return painter.end() ? (whole ? OutputEnd::Done : OutputEnd::Cancelled) : OutputEnd::Failed;
}

PdfOutcome writePdf(const QString& path, const PagedDocument& document, const DocumentProgress& progress) {
    QSaveFile file(path);
    const auto failed = [&] {
        return PdfOutcome{
            OutputEnd::Failed,
            QStringLiteral("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(path), file.errorString())};
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    OutputEnd end = OutputEnd::Failed;
    try {
        QPdfWriter writer(&file);
        writer.setTitle(document.title());
        writer.setCreator(QStringLiteral("Журнал ремонта оборудования"));
        writer.setResolution(1200);
        end = paintDocument(writer, document, progress);
    } catch (const std::exception& error) {
        return {OutputEnd::Failed, QString::fromUtf8(error.what())};
    }
    if (end == OutputEnd::Cancelled)
        return {end, QStringLiteral("Сохранение отменено: файл %1 не записан.").arg(QDir::toNativeSeparators(path))};
    // A finished paint whose commit fails still falls through to the write-error message.
    if (end == OutputEnd::Done && file.commit())
        return {};
    return failed();
}

} // namespace journal
