#pragma once

#include <memory>

class TForm1;

namespace journal {

// Creates the program's eleven windows hidden, in the order TForm1 to TForm11, then the reliability window. The
// journal window, created first, is the main window and owns the others.
std::unique_ptr<TForm1> createProgramWindows();

} // namespace journal
