#pragma once

#include "MessageBoxCloser.h"
#include "ProgramFixture.h"

#include <QAction>
#include <QTableView>
#include <string>

namespace journal {
class ActivityIndicator;
} // namespace journal

// The journal window and the windows it opens, on a scripted server.
class JournalFixture : public journal::testing::ProgramFixture {
protected:
    // Shows the journal window, whose show handler asks for the journal: `answer` replies.
    void showJournal(const std::string& answer);
    // Any journal command runs the same answer dispatch: a sort item stands in for all of them.
    void sendCommandAnswered(const std::string& answer);

    journal::ActivityIndicator* indicator() const;
};

// Two journal records, as the start-up listing brings them.
inline const std::string kTwoRecords =
    R"({"success":true,"data":[{"Id":"1","MachineTitle":"Станок","WorkshopTitle":"Цех 1","Description":"Замена ремня",)"
    R"("Repairman":"Иванов","TimeStart":"01.02.2026 08:00:00","TimeFinish":"null"},{"Id":"2"}]})";

// Record 1 as "uid_service" and "view_service" answer for it: unfinished, one repairman.
inline const std::string kRecordOneUid =
    R"({"Uid":" 1 ","Machine":"Станок","Description":"Замена ремня","Repairman":["Иванов"],)"
    R"("DateStart":"01.02.2026","TimeStart":"08:00:00","DateFinish":null,"TimeFinish":null})";
inline const std::string kRecordOneView = R"({"Machine":"Станок","Description":"Замена ремня","Repairman":["Иванов"],)"
                                          R"("DateStart":"01.02.2026","TimeStart":"08:00:00","DateFinish":null})";
