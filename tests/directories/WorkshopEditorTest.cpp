/*
 * Runs one editor check for each construction-date string. The workshop directory is opened with a
 * single row carrying that date, and the row is edited. The case is then compared with the date
 * picker's value, any error box, and the date sent on OK. An invalid shown date marks a string the
 * program cannot read: the picker falls back to today and one error box names the string. A null
 * sent then means today's date in day.month.year form.
 */
#include "DirectoryFixture.h"

#include <QDateEdit>

using journal::testing::MessageBoxCloser;

namespace {

struct DateCase {
    const char* name;
    const char* construct; // the row's AtConstruct
    QDate shown;           // invalid: today, after the message
    const char* sent;      // nullptr: today's date

    // Prints the raw date string, so a failing case shows exactly what the row carried.
    friend void PrintTo(const DateCase& c, std::ostream* out) { *out << '"' << c.construct << '"'; }
};

class WorkshopDateTest : public DirectoryFixture, public ::testing::WithParamInterface<DateCase> {};

TEST_P(WorkshopDateTest, PickerShowsTheConstructionDateAndOkSendsIt) {
    MessageBoxCloser closer;
    // The construct string is spliced into the answer as the row's AtConstruct value.
    openFromJournal("BitBtn2", std::string(R"({"success":true,"data":[{"Id":"21","Title":"Литейный","AtConstruct":")") +
                                   GetParam().construct + R"("}]})");
    QWidget* directory = windowNamed("TForm4");
    QWidget* editor = windowNamed("TForm5");
    selectGridRow(directory, 0);
    click(directory, "BitBtn2");
    ASSERT_TRUE(editor->isVisible()) << "the program goes on";

    const bool readable = GetParam().shown.isValid();
    // A readable date must appear as given. Otherwise the picker must hold the current date.
    EXPECT_EQ(child<QDateEdit>(editor, "DateTimePicker1")->date(), readable ? GetParam().shown : QDate::currentDate());
    if (readable) {
        EXPECT_TRUE(closer.shown().empty());
    } else {
        ASSERT_EQ(closer.shown().size(), 1u);
        EXPECT_EQ(closer.shown()[0].caption, "Ошибка");
        EXPECT_EQ(closer.shown()[0].text, QStringLiteral("Дата постройки корпуса «%1» не распознана: выбрана "
                                                         "сегодняшняя дата.")
                                              .arg(QString::fromUtf8(GetParam().construct)));
    }

    // Drains the load and the editor opening, so at(0) below is the edit command.
    takeSent();
    answerNextRequest(R"({"success":true})");
    click(editor, "BitBtn1");
    const std::string date =
        GetParam().sent != nullptr ? GetParam().sent : QDate::currentDate().toString("dd.MM.yyyy").toStdString();
    EXPECT_EQ(takeSent().at(0), R"({"command":"edit_workshop","id_workshop":"21","name_workshop":"Литейный",)"
                                R"("description_workshop":"","date_workshop":")" +
                                    date + R"("})");
}

// A trailing time and surrounding blanks are accepted. 29.02.2023 names no real day, since 2023 is
// not a leap year. A year-first form, trailing words and an empty string are also refused. The
// lambda names each instance after its case, such as NoSuchDay.
INSTANTIATE_TEST_SUITE_P(Dates, WorkshopDateTest,
                         ::testing::Values(DateCase{"Date", "14.05.1968", {1968, 5, 14}, "14.05.1968"},
                                           DateCase{"DateAndTime", "14.05.1968 10:30:00", {1968, 5, 14}, "14.05.1968"},
                                           DateCase{"DateAmidBlanks", " 01.09.1975 ", {1975, 9, 1}, "01.09.1975"},
                                           DateCase{"NoSuchDay", "29.02.2023", {}, nullptr},
                                           DateCase{"YearFirst", "1968-05-14", {}, nullptr},
                                           DateCase{"DateAndWords", "14.05.1968 полдень", {}, nullptr},
                                           DateCase{"Empty", "", {}, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
