#pragma once

#include <QPageLayout>
#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace journal {

// Hears how far a document is, 0 to 1, between its pages and every few hundred rows it measures; answers false
// to stop it.
using DocumentProgress = std::function<bool(double done)>;

// A document laid out page by page, in points from the top left corner of the page's printable area.
class PagedDocument {
public:
    virtual ~PagedDocument() = default;

    virtual QPageLayout pageLayout() const = 0;
    // Title of the PDF and of the print job.
    virtual QString title() const = 0;
    // Paints every page with a painter active on the device and scaled to points. False when `progress` stopped it.
    virtual bool paint(QPagedPaintDevice& device, QPainter& painter, const DocumentProgress& progress) const = 0;

protected:
    PagedDocument() = default;
    PagedDocument(const PagedDocument&) = default;
    PagedDocument& operator=(const PagedDocument&) = default;
};

// A4 with margins of 15 mm.
QPageLayout a4Layout(QPageLayout::Orientation orientation);

} // namespace journal
