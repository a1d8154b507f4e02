/*
 * Prints text for the command line and checks typed names against a list of valid ones:
 * validSpelling looks up a single name, knownNames sorts the results into returned and reported
 * ones.
 */
#include "CommandLineChecks.h"

#include <cstdio>

namespace {

// An empty result means no match, which is unambiguous because knownNames skips empty names
// beforehand.
QString validSpelling(const QString &name, const QStringList &valid)
{
    for (const QString &candidate : valid) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return QString();
}

} // namespace

void printToStandardOutput(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

QStringList knownNames(const QString &option, const QStringList &asked, const QStringList &valid)
{
    QStringList known;
    QStringList unknown;
    for (const QString &name : asked) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            continue;
        // With valid 'cuda' and 'ffmpeg', the asked ' FFMPEG' is returned as 'ffmpeg', while 'foo'
        // goes into the warning.
        const QString spelling = validSpelling(trimmed, valid);
        if (spelling.isEmpty())
            unknown.append(trimmed);
        else
            known.append(spelling);
    }
    // One arg call fills all four places, so a '%2' inside a typed name is not itself replaced.
    if (!unknown.isEmpty())
        qWarning("%s", qUtf8Printable(QStringLiteral("-%1: unknown %2 '%3'; valid: %4")
                                          .arg(option,
                                               unknown.size() == 1 ? QStringLiteral("name")
                                                                   : QStringLiteral("names"),
                                               unknown.join(QStringLiteral("', '")),
                                               valid.join(QStringLiteral(", ")))));
    return known;
}
