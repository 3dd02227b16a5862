#pragma once

#include <QStringList>

namespace brl {

// `brlmb <command>`: the work of a command without any window (no display needed). Parses the
// arguments after the program's name, makes the application object itself and returns the
// exit status (ExitStatus).
int runCommandLine(int& argc, char** argv);

} // namespace brl
