#pragma once

#include "PagedDocument.h"

#include <QString>
#include <optional>
#include <vector>

namespace journal {

struct CrewMember {
    QString name;       // surname, name and patronymic
    QString profession; // empty when unknown
};

// One journal record as its card prints it.
struct RepairCard {
    QString number;
    QString machine;
    QString inventory; // empty when unknown
    QString workshop;
    QString description;
    std::vector<CrewMember> crew;
    QString start;
    QString finish;              // empty while the repair goes on
    std::optional<double> hours; // none while the repair goes on
};

// «Карточка ремонта» on one A4 portrait page (a description holds at most 1,000 characters), with the lines to
// sign for the repair done and accepted.
class RepairCardDocument final : public PagedDocument {
public:
    explicit RepairCardDocument(RepairCard card);

    QPageLayout pageLayout() const override;
    QString title() const override;
    bool paint(QPagedPaintDevice& device, QPainter& painter, const DocumentProgress& progress) const override;

private:
    RepairCard fCard;
};

} // namespace journal
