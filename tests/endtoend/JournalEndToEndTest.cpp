/*
 * Drives the journal's windows against a server harness backed by SQLite. The constructor seeds
 * the harness with one workshop, two machines and two repairmen. The tests also send commands to
 * the harness directly, including from a second address, to set up state the windows then meet.
 * The helpers choose the first machine and repairman in the editor and replace its description by
 * typing.
 */
#include "ChannelSettingsForTesting.h"
#include "KeyboardInput.h"
#include "MessageBoxCloser.h"
#include "NamedControls.h"
#include "ProgramWindows.h"
#include "QStringPrinter.h"
#include "ServerHarness.h"
#include "Unit1.h"
#include "Unit11.h"
#include "Unit8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using journal::testing::MessageBoxCloser;

// The journal kept from start to end through its windows, on the real server and database.
class JournalEndToEndTest : public ::testing::Test, public journal::testing::NamedControls {
protected:
    JournalEndToEndTest() {
        const std::string workshop = server.addWorkshop();
        server.addMachine(workshop, "Пресс гидравлический", "П-7");
        server.addMachine(workshop, "Станок 16К20", "ТС-1");
        server.addRepairman("Иванов", "Пётр", "Слесарь");
        server.addRepairman("Петров", "Олег", "Электромонтёр");
        // The channel settings are set before the windows are created, pointing them at the
        // harness's URL and authority.
        journal::testing::setChannelSettings({server.url(), server.authority().string(), 60000});
        form1 = journal::createProgramWindows();
        form1->show();
    }

    TForm8* editor() const { return form1->findChild<TForm8*>(); }
    void chooseFirstMachineAndRepairman() {
        auto* machines = child<QComboBox>(editor(), "ComboBox1");
        // Focus goes to the combo so that the Down key reaches it, which moves the choice to the
        // first entry.
        machines->setFocus();
        QTest::keyClick(machines, Qt::Key_Down);
        auto* repairmen = child<QListWidget>(editor(), "ListBox1");
        // Clicks the centre of the first item's rectangle inside the viewport, as a mouse user
        // would.
        QTest::mouseClick(repairmen->viewport(), Qt::LeftButton, {},
                          repairmen->visualItemRect(repairmen->item(0)).center());
    }
    void replaceDescription(const QString& text) {
        auto* memo = child<QPlainTextEdit>(editor(), "Memo1");
        memo->setFocus();
        // Selecting everything first makes the typed text replace the whole description.
        memo->selectAll();
        journal::testing::typeText(memo, text);
    }

    journal::testing::ServerHarness server{journal::testing::Backend::Sqlite};
    std::unique_ptr<TForm1> form1;
};

