/*
 * A modal dialog that asks for a date range, with two calendar pickers in the regional date
 * format, Ok and Cancel buttons, and both dates starting on the current month so far. The
 * overridden accept keeps the dialog open while the start is later than the end. So on the Ok path
 * exec returns Accepted only with from not after to. ask runs the dialog and returns the pickers'
 * period, or nothing if the dialog was not accepted.
 */
#include "PeriodDialog.h"

#include "MessageSink.h"
#include "RegionalFormats.h"
#include "ReliabilityRequest.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>

PeriodDialog::PeriodDialog(QWidget* parent)
    : QDialog(parent)
    , fFrom(new QDateEdit(this))
    , fTo(new QDateEdit(this)) {
    setWindowTitle(QStringLiteral("Журнал за период"));
    const journal::ReportPeriod month = journal::currentMonthSoFar(QDate::currentDate());
    fFrom->setObjectName(QStringLiteral("FromDate"));
    fTo->setObjectName(QStringLiteral("ToDate"));
    // Both pickers share the display format and popup setting, so the two always show dates alike.
    for (QDateEdit* picker : {fFrom, fTo}) {
        picker->setDisplayFormat(journal::RegionalFormats::dateFormat());
        picker->setCalendarPopup(true);
    }
    fFrom->setDate(month.from);
    fTo->setDate(month.to);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PeriodDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PeriodDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("С"), fFrom);
    form->addRow(QStringLiteral("По"), fTo);
    form->addRow(buttons);
}

journal::ReportPeriod PeriodDialog::period() const {
    return {fFrom->date(), fTo->date()};
}

void PeriodDialog::accept() {
    // Equal dates pass, so a one-day period is accepted. Only a start strictly after the end shows
    // the message and returns without closing.
    if (fFrom->date() > fTo->date()) {
        journal::messageSink().View(journal::kPeriodReversedMessage, false);
        return;
    }
    QDialog::accept();
}

// The dialog lives on the stack for one exec, so period is read before it is destroyed.
std::optional<journal::ReportPeriod> PeriodDialog::ask(QWidget* parent) {
    PeriodDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.period();
}
