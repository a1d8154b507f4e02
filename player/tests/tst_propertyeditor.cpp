/*
 * Checks an editor that turns the Qt properties of any object into a form. getProperties() takes a
 * snapshot of the values, buildUi() makes one named widget per property from it, and edits in
 * those widgets change the snapshot, which exportAsHash() returns. The snapshot has to be taken
 * first, since buildUi() gives no widget without one. The inspected object is not written to, so
 * the caller applies the exported values, as the last test does with a real decoder.
 */
#include "MessageLog.h"
#include "PropertyEditor.h"

#include <VeVU/VideoDecoder.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

namespace {

// One property of every kind the editor knows, two of them with a help text.
class Options : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int threads MEMBER threads)
    Q_PROPERTY(qreal ratio MEMBER ratio)
    Q_PROPERTY(bool fast MEMBER fast)
    Q_PROPERTY(Mode mode MEMBER mode)
    Q_PROPERTY(Features features READ features WRITE setFeatures)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString version READ version)
    Q_PROPERTY(qlonglong big MEMBER big)

public:
    // The values have gaps, so the position in a combo box differs from the value: Quick is at
    // index 2 and has the value 4.
    enum Mode { Slow = 1, Normal = 2, Quick = 4 };
    Q_ENUM(Mode)
    enum Feature { NoFeature = 0, Deblock = 1, Dither = 2, Sharpen = 8 };
    Q_DECLARE_FLAGS(Features, Feature)
    Q_FLAG(Features)

    Options()
    {
        // Named on purpose, so that the tests can tell an objectName that is left out from one
        // that is merely empty.
        setObjectName(QStringLiteral("options"));
        // A dynamic property called "detail_" plus a property name carries the help text. It
        // becomes the tooltip of the editor and an extra line in the option list.
        setProperty("detail_threads", QStringLiteral("Decoding threads"));
        setProperty("detail_mode", QStringLiteral("How hard to try"));
        // Setting an invalid variant leaves no such dynamic property behind, so "fast" counts as
        // having no help text.
        setProperty("detail_fast", QVariant());
    }
    // This property has no setter, so it is shown in a label instead of an input field.
    QString version() const { return QStringLiteral("1.2"); }
    Features features() const { return m_features; }
    void setFeatures(Features features) { m_features = features; }

    // Lies above 99, the largest value the spin box takes, so a clamped value can be told from the
    // stored one.
    int threads = 150;
    qreal ratio = 1.5;
    bool fast = true;
    Mode mode = Normal;
    // Deblock and Sharpen give 1 + 8 = 9, a value that no single flag has.
    Features m_features = Features(Deblock | Sharpen);
    QString title = QStringLiteral("first");
    // Needs 33 bits. Its lower 32 bits are 5, which is what remains when it is cut down to an int.
    qlonglong big = 0x100000005LL;
};

// Adds no properties of its own and so has just the objectName inherited from QObject, which the
// editor skips.
class OnlyName : public QObject
{
    Q_OBJECT
};

} // namespace

// Each test creates its own editor and widgets but most share one inspected object. This works
// because editing the form leaves that object alone.
class TestPropertyEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsValuesAndDetails();
    void buildsNothingWithoutProperties();
    void buildsOneRowPerProperty_data();
    void buildsOneRowPerProperty();
    void editorsStartFromValues();
    void flagMenuShowsSetBits();
    void enumWithoutMatchSelectsNothing();
    void recordsEditsBySenderName();
    void ignoresUnknownNames();
    void listsOptionsAsText();
    void editsARealDecoder();

private:
    // Must keep its initial values, as the expected numbers depend on them. A test that needs
    // other values creates its own Options.
    Options m_options;
};

void TestPropertyEditor::readsValuesAndDetails()
{
    PropertyEditor editor;
    editor.getProperties(&m_options);
    const QVariantHash values = editor.exportAsHash();
    // Options declares eight properties. The inherited objectName would be the ninth.
    QCOMPARE(values.keys().size(), 8);
    QVERIFY(!values.contains(QStringLiteral("objectName")));
    QCOMPARE(values.value(QStringLiteral("threads")), QVariant(150));
    // Enum and flag values are kept as plain ints, so whoever receives the hash needs neither of
    // the enum types.
    QCOMPARE(values.value(QStringLiteral("mode")).userType(), int(QMetaType::Int));
    QCOMPARE(values.value(QStringLiteral("mode")).toInt(), int(Options::Normal));
    QCOMPARE(values.value(QStringLiteral("features")).userType(), int(QMetaType::Int));
    QCOMPARE(values.value(QStringLiteral("features")).toInt(), 9);
    QCOMPARE(values.value(QStringLiteral("version")), QVariant(QStringLiteral("1.2")));

    // Passing null empties the snapshot instead of keeping the values of the previous object.
    editor.getProperties(nullptr);
    QVERIFY(editor.exportAsHash().isEmpty());
}

