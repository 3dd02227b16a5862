#pragma once

class QString;
class QWidget;

namespace brl {

// The help book shipped beside the program (ProgramDir + "help/"). Context numbers map to
// topics through help/contexts.txt ("number=page.html" lines); context 0 is the contents page.
// Every window's Help button (and F1 inside it) calls showHelpContext with its number.
// The folder of the help book, ending in '/'; the program file's folder + "help/" unless set.
void setHelpFolder(const QString& folder);
void showHelpContext(int context, QWidget* parent = nullptr);
void showHelpContents(QWidget* parent = nullptr);
void showHelpSearch(QWidget* parent = nullptr);
void showHelpOnHelp(QWidget* parent = nullptr);

} // namespace brl
