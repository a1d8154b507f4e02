/*
 * Works out one language, then looks for a translation file per name and installs those that load.
 * Qt asks the translator installed last first, so on a shared text Qt's own file goes before the
 * others. The application object must already exist.
 */
#include "load_qm.h"

#include "Config.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace {

QString chosenLanguage(const QString &language)
{
    QString chosen = language.isEmpty() ? Config::instance().language() : language;
    // Tested after the fallback, so a stored "system" works like a passed one.
    if (chosen.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0)
        chosen = QLocale::system().name();
    return chosen;
}

} // namespace

void load_qm(const QStringList &names, const QString &language)
{
    const QString chosen = chosenLanguage(language);
    const QString besideExecutable =
        QCoreApplication::applicationDirPath() + QStringLiteral("/i18n/");
    for (const QString &name : names + QStringList{QStringLiteral("VeVU"), QStringLiteral("qt")}) {
        const QString fileName = name + QLatin1Char('_') + chosen;
        // The application owns the translator, which must outlive this call to stay in use.
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(besideExecutable + fileName)
            || translator->load(QStringLiteral(":/i18n/%1_%2").arg(name, chosen)))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}
