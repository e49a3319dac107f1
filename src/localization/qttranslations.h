#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QTranslator;

// Qt's own windows and buttons (the file, folder and print dialogs, a dialog's standard
// buttons, the edits' context menus) in the language the main window speaks. Their texts
// come from the translations Debian installs with Qt (qt6-translations-l10n); a language
// with none found leaves them in English, as Qt is written.
class TQtTranslations : public QObject
{
    Q_OBJECT
public:
    // `folder` holds Qt's translation files; empty: where this Qt installs them.
    explicit TQtTranslations(QObject *parent = nullptr, const QString &folder = QString());
    ~TQtTranslations() override;

    // The language source's index: -1 the designed Danish texts, 0 English, 1 Norsk,
    // 2 Svensk, 3 Deutsch; any other index gives English. Returns whether Qt's texts now read
    // in that language (English needs no file).
    bool setLanguage(int index);
    // Qt's names for the language, the one tried first first.
    static QStringList localeNames(int index);

private:
    QString m_folder;
    std::unique_ptr<QTranslator> m_translator;
};
