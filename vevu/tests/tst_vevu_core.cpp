// Framework pieces that need no playback: decoder registry, filter lists and graph checks,
// errors, texts, log levels, audio back ends, drawing filters on a video output.
#include "TestMedia.h"

#include <VeVU/AVError.h>
#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/Global.h>
#include <VeVU/LibAVFilter.h>
#include <VeVU/LibAVFilterVideo.h>
#include <VeVU/Statistics.h>
#include <VeVU/VideoDecoder.h>
#include <VeVU/VideoFilter.h>
#include <VeVU/VideoFrame.h>
#include <VeVU/VideoOutput.h>

#include <QMetaProperty>
#include <QtTest>

#include <memory>

using namespace VeVU;

namespace {

// Draws a white box over the frame's centre.
class BoxFilter : public VideoFilter
{
public:
    using VideoFilter::VideoFilter;
    // Lets a test tell a skipped filter from one that ran.
    int calls = 0;

protected:
    void process(Statistics *, VideoFrame *) override
    {
        ++calls;
        context()->brush = QBrush(Qt::white);
        // On the 40x30 frame used below, the box reaches from about (15, 10) to (25, 20): pixel
        // (20, 15) turns white and (1, 1) keeps its colour.
        context()->drawRect(QRectF(context()->rect.center() - QPointF(5, 5), QSizeF(10, 10)));
    }
};

// An output that paints into images, as a software renderer does.
class ImageOutput : public VideoOutput
{
public:
    VideoRendererId id() const override { return 1000; }
    bool isAvailable() const override { return true; }
    QByteArray engineVideoOutput() const override { return "null"; }
    // The null statistics are fine for BoxFilter, whose process() ignores that argument.
    void paint(VideoFrame *frame) { applyFilters(nullptr, frame); }
};

} // namespace

// Qt Test runs initTestCase() first and then the slots in declaration order; a slot ending in
// _data only supplies the rows for its namesake. initTestCase() must therefore see the log level
// before logLevels() changes it.
class CoreTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void decoderRegistry();
    void decoderObjects();
    void filterLists();
    void graphValidation_data();
    void graphValidation();
    void errorText();
    void aboutTexts();
    void logLevels_data();
    void logLevels();
    void audioBackends();
    void outputRunsDrawingFilters();
    void playerHandsDrawingFiltersToItsOutput();
    void positionsWithoutMedia();
};

void CoreTest::initTestCase()
{
    // Read at first use: the suite's environment says "warning".
    QCOMPARE(logLevel(), QByteArray("warn"));
}

void CoreTest::decoderRegistry()
{
    const QVector<VideoDecoderId> ids = VideoDecoder::registered();
    // The order is compared as well as the content, so a newly registered decoder has to be added
    // here in its place.
    QCOMPARE(ids, (QVector<VideoDecoderId>{VideoDecoderId_FFmpeg, VideoDecoderId_VAAPI,
                                           VideoDecoderId_VDPAU, VideoDecoderId_CUDA}));
    QVector<VideoDecoderId> walked;
    // The walk starts without an argument, passes the previous pointer back in, and ends on null.
    // It has to give the same ids in the same order as registered().
    for (VideoDecoderId *id = VideoDecoder::next(); id; id = VideoDecoder::next(id))
        walked << *id;
    QCOMPARE(walked, ids);
    for (VideoDecoderId id : ids) {
        QCOMPARE(VideoDecoder::id(VideoDecoder::name(id)), id);
        // Names are looked up regardless of case.
        QCOMPARE(VideoDecoder::id(QByteArray(VideoDecoder::name(id)).toLower().constData()), id);
    }
    // 0 stands for no decoder: unknown and null names map to it, and it has neither a name nor an
    // object.
    QCOMPARE(VideoDecoder::id("NoSuchDecoder"), 0);
    QCOMPARE(VideoDecoder::id(nullptr), 0);
    QVERIFY(!VideoDecoder::name(0));
    QVERIFY(!VideoDecoder::create(0));
}

