// The translation of the framework's settings into engine option values: media names, load,
// buffering, network and frame rate options, decoder methods and channel routing.
#include "EngineOptions.h"

#include <QtTest>

using namespace VeVU;

// Calls the EngineOptions functions directly, without a player or an engine. Qt Test pairs a slot
// with the _data slot of the same name: that one declares typed columns and rows, and the test
// then runs once per row and reads them back with QFETCH. loadOptions has no table, because it
// checks two related sets of settings one after the other.
class EngineOptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void mediaNames_data();
    void mediaNames();
    void buffering_data();
    void buffering();
    void networkTimeout_data();
    void networkTimeout();
    void startAndRate_data();
    void startAndRate();
    void loadOptions();
    void decoderForHwdec_data();
    void decoderForHwdec();
    void channelRouting_data();
    void channelRouting();
};

void EngineOptionsTest::mediaNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("local");
    QTest::newRow("path") << "/tmp/clip.mkv" << false << "/tmp/clip.mkv";
    // The file URL loses its scheme and its percent escapes: %20 becomes a space, giving "/tmp/a
    // b.mkv".
    QTest::newRow("file URL, escaped") << "file:///tmp/a%20b.mkv" << false << "/tmp/a b.mkv";
    QTest::newRow("http") << "http://host/live.ts" << true << "http://host/live.ts";
    QTest::newRow("rtsp") << "rtsp://host:554/cam" << true << "rtsp://host:554/cam";
    // With nothing before the separator there is no scheme, so the name counts as local and comes
    // back unchanged. Merely searching for "://" would take it for a network address.
    QTest::newRow("scheme separator first") << "://x" << false << "://x";
    QTest::newRow("relative") << "clip.mkv" << false << "clip.mkv";
}

void EngineOptionsTest::mediaNames()
{
    QFETCH(QString, file);
    QFETCH(bool, network);
    QFETCH(QString, local);
    // Both functions get the same name, so the rows also pin down that localPath leaves a network
    // address as it is.
    QCOMPARE(EngineOptions::isNetworkUrl(file), network);
    QCOMPARE(EngineOptions::localPath(file), local);
}

void EngineOptionsTest::buffering_data()
{
    QTest::addColumn<int>("mode");
    // The column types have to match both the streamed values and the QFETCH types, which is why
    // the rows write qint64(...) around plain numbers.
    QTest::addColumn<qint64>("value");
    QTest::addColumn<double>("readAheadSecs");
    QTest::addColumn<QString>("maxBytes");
    const QString engineDefault = QStringLiteral("150MiB");
    // Both -1 and 0 ask for the default amount, whatever the mode: one second of read-ahead and
    // the engine's own byte limit.
    QTest::newRow("default amount") << int(BufferPackets) << qint64(-1) << 1.0 << engineDefault;
    QTest::newRow("zero is the default") << int(BufferTime) << qint64(0) << 1.0 << engineDefault;
    QTest::newRow("time") << int(BufferTime) << qint64(5000) << 5.0 << engineDefault;
    // Packets count as frames at 25 a second: 50 / 25 = 2.0 seconds. The time row above converts
    // milliseconds: 5000 / 1000 = 5.0.
    QTest::newRow("packets as frames") << int(BufferPackets) << qint64(50) << 2.0 << engineDefault;
    QTest::newRow("bytes") << int(BufferBytes) << qint64(1000000) << 1.0 << "1000000";
    // Byte amounts are written as plain digits without a unit and raised to at least 4096, so 100
    // becomes "4096". The read-ahead time keeps its default of one second.
    QTest::newRow("bytes at least a page") << int(BufferBytes) << qint64(100) << 1.0 << "4096";
}

void EngineOptionsTest::buffering()
{
    QFETCH(int, mode);
    QFETCH(qint64, value);
    QFETCH(double, readAheadSecs);
    QFETCH(QString, maxBytes);
    const QVariantMap options = EngineOptions::buffering(static_cast<BufferMode>(mode), value);
    // Both options are present in each mode, and no third one may slip in unnoticed.
    QCOMPARE(options.size(), 2);
    QCOMPARE(options.value(QStringLiteral("demuxer-readahead-secs")).toDouble(), readAheadSecs);
    QCOMPARE(options.value(QStringLiteral("demuxer-max-bytes")).toString(), maxBytes);
}

void EngineOptionsTest::networkTimeout_data()
{
    QTest::addColumn<bool>("interrupt");
    QTest::addColumn<qint64>("timeoutMs");
    QTest::addColumn<double>("seconds");
    QTest::newRow("interrupted") << true << qint64(30000) << 30.0;
    QTest::newRow("fractions kept") << true << qint64(2500) << 2.5;
    // 200 ms would be 0.2 s and is raised to 1.0. The minimum leaves 0 alone: the next row expects
    // "no time-out" to stay 0.0.
    QTest::newRow("at least a second") << true << qint64(200) << 1.0;
    QTest::newRow("no time-out") << true << qint64(0) << 0.0;
    QTest::newRow("not interrupted") << false << qint64(30000) << 0.0;
}

void EngineOptionsTest::networkTimeout()
{
    QFETCH(bool, interrupt);
    QFETCH(qint64, timeoutMs);
    QFETCH(double, seconds);
    QCOMPARE(EngineOptions::networkTimeout(interrupt, timeoutMs), seconds);
}

