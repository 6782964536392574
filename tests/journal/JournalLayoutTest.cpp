/*
 * Checks the journal window's look under WithProgramLook: control places and texts, window
 * captions and fixed sizes, the grid's columns and behaviour, menu captions and shortcuts, tab
 * order, and that no caption is cut. Most checks read the window without showing the journal. The
 * header-click test first loads kTwoRecords and then clicks a column title. The cut-caption test
 * compares each text's size hint or font width with the space its widget has.
 */
#include "JournalFixture.h"
#include "TabOrder.h"
#include "WithProgramLook.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <vector>

namespace {

using JournalLayoutTest = journal::testing::WithProgramLook<JournalFixture>;

// place is the geometry relative to the control's parent, so the buttons in GroupBox1 start again
// at x 168; text is the shown text or group title; hint is the tool tip.
struct ControlCase {
    const char* name;
    QRect place;
    QString text;
    QString hint;
};

TEST_F(JournalLayoutTest, ControlsHaveTheirPlacesAndTexts) {
    const ControlCase cases[] = {
        {"GroupBox2", {8, 0, 333, 81}, "Действия", ""},        {"BitBtn4", {15, 20, 45, 45}, "", "Добавить"},
        {"BitBtn6", {144, 20, 45, 45}, "", "Удалить"},         {"BitBtn8", {272, 20, 45, 45}, "", "Выход"},
        {"GroupBox1", {349, 0, 470, 81}, "Справочники", ""},   {"BitBtn2", {168, 20, 135, 45}, "Цеха (корпуса)", ""},
        {"BitBtn3", {320, 20, 135, 45}, "Работник (рем)", ""}, {"DBGrid1", {8, 87, 811, 255}, "", ""},
        {"ActivityIndicator1", {395, 190, 32, 32}, "", ""},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QWidget* control = child(form1.get(), c.name);
        EXPECT_EQ(control->geometry(), c.place);
        // Buttons expose "text" and group boxes "title"; taking whichever is valid checks both
        // kinds with one table.
        const QVariant text =
            control->property("text").isValid() ? control->property("text") : control->property("title");
        EXPECT_EQ(text.toString(), c.text);
        EXPECT_EQ(control->toolTip(), c.hint);
    }
}

TEST_F(JournalLayoutTest, JournalWindowHasAFixedClientAreaWithoutMaximiseBox) {
    EXPECT_EQ(form1->windowTitle(), "Ремонт оборудования");
    // The client area is 827 × 350 inside the frame and menu.
    EXPECT_EQ(form1->centralWidget()->size(), QSize(827, 350));
    // adjustSize lets layouts settle before the size limits are compared.
    form1->adjustSize();
    // Equal minimum and maximum sizes make the window impossible to resize.
    EXPECT_EQ(form1->minimumSize(), form1->maximumSize());
    EXPECT_TRUE(form1->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form1->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(JournalLayoutTest, SecondaryWindowsHaveTheirCaptionsAndFixedSizes) {
    const struct {
        const char* name;
        QString caption;
        QSize size;
    } cases[] = {
        {"TForm2", "Справочник оборудования", {899, 350}},
        {"TForm3", "", {450, 350}},
        {"TForm4", "Справочник цехов (корпусов)", {776, 350}},
        {"TForm6", "Список обслуживающего персонала", {776, 350}},
        {"TForm8", "", {450, 439}},
        {"TForm9", "Справка", {450, 350}},
        {"TForm10", "О Программе", {335, 186}},
        {"TForm11", "Подробнее о записи", {450, 439}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QWidget* window = child(form1.get(), c.name);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(window->size(), c.size);
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        // A parent makes each window belong to the journal window.
        EXPECT_EQ(window->parentWidget(), form1.get()) << "owned by the main window: no task-bar button";
    }
}

TEST_F(JournalLayoutTest, GridShowsTheJournalColumnsReadOnlyByWholeRows) {
    const QTableView* table = grid(form1.get());
    const struct {
        QString title;
        int width;
    } columns[] = {{"Id", 35},          {"Оборудование", 125},   {"Цех (корпус)", 125}, {"Описание", 130},
                   {"Ремонтники", 130}, {"Начало ремонта", 113}, {"Конец ремонта", 113}};
    // Seven columns, each with its title and width in pixels.
    ASSERT_EQ(table->model()->columnCount(), 7);
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(table->model()->headerData(column, Qt::Horizontal).toString(), columns[column].title);
        EXPECT_EQ(table->columnWidth(column), columns[column].width);
    }
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // isVisibleTo is used because the window itself is not shown in this test.
    EXPECT_TRUE(table->verticalHeader()->isVisibleTo(table));
    EXPECT_TRUE(table->horizontalHeader()->font().bold());
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
}

// Clicks 10 pixels inside the second title; the first row must stay Id 1, the current row must not
// move, and one whole row must stay selected.
TEST_F(JournalLayoutTest, ClickOnATitleChangesNeitherOrderNorRow) {
    showJournal(kTwoRecords);
    QHeaderView* titles = grid(form1.get())->horizontalHeader();
    const QModelIndex before = grid(form1.get())->currentIndex();
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(1) + 10, titles->height() / 2));
    EXPECT_EQ(gridText(form1.get(), 0, 0), "1");
    EXPECT_EQ(grid(form1.get())->currentIndex().row(), before.row());
    EXPECT_EQ(grid(form1.get())->selectionModel()->selectedRows().size(), 1);
}

TEST_F(JournalLayoutTest, MenuItemsHaveTheirCaptionsAndApplicationWideShortcuts) {
    const struct {
        const char* name;
        QString caption;
        QString shortcut;
    } items[] = {
        {"N5", "Выход", "Ctrl+Q"},          {"N6", "Оборудование", ""},       {"N9", "Добавить", "Ctrl+A"},
        {"N10", "Редактировать", "Ctrl+E"}, {"N11", "Удалить", "Ctrl+D"},     {"N12", "Информация", "Ctrl+H"},
        {"N13", "О программе", "Ctrl+O"},   {"N14", "Показать подробно", ""}, {"N33", "С ранней даты", ""},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.name);
        const QAction* action = child<QAction>(form1.get(), item.name);
        EXPECT_EQ(action->text(), item.caption);
        EXPECT_EQ(action->shortcut(), QKeySequence(item.shortcut));
        // Only items with a shortcut must have it work in every window; items without one skip the
        // check.
        if (!item.shortcut.isEmpty()) {
            EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut);
        }
    }
    EXPECT_EQ(child<QMenu>(form1.get(), "N15")->title(), "Сортировка полей");
    // The sort menu holds 6 actions.
    EXPECT_EQ(child<QMenu>(form1.get(), "N15")->actions().size(), 6);
}

