/*
 * Checks the resources embedded in the player by reading them back through Qt's ":/" paths: help
 * pages, the default channel file, icons and the Chinese translation. Pages and channel file are
 * read as text, icons are rendered and their pixels counted, and the channel file also goes
 * through the ChannelFile parser. The last test parses the translation source and looks up each
 * current text in the embedded catalogue, so the two have to be kept in step. The tests share only
 * the two constant icon lists and do not depend on their order.
 */
#include "ChannelFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// A file that cannot be opened gives the same empty string as an empty file, so callers have to
// check the content.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The pattern is a regular expression: characters such as "." or "(" would need escaping.
int count(const QString &text, const QString &pattern)
{
    return text.count(QRegularExpression(pattern));
}

// Kept in ascending order, because the theme test compares it with a directory listing sorted by
// name.
const QStringList darkIcons{"backward", "capture", "close",    "forward", "fullscreen",
                            "help",     "info",    "menu",     "next",    "open",
                            "pause",    "play",    "previous", "sound",   "stop"};
// Differs from the dark set: mute and volume instead of sound, and no capture, menu, next or
// previous. Sorted for the same reason.
const QStringList defaultIcons{"backward", "close", "forward", "fullscreen", "help", "info",
                               "mute",     "open",  "pause",   "play",       "stop", "volume"};

// One message of the translation source: its context, source text and translation state.
struct TsMessage {
    QString context;
    QString source;
    QString translation;
    // Empty for a finished translation; otherwise a state such as "unfinished", "vanished" or
    // "obsolete".
    QString type;
};

// One pass over the start elements. A context's name comes before its messages, so the last name
// read applies to each message until the next one. Malformed XML ends the loop, and the messages
// read so far are returned.
QList<TsMessage> readTs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<TsMessage> messages;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Appended as soon as the element opens, so that source and translation can fill in
            // last(), which needs a non-empty list.
            messages.append(TsMessage{context, {}, {}, {}});
        } else if (xml.name() == QLatin1String("source")) {
            messages.last().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // Read before the text, because readElementText() moves on to the end element, which
            // has no attributes.
            messages.last().type = xml.attributes().value(QLatin1String("type")).toString();
            // Plural translations hold child elements; by default these would raise a reader error
            // and end the loop early.
            messages.last().translation =
                xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    return messages;
}

} // namespace