void TestPropertyEditor::buildsNothingWithoutProperties()
{
    PropertyEditor editor;
    // Nothing has been read yet, so the result is null although the object passed in has
    // properties.
    QVERIFY(!editor.buildUi(&m_options));
    editor.getProperties(nullptr);
    QVERIFY(!editor.buildUi(&m_options));

    OnlyName onlyName;
    editor.getProperties(&onlyName);
    // The widget has no parent to delete it, so the caller owns it. The scoped pointer is declared
    // after the editor, so the widget goes first.
    QScopedPointer<QWidget> widget(editor.buildUi(&onlyName));
    QVERIFY(widget);
    // An object without usable properties still gives a widget, with an empty grid. That differs
    // from the null returned when no object was read.
    QCOMPARE(qobject_cast<QGridLayout *>(widget->layout())->count(), 0);
    QVERIFY(editor.buildOptions().isEmpty());
}

void TestPropertyEditor::buildsOneRowPerProperty_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("editorClass");
    // Most editors stand in column 1 beside a name label. The check box covers both columns and
    // the flag button sits in column 0, and neither has a separate label.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("columnSpan");
    QTest::addColumn<bool>("labelled");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("int") << "threads" << QByteArray("QSpinBox") << 1 << 1 << true
                         << "Decoding threads";
    QTest::newRow("double") << "ratio" << QByteArray("QDoubleSpinBox") << 1 << 1 << true << "";
    QTest::newRow("bool") << "fast" << QByteArray("QCheckBox") << 0 << 2 << false << "";
    QTest::newRow("enum") << "mode" << QByteArray("QComboBox") << 1 << 1 << true
                          << "How hard to try";
    QTest::newRow("flag") << "features" << QByteArray("QToolButton") << 0 << 1 << false << "";
    QTest::newRow("text") << "title" << QByteArray("QLineEdit") << 1 << 1 << true << "";
    QTest::newRow("read-only") << "version" << QByteArray("QLabel") << 1 << 1 << true << "";
    // A 64-bit number gets the same spin box as an int, so its field can show just part of the
    // range.
    QTest::newRow("64-bit") << "big" << QByteArray("QSpinBox") << 1 << 1 << true << "";
}

void TestPropertyEditor::buildsOneRowPerProperty()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, editorClass);
    QFETCH(int, column);
    QFETCH(int, columnSpan);
    QFETCH(bool, labelled);
    QFETCH(QString, toolTip);

    PropertyEditor editor;
    editor.getProperties(&m_options);
    QScopedPointer<QWidget> widget(editor.buildUi(&m_options));
    QVERIFY(widget);
    auto *grid = qobject_cast<QGridLayout *>(widget->layout());
    QCOMPARE(grid->rowCount(), 8);

    // Each editor carries the name of its property. Lookups here and the recording of edits both
    // rely on that name.
    auto *found = widget->findChild<QWidget *>(name);
    QVERIFY(found);
    QCOMPARE(QByteArray(found->metaObject()->className()), editorClass);
    QCOMPARE(found->toolTip(), toolTip);
    int row, foundColumn, rowSpan, foundSpan;
    grid->getItemPosition(grid->indexOf(found), &row, &foundColumn, &rowSpan, &foundSpan);
    QCOMPARE(foundColumn, column);
    QCOMPARE(foundSpan, columnSpan);

    // Takes whatever stands in column 0 of the same row. For the check box and the flag button
    // this is the editor itself.
    QLayoutItem *first = grid->itemAtPosition(row, 0);
    auto *label = qobject_cast<QLabel *>(first->widget());
    // The cast gives null for an editor that is no label. The comparison with found keeps a
    // read-only value, itself a QLabel, from passing as its own name label.
    QCOMPARE(label != nullptr && label != found, labelled);
    if (labelled)
        QCOMPARE(label->text(), name);
}