TEST_F(JournalLayoutTest, TabGoesThroughTheDirectoriesThenTheActionsThenTheGrid) {
    // Tab starts at BitBtn1 and passes the buttons in number order before reaching the grid.
    EXPECT_EQ(journal::testing::tabOrder(child(form1.get(), "BitBtn1")),
              (std::vector<QString>{"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6", "BitBtn7",
                                    "BitBtn8", "DBGrid1"}));
}

TEST_F(JournalLayoutTest, NoCaptionIsCut) {
    for (const QPushButton* button : form1->findChildren<QPushButton*>()) {
        // Buttons showing a picture alone are skipped: they have no text to cut.
        if (button->text().isEmpty())
            continue; // a picture alone: nothing to cut
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_LE(button->sizeHint().width(), button->width());
        EXPECT_LE(button->sizeHint().height(), button->height());
    }
    for (const QGroupBox* box : form1->findChildren<QGroupBox*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        // 16 pixels are left for the group box's frame around its title.
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->title()) + 16, box->width());
    }
    const QHeaderView* titles = grid(form1.get())->horizontalHeader();
    for (int column = 0; column < titles->count(); ++column) {
        SCOPED_TRACE(column);
        const QString title = grid(form1.get())->model()->headerData(column, Qt::Horizontal).toString();
        // 8 pixels are left for the title's margins within its column.
        EXPECT_LE(titles->fontMetrics().horizontalAdvance(title) + 8, titles->sectionSize(column));
    }
}

} // namespace
