// Custom URL schemes of the engine served by stream sources: a media played from memory, a
// source that cannot open, and the sources closed once the engine is done with them.
#include "TestMedia.h"

#include "core/EngineOptions.h"
#include "core/LogLevel.h"
#include "mpv/MpvSession.h"
#include "mpv/StreamProtocol.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace VeVU;

namespace {

// The bytes of a file, served from memory; names other than "vevu-test://clip" do not open.
class MemorySource : public StreamSource
{
public:
    // The counter is borrowed from the test object, which must outlive the source. The byte array
    // is implicitly shared, so a new source doesn't duplicate the clip.
    MemorySource(const QByteArray &bytes, std::atomic_int *closed)
        : m_bytes(bytes), m_closed(closed)
    {}
    bool open(const QString &url) override
    {
        if (url != QLatin1String("vevu-test://clip")) {
            m_error = QStringLiteral("no such clip");
            return false;
        }
        return true;
    }
    QString errorString() const override { return m_error; }
    qint64 size() const override { return m_bytes.size(); }
    qint64 read(char *dst, qint64 count) override
    {
        // The read is cut to what is left: with 10 bytes, position 8 and a count of 4, n is 2, and
        // at the end it is 0. seek() keeps the position within the array, so the difference can't
        // go negative.
        const qint64 n = qMin(count, m_bytes.size() - m_position);
        memcpy(dst, m_bytes.constData() + m_position, size_t(n));
        m_position += n;
        return n;
    }
    bool seek(qint64 position) override
    {
        // A position equal to the size is accepted, and the next read then returns 0.
        if (position < 0 || position > m_bytes.size())
            return false;
        m_position = position;
        return true;
    }
    // Only counts the call; the bytes go with the object. The counter is atomic so that it can
    // rise on another thread while loads() polls it.
    void close() override { ++*m_closed; }

private:
    QByteArray m_bytes;
    std::atomic_int *m_closed;
    qint64 m_position = 0;
    QString m_error;
};

} // namespace

class StreamProtocolTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void registersOncePerScheme();
    void loads_data();
    void loads();

private:
    bool install();

    std::unique_ptr<MpvSession> m_session;
    QByteArray m_clip;
    std::atomic_int m_made{0};
    std::atomic_int m_closed{0};
};

void StreamProtocolTest::init()
{
    QVariantMap options = EngineOptions::initial();
    options.insert(QStringLiteral("ao"), QStringLiteral("null"));
    m_session = std::make_unique<MpvSession>(options, LogLevel::engineRequestLevel());
    QVERIFY(m_session->isValid());
    QFile file(TestMedia::path("colours.mp4"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_clip = file.readAll();
    // One test object serves all data rows, so the counts of the previous row have to be wiped.
    m_made = 0;
    m_closed = 0;
}

void StreamProtocolTest::cleanup()
{
    // The session must go while the clip and the counters still exist, since the factory captures
    // this object. Members are destroyed in reverse order, so m_session, declared first, would
    // otherwise outlast them.
    m_session.reset();
}

bool StreamProtocolTest::install()
{
    return StreamProtocol::install(m_session.get(), QStringLiteral("vevu-test"), [this] {
        ++m_made;
        return std::make_unique<MemorySource>(m_clip, &m_closed);
    });
}

void StreamProtocolTest::registersOncePerScheme()
{
    QVERIFY(install());
    // The second registration keeps the first factory.
    QVERIFY(StreamProtocol::install(m_session.get(), QStringLiteral("vevu-test"),
                                    [] { return std::unique_ptr<StreamSource>(); }));
    // The spy is set up before the command, so a signal that comes early is still recorded.
    QSignalSpy loaded(m_session.get(), &MpvSession::fileLoaded);
    m_session->command({QStringLiteral("loadfile"), QStringLiteral("vevu-test://clip")});
    QVERIFY(loaded.wait(TestMedia::kWaitMs));
    // Only the factory from install() raises this count; the second one returns a null source and
    // counts nothing.
    QVERIFY(m_made >= 1);
}

void StreamProtocolTest::loads_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("served from memory") << "vevu-test://clip" << true;
    QTest::newRow("refused by the source") << "vevu-test://other" << false;
}

void StreamProtocolTest::loads()
{
    QFETCH(QString, url);
    QFETCH(bool, opens);
    QVERIFY(install());
    QSignalSpy ended(m_session.get(), &MpvSession::fileEnded);
    QSignalSpy loaded(m_session.get(), &MpvSession::fileLoaded);
    m_session->command({QStringLiteral("loadfile"), url});
    if (!opens) {
        QVERIFY(ended.wait(TestMedia::kWaitMs));
        QCOMPARE(ended.last().at(1).toInt(), 4); // an error
        QVERIFY(m_made > 0);
        QCOMPARE(m_closed.load(), 0); // only opened sources are closed
        return;
    }
    QVERIFY(loaded.wait(TestMedia::kWaitMs));
    // 1 stands for "no answer yet": the wait below ends once the callback stores 0 or less, and
    // the comparison after it then tells success from an error code.
    int error = 1;
    double duration = 0;
    m_session->getProperty(QStringLiteral("duration"), [&](int e, const QVariant &v) {
        error = e;
        duration = v.toDouble();
    });
    QTRY_VERIFY_WITH_TIMEOUT(error <= 0, TestMedia::kWaitMs);
    QCOMPARE(error, 0);
    QVERIFY(duration > 1.0);
    m_session->command({QStringLiteral("stop")});
    // Compared with the number made, not with 1, because the engine may ask the factory for more
    // than one source. Both counts are read again at each poll.
    QTRY_COMPARE_WITH_TIMEOUT(m_closed.load(), m_made.load(), TestMedia::kWaitMs);
}

QTEST_GUILESS_MAIN(StreamProtocolTest)
#include "tst_vevu_streamprotocol.moc"
