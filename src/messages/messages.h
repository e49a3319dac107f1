#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QProgressDialog;
class QWidget;

// Every message box and the file-open dialog go through here, so that tests can answer and
// record them without a modal loop.
namespace Messages {

struct Request
{
    enum class Kind
    {
        Plain,
        Information,
        Error,
        Confirmation,
        OpenFile,
        ChooseFolder,
        OpenDocument,
        ChooseRow,
        Progress,
        SaveFile,
        AskText,
        OpenFiles
    };
    Kind kind;
    QString caption;
    QString text; // the message, or the open dialog's title
    QStringList buttons;
    QString filter;          // open dialog only
    QList<QStringList> rows; // a choice of rows: the column titles first, then the rows
};

// A hook answers instead of the user: true/false for a confirmation, a file path (empty:
// cancelled) for the open and save dialogs, the chosen row's index (none: cancelled) for a choice
// of rows, and for long work the number of steps after which the user cancels (none: never); the
// answer is ignored for the other kinds.
using Hook = std::function<QVariant(const Request &)>;
void setHook(Hook hook);

// No icon, "OK", the application title as caption.
void showPlain(const QString &text);
// Caption "Information", "OK".
void showInformation(const QString &text);
// The application's default error report: "." is added unless the text ends in "." or a
// character of lower code; error icon, "OK", the application title.
void showError(const QString &text);
// Words an error report in the window's language: the program's files and commands give
// their reasons in English. Without one, reports show as they come.
void setErrorWording(std::function<QString(const QString &)> wording);
QString errorReportText(const QString &text);
// "Slet denne post?", caption "Bekræft", "OK" and "Annuller". True for OK.
bool confirmDelete();
// A question with two buttons, the first the default; true for the first.
bool confirm(const QString &caption, const QString &text, const QString &yes, const QString &no);
// Filter in the "Description (*.ext)|*.ext" form; returns the chosen path or empty.
QString chooseOpenFile(QWidget *parent, const QString &title, const QString &filter);
// The same for one or more files; none when cancelled (a hook answers with a string list).
QStringList chooseOpenFiles(QWidget *parent, const QString &title, const QString &filter);
// The name of a file to write, starting from `suggested` (a folder and a name); the filter
// as for chooseOpenFile. The dialog asks before an existing file is replaced. Returns the
// path or empty (the request's text is the title, its filter the suggested path).
QString chooseSaveFile(QWidget *parent, const QString &title, const QString &suggested,
                       const QString &filter);
// The same for a file the program writes for the user: "Albumino <today>.<extension>" in
// `folder` (the user's documents folder, or home, when empty) is suggested. A name that ends
// in none of the filter's extensions gets the extension of the filter chosen in the dialog
// (`extension` when a hook answers).
QString chooseDatedSaveFile(QWidget *parent, const QString &title, QString folder,
                            const QString &extension, const QString &filter);
// A folder the user chooses, starting in `start`; empty when cancelled (the request's text is
// the dialog's title, its filter the starting folder).
QString chooseFolder(QWidget *parent, const QString &title, const QString &start);
// Hands a file path or web address to the desktop, which opens it with its own program; the
// result is not reported (the request's text is the path or address).
void openDocument(const QString &pathOrAddress);

// A line of text the user types, such as a name: the title, the label, the text to start
// from and the two buttons. Returns the text, or nothing when cancelled (the request's
// filter is the text to start from; a hook answers with the text, none for cancelled).
std::optional<QString> askText(QWidget *parent, const QString &title, const QString &label,
                               const QString &initial, const QString &ok, const QString &cancel);

// One row of a table chosen in a dialog: the title, a line above the table, the column
// titles and the rows, the two buttons. Returns the chosen row's index, or -1 when cancelled.
struct RowChoice
{
    QString title;
    QString prompt;
    QStringList columns;
    QList<QStringList> rows;
    QString choose;
    QString cancel;
};
int chooseRow(QWidget *parent, const RowChoice &choice);

// Long work: a bar with a cancel button, shown once the work has taken a moment. While it
// is shown it blocks the program's other windows.
class Progress
{
public:
    Progress(QWidget *parent, const QString &text, const QString &cancel);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // Moves the bar; false once the user has cancelled. Asked again without a step done (a
    // long check), it still lets the user cancel or close the window.
    bool advance(int done, int total);
    // While the bar is shown the user goes on typing into `target` (a field whose keys began
    // the work), and nothing else of the program takes input but the bar: keys the bar
    // would take go to `target` too, Escape aside, which cancels.
    void forwardTyping(QWidget *target);

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    std::unique_ptr<QObject> m_forwarder;
    QElapsedTimer m_sinceEvents;
    int m_cancelAfter = -1; // a hook's answer: the steps after which the user cancels
    int m_steps = 0;
};

} // namespace Messages
