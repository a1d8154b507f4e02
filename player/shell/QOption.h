#pragma once

#include <QString>
#include <QVariant>

// One command-line option: a short and a long spelling, a kind, a description, a default and the
// value the parser found.
class QOption
{
public:
    enum Type { Flag, SingleValue, MultiValue };

    QOption();
    QOption(const QString &name, Type type, const QString &description);
    QOption(const QString &name, const QVariant &defaultValue, Type type,
            const QString &description);

    // "long,short" or "short,long"; leading dashes mark the parts ("--" long, "-" short).
    void setName(const QString &name);
    QString shortName() const { return m_shortName; }
    QString longName() const { return m_longName; }
    QString description() const { return m_description; }
    Type type() const { return m_type; }
    void setType(Type type);
    QVariant value() const;
    void setValue(const QVariant &value) { m_value = value; }
    bool isSet() const { return m_value.isValid(); }
    bool isValid() const { return !m_shortName.isEmpty() || !m_longName.isEmpty(); }

    QString formatName() const;
    QString help() const;

    bool operator<(const QOption &other) const;

private:
    Type m_type = Flag;
    QString m_shortName;
    QString m_longName;
    QString m_description;
    QVariant m_defaultValue;
    QVariant m_value;
};
