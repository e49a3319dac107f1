/*
 * Routes every dialog the program shows through one place: message boxes, confirmations, file and
 * folder choosers, text and row prompts, and progress bars. Each call first builds a Request. When
 * a Hook has been set with setHook, the hook's QVariant answer stands in for the user and nothing
 * is shown. Otherwise a Qt dialog is built and run modally, parented to the active window where no
 * parent is given. The hook and the error wording are process-wide statics, so setting either
 * affects every later call. Progress pairs an optional QProgressDialog with an application-wide
 * event filter, and advance must be called repeatedly to move the bar and handle waiting events.
 */
#include "messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Messages {

namespace {

// A function-local static, so the hook exists from its first use whatever the order of static
// initialisation. An empty std::function means no hook, and every caller tests for that before
// calling it.
Hook &hook()
{
    static Hook installed;
    return installed;
}

// May be null when none of the application's windows is active; the dialog then shows without a
// parent.
QWidget *activeParent()
{
    return QApplication::activeWindow();
}

// The program's messages break their lines with LF followed by CR; Qt would break at each of
// the two, so the pair is shown as one break.
QString shownText(QString text)
{
    // "a\n\rb" becomes "a\nb"; a lone "\n" is left as it is.
    return text.replace(u"\n\r"_s, u"\n"_s);
}

// The OK button's label is set explicitly, so it reads "OK" whatever text Qt would give the
// standard button.
void showBox(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, shownText(text), QMessageBox::Ok, activeParent());
    box.button(QMessageBox::Ok)->setText(u"OK"_s);
    box.exec();
}

} // namespace

// Passing an empty Hook removes the installed one, since every caller tests the function for
// emptiness.
void setHook(Hook installed)
{
    hook() = std::move(installed);
}

void showPlain(const QString &text)
{
    const Request request{
        Request::Kind::Plain, QApplication::applicationDisplayName(), text, {u"OK"_s}, {}, {}};
    // The hook's answer is ignored for a plain message.
    if (hook()) {
        hook()(request);
        return;
    }
    showBox(QMessageBox::NoIcon, request.caption, text);
}

void showInformation(const QString &text)
{
    const Request request{Request::Kind::Information, u"Information"_s, text, {u"OK"_s}, {}, {}};
    if (hook()) {
        hook()(request);
        return;
    }
    showBox(QMessageBox::Information, request.caption, text);
}

// Compares code points: "Disk full" ends in 'l', above '.', and becomes "Disk full."; "Read
// failed!" is kept, because '!' has a lower code than '.'; an empty text stays empty.
QString errorReportText(const QString &text)
{
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + u'.';
    return text;
}

namespace {

std::function<QString(const QString &)> &errorWording()
{
    // Empty until setErrorWording is called; while empty, showError passes texts through
    // unchanged.
    static std::function<QString(const QString &)> wording;
    return wording;
}

} // namespace

void setErrorWording(std::function<QString(const QString &)> wording)
{
    errorWording() = std::move(wording);
}

void showError(const QString &text)
{
    // The wording is applied first and the full stop afterwards, so the stop is judged on the
    // worded text.
    const Request request{Request::Kind::Error,
                          QApplication::applicationDisplayName(),
                          errorReportText(errorWording() ? errorWording()(text) : text),
                          {u"OK"_s},
                          {},
                          {}};
    if (hook()) {
        hook()(request);
        return;
    }
    showBox(QMessageBox::Critical, request.caption, request.text);
}

bool confirm(const QString &caption, const QString &text, const QString &yes, const QString &no)
{
    const Request request{Request::Kind::Confirmation, caption, text, {yes, no}, {}, {}};
    // An invalid QVariant converts to false, so a hook that gives no answer declines.
    if (hook())
        return hook()(request).toBool();
    // The two standard buttons are relabelled. Escape or closing the box gives Cancel, so anything
    // but the first button returns false.
    QMessageBox box(QMessageBox::Question, caption, shownText(text),
                    QMessageBox::Ok | QMessageBox::Cancel, activeParent());
    box.button(QMessageBox::Ok)->setText(yes);
    box.button(QMessageBox::Cancel)->setText(no);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

bool confirmDelete()
{
    return confirm(u"Bekræft"_s, u"Slet denne post?"_s, u"OK"_s, u"Annuller"_s);
}

namespace {

// "Billeder (*.jpg)|*.jpg" shows as "Billeder (*.jpg)".
QString dialogFilter(const QString &filter)
{
    // Keeps the even-indexed parts, which are the descriptions, and joins them with the ";;" that
    // QFileDialog expects: "A (*.a)|*.a|B (*.b)|*.b" gives "A (*.a);;B (*.b)". Qt reads the
    // patterns from inside the parentheses.
    QStringList shown;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2)
        shown.append(parts.at(i));
    return shown.join(u";;"_s);
}

} // namespace

