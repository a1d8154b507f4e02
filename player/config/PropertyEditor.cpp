/*
 * Reads an object's Qt properties into a hash, builds a form from them and records the user's
 * edits in that hash. getProperties has to run first, since buildUi, buildOptions and exportAsHash
 * all work on what it collected. Each editor is filled from the hash, and its change signal leads
 * through a slot to updatePropertyValue, which stores the value and emits edited(). The object
 * itself is never written here; the result is fetched with exportAsHash.
 */
#include "PropertyEditor.h"

#include "ClickableMenu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Every QObject has this property. It is no option, so the form, the option text and the exported
// values all leave it out.
const QString kObjectName = QStringLiteral("objectName");

// Builds the name of the dynamic property holding a help text: "threads" gives "detail_threads".
QByteArray detailKey(const char *name)
{
    return QByteArrayLiteral("detail_") + name;
}

QString detailOf(const QObject *object, const char *name)
{
    if (!object)
        return QString();
    // The temporary key lives until the end of the full expression, so constData() is valid for
    // the whole call. An object without such a property returns a null variant, which becomes an
    // empty string.
    const QVariant detail = object->property(detailKey(name).constData());
    return detail.isNull() ? QString() : detail.toString();
}

bool isInteger(int type)
{
    return type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
           || type == QMetaType::ULongLong;
}

// Option labels use the general context so that one translation names an option everywhere.
QString optionText(const char *name)
{
    return QObject::tr(name);
}

QLabel *createLabel(const char *name)
{
    return new QLabel(optionText(name));
}

// The object name is required, not cosmetic: the slots use it as the key into m_values.
void decorate(QWidget *editor, const QString &name, const QString &detail)
{
    editor->setObjectName(name);
    if (!detail.isEmpty())
        editor->setToolTip(detail);
}

} // namespace

PropertyEditor::PropertyEditor(QObject *parent) : QObject(parent) {}

// Replaces everything read earlier, so one editor can be reused for another object; null just
// leaves it empty. The property list includes inherited ones, base class first.
void PropertyEditor::getProperties(QObject *object)
{
    m_properties.clear();
    m_values.clear();
    m_details.clear();
    if (!object)
        return;
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        m_properties.append(property);
        const QString name = QString::fromLatin1(property.name());
        QVariant value = property.read(object);
        // Enum and flag values are reduced to plain integers, so that flag bits can be combined
        // and enum values compared with the item data of the combo box.
        if (property.isEnumType())
            value = value.toInt();
        m_values.insert(name, value);
        const QVariant detail = object->property(detailKey(property.name()).constData());
        if (!detail.isNull())
            m_details.insert(name, detail.toString());
    }
    // Only the value is dropped. The entry in m_properties stays, which is why the loops over that
    // list skip the name themselves.
    m_values.remove(kObjectName);
}

