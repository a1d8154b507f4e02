#pragma once

#include <QString>
#include <QStringList>

// Answers for the command line that need neither a window nor a display.

// Writes `text` and a newline to standard output, where help and lists belong.
void printToStandardOutput(const QString &text);

// The names of `asked` that `valid` knows (any case), in the spelling of `valid`. The unknown
// ones are reported in one warning that names the valid choices of `option`.
QStringList knownNames(const QString &option, const QStringList &asked, const QStringList &valid);
