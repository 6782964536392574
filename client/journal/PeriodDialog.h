#pragma once

#include "ReportPeriod.h"

#include <QDialog>
#include <optional>

class QDateEdit;

// Asks the period of the journal to print: two date pickers, the current month so far to begin with.
class PeriodDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PeriodDialog)
public:
    explicit PeriodDialog(QWidget* parent);

    journal::ReportPeriod period() const;
    // A reversed period is a message, and the dialog stays for the user to mend it.
    void accept() override;

    // The chosen period; none when the user closed the dialog.
    static std::optional<journal::ReportPeriod> ask(QWidget* parent);

private:
    QDateEdit* fFrom;
    QDateEdit* fTo;
};