void TestPropertyEditor::editorsStartFromValues()
{
    PropertyEditor editor;
    editor.getProperties(&m_options);
    QScopedPointer<QWidget> widget(editor.buildUi(&m_options));

    // The spin box cannot show 150 or the truncated 64-bit value, but nothing is lost.
    QCOMPARE(widget->findChild<QSpinBox *>(QStringLiteral("threads"))->value(), 99);
    // The spin box gets the lower half of 0x100000005, which is 5.
    QCOMPARE(widget->findChild<QSpinBox *>(QStringLiteral("big"))->value(), 5);
    // Building the form must not count as editing. If the clamped 99 were recorded as a change,
    // opening the form would be enough to lose the 150.
    QCOMPARE(editor.exportAsHash().value(QStringLiteral("threads")), QVariant(150));
    QCOMPARE(editor.exportAsHash().value(QStringLiteral("big")), QVariant(0x100000005LL));

    QCOMPARE(widget->findChild<QDoubleSpinBox *>(QStringLiteral("ratio"))->value(), 1.5);
    QVERIFY(widget->findChild<QCheckBox *>(QStringLiteral("fast"))->isChecked());
    // The entry is chosen by value: 2 belongs to Normal, although index 2 would be Quick.
    QCOMPARE(widget->findChild<QComboBox *>(QStringLiteral("mode"))->currentText(),
             QStringLiteral("Normal"));
    QCOMPARE(widget->findChild<QLineEdit *>(QStringLiteral("title"))->text(),
             QStringLiteral("first"));
    QCOMPARE(widget->findChild<QLabel *>(QStringLiteral("version"))->text(), QStringLiteral("1.2"));
}

void TestPropertyEditor::flagMenuShowsSetBits()
{
    PropertyEditor editor;
    editor.getProperties(&m_options);
    QScopedPointer<QWidget> widget(editor.buildUi(&m_options));
    auto *button = widget->findChild<QToolButton *>(QStringLiteral("features"));
    QCOMPARE(button->popupMode(), QToolButton::InstantPopup);
    QMenu *menu = button->menu();
    QVERIFY(menu->inherits("ClickableMenu"));
    // The menu repeats the property name because flag edits are recorded under the name of the
    // sender.
    QCOMPARE(menu->objectName(), QStringLiteral("features"));

    QStringList keys, checked;
    for (QAction *action : menu->actions()) {
        // Joins the visible text with the value kept in the action, so one comparison covers the
        // names, the values and their order.
        keys.append(action->text() + QLatin1Char('=') + action->data().toString());
        if (action->isChecked())
            checked.append(action->text());
    }
    QCOMPARE(keys, QStringList({"NoFeature=0", "Deblock=1", "Dither=2", "Sharpen=8"}));
    // The value 9 has the bits 1 and 8. NoFeature must stay unchecked, although a bit test against
    // its value 0 would fit any number.
    QCOMPARE(checked, QStringList({"Deblock", "Sharpen"}));
}

void TestPropertyEditor::enumWithoutMatchSelectsNothing()
{
    Options options;
    // No mode has the value 3, yet the property accepts it. The combo box then selects nothing
    // instead of the first or nearest mode, and the 3 survives in the snapshot.
    options.setProperty("mode", 3);
    PropertyEditor editor;
    editor.getProperties(&options);
    QScopedPointer<QWidget> widget(editor.buildUi(&options));
    QCOMPARE(widget->findChild<QComboBox *>(QStringLiteral("mode"))->currentIndex(), -1);
    QCOMPARE(editor.exportAsHash().value(QStringLiteral("mode")), QVariant(3));
}

void TestPropertyEditor::recordsEditsBySenderName()
{
    PropertyEditor editor;
    editor.getProperties(&m_options);
    QScopedPointer<QWidget> widget(editor.buildUi(&m_options));
    // Created after the form is built, so it catches the messages of the edits alone.
    MessageLog log;

    widget->findChild<QSpinBox *>(QStringLiteral("threads"))->setValue(4);
    widget->findChild<QDoubleSpinBox *>(QStringLiteral("ratio"))->setValue(2.25);
    // The box starts out checked, so one click turns it off.
    widget->findChild<QCheckBox *>(QStringLiteral("fast"))->click();
    widget->findChild<QComboBox *>(QStringLiteral("mode"))->setCurrentIndex(2);
    widget->findChild<QLineEdit *>(QStringLiteral("title"))->setText(QStringLiteral("second"));
    // Triggering an action toggles it and updates the combined value: 9 with Dither is 11, and
    // without Deblock it is 10.
    const QList<QAction *> flags =
        widget->findChild<QToolButton *>(QStringLiteral("features"))->menu()->actions();
    flags.at(2)->trigger(); // Dither on
    flags.at(1)->trigger(); // Deblock off

    const QVariantHash values = editor.exportAsHash();
    QCOMPARE(values.value(QStringLiteral("threads")), QVariant(4));
    QCOMPARE(values.value(QStringLiteral("ratio")), QVariant(2.25));
    QCOMPARE(values.value(QStringLiteral("fast")), QVariant(false));
    QCOMPARE(values.value(QStringLiteral("mode")), QVariant(int(Options::Quick)));
    QCOMPARE(values.value(QStringLiteral("title")), QVariant(QStringLiteral("second")));
    QCOMPARE(values.value(QStringLiteral("features")), QVariant(10));
    QCOMPARE(values.size(), 8);
    // Five editors are changed once and the flag menu twice, which makes seven messages. A missing
    // or doubled signal would show up here.
    QCOMPARE(log.debugs().size(), 7);
    QVERIFY(log.debugs().first().startsWith(QStringLiteral("\"threads\" >>> ")));
    // Editing copies nothing back into the inspected object.
    QCOMPARE(m_options.threads, 150);
}