TEST_F(JournalEndToEndTest, AddEditViewAndDeleteARecord) {
    // No service records are seeded, so the journal starts empty.
    ASSERT_EQ(gridRows(form1.get()), 0);

    click(form1.get(), "BitBtn4");
    ASSERT_TRUE(editor()->isVisible());
    ASSERT_EQ(child<QComboBox>(editor(), "ComboBox1")->count(), 2);
    chooseFirstMachineAndRepairman();
    replaceDescription("Замена уплотнений");
    click(editor(), "BitBtn1");

    // A closed editor and one grid row show that the save was accepted.
    ASSERT_FALSE(editor()->isVisible()) << "the server took the record";
    ASSERT_EQ(gridRows(form1.get()), 1);
    // Entry 0 is the machine chosen by the helper, and the grid's column 1 must show it.
    const QString machine = child<QComboBox>(editor(), "ComboBox1")->itemText(0);
    EXPECT_EQ(gridText(form1.get(), 0, 1), machine);
    EXPECT_TRUE(gridText(form1.get(), 0, 3).contains("Замена уплотнений")) << gridText(form1.get(), 0, 3).toStdString();
    EXPECT_TRUE(gridText(form1.get(), 0, 4).contains("Иванов")) << gridText(form1.get(), 0, 4).toStdString();

    click(form1.get(), "BitBtn5");
    ASSERT_TRUE(editor()->isVisible());
    EXPECT_EQ(child<QComboBox>(editor(), "ComboBox1")->currentText(), machine);
    EXPECT_EQ(child<QPlainTextEdit>(editor(), "Memo1")->toPlainText(), "Замена уплотнений");
    EXPECT_TRUE(child<QListWidget>(editor(), "ListBox1")->item(0)->isSelected());
    replaceDescription("Замена уплотнений и манжет");
    // Ticking CheckBox1 before saving is what makes column 6 and the details' Label8 non-empty
    // below.
    QTest::mouseClick(child<QCheckBox>(editor(), "CheckBox1"), Qt::LeftButton);
    click(editor(), "BitBtn1");
    ASSERT_FALSE(editor()->isVisible());
    EXPECT_TRUE(gridText(form1.get(), 0, 3).contains("манжет")) << gridText(form1.get(), 0, 3).toStdString();
    EXPECT_FALSE(gridText(form1.get(), 0, 6).isEmpty());

    // N14 opens the details window for the selected record.
    trigger(form1.get(), "N14");
    auto* details = form1->findChild<TForm11*>();
    ASSERT_TRUE(details->isVisible());
    EXPECT_EQ(child<QLabel>(details, "Label7")->text(), machine);
    EXPECT_EQ(child<QPlainTextEdit>(details, "Memo1")->toPlainText(), "Замена уплотнений и манжет");
    EXPECT_FALSE(child<QLabel>(details, "Label8")->text().isEmpty()) << "finished now";
    click(details, "BitBtn1");

    MessageBoxCloser closer;
    // Deleting shows one information box and leaves the grid empty.
    click(form1.get(), "BitBtn6");
    ASSERT_EQ(closer.shown().size(), 1u);
    EXPECT_EQ(closer.shown()[0].caption, "Информация");
    EXPECT_EQ(gridRows(form1.get()), 0);
}

// Two workstations, one record: this one opened it, the other changed it meanwhile. The stale save is refused in the
// error box, and the editor stays open with what was typed, so that it can be copied.
TEST_F(JournalEndToEndTest, AStaleSaveIsRefusedAndTheEditorKeepsWhatWasTyped) {
    click(form1.get(), "BitBtn4");
    chooseFirstMachineAndRepairman();
    replaceDescription("Замена уплотнений");
    click(editor(), "BitBtn1");
    ASSERT_EQ(gridRows(form1.get()), 1);
    // The record's Id is read straight from the server's all_service answer, not from the grid.
    const nlohmann::json record = server.send({{"command", "all_service"}}).at("data").at(0);
    const std::string id = record.at("Id");
    click(form1.get(), "BitBtn5");
    ASSERT_TRUE(editor()->isVisible());

    const std::string other = "127.0.0.2";
    // The second address first takes the record with uid_service, then edits it.
    ASSERT_TRUE(server.sendFrom(other, {{"command", "uid_service"}, {"id_service", id}}).contains("success"));
    // A save command for the first machine is built, then turned into an edit of the same record
    // with a different description.
    nlohmann::json edit = journal::testing::ServerHarness::saveServiceCommand(
        server.send({{"command", "all_machine"}}).at("data").at("machine").at(0).at("Id"), {}, "10.03.2024",
        std::nullopt);
    edit["command"] = "edit_service";
    edit["id_service"] = id;
    edit["description_service"] = "Правка с другого места";
    ASSERT_TRUE(server.sendFrom(other, edit).contains("success"));

    replaceDescription("Моя правка");
    MessageBoxCloser closer;
    click(editor(), "BitBtn1");

    ASSERT_EQ(closer.shown().size(), 1u);
    // The refusal must name the other workstation's address.
    EXPECT_TRUE(closer.shown()[0].text.contains("изменена на другом рабочем месте (127.0.0.2, "))
        << closer.shown()[0].text.toStdString();
    EXPECT_TRUE(editor()->isVisible());
    // The typed text must survive the refusal, so it can still be copied.
    EXPECT_EQ(child<QPlainTextEdit>(editor(), "Memo1")->toPlainText(), "Моя правка");
}

} // namespace
