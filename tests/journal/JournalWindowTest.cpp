/*
 * Drives the journal's main window through the fixture and checks several behaviours: Ctrl
 * shortcuts pressed in another window, the ways the program exits, the order in which one dialog
 * closes before another shows, re-centring of a reopened window, and which trigger opens which
 * window. A last test renders the activity indicator to see whether it paints. Each
 * JournalWindowTest starts with the two-record journal shown and an empty-object default reply.
 * The parameterised suites reuse that setup through WithParamInterface. The EXPECT_EXIT tests run
 * their exiting steps in a gtest death-test child process.
 */
#include "ActivityIndicator.h"
#include "JournalFixture.h"
#include "Unit10.h"
#include "Unit11.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit9.h"

#include <QEvent>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <ostream>
#include <vector>

namespace {

class JournalWindowTest : public JournalFixture {
protected:
    JournalWindowTest() {
        showJournal(kTwoRecords);
        // Opening a directory asks for its list; these tests leave it unanswered.
        journal::testing::Reply unanswered;
        unanswered.body = "{}";
        server.setDefaultReply(unanswered);
    }

    // Makes this widget the active window, so that a following key click arrives while a window
    // other than the journal has focus. The wait fails the test if activation never happens.
    void activate(QWidget* widget) {
        widget->show();
        widget->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
    }
};

// Pairs the key pressed with Ctrl and the object name of the window that must become visible.
struct ShortcutCase {
    Qt::Key key;
    const char* shows;

    // Qt's letter keys have the codes of upper-case ASCII letters, so Key_H prints as "Ctrl+H".
    friend void PrintTo(const ShortcutCase& c, std::ostream* out) { *out << "Ctrl+" << char(c.key); }
};

class JournalShortcutTest : public JournalWindowTest, public ::testing::WithParamInterface<ShortcutCase> {};

// The key is clicked in TForm11, not in the journal. The target is then looked up among form1's
// children. QTRY_VERIFY polls until the target becomes visible or the wait times out.
TEST_P(JournalShortcutTest, CtrlShortcutActsFromAnotherActiveWindow) {
    activate(window<TForm11>());
    QTest::keyClick(window<TForm11>(), GetParam().key, Qt::ControlModifier);
    QTRY_VERIFY(form1->findChild<QWidget*>(GetParam().shows)->isVisible());
}

// The generator names each case after the window it shows, e.g. a suffix of TForm9 or TForm10.
INSTANTIATE_TEST_SUITE_P(Keys, JournalShortcutTest,
                         ::testing::Values(ShortcutCase{Qt::Key_H, "TForm9"}, ShortcutCase{Qt::Key_O, "TForm10"}),
                         [](const auto& info) { return std::string(info.param.shows); });

TEST_F(JournalWindowTest, CtrlQFromAnotherWindowEndsTheProgramAtOnce) {
    // The block runs in the death-test child. processEvents delivers whatever the shortcut queued.
    // If the process is still alive, abort ends it by a signal, so only a real exit with code 0
    // passes.
    EXPECT_EXIT(
        {
            activate(window<TForm9>());
            QTest::keyClick(window<TForm9>(), Qt::Key_Q, Qt::ControlModifier);
            QCoreApplication::processEvents();
            std::abort(); // not reached when the shortcut worked
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(JournalWindowTest, ExitButtonEndsTheProgramWithCodeZero) {
    // The click itself must end the process with code 0 before abort is reached.
    EXPECT_EXIT(click(form1.get(), "BitBtn8"); std::abort(), ::testing::ExitedWithCode(0), "");
}

// Records when windows close and show.
class EventLog final : public QObject {
public:
    // Returning false lets every event still reach the watched window. Only Close and Show are
    // logged, as the object name followed by " closed" or " shown".
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close || event->type() == QEvent::Show)
            entries.push_back(watched->objectName() + (event->type() == QEvent::Close ? " closed" : " shown"));
        return false;
    }
    std::vector<QString> entries;
};

TEST_F(JournalWindowTest, CloseAndOpenDialogsClosesTheParentBeforeShowingTheChild) {
    auto* directory = window<TForm2>();
    auto* editor = window<TForm3>();
    directory->show();
    EventLog log;
    // The filter is installed after the directory is already shown, so that first Show is not
    // logged. The log can therefore hold only what closeAndOpenDialogs caused.
    directory->installEventFilter(&log);
    editor->installEventFilter(&log);

    form1->closeAndOpenDialogs(directory, editor);

    EXPECT_EQ(log.entries, (std::vector<QString>{"TForm2 closed", "TForm3 shown"}));
    EXPECT_FALSE(directory->isVisible());
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(JournalWindowTest, SecondaryWindowOpensCentredOverTheJournalAgainAfterBeingMoved) {
    auto* help = window<TForm9>();
    click(form1.get(), "BitBtn7");
    ASSERT_TRUE(help->isVisible());
    // The move puts the window 300 by 200 from the journal's corner, far from centred, so a
    // reopening that kept this position would fail the final check.
    help->move(form1->frameGeometry().topLeft() + QPoint(300, 200));
    help->close();
    ASSERT_FALSE(help->isVisible()) << "closing only hides";

    click(form1.get(), "BitBtn7");
    const QPoint offset = help->frameGeometry().center() - form1->frameGeometry().center();
    // A Manhattan distance of at most 2 allows for rounding of the centres; an offset of (1,1)
    // passes.
    EXPECT_LE(offset.manhattanLength(), 2);
}

TEST_F(JournalWindowTest, ClosingTheJournalEndsTheMessageLoopWithCodeZeroEvenWithOthersOpen) {
    click(form1.get(), "BitBtn7");
    // Both calls are queued so that they run inside exec. The close comes on the first pass, and
    // the 5000 ms timer exits with 1 only if the loop is still running by then. TForm9 stays open
    // throughout, so a return of 0 shows that closing the journal alone ends the loop.
    QTimer::singleShot(0, form1.get(), &QWidget::close);
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); }); // the loop did not end
    EXPECT_EQ(QApplication::exec(), 0);
}

