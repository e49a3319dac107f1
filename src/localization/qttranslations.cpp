#include "qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace {

// The Swedish translation Debian carries is an older one, which still files the standard
// buttons' texts ("Cancel", "Save") under the button box; Qt now asks for them under the
// platform theme.
class QtTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
            text = QTranslator::translate("QDialogButtonBox", sourceText, disambiguation, n);
        return text;
    }
};

} // namespace

TQtTranslations::TQtTranslations(QObject *parent, const QString &folder)
    : QObject(parent),
      m_folder(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder)
{}

TQtTranslations::~TQtTranslations()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

QStringList TQtTranslations::localeNames(int index)
{
    switch (index) {
    case -1:
        return {u"da"_s};
    case 1:
        // Bokmål first; the Nynorsk texts are the Norwegian ones Debian has today.
        return {u"nb"_s, u"no"_s, u"nn"_s};
    case 2:
        return {u"sv"_s};
    case 3:
        return {u"de"_s};
    default:
        return {};
    }
}

bool TQtTranslations::setLanguage(int index)
{
    const QStringList names = localeNames(index);
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    for (const QString &name : names) {
        // "qt_xx" names the parts of Qt's translation (qtbase_xx and the rest) it takes.
        auto translator = std::make_unique<QtTranslator>();
        if (!translator->load(u"qt_"_s + name, m_folder))
            continue;
        m_translator = std::move(translator);
        QCoreApplication::installTranslator(m_translator.get());
        return true;
    }
    return names.isEmpty();
}
