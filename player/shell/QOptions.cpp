/*
 * Each declaration is stored twice: in a list, which parsing and queries search, and in a map from
 * option to group, which produces the help. parse() rebuilds the list from the map's keys, then
 * works through the arguments from left to right and stores the values in the list's entries. The
 * map's keys never receive those values, so help() shows the defaults whatever was parsed. Queries
 * made before parse() find the declared options with their defaults.
 */
#include "QOptions.h"

#include <QDebug>
#include <QStringList>

namespace {

// Removes the option's argument and takes the one after it as the value; false when there is none.
bool takeNextValue(QStringList &arguments, int cursor, QOption &option)
{
    // After this removal the cursor stands on the argument that followed. It is taken even if it
    // begins with a dash, so "-x -10" gives x the text "-10".
    arguments.removeAt(cursor);
    if (cursor >= arguments.size())
        return false;
    option.setValue(arguments.takeAt(cursor));
    return true;
}

} // namespace

QOptions &QOptions::addDescription(const QString &description)
{
    m_description = description;
    return *this;
}

QOptions &QOptions::add(const QString &group)
{
    m_currentGroup = group;
    return *this;
}

QOptions &QOptions::operator()(const QString &name, const QString &description)
{
    return declare(QOption(name, QOption::Flag, description));
}

QOptions &QOptions::operator()(const QString &name, QOption::Type type, const QString &description)
{
    return declare(QOption(name, type, description));
}

QOptions &QOptions::operator()(const QString &name, const QVariant &defaultValue,
                               const QString &description)
{
    return declare(QOption(name, defaultValue, QOption::SingleValue, description));
}

QOptions &QOptions::operator()(const QString &name, const QVariant &defaultValue,
                               QOption::Type type, const QString &description)
{
    return declare(QOption(name, defaultValue, type, description));
}

QOptions &QOptions::declare(const QOption &option)
{
    m_options.append(option);
    // Declaring an equal option again only changes its group here, while the list gains a second
    // entry that lasts until parse() rebuilds it.
    m_groups.insert(option, m_currentGroup);
    return *this;
}

int QOptions::findLong(const QString &name) const
{
    // An option with a single spelling has an empty string for the other, which an empty name, as
    // in "--=5", would otherwise match.
    if (name.isEmpty())
        return -1;
    // Real long names are searched to the end first, so a short name never hides another option's
    // long name.
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options.at(i).longName() == name)
            return i;
    }
    // An option spelt with one name only ("-width") also answers to the double-dash form, so
    // --width=640 works like -width 640.
    for (int i = 0; i < m_options.size(); ++i) {
        const QOption &option = m_options.at(i);
        if (option.longName().isEmpty() && option.shortName() == name)
            return i;
    }
    return -1;
}

int QOptions::findShort(const QString &name) const
{
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options.at(i).shortName() == name)
            return i;
    }
    return -1;
}

bool QOptions::parse(int argc, const char *const *argv)
{
    // The map is the source from which the list is rebuilt, so without declarations there is
    // nothing to parse against.
    if (m_groups.isEmpty())
        return false;
    if (argc == 1)
        return true;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // One entry per distinct option, in the order of the help listing.
    m_options = m_groups.keys();

    m_positional.clear();
    bool result = true;
    int cursor = 0;
    // An option and its value are removed from the list, which brings the next argument to the
    // cursor. Only arguments that stay, the positional and unknown ones, need the cursor moved; a
    // branch that did neither would loop forever.
    while (cursor < arguments.size()) {
        const QString argument = arguments.at(cursor);
        // "--" ends the options: a file may then begin with a dash.
        if (argument == QLatin1String("--")) {
            m_positional += arguments.mid(cursor + 1);
            break;
        }
        const bool isLong = argument.startsWith(QLatin1String("--"));
        // A lone "-" names the standard input, as in every Unix program.
        if (argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            m_positional.append(argument);
            ++cursor;
            continue;
        }
        // For "--width=640" the sign is at 7, so the name is the 5 characters from 2 and the value
        // starts at 8. With a single dash the sign is not looked for and stays part of the name.
        const int equals = isLong ? argument.indexOf(QLatin1Char('=')) : -1;
        const QString name =
            isLong ? argument.mid(2, equals < 0 ? -1 : equals - 2) : argument.mid(1);
        // A long name with one dash ("-help") is what users type; a short name still wins.
        int index = isLong ? findLong(name) : findShort(name);
        if (index < 0 && !isLong)
            index = findLong(name);
        if (index < 0) {
            qWarning("unknown option: %s", qUtf8Printable(argument));
            result = false;
            ++cursor;
            continue;
        }
        // A reference, so that the value lands in the list that option() searches. An option given
        // twice keeps the later value.
        QOption &option = m_options[index];
        if (option.type() == QOption::Flag) {
            option.setValue(true);
            arguments.removeAt(cursor);
        } else if (equals > 0) {
            option.setValue(argument.mid(equals + 1));
            arguments.removeAt(cursor);
        } else if (!takeNextValue(arguments, cursor, option)) {
            // The option was the last argument and has no value: it stays unset, its default
            // applies, and the result is not changed.
            break;
        }
    }
    if (!result)
        print();
    return result;
}

QOption QOptions::option(const QString &name) const
{
    // The same guard as in the find methods: an empty name would match the first option that lacks
    // one spelling.
    if (name.isEmpty())
        return QOption();
    for (const QOption &option : m_options) {
        if (option.shortName() == name || option.longName() == name)
            return option;
    }
    // An unknown name yields an unset option with an invalid value, which converts to 0, false or
    // an empty text.
    return QOption();
}

QStringList QOptions::positionalArguments() const
{
    return m_positional;
}

QVariant QOptions::value(const QString &name) const
{
    return option(name).value();
}

QVariant QOptions::operator[](const QString &name) const
{
    return value(name);
}

QString QOptions::help() const
{
    // Groups are listed as the map's sorted options first mention them, not as they were declared.
    // Sorting by kind puts flags first, so a group that holds a flag comes before one without.
    QStringList groups;
    for (const QString &group : m_groups) {
        if (!groups.contains(group))
            groups.append(group);
    }
    QString text = m_description;
    for (const QString &group : groups) {
        text += QLatin1Char('\n') + group;
        for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
            if (it.value() == group)
                text += QLatin1String("\n  ") + it.key().help();
        }
    }
    return text;
}

void QOptions::print() const
{
    // The text is passed as an argument, not as the format, so a percent sign in a description is
    // printed as it is.
    qDebug("%s", help().toUtf8().constData());
}