QString chooseOpenFile(QWidget *parent, const QString &title, const QString &filter)
{
    // The hook receives the filter in its "|" form. An empty answer from the hook or the dialog
    // means cancelled.
    const Request request{Request::Kind::OpenFile, title, title, {}, filter, {}};
    if (hook())
        return hook()(request).toString();
    return QFileDialog::getOpenFileName(parent, title, QString(), dialogFilter(filter));
}

QStringList chooseOpenFiles(QWidget *parent, const QString &title, const QString &filter)
{
    const Request request{Request::Kind::OpenFiles, title, title, {}, filter, {}};
    if (hook())
        return hook()(request).toStringList();
    return QFileDialog::getOpenFileNames(parent, title, QString(), dialogFilter(filter));
}

namespace {

// The extensions a filter's patterns name, in order: "CSV (*.csv)|*.csv" gives "csv".
QStringList filterExtensions(const QString &filter)
{
    // Compiled once. Only letters and digits after "*." are captured, so "*.*" adds nothing.
    // Duplicates are dropped case-insensitively, keeping the first spelling.
    static const QRegularExpression pattern(u"\\*\\.([A-Za-z0-9]+)"_s);
    QStringList extensions;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(filter))
        if (!extensions.contains(match.captured(1), Qt::CaseInsensitive))
            extensions.append(match.captured(1));
    return extensions;
}

// The save dialog; `chosenFilter` gets the filter the user left chosen (none for a hook).
QString saveFileName(QWidget *parent, const QString &title, const QString &suggested,
                     const QString &filter, QString *chosenFilter)
{
    // The request's filter field carries the suggested path, not the filter. A hook therefore
    // never sees the filter, and *chosenFilter is left untouched.
    const Request request{Request::Kind::SaveFile, title, title, {}, suggested, {}};
    if (hook())
        return hook()(request).toString();
    return QFileDialog::getSaveFileName(parent, title, suggested, dialogFilter(filter),
                                        chosenFilter);
}

} // namespace

QString chooseSaveFile(QWidget *parent, const QString &title, const QString &suggested,
                       const QString &filter)
{
    return saveFileName(parent, title, suggested, filter, nullptr);
}

QString chooseDatedSaveFile(QWidget *parent, const QString &title, QString folder,
                            const QString &extension, const QString &filter)
{
    // A given folder that is not a directory also falls back to home; an empty one tries the
    // documents location first.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // The date is in ISO form (yyyy-MM-dd), so the suggestion reads as the prefix, a space, the
    // date, then "." and `extension`, inside the folder.
    const QString suggested = QDir(folder).filePath(
        u"Albumino %1.%2"_s.arg(QDate::currentDate().toString(Qt::ISODate), extension));
    // Receives the description the dialog had selected, such as "CSV (*.csv)", which
    // filterExtensions reads back.
    QString chosenFilter;
    QString path = saveFileName(parent, title, suggested, filter, &chosenFilter);
    if (path.isEmpty())
        return path;
    // A name that ends in one of the filter's extensions is kept as the user wrote it; any
    // other gets the extension of the filter chosen, or `extension`.
    const QString suffix = QFileInfo(path).suffix();
    // With `extension` "csv" and filter "CSV (*.csv)|*.csv|Excel (*.xlsx)|*.xlsx": "list.xlsx" is
    // kept. "list" becomes "list.xlsx" when Excel was chosen. "list.txt" becomes "list.txt.csv"
    // when CSV was chosen. With a hook, chosenFilter stays empty, so `extension` is added.
    if (suffix.compare(extension, Qt::CaseInsensitive) == 0 ||
        filterExtensions(filter).contains(suffix, Qt::CaseInsensitive))
        return path;
    const QStringList chosen = filterExtensions(chosenFilter);
    return path + u'.' + (chosen.isEmpty() ? extension : chosen.first());
}

QString chooseFolder(QWidget *parent, const QString &title, const QString &start)
{
    const Request request{Request::Kind::ChooseFolder, title, title, {}, start, {}};
    if (hook())
        return hook()(request).toString();
    return QFileDialog::getExistingDirectory(parent, title, start);
}

