/*
 * Checks that saving a new repairman with every input left blank sends each field as an empty
 * string and the id as "0".
 */
#include "DirectoryFixture.h"

namespace {

using RepairmanEditorTest = DirectoryFixture;

TEST_F(RepairmanEditorTest, EmptyInputsAreSentAsEmptyStrings) {
    openFromJournal("BitBtn3", kEmptyList);
    click(windowNamed("TForm6"), "BitBtn1");
    // Drains the directory load and anything sent when the editor opened, so at(0) below is the
    // save.
    takeSent();
    answerNextRequest(R"({"success":true})");
    click(windowNamed("TForm7"), "BitBtn1");
    EXPECT_EQ(takeSent().at(0), R"({"command":"save_repairman","id_repairman":"0","surname_repairman":"",)"
                                R"("name_repairman":"","patronymic_repairman":"","profession_repairman":""})");
}

} // namespace