void CoreTest::decoderObjects()
{
    for (VideoDecoderId id : VideoDecoder::registered()) {
        std::unique_ptr<VideoDecoder> decoder(VideoDecoder::create(id));
        QVERIFY(decoder);
        QCOMPARE(decoder->id(), id);
        QCOMPARE(decoder->name(), QString::fromLatin1(VideoDecoder::name(id)));
        QVERIFY(!decoder->description().isEmpty());
        const QMetaObject *meta = decoder->metaObject();
        // propertyOffset() skips the inherited properties, so this demands at least one declared
        // by the decoder's own class.
        QVERIFY(meta->propertyCount() > meta->propertyOffset());
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QByteArray name = meta->property(i).name();
            // Every option needs a companion text: "threads", for example, needs a non-empty
            // "detail_threads". A missing one reads as an invalid QVariant, hence as an empty
            // string, and fails with the option's name.
            QVERIFY2(!decoder->property("detail_" + name).toString().isEmpty(), name.constData());
        }
        QVERIFY(!decoder->engineOptions().isEmpty());
    }
    std::unique_ptr<VideoDecoder> ffmpeg(VideoDecoder::create("ffmpeg"));
    // setProperty() returns true only for a declared property; a misspelt name would merely create
    // a dynamic one and return false.
    QVERIFY(ffmpeg->setProperty("threads", 3));
    QCOMPARE(ffmpeg->engineOptions().value(QStringLiteral("vd-lavc-threads")).toInt(), 3);
    QCOMPARE(ffmpeg->hwdecName(), QStringLiteral("no"));
    std::unique_ptr<VideoDecoder> vaapi(VideoDecoder::create(VideoDecoderId_VAAPI));
    QCOMPARE(vaapi->hwdecName(), QStringLiteral("vaapi"));
    // The copy mode shows up as a suffix on the same decoder name: "vaapi" becomes "vaapi-copy".
    QVERIFY(vaapi->setProperty("copyMode", 1));
    QCOMPARE(vaapi->hwdecName(), QStringLiteral("vaapi-copy"));
}

void CoreTest::filterLists()
{
    const QStringList video = LibAVFilter::videoFilters();
    const QStringList audio = LibAVFilter::audioFilters();
    // One filter of each kind is looked for in both lists, which shows that they are told apart by
    // media type.
    QVERIFY(video.contains(QStringLiteral("negate")));
    QVERIFY(!video.contains(QStringLiteral("volume")));
    QVERIFY(audio.contains(QStringLiteral("volume")));
    QVERIFY(!audio.contains(QStringLiteral("negate")));
    QVERIFY(!LibAVFilter::filterDescription(QStringLiteral("negate")).isEmpty());
    QVERIFY(LibAVFilter::filterDescription(QStringLiteral("no_such_filter")).isEmpty());
}

void CoreTest::graphValidation_data()
{
    QTest::addColumn<QString>("graph");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("usable");
    QTest::newRow("negate") << QStringLiteral("negate") << int(LibAVFilter::Video) << true;
    QTest::newRow("chain") << QStringLiteral("scale=80:60,hflip") << int(LibAVFilter::Video)
                           << true;
    QTest::newRow("volume") << QStringLiteral("volume=volume=2.0") << int(LibAVFilter::Audio)
                            << true;
    QTest::newRow("unknown filter")
        << QStringLiteral("no_such_filter") << int(LibAVFilter::Video) << false;
    // The filter exists here and only its option does not, so checking filter names alone would
    // not be enough.
    QTest::newRow("unknown option")
        << QStringLiteral("negate=bogus=1") << int(LibAVFilter::Video) << false;
    QTest::newRow("audio as video")
        << QStringLiteral("volume=2") << int(LibAVFilter::Video) << false;
    QTest::newRow("video as audio") << QStringLiteral("negate") << int(LibAVFilter::Audio) << false;
    // testsrc generates its own pictures and has no input to connect the video to, so it is
    // refused although it is a valid video filter.
    QTest::newRow("source, no input")
        << QStringLiteral("testsrc") << int(LibAVFilter::Video) << false;
    QTest::newRow("syntax") << QStringLiteral("negate,,[") << int(LibAVFilter::Video) << false;
}