struct OpeningCase {
    const char* trigger;
    const char* opens;

    friend void PrintTo(const OpeningCase& c, std::ostream* out) { *out << c.trigger << " opens " << c.opens; }
};

class JournalOpeningTest : public JournalWindowTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(JournalOpeningTest, TriggerOpensItsWindow) {
    // Each window has a button trigger (BitBtn…) and a menu trigger (N…), and clickOrTrigger takes
    // either kind by object name.
    clickOrTrigger(form1.get(), GetParam().trigger);
    EXPECT_TRUE(form1->findChild<QWidget*>(GetParam().opens)->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Triggers, JournalOpeningTest,
                         ::testing::Values(OpeningCase{"BitBtn1", "TForm2"}, OpeningCase{"N6", "TForm2"},
                                           OpeningCase{"BitBtn2", "TForm4"}, OpeningCase{"N7", "TForm4"},
                                           OpeningCase{"BitBtn3", "TForm6"}, OpeningCase{"N8", "TForm6"},
                                           OpeningCase{"BitBtn7", "TForm9"}, OpeningCase{"N12", "TForm9"},
                                           OpeningCase{"N13", "TForm10"}),
                         [](const auto& info) { return std::string(info.param.trigger); });

} // namespace

namespace {

// Renders the widget and its children onto a fully transparent image. It returns true at the first
// pixel with non-zero alpha, so false means nothing at all was painted. A zero-sized widget gives
// an empty image and false.
bool drawsAnything(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

TEST(ActivityIndicatorTest, DrawsItsRingOnlyWhileAnimating) {
    QWidget parent;
    journal::ActivityIndicator indicator(&parent);
    indicator.resize(32, 32);
    // The indicator animates from construction, with no start call. After stop it must leave every
    // pixel transparent.
    EXPECT_TRUE(indicator.isAnimating());
    EXPECT_TRUE(drawsAnything(indicator));
    indicator.stop();
    EXPECT_FALSE(drawsAnything(indicator));
}

} // namespace