QWidget *PropertyEditor::buildUi(QObject *object)
{
    // This holds before getProperties or after it was given null. An object without options of its
    // own still lists objectName and gets an empty widget instead.
    if (m_properties.isEmpty())
        return nullptr;
    auto *widget = new QWidget;
    auto *grid = new QGridLayout(widget);
    const Qt::Alignment leftCentre = Qt::AlignLeft | Qt::AlignVCenter;
    int row = 0;
    for (const QMetaProperty &property : qAsConst(m_properties)) {
        const QString name = QString::fromLatin1(property.name());
        if (name == kObjectName)
            continue;
        const QString detail = detailOf(object, property.name());
        const int type = property.userType();
        // isEnumType() is true for flags as well, so flags must be tested first or they would get
        // a combo box that allows a single choice.
        if (property.isFlagType()) {
            grid->addWidget(createFlagEditor(property, detail), row, 0, leftCentre);
        } else if (property.isEnumType()) {
            grid->addWidget(createLabel(property.name()), row, 0,
                            Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(createEnumEditor(property, detail), row, 1, leftCentre);
        } else if (isInteger(type)) {
            grid->addWidget(createLabel(property.name()), row, 0);
            grid->addWidget(createIntEditor(name, detail), row, 1);
        } else if (type == QMetaType::Double) {
            grid->addWidget(createLabel(property.name()), row, 0);
            grid->addWidget(createRealEditor(name, detail), row, 1);
        } else if (type == QMetaType::Bool) {
            grid->addWidget(createBoolEditor(name, detail), row, 0, 1, 2, Qt::AlignLeft);
        } else {
            // Any remaining type is shown through its string form, and an edit stores a QString.
            grid->addWidget(createLabel(property.name()), row, 0);
            grid->addWidget(createTextEditor(property, detail), row, 1);
        }
        ++row;
    }
    return widget;
}

// Describes the options as text, one entry per property, from the last getProperties call. An int
// named "threads" gives "  * threads: int", and an enum lists its keys as "enum A=0,B=1". Edited
// values play no part.
QString PropertyEditor::buildOptions() const
{
    QString text;
    for (const QMetaProperty &property : m_properties) {
        const QString name = QString::fromLatin1(property.name());
        if (name == kObjectName)
            continue;
        text += QStringLiteral("  * %1: ").arg(name);
        if (property.isEnumType()) {
            const QMetaEnum keys = property.enumerator();
            text += property.isFlagType() ? QStringLiteral("flag ") : QStringLiteral("enum ");
            QStringList pairs;
            for (int i = 0; i < keys.keyCount(); ++i)
                pairs.append(QStringLiteral("%1=%2")
                                 .arg(QString::fromLatin1(keys.key(i)))
                                 .arg(keys.value(i)));
            text += pairs.join(QLatin1Char(','));
        } else {
            switch (property.userType()) {
            case QMetaType::Int:
                text += QStringLiteral("int");
                break;
            case QMetaType::Double:
                text += QStringLiteral("real");
                break;
            case QMetaType::QString:
                text += QStringLiteral("text");
                break;
            case QMetaType::Bool:
                text += QStringLiteral("bool");
                break;
            default:
                break;
            }
        }
        const QVariant detail = m_details.value(name);
        if (!detail.isNull())
            text += QStringLiteral("\n    > property detail: %1").arg(detail.toString());
        text += QLatin1Char('\n');
    }
    return text;
}

// Returns every value read, edited or not, with enums and flags as integers.
QVariantHash PropertyEditor::exportAsHash() const
{
    return m_values;
}

// Stores a value for a property that getProperties found. Unknown or empty names are dropped, so
// edits can't add keys to the exported hash.
void PropertyEditor::updatePropertyValue(const QString &name, const QVariant &value)
{
    if (name.isEmpty() || !m_values.contains(name))
        return;
    qDebug().nospace() << name << " >>> " << value;
    // An unchanged value causes no signal. In the other case the hash is updated before edited()
    // goes out, so a listener that calls exportAsHash sees the new value.
    if (m_values.value(name) == value)
        return;
    m_values.insert(name, value);
    Q_EMIT edited();
}

QWidget *PropertyEditor::createFlagEditor(const QMetaProperty &property, const QString &detail)
{
    const QString name = QString::fromLatin1(property.name());
    const int value = m_values.value(name).toInt();
    auto *button = new QToolButton;
    button->setText(optionText(property.name()));
    button->setPopupMode(QToolButton::InstantPopup);
    decorate(button, name, detail);
    // setMenu does not take ownership, so the button is made the parent and deletes the menu with
    // itself.
    auto *menu = new ClickableMenu(button);
    // The menu, not the button, sends triggered, so it needs the property name too for
    // onFlagChange to find the key.
    menu->setObjectName(name);
    const QMetaEnum keys = property.enumerator();
    for (int i = 0; i < keys.keyCount(); ++i) {
        QAction *action = menu->addAction(QString::fromLatin1(keys.key(i)));
        action->setCheckable(true);
        action->setData(keys.value(i));
        // A value of 5 ticks the keys 1 and 4 and leaves 2 unticked.
        action->setChecked((value & keys.value(i)) != 0);
    }
    button->setMenu(menu);
    connect(menu, &QMenu::triggered, this, &PropertyEditor::onFlagChange);
    return button;
}

QWidget *PropertyEditor::createEnumEditor(const QMetaProperty &property, const QString &detail)
{
    const QString name = QString::fromLatin1(property.name());
    const QVariant value = m_values.value(name);
    auto *combo = new QComboBox;
    combo->setEditable(false);
    decorate(combo, name, detail);
    const QMetaEnum keys = property.enumerator();
    for (int i = 0; i < keys.keyCount(); ++i)
        combo->addItem(QString::fromLatin1(keys.key(i)), keys.value(i));
    // getProperties stores enums as integers, which are matched by item data. Any other type,
    // which updatePropertyValue can bring in, is matched by key name.
    const bool holdsInteger = value.userType() == QMetaType::Int;
    combo->setCurrentIndex(holdsInteger ? combo->findData(value)
                                        : combo->findText(value.toString()));
    // Connected after the initial selection, so that filling the box does not count as an edit.
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PropertyEditor::onEnumChange);
    return combo;
}

