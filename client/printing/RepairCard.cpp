/*
 * Paints a repair card on a single page. CardWriter keeps a running top: each heading, field and
 * signature draws at that top and then moves it down by the height it used.
 * RepairCardDocument::paint calls these in a fixed order, from the heading to two signature
 * blocks, with no page break. Progress is heard once, at the end.
 */
#include "RepairCard.h"

#include "DocumentFont.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

namespace journal {
namespace {

// Labels wrap in 142 points, keeping an 8-point gap before the values, which start at 150.
constexpr qreal kLabelWidth = 150;
constexpr qreal kFieldGap = 7;
constexpr int kWrap = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

// Paints fields top-down: a label on the left, its value wrapped on the right.
class CardWriter final {
public:
    CardWriter(QPainter& painter, qreal width)
        : fPainter(painter)
        , fWidth(width) {}

    qreal top() const { return fTop; }
    void skip(qreal height) { fTop += height; }

    // A centred, bold heading in 16 points, then 14 points of space before the first field.
    void heading(const QString& text) {
        fPainter.setFont(documentFont(16, true));
        fTop += drawWrapped(QRectF(0, fTop, fWidth, 0), Qt::AlignHCenter | Qt::TextWordWrap, text) + 14;
    }

    // The field takes the height of the taller of its label and value. An empty value prints as a
    // dash.
    void field(const QString& label, const QString& value) {
        fPainter.setFont(documentFont(10, true));
        const qreal labelHeight = drawWrapped(QRectF(0, fTop, kLabelWidth - 8, 0), kWrap, label);
        fPainter.setFont(documentFont(10));
        const qreal valueHeight = drawWrapped(QRectF(kLabelWidth, fTop, fWidth - kLabelWidth, 0), kWrap,
                                              value.isEmpty() ? QStringLiteral("—") : value);
        fTop += std::max(labelHeight, valueHeight) + kFieldGap;
    }

    // «Ремонт выполнил»: lines for the signature, its transcript and the date, each captioned below.
    void signature(const QString& label) {
        fPainter.setFont(documentFont(10, true));
        // The baseline is set one ascent below the top, so the label's top sits at fTop.
        fPainter.drawText(QPointF(0, fTop + QFontMetricsF(fPainter.font()).ascent()), label);
        // Leaves 40 points of space above the lines for writing the signature.
        fTop += 40;
        const struct {
            qreal left;
            qreal width;
            const char* caption;
        } blanks[] = {{0, 140, "подпись"}, {160, 230, "расшифровка подписи"}, {410, fWidth - 410, "дата"}};
        fPainter.setFont(documentFont(8));
        for (const auto& blank : blanks) {
            fPainter.drawLine(QPointF(blank.left, fTop), QPointF(blank.left + blank.width, fTop));
            fPainter.drawText(QRectF(blank.left, fTop + 2, blank.width, 14), Qt::AlignHCenter | Qt::AlignTop,
                              QStringLiteral("(%1)").arg(QString::fromUtf8(blank.caption)));
        }
        // Covers the caption box, which sits 2 points down and is 14 tall, and leaves space after
        // it.
        fTop += 34;
    }

private:
    // Measures the wrapped height in an unbounded rectangle, then draws in a rectangle of exactly
    // that height. The result moves fTop on. The height of `place` is ignored.
    qreal drawWrapped(const QRectF& place, int flags, const QString& text) {
        const QRectF needed = fPainter.boundingRect(QRectF(place.topLeft(), QSizeF(place.width(), 1e6)), flags, text);
        fPainter.drawText(QRectF(place.topLeft(), QSizeF(place.width(), needed.height())), flags, text);
        return needed.height();
    }

    QPainter& fPainter;
    qreal fWidth;
    qreal fTop = 0;
};

// One line per member, adding " — " and the profession when it is known. The newlines make the
// field wrap each member onto a line of their own.
QString crewText(const std::vector<CrewMember>& crew) {
    QStringList lines;
    for (const CrewMember& member : crew)
        lines.append(member.profession.isEmpty() ? member.name
                                                 : member.name + QStringLiteral(" — ") + member.profession);
    return lines.join(u'\n');
}

} // namespace

RepairCardDocument::RepairCardDocument(RepairCard card)
    : fCard(std::move(card)) {}

QPageLayout RepairCardDocument::pageLayout() const {
    return a4Layout(QPageLayout::Portrait);
}

QString RepairCardDocument::title() const {
    return QStringLiteral("Карточка ремонта № %1").arg(fCard.number);
}

bool RepairCardDocument::paint(QPagedPaintDevice&, QPainter& painter, const DocumentProgress& progress) const {
    // Only the width is used. Nothing checks the height, so the card relies on its content fitting
    // one page.
    const qreal width = pageLayout().paintRect(QPageLayout::Point).width();
    CardWriter card(painter, width);
    card.heading(title());
    card.field(QStringLiteral("Оборудование"), fCard.machine);
    card.field(QStringLiteral("Инвентарный номер"), fCard.inventory);
    card.field(QStringLiteral("Цех (корпус)"), fCard.workshop);
    card.field(QStringLiteral("Описание ремонта"), fCard.description);
    card.field(QStringLiteral("Ремонтники"), crewText(fCard.crew));
    card.field(QStringLiteral("Начало ремонта"), fCard.start);
    card.field(QStringLiteral("Конец ремонта"), fCard.finish.isEmpty() ? QStringLiteral("не закончен") : fCard.finish);
    card.field(QStringLiteral("Продолжительность, ч"),
               fCard.hours ? QLocale::system().toString(*fCard.hours, 'f', 2) : QString());
    card.skip(30);
    card.signature(QStringLiteral("Ремонт выполнил"));
    card.skip(16);
    card.signature(QStringLiteral("Ремонт принял"));
    // Progress is heard only at the end, and its answer is the result.
    return progress(1);
}

} // namespace journal