void CoreTest::graphValidation()
{
    QFETCH(QString, graph);
    QFETCH(int, type);
    QFETCH(bool, usable);
    const QString problem = LibAVFilter::validate(graph, LibAVFilter::MediaType(type));
    // validate() returns a description of the problem; an empty one means the graph can be used.
    QCOMPARE(problem.isEmpty(), usable);
}

void CoreTest::errorText()
{
    const AVError none;
    QCOMPARE(none.error(), AVError::NoError);
    const AVError e(AVError::FormatError, QStringLiteral("clip.bin: unknown"), -17);
    // The text ends with the detail after a colon. The next check keeps the detail and changes
    // only the code, so the part before the colon must depend on the code.
    QVERIFY(e.string().endsWith(QLatin1String(": clip.bin: unknown")));
    QVERIFY(e.string() != AVError(AVError::OpenError, e.detail()).string());
    QCOMPARE(e.engineCode(), -17);
}

void CoreTest::aboutTexts()
{
    QVERIFY(aboutVeVU_PlainText().contains(QLatin1String("VeVU ") + versionString()));
    QVERIFY(aboutVeVU_PlainText().contains(QLatin1String("FFmpeg")));
    QVERIFY(aboutVeVU_HTML().contains(QLatin1String("<h3>")));
    QVERIFY(aboutFFmpeg_PlainText().contains(QLatin1String("libavcodec: ")));
    QVERIFY(aboutFFmpeg_PlainText().contains(QLatin1String("libavfilter: ")));
    QVERIFY(!aboutFFmpeg_HTML().contains(QLatin1Char('\n')));
}

void CoreTest::logLevels_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("ffmpeg");
    QTest::addColumn<QByteArray>("own");
    QTest::newRow("debug") << QByteArray("debug") << QByteArray("debug") << QByteArray("debug");
    // The rows build on each other. This one leaves the library's own level alone, so "debug" is
    // what the row before set, while FFmpeg's level becomes "no".
    QTest::newRow("quiet / off") << QByteArray("quiet") << QByteArray("no") << QByteArray("debug");
    QTest::newRow("off") << QByteArray("off") << QByteArray("no") << QByteArray("no");
    QTest::newRow("warning") << QByteArray("Warning") << QByteArray("warn") << QByteArray("warn");
    // Empty and unknown values change nothing: both levels are still the "warn" set by the
    // "Warning" row. Running one of these rows alone, or reordering them, changes what is
    // expected.
    QTest::newRow("empty keeps") << QByteArray() << QByteArray("warn") << QByteArray("warn");
    QTest::newRow("unknown keeps")
        << QByteArray("loud") << QByteArray("warn") << QByteArray("warn");
}

void CoreTest::logLevels()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, ffmpeg);
    QFETCH(QByteArray, own);
    setFFmpegLogLevel(given);
    // Only FFmpeg's level is given "quiet"; the row expects the other level to be untouched.
    if (given != "quiet")
        setLogLevel(given);
    QCOMPARE(ffmpegLogLevel(), ffmpeg);
    QCOMPARE(logLevel(), own);
}

void CoreTest::audioBackends()
{
    const QStringList backends = AudioOutput::backendsAvailable();
    QVERIFY(backends.contains(QStringLiteral("null")));
    QVERIFY(backends.contains(QStringLiteral("pcm")));
    AVPlayer player;
    AudioOutput *audio = player.audio();
    QVERIFY(audio->isAvailable());
    // Out-of-range volumes are clamped, not refused: 9.0 ends at maxVolume and -1.0 at 0.0.
    audio->setVolume(9.0);
    QCOMPARE(audio->volume(), AudioOutput::maxVolume);
    audio->setVolume(-1.0);
    QCOMPARE(audio->volume(), 0.0);
    QSignalSpy reported(audio, &AudioOutput::volumeReported);
    audio->setVolume(2.0);
    // Reports arrive asynchronously and may still include an earlier volume, so the last one is
    // polled until it lies within 0.001 of 2.0.
    QTRY_VERIFY_WITH_TIMEOUT(!reported.isEmpty()
                                 && qAbs(reported.last().first().toDouble() - 2.0) < 1e-3,
                             TestMedia::kWaitMs);
    QSignalSpy muted(audio, &AudioOutput::muteReported);
    audio->setMute(true);
    QVERIFY(muted.wait(TestMedia::kWaitMs));
    QVERIFY(audio->isMute());
    // Nothing has been played, so there is no channel layout to report.
    QCOMPARE(audio->audioFormat().channelLayout(), AudioFormat::ChannelLayout_Unsupported);
}