// The spin boxes keep the toolkit's default range: a value outside it is shown clamped, while the
// stored value stays as read until the user edits it.
QWidget *PropertyEditor::createIntEditor(const QString &name, const QString &detail)
{
    auto *spin = new QSpinBox;
    decorate(spin, name, detail);
    spin->setValue(m_values.value(name).toInt());
    // Connecting last keeps the clamped value out of the hash: with the default range of 0 to 99,
    // a stored 500 shows as 99 but is still exported as 500.
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &PropertyEditor::onIntChange);
    return spin;
}

QWidget *PropertyEditor::createRealEditor(const QString &name, const QString &detail)
{
    auto *spin = new QDoubleSpinBox;
    decorate(spin, name, detail);
    spin->setValue(m_values.value(name).toDouble());
    connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &PropertyEditor::onRealChange);
    return spin;
}

QWidget *PropertyEditor::createBoolEditor(const QString &name, const QString &detail)
{
    auto *box = new QCheckBox(optionText(name.toLatin1().constData()));
    decorate(box, name, detail);
    box->setChecked(m_values.value(name).toBool());
    // clicked reports user actions only, whereas toggled would also fire on setChecked.
    connect(box, &QCheckBox::clicked, this, &PropertyEditor::onBoolChange);
    return box;
}

QWidget *PropertyEditor::createTextEditor(const QMetaProperty &property, const QString &detail)
{
    const QString name = QString::fromLatin1(property.name());
    const QString text = m_values.value(name).toString();
    // A read-only text becomes a label without a connection, so its value stays as read.
    if (!property.isWritable()) {
        auto *label = new QLabel(text);
        decorate(label, name, detail);
        return label;
    }
    auto *edit = new QLineEdit(text);
    decorate(edit, name, detail);
    connect(edit, &QLineEdit::textChanged, this, &PropertyEditor::onTextChange);
    return edit;
}

// isChecked() is already the state after the click. With a current value of 5, unticking the key 4
// gives 5 & ~4 = 1, and ticking the key 2 gives 7. Without a sender the name is empty and
// updatePropertyValue ignores the call.
void PropertyEditor::onFlagChange(QAction *action)
{
    const QString name = sender() ? sender()->objectName() : QString();
    const int bits = action->data().toInt();
    const int current = m_values.value(name).toInt();
    updatePropertyValue(name, action->isChecked() ? (current | bits) : (current & ~bits));
}

void PropertyEditor::onEnumChange(int index)
{
    auto *combo = qobject_cast<QComboBox *>(sender());
    // The index is -1 when the box loses its selection; there is no item data to store then.
    if (!combo || index < 0)
        return;
    updatePropertyValue(combo->objectName(), combo->itemData(index));
}

void PropertyEditor::onIntChange(int value)
{
    recordEdit(value);
}

void PropertyEditor::onRealChange(qreal value)
{
    recordEdit(value);
}

void PropertyEditor::onTextChange(const QString &value)
{
    recordEdit(value);
}

void PropertyEditor::onBoolChange(bool value)
{
    recordEdit(value);
}

// Runs inside the slot that a signal invoked, so sender() is still the edited widget; a direct
// call of such a slot changes nothing. The stored type follows the slot's parameter, so an edited
// 64-bit integer option holds an int.
void PropertyEditor::recordEdit(const QVariant &value)
{
    if (sender())
        updatePropertyValue(sender()->objectName(), value);
}
