/*
 * Splits an option's declared name into a short and a long spelling, and formats its line of the
 * help text. The value found by the parser and the default are kept apart: value() gives the
 * default until a valid value is stored. The ordering looks at kind, names and description but not
 * at either value, so storing a value does not change an option's place in a sorted map.
 */
#include "QOption.h"

#include <QCoreApplication>

#include <tuple>

namespace {

enum class Mark { None, Short, Long };

Mark markOf(const QString &part)
{
    if (part.startsWith(QLatin1String("--")))
        return Mark::Long;
    if (part.startsWith(QLatin1Char('-')))
        return Mark::Short;
    return Mark::None;
}

QString withoutDashes(const QString &part)
{
    int dashes = 0;
    // At most two dashes go: "---x" becomes "-x".
    while (dashes < part.size() && part.at(dashes) == QLatin1Char('-') && dashes < 2)
        ++dashes;
    return part.mid(dashes);
}

} // namespace

QOption::QOption() = default;

QOption::QOption(const QString &name, Type type, const QString &description)
    : m_type(type), m_description(description)
{
    setName(name);
}

QOption::QOption(const QString &name, const QVariant &defaultValue, Type type,
                 const QString &description)
    : m_type(type), m_description(description), m_defaultValue(defaultValue)
{
    setName(name);
}

void QOption::setName(const QString &name)
{
    m_shortName.clear();
    m_longName.clear();
    const int comma = name.indexOf(QLatin1Char(','));
    // Without a comma, or with one at the very start, the text is a single name. It is filed as
    // short unless it begins with "--", so "-width" has the short name "width" and no long one.
    if (comma < 1) {
        const QString bare = withoutDashes(name);
        (markOf(name) == Mark::Long ? m_longName : m_shortName) = bare;
        return;
    }
    const QString first = name.left(comma);
    const QString second = name.mid(comma + 1);
    // For "f,--file" the second part is marked long, so "f" becomes the short name; "file,-f" ends
    // with the same two names.
    const Mark firstMark = markOf(first);
    const Mark secondMark = markOf(second);
    // An unmarked part takes the role the other part leaves free; with both unmarked the first is
    // the long name. Two parts of the same mark keep only the first.
    const bool firstIsLong =
        firstMark == Mark::Long || (firstMark == Mark::None && secondMark != Mark::Long);
    (firstIsLong ? m_longName : m_shortName) = withoutDashes(first);
    if (firstMark != Mark::None && firstMark == secondMark)
        return;
    (firstIsLong ? m_shortName : m_longName) = withoutDashes(second);
}

void QOption::setType(Type type)
{
    m_type = type;
    // A flag passed through here holds an explicit false, so isSet() is true and the default no
    // longer shows. The constructors do not call this: a flag they make is unset.
    if (type == Flag)
        m_value = false;
}

QVariant QOption::value() const
{
    return isSet() ? m_value : m_defaultValue;
}

QString QOption::formatName() const
{
    if (m_longName.isEmpty())
        return QLatin1Char('-') + m_shortName;
    if (m_shortName.isEmpty())
        return QLatin1String("--") + m_longName;
    return QStringLiteral("-%1 [--%2]").arg(m_shortName, m_longName);
}

QString QOption::help() const
{
    QString line = formatName();
    if (m_type == MultiValue)
        line += QCoreApplication::translate("QOption", " value1 ... valueN");
    else if (m_type == SingleValue)
        line += QCoreApplication::translate("QOption", " value");
    // Pads the names to a column of 33 characters; longer ones are not cut, and the description
    // follows directly.
    line = line.leftJustified(33, QLatin1Char(' '));
    line += m_description;
    if (m_defaultValue.isValid() && !m_defaultValue.toString().isEmpty())
        line +=
            QCoreApplication::translate("QOption", " (default: %1)").arg(m_defaultValue.toString());
    return line;
}

bool QOption::operator<(const QOption &other) const
{
    return std::forward_as_tuple(m_type, m_shortName, m_longName, m_description)
           < std::forward_as_tuple(other.m_type, other.m_shortName, other.m_longName,
                                   other.m_description);
}