class tst_Resources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpPages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("headings");
        QTest::newRow("English") << ":/help.html" << QStringList({"Command Line", "Shortcuts"});
        QTest::newRow("Simplified Chinese")
            << ":/help-zh_CN.html" << QStringList({"命令行", "快捷键"});
    }
    void helpPages()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, headings);
        const QString page = readText(path);
        QVERIFY(!page.isEmpty());
        // The help box shows the page as rich text only when it is recognised as such.
        QVERIFY(Qt::mightBeRichText(page));
        QCOMPARE(count(page, "<h3>"), 2);
        QVERIFY(page.indexOf(headings[0]) < page.indexOf(headings[1]));
        // A missing first heading has index -1 and would pass the order check above.
        QVERIFY(page.indexOf(headings[0]) >= 0);
        for (const char *option : {"-ao null", "-vo", "-vd", "--ffmpeg-log", "-f", "pipe:",
                                   "dxva;cuda;vaapi;vda;ffmpeg", "dxva;cuda;ffmpeg", "d2d"})
            QVERIFY2(page.contains(QLatin1String(option)), option);
        // Both languages must have the same number of entries; adding one means changing both
        // pages and this number.
        QCOMPARE(count(page, "<li>"), 18);
        for (const char *key :
             {"Ctrl+O", "<b>A</b>", "<b>F</b>", "<b>T</b>", "<b>N</b>", "<b>O</b>", "<b>P</b>",
              "Q / ESC", "<b>S</b>", "<b>R</b>", "<b>M</b>"})
            QVERIFY2(page.contains(QString::fromUtf8(key)), key);
        // The page ends with the link to the documentation.
        const int link = page.lastIndexOf(QLatin1String("<a href="));
        // Without a link the index is -1, which fails here too.
        QVERIFY(link > page.lastIndexOf(QLatin1String("</ul>")));
    }

    void defaultChannelFileHasOnlyComments()
    {
        const QStringList lines = readText(":/tv.ini").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        for (const QString &line : lines)
            QVERIFY(line.startsWith(QLatin1Char('#')));
        QFile file(":/tv.ini");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<ChannelGroup> groups = ChannelFile::read(file);
        // A file of comments still yields one group, and this check guards the access to
        // groups[0].
        QCOMPARE(groups.size(), 1);
        QVERIFY(groups[0].channels.isEmpty());
    }

    void themesHoldExactlyTheirIcons_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("dark") << "dark" << darkIcons;
        QTest::newRow("default") << "default" << defaultIcons;
    }
    void themesHoldExactlyTheirIcons()
    {
        QFETCH(QString, theme);
        QFETCH(QStringList, names);
        QStringList files;
        for (const QString &name : names)
            files.append(name + QStringLiteral(".svg"));
        // Comparing whole lists makes an extra file fail as well as a missing one.
        QCOMPARE(QDir(":/theme/" + theme).entryList(QDir::Files, QDir::Name), files);
    }

    void iconsAreValidSvg_data()
    {
        QTest::addColumn<QString>("path");
        // The theme is part of the row name because names such as "play" occur in both lists.
        for (const QString &name : darkIcons)
            QTest::newRow(qPrintable("dark " + name)) << ":/theme/dark/" + name + ".svg";
        for (const QString &name : defaultIcons)
            QTest::newRow(qPrintable("default " + name)) << ":/theme/default/" + name + ".svg";
        QTest::newRow("window icon") << ":/VeVU.svg";
    }
    void iconsAreValidSvg()
    {
        QFETCH(QString, path);
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, which would otherwise be counted as drawn.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        int drawn = 0;
        // Each pixel that is not fully transparent adds one, so between 33 and 1023 of the 1024
        // pixels must be touched.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        // Something visible, but not a filled square.
        QVERIFY2(drawn > 32 && drawn < 32 * 32, qPrintable(QString::number(drawn)));
    }

    void translationLoadsAndTranslates_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("embedded path") << ":/i18n/player_zh_CN.qm";
        // The start-up pattern: name and locale, the loader adds the suffix.
        QTest::newRow("start-up pattern") << QString(":/i18n/%1_%2").arg("player", "zh_CN");
    }
    void translationLoadsAndTranslates()
    {
        QFETCH(QString, file);
        QTranslator translator;
        QVERIFY(translator.load(file));
        QCOMPARE(translator.translate("TVView", "Online TV channels"),
                 QStringLiteral("网络电视频道"));
    }

    // Every text of the source file is translated, and the embedded build carries each one.
    void everyTextIsTranslated()
    {
        const QList<TsMessage> messages = readTs(QStringLiteral(PLAYER_TS_FILE));
        QVERIFY(!messages.isEmpty());
        QTranslator translator;
        QVERIFY(translator.load(":/i18n/player_zh_CN.qm"));
        for (const TsMessage &message : messages) {
            if (message.type == QLatin1String("vanished")
                || message.type == QLatin1String("obsolete"))
                continue;
            const QString where = message.context + QStringLiteral(": ") + message.source;
            // After the skip above, any state left, such as "unfinished", fails.
            QVERIFY2(message.type.isEmpty(), qPrintable(where));
            QVERIFY2(!message.translation.trimmed().isEmpty(), qPrintable(where));
            // A text meant to read the same in both languages would fail here.
            QVERIFY2(message.translation != message.source, qPrintable(where));
            // The lookup gives an empty string when the catalogue lacks this context and source,
            // as when it was built from an older source file.
            QVERIFY2(!translator
                          .translate(message.context.toUtf8().constData(),
                                     message.source.toUtf8().constData())
                          .isEmpty(),
                     qPrintable(where));
        }
    }
};

QTEST_MAIN(tst_Resources)
#include "tst_resources.moc"