// An update for a name that is not in the snapshot is dropped without a message and adds no entry.
// This covers objectName too, since it was never read.
void TestPropertyEditor::ignoresUnknownNames()
{
    PropertyEditor editor;
    editor.getProperties(&m_options);
    const QVariantHash before = editor.exportAsHash();
    MessageLog log;
    editor.updatePropertyValue(QStringLiteral("unknown"), 1);
    editor.updatePropertyValue(QString(), 1);
    editor.updatePropertyValue(QStringLiteral("objectName"), QStringLiteral("renamed"));
    QCOMPARE(editor.exportAsHash(), before);
    QVERIFY(log.isEmpty());
}

// Properties are listed in the order of their declaration, each with a type word or with its enum
// keys and values. A help line follows just where a help text exists. The 64-bit number has an
// editor but no type word.
void TestPropertyEditor::listsOptionsAsText()
{
    PropertyEditor editor;
    editor.getProperties(&m_options);
    QCOMPARE(editor.buildOptions(),
             QStringLiteral("  * threads: int\n"
                            "    > property detail: Decoding threads\n"
                            "  * ratio: real\n"
                            "  * fast: bool\n"
                            "  * mode: enum Slow=1,Normal=2,Quick=4\n"
                            "    > property detail: How hard to try\n"
                            "  * features: flag NoFeature=0,Deblock=1,Dither=2,Sharpen=8\n"
                            "  * title: text\n"
                            "  * version: text\n"
                            "  * big: \n"));
}

// Runs the same steps on a decoder from the library, so that its real properties and help texts
// are known to fit the editor.
void TestPropertyEditor::editsARealDecoder()
{
    QScopedPointer<VeVU::VideoDecoder> decoder(
        VeVU::VideoDecoder::create(VeVU::VideoDecoderId_FFmpeg));
    // Stops the test here if the decoder could not be created, before its pointer is used.
    QVERIFY(decoder);
    PropertyEditor editor;
    editor.getProperties(decoder.data());

    const QString options = editor.buildOptions();
    // The full list is given as the failure message, as a bare true or false would not show which
    // option differs.
    QVERIFY2(options.startsWith(QStringLiteral("  * threads: int\n    > property detail: ")),
             qPrintable(options));
    QVERIFY2(options.contains(QStringLiteral(
                 "  * skipFrame: enum None=0,Default=1,NonRef=2,BiDir=3,NonKey=4,All=5\n")),
             qPrintable(options));
    QVERIFY2(options.contains(QStringLiteral("  * fast: bool\n")), qPrintable(options));

    QScopedPointer<QWidget> widget(editor.buildUi(decoder.data()));
    QVERIFY(widget);
    auto *threads = widget->findChild<QSpinBox *>(QStringLiteral("threads"));
    QVERIFY(threads);
    QVERIFY(!threads->toolTip().isEmpty());
    threads->setValue(3);
    auto *skipFrame = widget->findChild<QComboBox *>(QStringLiteral("skipFrame"));
    QVERIFY(skipFrame);
    // Searching by text leaves it to the editor to turn the chosen name into its value, 4.
    skipFrame->setCurrentIndex(skipFrame->findText(QStringLiteral("NonKey")));

    const QVariantHash values = editor.exportAsHash();
    QCOMPARE(values.value(QStringLiteral("threads")), QVariant(3));
    QCOMPARE(values.value(QStringLiteral("skipFrame")), QVariant(4));
    // The exported values are the decoder's own options, accepted back by its properties.
    QVERIFY(decoder->setProperty("skipFrame", values.value(QStringLiteral("skipFrame"))));
    QCOMPARE(decoder->property("skipFrame").toInt(), 4);
}

// Widgets need a full application object, which this macro creates before it runs the tests.
QTEST_MAIN(TestPropertyEditor)
#include "tst_propertyeditor.moc"