void openDocument(const QString &pathOrAddress)
{
    // The caption is empty. Any text containing "://" is taken as an address with a scheme;
    // anything else is taken as a local file path. The result of openUrl is not checked.
    const Request request{Request::Kind::OpenDocument, {}, pathOrAddress, {}, {}, {}};
    if (hook()) {
        hook()(request);
        return;
    }
    const QUrl url =
        pathOrAddress.contains(u"://"_s) ? QUrl(pathOrAddress) : QUrl::fromLocalFile(pathOrAddress);
    QDesktopServices::openUrl(url);
}

std::optional<QString> askText(QWidget *parent, const QString &title, const QString &label,
                               const QString &initial, const QString &ok, const QString &cancel)
{
    Request request{Request::Kind::AskText, title, label, {ok, cancel}, initial, {}};
    if (hook()) {
        const QVariant answer = hook()(request);
        // An invalid QVariant means cancelled; any valid value is converted with toString.
        return answer.isValid() ? std::optional(answer.toString()) : std::nullopt;
    }
    QInputDialog dialog(parent ? parent : activeParent());
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    dialog.setOkButtonText(ok);
    dialog.setCancelButtonText(cancel);
    // At least 420 pixels wide, so a longer starting text is visible.
    dialog.resize(std::max(dialog.sizeHint().width(), 420), dialog.sizeHint().height());
    // Returning nullopt on reject keeps a cancel apart from an accepted empty text.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

int chooseRow(QWidget *parent, const RowChoice &choice)
{
    Request request{Request::Kind::ChooseRow,       choice.title, choice.prompt,
                    {choice.choose, choice.cancel}, {},           {choice.columns}};
    // The rows follow the column titles in request.rows, the order the Hook description gives.
    request.rows.append(choice.rows);
    if (hook()) {
        const QVariant answer = hook()(request);
        // An invalid answer means cancelled and gives -1; any other is converted with toInt.
        return answer.isValid() ? answer.toInt() : -1;
    }
    QDialog dialog(parent ? parent : activeParent());
    dialog.setWindowTitle(choice.title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *prompt = new QLabel(choice.prompt, &dialog);
    layout->addWidget(prompt);
    auto *table = new QTreeWidget(&dialog);
    table->setObjectName(u"Rows"_s);
    table->setRootIsDecorated(false);
    table->setAllColumnsShowFocus(true);
    table->setHeaderLabels(choice.columns);
    table->setAccessibleName(choice.prompt);
    prompt->setBuddy(table);
    for (const QStringList &row : choice.rows)
        new QTreeWidgetItem(table, row);
    // A column of numbers lines up on the right, its title too.
    for (int column = 0; column < choice.columns.size(); ++column) {
        // A cell counts as a number only if toLongLong reads it. value() gives an empty string for
        // a missing cell, and that fails too.
        const bool numbers = std::all_of(choice.rows.begin(), choice.rows.end(), [&](auto &row) {
            bool number = false;
            row.value(column).toLongLong(&number);
            return number;
        });
        // std::all_of is true over no rows, so an empty table is checked separately.
        if (!numbers || choice.rows.isEmpty())
            continue;
        table->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        for (int row = 0; row < table->topLevelItemCount(); ++row)
            table->topLevelItem(row)->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    // With no rows, topLevelItem(0) is null and nothing is current, so accepting returns -1.
    table->setCurrentItem(table->topLevelItem(0));
    for (int column = 0; column < choice.columns.size(); ++column)
        table->resizeColumnToContents(column);
    layout->addWidget(table);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(choice.choose, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(choice.cancel, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Double-clicking or pressing Enter on a row accepts the dialog, as the choose button does.
    QObject::connect(table, &QTreeWidget::itemActivated, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // Wide enough for every column without a scroll bar.
    int width = 0;
    for (int column = 0; column < choice.columns.size(); ++column)
        width += table->columnWidth(column);
    // Adds 60 pixels to the summed column widths for margins and frame, with at least 420 wide and
    // 320 high.
    dialog.resize(std::max(width + 60, 420), 320);
    table->setFocus();
    if (dialog.exec() != QDialog::Accepted || !table->currentItem())
        return -1;
    return table->indexOfTopLevelItem(table->currentItem());
}

// With a hook, no dialog is built. The answer sets how many advance calls succeed; an invalid
// answer gives -1, which means never cancel.
Progress::Progress(QWidget *parent, const QString &text, const QString &cancel)
{
    const Request request{
        Request::Kind::Progress, QApplication::applicationDisplayName(), text, {cancel}, {}, {}};
    if (hook()) {
        const QVariant answer = hook()(request);
        m_cancelAfter = answer.isValid() ? answer.toInt() : -1;
        return;
    }
    // A range of 0 to 0 shows a busy bar until advance sets a maximum. The dialog appears only
    // once the work has run for 500 ms. With auto reset and auto close off, reaching the maximum
    // neither resets nor hides it, so it stays until this object goes.
    m_dialog = std::make_unique<QProgressDialog>(text, cancel, 0, 0, parent);
    m_dialog->setWindowTitle(request.caption);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(500);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumWidth(m_dialog->fontMetrics().averageCharWidth() * 50);
}

namespace {

// While a progress dialog is shown, lets the user go on typing into one field of the window
// and holds back every other input but the dialog's own: keys the dialog would take go to
// the field instead, and Escape in either cancels.
class TypingForwarder : public QObject
{
public:
    // m_target is a QPointer, so a field deleted during the work reads as null and keys are then
    // left to the dialog.
    TypingForwarder(QWidget *dialog, QWidget *target) : m_dialog(dialog), m_target(target) {}

protected:
    // Installed on the application, so it sees every object's events. Inside the target, events
    // pass except Shortcut and Close, which are held back. Outside both target and dialog,
    // everything listed is held back. Inside the dialog, non-key events pass, so Cancel can be
    // clicked, while keys are copied to the target. When the target is gone, the dialog keeps its
    // keys.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::Close:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        // A shortcut belongs to the widget it was made for, the dialog's Escape to the dialog.
        // A window hands its input on to one of its widgets, which is judged then.
        if (watched->isWindowType())
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget && watched->parent())
            widget = qobject_cast<QWidget *>(watched->parent());
        const auto within = [widget](const QWidget *root) {
            return root && widget && (widget == root || root->isAncestorOf(widget));
        };
        // Escape cancels the work, wherever it is pressed.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
            (within(m_target) || within(m_dialog))) {
            // m_dialog is a plain QWidget pointer, hence the cast. cancel() sets the flag that
            // advance reports through wasCanceled.
            if (auto *bar = qobject_cast<QProgressDialog *>(m_dialog))
                bar->cancel();
            return true;
        }
        if (within(m_target))
            return event->type() == QEvent::Shortcut || event->type() == QEvent::Close;
        if (!within(m_dialog))
            return true;
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        if (!key || !m_target)
            return false;
        const auto *typed = static_cast<QKeyEvent *>(event);
        // The copy sent to the target passes this filter again. It is let through, since the
        // target lies within itself.
        QKeyEvent copy(typed->type(), typed->key(), typed->modifiers(), typed->text(),
                       typed->isAutoRepeat(), ushort(typed->count()));
        QCoreApplication::sendEvent(m_target, &copy);
        return true;
    }

private:
    QWidget *m_dialog;
    QPointer<QWidget> m_target;
};

} // namespace

void Progress::forwardTyping(QWidget *target)
{
    // With a hook there is no dialog and nothing to forward.
    if (!m_dialog)
        return;
    // Not modal, and not taking the keyboard when it shows: the field keeps it.
    m_dialog->setWindowModality(Qt::NonModal);
    // The attribute only affects a later show, so this call belongs right after construction,
    // before advance brings the bar up.
    m_dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    m_forwarder = std::make_unique<TypingForwarder>(m_dialog.get(), target);
    // Deleting the filter object through m_forwarder also removes it from the application.
    QCoreApplication::instance()->installEventFilter(m_forwarder.get());
}

Progress::~Progress()
{
    // The filter goes before the dialog it watches.
    m_forwarder.reset();
}

bool Progress::advance(int done, int total)
{
    // Counted in both modes. With a hook and an answer of 2, the first two calls return true and
    // the third returns false; -1 keeps returning true.
    ++m_steps;
    if (!m_dialog)
        return m_cancelAfter < 0 || m_steps <= m_cancelAfter;
    // Set on every call, so the total may change as the work goes on.
    m_dialog->setMaximum(total);
    // On a modal dialog, QProgressDialog::setValue handles waiting events itself, but only when
    // the value changes. A repeated value, or a non-modal bar, takes the path below.
    if (m_dialog->isModal() && m_dialog->value() != done) {
        m_dialog->setValue(done); // which handles the events waiting
        m_sinceEvents.restart();
        return !m_dialog->wasCanceled();
    }
    // A bar that leaves a field to type in handles no events as it moves: they are handled
    // here, as they are while a long step runs.
    m_dialog->setValue(done);
    // Events are handled at most every 50 ms. With calls 10 ms apart, every fifth call handles
    // them. The timer is invalid before the first run, so the first call always does.
    if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= 50) {
        QCoreApplication::processEvents();
        m_sinceEvents.restart();
    }
    return !m_dialog->wasCanceled();
}

} // namespace Messages
