#pragma once

#include "ProgramLook.h"

#include <QApplication>

namespace journal::testing {

// The windows' places and sizes were laid out for Tahoma 8 pt: a suite that checks them runs with the look the
// program sets at its start.
template <typename Fixture>
class WithProgramLook : public Fixture {
protected:
    static void SetUpTestSuite() { applyProgramLook(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
};

} // namespace journal::testing
