#pragma once

#include <QHash>
#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>

class QAction;
class QWidget;

// Turns the Qt properties of an object into an editable form and keeps the edited values as a
// hash of property name to value. A dynamic property "detail_<name>" gives an option its help
// text. Every editor carries its property name as object name, which is how edits find their key.
class PropertyEditor : public QObject
{
    Q_OBJECT

public:
    explicit PropertyEditor(QObject *parent = nullptr);

    void getProperties(QObject *object);
    // A new, unparented widget with one editor row per property, or null when nothing was read.
    // The object is only consulted for detail texts; null gives editors without tool tips.
    QWidget *buildUi(QObject *object = nullptr);
    QString buildOptions() const;
    QVariantHash exportAsHash() const;
    void updatePropertyValue(const QString &name, const QVariant &value);

Q_SIGNALS:
    // A value was changed through one of the editors.
    void edited();

public Q_SLOTS:
    void onFlagChange(QAction *action);
    void onEnumChange(int index);
    void onIntChange(int value);
    void onRealChange(qreal value);
    void onTextChange(const QString &value);
    void onBoolChange(bool value);

private:
    QWidget *createFlagEditor(const QMetaProperty &property, const QString &detail);
    QWidget *createEnumEditor(const QMetaProperty &property, const QString &detail);
    QWidget *createIntEditor(const QString &name, const QString &detail);
    QWidget *createRealEditor(const QString &name, const QString &detail);
    QWidget *createBoolEditor(const QString &name, const QString &detail);
    QWidget *createTextEditor(const QMetaProperty &property, const QString &detail);
    void recordEdit(const QVariant &value);

    QList<QMetaProperty> m_properties;
    QVariantHash m_values;
    QVariantHash m_details;
};