void EngineOptionsTest::startAndRate_data()
{
    QTest::addColumn<qint64>("startMs");
    QTest::addColumn<QString>("start");
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("engineSpeed");
    QTest::newRow("from the beginning") << qint64(0) << "none" << 1.0 << 1.0;
    QTest::newRow("negative start") << qint64(-20) << "none" << 2.5 << 2.5;
    // Positions become seconds with exactly three decimals, so 1500 ms is "1.500" and 3723004 ms
    // is "3723.004" with its zeros kept. Speeds are limited to 0.01 to 100: 0.0 is raised and the
    // 1000.0 of the next row is lowered.
    QTest::newRow("milliseconds") << qint64(1500) << "1.500" << 0.0 << 0.01;
    QTest::newRow("long") << qint64(3723004) << "3723.004" << 1000.0 << 100.0;
}

void EngineOptionsTest::startAndRate()
{
    QFETCH(qint64, startMs);
    QFETCH(QString, start);
    QFETCH(double, speed);
    QFETCH(double, engineSpeed);
    QCOMPARE(EngineOptions::startPosition(startMs), start);
    QCOMPARE(EngineOptions::engineSpeed(speed), engineSpeed);
}

void EngineOptionsTest::loadOptions()
{
    // Fields not assigned here keep the defaults of LoadSettings. The first half relies on them
    // for the pause state, the missing forced rate and the network time-out being in force.
    EngineOptions::LoadSettings settings;
    settings.videoOutput = QStringLiteral("libmpv");
    settings.startMs = 2000;
    settings.speed = 1.5;
    settings.videoSync = QStringLiteral("audio");
    settings.externalAudio = QStringLiteral("file:///tmp/dub.ogg");
    settings.bufferMode = BufferTime;
    settings.bufferValue = 3000;
    settings.interruptTimeoutMs = 10000;
    QVariantMap load = EngineOptions::load(settings);
    QCOMPARE(load.value(QStringLiteral("vo")).toString(), QStringLiteral("libmpv"));
    QCOMPARE(load.value(QStringLiteral("start")).toString(), QStringLiteral("2.000"));
    // Compared as a QVariant, because a missing key would give an invalid value that toBool() also
    // turns into false.
    QCOMPARE(load.value(QStringLiteral("pause")), QVariant(false));
    QCOMPARE(load.value(QStringLiteral("speed")).toDouble(), 1.5);
    QCOMPARE(load.value(QStringLiteral("video-sync")).toString(), QStringLiteral("audio"));
    QCOMPARE(load.value(QStringLiteral("audio-files")).toStringList(),
             QStringList{QStringLiteral("/tmp/dub.ogg")});
    QCOMPARE(load.value(QStringLiteral("network-timeout")).toDouble(), 10.0);
    QCOMPARE(load.value(QStringLiteral("demuxer-readahead-secs")).toDouble(), 3.0);
    QCOMPARE(load.value(QStringLiteral("fps")).toDouble(), 0.0);
    QCOMPARE(load.value(QStringLiteral("correct-pts")), QVariant(true));

    // A forced rate replaces the time stamps; no external audio clears the list.
    settings.forcedFps = 30;
    settings.externalAudio.clear();
    load = EngineOptions::load(settings);
    QCOMPARE(load.value(QStringLiteral("fps")).toDouble(), 30.0);
    QCOMPARE(load.value(QStringLiteral("correct-pts")), QVariant(false));
    // toStringList() gives an empty list for a missing key too, so the key itself is checked: the
    // empty list has to be sent to replace an earlier one.
    QVERIFY(load.contains(QStringLiteral("audio-files")));
    QVERIFY(load.value(QStringLiteral("audio-files")).toStringList().isEmpty());
}

void EngineOptionsTest::decoderForHwdec_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("decoder");
    QTest::newRow("software") << "no" << int(VideoDecoderId_FFmpeg);
    QTest::newRow("none reported") << "" << int(VideoDecoderId_FFmpeg);
    QTest::newRow("VAAPI") << "vaapi" << int(VideoDecoderId_VAAPI);
    // The "-copy" variants name the same decoder as the plain method. An empty or unknown method
    // falls back to FFmpeg.
    QTest::newRow("VAAPI copying back") << "vaapi-copy" << int(VideoDecoderId_VAAPI);
    QTest::newRow("CUDA") << "nvdec-copy" << int(VideoDecoderId_CUDA);
    QTest::newRow("unknown method") << "magic" << int(VideoDecoderId_FFmpeg);
}

void EngineOptionsTest::decoderForHwdec()
{
    QFETCH(QString, method);
    QFETCH(int, decoder);
    QCOMPARE(int(EngineOptions::decoderForHwdec(method)), decoder);
}

void EngineOptionsTest::channelRouting_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("graph");
    // The input is first brought to stereo, so that c0 and c1 exist for the pan filter. Here only
    // the left output is fed, which leaves the right one silent.
    QTest::newRow("left") << int(AudioFormat::ChannelLayout_Left)
                          << "aformat=channel_layouts=stereo,pan=stereo|c0=c0";
    // Half of each channel is summed into one, so two channels at full level add up to 1.0 and do
    // not clip.
    QTest::newRow("centre") << int(AudioFormat::ChannelLayout_Center)
                            << "aformat=channel_layouts=stereo,pan=mono|c0=0.5*c0+0.5*c1";
    QTest::newRow("stereo") << int(AudioFormat::ChannelLayout_Stereo)
                            << "aformat=channel_layouts=stereo";
    // An empty graph means that no filter is wanted.
    QTest::newRow("as it is") << int(AudioFormat::ChannelLayout_Unsupported) << "";
}

void EngineOptionsTest::channelRouting()
{
    QFETCH(int, layout);
    QFETCH(QString, graph);
    QCOMPARE(EngineOptions::channelLayoutGraph(static_cast<AudioFormat::ChannelLayout>(layout)),
             graph);
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(EngineOptionsTest)
#include "tst_vevu_engineoptions.moc"
