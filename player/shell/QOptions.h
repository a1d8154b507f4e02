#pragma once

#include "QOption.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// A table of command-line options in named groups: declared as one chained expression, then
// parsed from the process arguments and queried by short or long name.
class QOptions
{
public:
    QOptions &addDescription(const QString &description);
    // Options declared from now on are filed under this group.
    QOptions &add(const QString &group);

    QOptions &operator()(const QString &name, const QString &description);
    QOptions &operator()(const QString &name, QOption::Type type, const QString &description);
    QOptions &operator()(const QString &name, const QVariant &defaultValue,
                         const QString &description);
    QOptions &operator()(const QString &name, const QVariant &defaultValue, QOption::Type type,
                         const QString &description);

    // False when nothing was declared or an unknown dashed option was found; the help text is
    // printed in the latter case. Arguments without a dash, a lone "-" and everything after "--"
    // are no options: they are kept, in their order, as the positional arguments.
    bool parse(int argc, const char *const *argv);
    QStringList positionalArguments() const;

    QOption option(const QString &name) const;
    QVariant value(const QString &name) const;
    QVariant operator[](const QString &name) const;

    QString help() const;
    void print() const;

private:
    QOptions &declare(const QOption &option);
    int findLong(const QString &name) const;
    int findShort(const QString &name) const;

    QString m_description;
    QString m_currentGroup;
    QList<QOption> m_options;
    QMap<QOption, QString> m_groups;
    QStringList m_positional;
};