void CoreTest::outputRunsDrawingFilters()
{
    ImageOutput output;
    BoxFilter box;
    QVERIFY(box.installTo(&output));
    QCOMPARE(output.filters().size(), 1);
    VideoFrame frame(QImage(40, 30, QImage::Format_RGB32), 0);
    // A QImage created from a size has undefined pixels; without the fill, the check of the
    // untouched corner would mean nothing.
    frame.imageRef().fill(Qt::black);
    output.paint(&frame);
    QCOMPARE(box.calls, 1);
    QCOMPARE(frame.image().pixel(20, 15), qRgb(255, 255, 255));
    QCOMPARE(frame.image().pixel(1, 1), qRgb(0, 0, 0));
    // The painting context must be closed again once the filters have run.
    QVERIFY(!box.context()->isActive());

    // A disabled filter stays installed but is passed over: the count remains 1 after a second
    // paint.
    box.setEnabled(false);
    output.paint(&frame);
    QCOMPARE(box.calls, 1);
    QVERIFY(box.uninstall());
    QVERIFY(output.filters().isEmpty());
    // Uninstalling a filter that is installed nowhere reports false.
    QVERIFY(!box.uninstall());

    // A filter that goes away leaves no dangling entry behind.
    {
        BoxFilter shortLived;
        shortLived.installTo(&output);
    }
    QVERIFY(output.filters().isEmpty());
}

void CoreTest::playerHandsDrawingFiltersToItsOutput()
{
    AVPlayer player;
    BoxFilter box;
    // Installed while the player has no output yet; the filter must be kept and handed over once
    // one is set.
    QVERIFY(player.installFilter(&box));
    ImageOutput first;
    player.setRenderer(&first);
    QCOMPARE(player.renderer(), &first);
    QCOMPARE(first.filters(), (QList<VideoFilter *>{&box}));
    ImageOutput second;
    player.setRenderer(&second);
    // Changing the output moves the filter: it has to leave the first list, or both outputs would
    // draw it.
    QVERIFY(first.filters().isEmpty());
    QCOMPARE(second.filters(), (QList<VideoFilter *>{&box}));
    player.setRenderer(nullptr);
    QVERIFY(second.filters().isEmpty());
    {
        // Destroyed while still set as the renderer; the player must forget it rather than keep a
        // dangling pointer.
        ImageOutput shortLived;
        player.setRenderer(&shortLived);
    }
    QCOMPARE(player.renderer(), nullptr);
}

void CoreTest::positionsWithoutMedia()
{
    AVPlayer player;
    QVERIFY(player.isValid());
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.mediaStatus(), NoMedia);
    QCOMPARE(player.currentRepeat(), -1);
    QCOMPARE(player.stopPosition(), AVPlayer::noStopPosition);
    // The negative start becomes 0, and an end of 0 leaves the range without a stop position.
    player.setTimeRange(-5, 0);
    QCOMPARE(player.startPosition(), 0);
    QCOMPARE(player.stopPosition(), AVPlayer::noStopPosition);
    player.setNotifyInterval(-100);
    // A negative interval is kept as given, not clamped like the start position.
    QCOMPARE(player.notifyInterval(), -100);
    const Statistics s = player.statistics();
    QVERIFY(!s.video.available);
    QVERIFY(!s.audio.available);
    QVERIFY2(!s.duration.isValid(), "an unknown length is no duration of 00:00:00");
    QCOMPARE(s.video_only.currentDisplayFPS(), 0.0);
    player.seek(1000); // nothing to seek in: ignored
    // Without media there is nothing to pause, so the request must not leave the player in a
    // paused state.
    player.pause(true);
    QVERIFY(!player.isPaused());
}

// CoreTest declares Q_OBJECT in a .cpp file, so the generated .moc has to be included here, after
// the class, to supply its meta-object code.
QTEST_MAIN(CoreTest)
#include "tst_vevu_core.moc"
