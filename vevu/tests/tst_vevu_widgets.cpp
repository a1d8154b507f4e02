/*
 * Checks that each about box carries the expected title and the HTML text returned by the matching
 * library function, by copying both strings out of the open box and comparing them after it has
 * closed.
 */
#include <VeVU/AboutBoxes.h>
#include <VeVU/Global.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class TestVeVUWidgets : public QObject
{
    Q_OBJECT

private slots:
    void aboutBoxesShowTheAboutTexts_data();
    void aboutBoxesShowTheAboutTexts();
};

void TestVeVUWidgets::aboutBoxesShowTheAboutTexts_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("framework") << 0 << QStringLiteral("About VeVU") << VeVU::aboutVeVU_HTML();
    QTest::newRow("FFmpeg") << 1 << QStringLiteral("About FFmpeg") << VeVU::aboutFFmpeg_HTML();
}

// The boxes are modal: a queued call reads and closes the box while it runs.
void TestVeVUWidgets::aboutBoxesShowTheAboutTexts()
{
    QFETCH(int, box);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QVERIFY(!text.isEmpty());

    QString shownTitle, shownText;
    // Has to be queued before the box opens, because the call below doesn't return until the box
    // is closed. If no message box is active, both strings stay empty and the comparisons fail.
    QTimer::singleShot(0, this, [&] {
        auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!shown)
            return;
        shownTitle = shown->windowTitle();
        shownText = shown->text();
        shown->accept();
    });
    if (box == 0)
        VeVU::about();
    else
        VeVU::aboutFFmpeg();

    QCOMPARE(shownTitle, title);
    QCOMPARE(shownText, text);
}

QTEST_MAIN(TestVeVUWidgets)
#include "tst_vevu_widgets.moc"
