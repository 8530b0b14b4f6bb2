#include "app/startup/QtTranslations.h"

#include "lang/TranslationTable.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

bool InstallQtTranslations(int language) {
    if (language != LANGUAGE_FRENCH)
        return true;
    // qtbase holds the dialogs and message boxes; owned by the application, so it lives as long.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::French), u"qtbase"_s, u"_"_s,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

QByteArray StandInLocale(int language, const QList<QByteArray> &regionalVariables) {
    for (const QByteArray &value : regionalVariables) {
        const QByteArray name = value.left(value.indexOf('.')); // C.UTF-8 is C
        if (!name.isEmpty() && name != "C" && name != "POSIX")
            return {};
    }
    return language == LANGUAGE_FRENCH ? QByteArrayLiteral("fr_FR.UTF-8") : QByteArrayLiteral("en_US.UTF-8");
}

void UseWindowLocaleWhereTheSystemHasNone(int language) {
#ifdef Q_OS_UNIX
    // Those Qt reads for the system's settings; on Windows the system always gives them.
    QList<QByteArray> values;
    for (const char *name :
         {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_MEASUREMENT", "LC_MESSAGES", "LANG"})
        values.append(qgetenv(name));
    if (const QByteArray standIn = StandInLocale(language, values); !standIn.isEmpty())
        qputenv("LC_ALL", standIn);
#else
    Q_UNUSED(language);
#endif
}
