// What AVPlayer does with the media's content: tracks, decoders, statistics, capture,
// filters on pixels and samples, colour adjustment, subtitles.
#include "TestMedia.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/LibAVFilterAudio.h>
#include <VeVU/LibAVFilterVideo.h>
#include <VeVU/SubtitleFilter.h>
#include <VeVU/VideoCapture.h>

#include <QDataStream>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>

using VeVU::AVError;
using VeVU::AVPlayer;

namespace {

// Root mean square of each channel of a 16-bit or float WAV file.
struct ChannelLevels {
    // Stays false when the file can't be opened, holds no data chunk or has no whole frame in it.
    // audioLevels() checks it before it uses the two levels.
    bool ok = false;
    double left = 0;
    double right = 0;
};

// Walks the chunks of the file until it meets the data chunk, then averages the squared samples of
// the first two channels. The format chunk has to come before the data chunk, since its channel
// count and sample width are needed to read the samples; with neither known, the result is
// returned with ok still false.
ChannelLevels wavLevels(const QString &path)
{
    ChannelLevels levels;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return levels;
    const QByteArray bytes = file.readAll();
    int channels = 0, bits = 0, format = 0;
    // The first chunk follows the 12 bytes of "RIFF", the file size and "WAVE". Each chunk starts
    // with a 4-byte name and a 4-byte little-endian size, hence the 8 in the arithmetic below.
    int pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const char *body = bytes.constData() + pos + 8;
        if (id == "fmt ") {
            format = qFromLittleEndian<quint16>(body);
            channels = qFromLittleEndian<quint16>(body + 2);
            bits = qFromLittleEndian<quint16>(body + 14);
            if (format == 0xfffe && size >= 26) // extensible: the sub-format holds the tag
                format = qFromLittleEndian<quint16>(body + 24);
        } else if (id == "data") {
            // The size in the header may be larger than what is really in the file, so it is cut
            // to the bytes left after this chunk's header; the sample loop then stays inside the
            // buffer.
            size = quint32(qMin<qint64>(size, bytes.size() - pos - 8));
            // Bytes of one sample for all channels together: 2 channels of 16 bits give 2 * 16 / 8
            // = 4. Channel 1 of a frame then starts 1 * 16 / 8 = 2 bytes into it.
            const int frameBytes = channels * bits / 8;
            if (channels < 1 || frameBytes == 0)
                return levels;
            const qint64 frames = size / frameBytes;
            double sum[2] = {0, 0};
            for (qint64 i = 0; i < frames; ++i) {
                // Channels after the second are left out of the sums, but frameBytes still steps
                // over them.
                for (int c = 0; c < qMin(channels, 2); ++c) {
                    const char *sample = body + i * frameBytes + c * bits / 8;
                    double v = 0;
                    // Format tag 3 is IEEE float, already in the range -1 to 1. Integer samples
                    // are divided by their full scale to reach the same range, so levels of
                    // different sample formats can be compared.
                    if (format == 3 && bits == 32)
                        v = qFromLittleEndian<float>(sample);
                    else if (bits == 16)
                        v = qFromLittleEndian<qint16>(sample) / 32768.0;
                    else if (bits == 32)
                        v = qFromLittleEndian<qint32>(sample) / 2147483648.0;
                    sum[c] += v * v;
                }
            }
            // A data chunk without a whole frame gives ok = false, and the qMax below keeps the
            // division from being by zero.
            levels.ok = frames > 0;
            levels.left = std::sqrt(sum[0] / qMax<qint64>(1, frames));
            // A mono file reports its one channel on both sides.
            levels.right = channels > 1 ? std::sqrt(sum[1] / qMax<qint64>(1, frames)) : levels.left;
            return levels;
        }
        // Chunks are padded to an even length and the padding byte is not part of the size: a
        // chunk of 25 bytes moves the position by 8 + 25 + 1 = 34.
        pos += 8 + int(size) + int(size & 1);
    }
    return levels;
}

// Compares with a tolerance of less than 40 in each channel, because the clips went through lossy
// h264 and a conversion from YUV. A pixel of (230, 12, 20) still counts as red, being off by 25,
// 12 and 20, while green or cyan are far outside.
bool near(QRgb pixel, QColor expected)
{
    return qAbs(qRed(pixel) - expected.red()) < 40 && qAbs(qGreen(pixel) - expected.green()) < 40
           && qAbs(qBlue(pixel) - expected.blue()) < 40;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself: it fills the table for the slot of the same name without the ending, which
// then runs once for each row, so the two names must be kept in step.
class MediaTest : public QObject
{
    Q_OBJECT
private slots:
    void audioTracks();
    void externalAudio();
    void decoderPriorityFallsBack();
    void statistics();
    void captureFormats_data();
    void captureFormats();
    void captureFailsWhenStopped();
    void videoFilter();
    void invalidFilterKeepsPlaying();
    void unknownOptionKeepsPlaying();
    void softwareColourAdjustment();
    void audioLevels_data();
    void audioLevels();
    void subtitles_data();
    void subtitles();
};

// Switches between the two tracks of one file. The switch takes effect some time after
// setAudioStream() returns, so the result is polled; an index outside 0 to 1 is refused by the
// return value and leaves the current track alone.
void MediaTest::audioTracks()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("twoaudio.mkv")));
    QCOMPARE(player->audioStreamCount(), 2);
    QCOMPARE(player->currentAudioStream(), 0);
    QVERIFY(player->setAudioStream(1));
    QTRY_COMPARE_WITH_TIMEOUT(player->currentAudioStream(), 1, TestMedia::kWaitMs);
    // The index alone could change without the sound following. The sample rate of the second
    // track shows that its data is what is being decoded.
    QTRY_COMPARE_WITH_TIMEOUT(player->statistics().audio_only.sample_rate, 22050,
                              TestMedia::kWaitMs);
    QVERIFY(!player->setAudioStream(2));
    QVERIFY(!player->setAudioStream(-1));
    QCOMPARE(player->currentAudioStream(), 1);
    delete player;
}

// The codec name tells which source is in use: the WAV file is pcm_s16le, the clip's own track is
// aac. The test goes to the external file, back to the clip's track, and then repeats the first
// step with the file set while the player is stopped.
void MediaTest::externalAudio()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    QVERIFY(player->setExternalAudio(TestMedia::path("tone.wav")));
    QCOMPARE(player->externalAudio(), TestMedia::path("tone.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(player->statistics().audio.codec, QStringLiteral("pcm_s16le"),
                              TestMedia::kWaitMs);
    // The media's own streams are still the ones counted.
    QCOMPARE(player->audioStreamCount(), 1);
    // An empty name drops the external file and returns to the media's own audio.
    QVERIFY(player->setExternalAudio(QString()));
    QTRY_COMPARE_WITH_TIMEOUT(player->statistics().audio.codec, QStringLiteral("aac"),
                              TestMedia::kWaitMs);

    // Set before playing, the external track is used from the start.
    player->stop();
    QVERIFY(player->setExternalAudio(TestMedia::path("tone.wav")));
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    QTRY_COMPARE_WITH_TIMEOUT(player->statistics().audio.codec, QStringLiteral("pcm_s16le"),
                              TestMedia::kWaitMs);
    delete player;
}

// Asks for two hardware decoders ahead of the software one and expects playback to end up on the
// last entry of the list, with a correct picture.
void MediaTest::decoderPriorityFallsBack()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    // The order of the list is the order of preference. CUDA is the last hardware entry, which is
    // why the wait below looks for its name in the decoder detail.
    player->setPriority(
        {VeVU::VideoDecoderId_VAAPI, VeVU::VideoDecoderId_CUDA, VeVU::VideoDecoderId_FFmpeg});
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    // No graphics device here: decoding falls back to software and says so.
    QTRY_COMPARE_WITH_TIMEOUT(player->currentDecoderName(), QStringLiteral("FFmpeg"),
                              TestMedia::kWaitMs);
    QCOMPARE(player->statistics().video.decoder, QStringLiteral("FFmpeg"));
    QVERIFY(!player->statistics().video.decoder_detail.isEmpty());
    // The engine reports software decoding after each failed method, the first one included:
    // the seek waits until the last method was tried, not into the decoder's restart for it.
    QTRY_VERIFY_WITH_TIMEOUT(
        player->statistics().video.decoder_detail.contains(QLatin1String("CUDA")),
        TestMedia::kWaitMs);
    QVERIFY(TestMedia::seekPaused(player, 500));
    // Pixel (80, 60) is the middle of the 160 x 120 frame. The clip is red at 500 ms and green at
    // 1500 ms, so the colour also shows which part of the clip is on screen.
    QVERIFY(near(TestMedia::captureFrame(player).pixel(80, 60), QColor(255, 0, 0)));
    delete player;
}

// Compares the reported figures with the known properties of the clip. They agree with each other:
// 3 seconds at 25 frames per second are 75 frames, and a group of 25 frames puts a key frame at
// each whole second.
void MediaTest::statistics()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    // The group size is not there as soon as playback starts, so the copy is taken after it has
    // appeared; a copy taken earlier could hold a zero there.
    QTRY_VERIFY_WITH_TIMEOUT(player->statistics().video_only.gop_size > 0, TestMedia::kWaitMs);
    const VeVU::Statistics s = player->statistics();
    QCOMPARE(s.url, TestMedia::path("colours.mp4"));
    QVERIFY(s.format.contains(QLatin1String("mp4")));
    QVERIFY(s.bit_rate > 0);
    QCOMPARE(s.duration.second(), 3);
    QVERIFY(s.video.available);
    QCOMPARE(s.video.codec, QStringLiteral("h264"));
    QVERIFY(!s.video.codec_long.isEmpty());
    QCOMPARE(s.video.frame_rate, 25.0);
    QCOMPARE(s.video.frames, qint64(75));
    QCOMPARE(s.video_only.width, 160);
    QCOMPARE(s.video_only.height, 120);
    // h264 codes whole blocks of 16 x 16 pixels, so the coded size may exceed the visible one: 120
    // lines are not a multiple of 16 and may be reported as 128.
    QVERIFY(s.video_only.coded_width >= 160 && s.video_only.coded_height >= 120);
    QCOMPARE(s.video_only.gop_size, 25);
    QCOMPARE(s.video_only.pixel_format, QStringLiteral("yuv420p"));
    QVERIFY(s.audio.available);
    QCOMPARE(s.audio.codec, QStringLiteral("aac"));
    QCOMPARE(s.audio_only.sample_rate, 48000);
    QCOMPARE(s.audio_only.channels, 2);
    QCOMPARE(s.audio_only.channel_layout, QStringLiteral("stereo"));
    QCOMPARE(s.audio_only.sample_format, QStringLiteral("fltp"));
    QCOMPARE(s.audio_only.frame_size, 1024);
    // An early copy keeps showing the live display rate.
    QTRY_VERIFY_WITH_TIMEOUT(s.video_only.currentDisplayFPS() > 1.0, TestMedia::kWaitMs);
    delete player;
}

// The first column is the format asked for, the second the name QImageReader gives to the file
// written. They differ for "jpg", which Qt calls "jpeg", and for "Original", which ends up as a
// png file.
void MediaTest::captureFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("png") << QStringLiteral("png") << QByteArray("png");
    QTest::newRow("jpg") << QStringLiteral("jpg") << QByteArray("jpeg");
    QTest::newRow("Original") << QStringLiteral("Original") << QByteArray("png");
}

// Captures a paused frame in the green part of the clip and reads the file back, so the format,
// the size and the content are judged from the file itself and not from what the capture object
// says.
void MediaTest::captureFormats()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    AVPlayer *player = TestMedia::quietPlayer(this);
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    QVERIFY(TestMedia::seekPaused(player, 1500));
    VeVU::VideoCapture *capture = player->videoCapture();
    // The test makes only the temporary directory, not "shots" in it, so a saved file also shows
    // that the missing folder was created.
    capture->setCaptureDir(dir.path() + QStringLiteral("/shots"));
    capture->setSaveFormat(format);
    capture->setQuality(90);
    // The spy has to exist before capture() is called. The file is finished later, and the signal
    // carries its path as the first argument.
    QSignalSpy saved(capture, &VeVU::VideoCapture::saved);
    capture->capture();
    QVERIFY(saved.wait(TestMedia::kWaitMs));
    const QString path = saved.first().first().toString();
    QVERIFY(path.startsWith(dir.path() + QStringLiteral("/shots/colours_")));
    QImageReader reader(path);
    QCOMPARE(reader.format(), written);
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(160, 120));
    QVERIFY(near(image.pixel(80, 60), QColor(0, 255, 0)));
    delete player;
}

// Covers two ways to fail. With nothing playing the signal has already been sent when capture()
// returns, so the count is checked without waiting. With an unusable format during playback it
// comes later, from the event loop.
void MediaTest::captureFailsWhenStopped()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    QSignalSpy failed(player->videoCapture(), &VeVU::VideoCapture::failed);
    player->videoCapture()->capture();
    QCOMPARE(failed.count(), 1);

    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    player->videoCapture()->setSaveFormat(QStringLiteral("no-such-format"));
    player->videoCapture()->capture();
    // wait() looks for a new signal, so the failure recorded in the first half of the test can't
    // satisfy it.
    QVERIFY(failed.wait(TestMedia::kWaitMs));
    delete player;
}

// Installs the filter before playback, then turns it off, on and finally removes it while the same
// frame stays on screen. With playback paused, the change between red and cyan has to come from
// the filter. Each change is polled, since the new picture may take a moment to appear.
void MediaTest::videoFilter()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    VeVU::LibAVFilterVideo negate;
    negate.setOptions(QStringLiteral("negate"));
    QVERIFY(player->installFilter(&negate));
    QVERIFY(negate.isInstalled());
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    QVERIFY(TestMedia::seekPaused(player, 500));
    // Red inverted is cyan.
    QTRY_VERIFY_WITH_TIMEOUT(
        near(TestMedia::captureFrame(player).pixel(80, 60), QColor(0, 255, 255)),
        TestMedia::kWaitMs);
    negate.setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(near(TestMedia::captureFrame(player).pixel(80, 60), QColor(255, 0, 0)),
                             TestMedia::kWaitMs);
    negate.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(
        near(TestMedia::captureFrame(player).pixel(80, 60), QColor(0, 255, 255)),
        TestMedia::kWaitMs);
    // The filter is enabled when it is removed, so the return to red is the work of uninstall()
    // and not of the earlier setEnabled(false).
    QVERIFY(negate.uninstall());
    QVERIFY(!negate.isInstalled());
    QTRY_VERIFY_WITH_TIMEOUT(near(TestMedia::captureFrame(player).pixel(80, 60), QColor(255, 0, 0)),
                             TestMedia::kWaitMs);
    delete player;
}

// Bad filters must be reported but must not stop the media. Both errors are counted straight after
// installFilter(), before playback, so they have to be raised during the call itself.
void MediaTest::invalidFilterKeepsPlaying()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    QSignalSpy errors(player, &AVPlayer::error);
    VeVU::LibAVFilterVideo bad;
    bad.setOptions(QStringLiteral("no_such_filter_here"));
    player->installFilter(&bad);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<AVError>().error(), AVError::FilterError);
    // The name is valid this time, but negate works on pictures and is given to an audio filter.
    // It must be refused just like an unknown name.
    VeVU::LibAVFilterAudio wrongKind;
    wrongKind.setOptions(QStringLiteral("negate"));
    player->installFilter(&wrongKind);
    QCOMPARE(errors.count(), 2);
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    QVERIFY(TestMedia::seekPaused(player, 500));
    // Red, not cyan, also shows that neither filter has touched the picture.
    QVERIFY(near(TestMedia::captureFrame(player).pixel(80, 60), QColor(255, 0, 0)));
    delete player;
}

// Each set of options mixes a known entry with an unknown one. Exactly two errors are expected,
// one for each unknown name, so the known entries must pass without a complaint and playback must
// start all the same.
void MediaTest::unknownOptionKeepsPlaying()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    QSignalSpy errors(player, &AVPlayer::error);
    player->setOptionsForFormat(
        {{QStringLiteral("probesize"), 500000}, {QStringLiteral("no_such_option"), 1}});
    player->setOptionsForVideoCodec(
        {{QStringLiteral("FFmpeg"), QVariantMap{{QStringLiteral("threads"), 2}}},
         {QStringLiteral("bogus_codec_option"), QStringLiteral("x")}});
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    QCOMPARE(errors.count(), 2);
    for (const QList<QVariant> &e : qAsConst(errors))
        QCOMPARE(e.first().value<AVError>().error(), AVError::OptionError);
    // The order in which the format and codec options are reported is left open, so the codec
    // option's name may be in either error.
    QVERIFY(
        errors.at(0).first().value<AVError>().string().contains(QLatin1String("bogus_codec_option"))
        || errors.at(1).first().value<AVError>().string().contains(
            QLatin1String("bogus_codec_option")));
    delete player;
}

// Changes the colours of a paused red frame and reads them back from the captured picture.
void MediaTest::softwareColourAdjustment()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    QVERIFY(TestMedia::seekPaused(player, 500));
    player->setSaturation(-100);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QRgb p = TestMedia::captureFrame(player).pixel(80, 60);
            return qAbs(qRed(p) - qGreen(p)) < 12 && qAbs(qGreen(p) - qBlue(p)) < 12;
        }(),
        TestMedia::kWaitMs);
    // Saturation goes back to neutral first, so that only the brightness is judged. Plain red sums
    // to about 255 over the three channels; the result has to pass 510, which needs green and blue
    // to rise as well.
    player->setSaturation(0);
    player->setBrightness(100);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QRgb p = TestMedia::captureFrame(player).pixel(80, 60);
            return qRed(p) + qGreen(p) + qBlue(p) > 2 * 255;
        }(),
        TestMedia::kWaitMs);
    delete player;
}

using Setup = std::function<void(AVPlayer *, QObject *)>;
// Makes the function type usable as a column of the test table, for both addColumn() and QFETCH.
// It has to stand before the first of these uses.
Q_DECLARE_METATYPE(Setup)

void MediaTest::audioLevels_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<double>("leftGain");
    QTest::addColumn<double>("rightGain");
    // Builds the step for one channel layout. The output is closed before its format is changed
    // and opened again after. The layout is captured by value because the step runs long after
    // this function has returned.
    const auto layout = [](VeVU::AudioFormat::ChannelLayout l) {
        return Setup([l](AVPlayer *p, QObject *) {
            VeVU::AudioFormat format = p->audio()->audioFormat();
            format.setChannelLayout(l);
            QVERIFY(p->audio()->close());
            p->audio()->setAudioFormat(format);
            QVERIFY(p->audio()->open());
        });
    };
    // Gains are relative to a plain run, so a doubled volume is 2.0 on both sides. The filter
    // belongs to the owner object handed in, which keeps it alive after this step returns.
    QTest::newRow("volume filter") << Setup([](AVPlayer *p, QObject *owner) {
        auto *filter = new VeVU::LibAVFilterAudio(owner);
        filter->setOptions(QStringLiteral("volume=volume=2.0"));
        QVERIFY(filter->installTo(p));
    }) << 2.0 << 2.0;
    // Half the volume must give half the amplitude, not a value from a loudness curve.
    QTest::newRow("output volume is linear")
        << Setup([](AVPlayer *p, QObject *) { p->audio()->setVolume(0.5); }) << 0.5 << 0.5;
    QTest::newRow("mute") << Setup([](AVPlayer *p, QObject *) { p->audio()->setMute(true); }) << 0.0
                          << 0.0;
    QTest::newRow("left") << layout(VeVU::AudioFormat::ChannelLayout_Left) << 1.0 << 0.0;
    QTest::newRow("right") << layout(VeVU::AudioFormat::ChannelLayout_Right) << 0.0 << 1.0;
    QTest::newRow("stereo") << layout(VeVU::AudioFormat::ChannelLayout_Stereo) << 1.0 << 1.0;
    // Both tones at half amplitude in one channel: sqrt(0.5) of either alone.
    QTest::newRow("centre") << layout(VeVU::AudioFormat::ChannelLayout_Center) << 0.707 << 0.707;
}

// Plays the first second of the clip twice, once untouched and once with the row's setup, and
// compares the ratio of the levels in each channel with the expected gain.
void MediaTest::audioLevels()
{
    QFETCH(Setup, setup);
    QFETCH(double, leftGain);
    QFETCH(double, rightGain);
    // The "pcm" back end writes what reaches the device into audiodump.wav in the working
    // directory; a plain run gives the reference levels.
    QTemporaryDir dir;
    // The working directory belongs to the whole process, so it is kept here to be put back after
    // both runs.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto playOnce = [&](const Setup &prepare) {
        // The owner is declared before the player and so is destroyed after it. A filter created
        // by the setup therefore outlives the player it is installed in.
        QObject owner;
        AVPlayer player;
        // The back end is chosen before the setup runs, because a setup may close and reopen the
        // output.
        player.audio()->setBackends({QStringLiteral("pcm")});
        player.setTimeRange(0, 1000);
        if (prepare)
            prepare(&player, &owner);
        QSignalSpy stopped(&player, &AVPlayer::stopped);
        player.play(TestMedia::path("colours.mp4"));
        const bool done = stopped.wait(TestMedia::kWaitMs);
        player.stop();
        // Both runs use the same file name, so the levels are read here, before the next run
        // replaces the file. A run that did not stop in time gives levels with ok = false.
        return done ? wavLevels(dir.filePath(QStringLiteral("audiodump.wav"))) : ChannelLevels();
    };
    // An empty function converts to false, so this run skips the setup.
    const ChannelLevels reference = playOnce({});
    const ChannelLevels changed = playOnce(setup);
    // This comes before the checks: a failing QVERIFY leaves the function at once, and the process
    // would be left in a directory that is about to be removed.
    QDir::setCurrent(previous);
    QVERIFY(reference.ok && changed.ok);
    // Both reference channels must carry sound, since they are the divisors below and silence
    // would make the ratios meaningless.
    QVERIFY(reference.left > 0.01 && reference.right > 0.01);
    // The difference of the ratios is absolute. A reference of 0.20 and a changed level of 0.14
    // give 0.70, which is 0.007 from the 0.707 of the centre row. For a gain of 0 the channel must
    // fall under a tenth of its reference.
    QVERIFY2(qAbs(changed.left / reference.left - leftGain) < 0.1,
             qPrintable(QString::number(changed.left / reference.left)));
    QVERIFY2(qAbs(changed.right / reference.right - rightGain) < 0.1,
             qPrintable(QString::number(changed.right / reference.right)));
}

// An empty file name together with automatic loading means the subtitle is to be found next to the
// media. The explicit row turns automatic loading off, so its text can only come from the file
// named.
void MediaTest::subtitles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("autoLoad");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("text");
    QTest::newRow("beside the media") << QString() << true << QStringLiteral("FFmpeg")
                                      << QByteArray("AutoDetect") << QStringLiteral("Hello beside");
    QTest::newRow("explicit file")
        << TestMedia::path("other.srt") << false << QStringLiteral("LibASS") << QByteArray("UTF-8")
        << QStringLiteral("Explicit line");
    QTest::newRow("system charset") << QString() << true << QStringLiteral("FFmpeg")
                                    << QByteArray("System") << QStringLiteral("Hello beside");
}

namespace {
// Looks for one pixel whose red is more than 80 above both green and blue. White or grey text has
// equal channels and does not count, while a softened edge such as (200, 60, 60) does.
bool hasRedText(const QImage &frame)
{
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            if (qRed(p) - qGreen(p) > 80 && qRed(p) - qBlue(p) > 80)
                return true;
        }
    return false;
}
} // namespace

// First checks that the right text was loaded, then that it is drawn. The picture is checked
// before and after the colour changes, on the same paused frame.
void MediaTest::subtitles()
{
    QFETCH(QString, file);
    QFETCH(bool, autoLoad);
    QFETCH(QString, engine);
    QFETCH(QByteArray, codec);
    QFETCH(QString, text);
    AVPlayer *player = TestMedia::quietPlayer(this);
    VeVU::SubtitleFilter subtitles;
    subtitles.setAutoLoad(autoLoad);
    subtitles.setFile(file);
    subtitles.setEngines({engine});
    subtitles.setCodec(codec);
    subtitles.setPlayer(player);
    QSignalSpy loaded(&subtitles, &VeVU::SubtitleFilter::loaded);
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("subs.mkv")));
    // Loading may be complete by the time playback has started. wait() would miss a signal already
    // sent, so the count is looked at first.
    QVERIFY(loaded.count() > 0 || loaded.wait(TestMedia::kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(subtitles.currentText(), text, TestMedia::kWaitMs);
    QVERIFY(subtitles.loadedSource().endsWith(file.isEmpty() ? QStringLiteral("subs.srt") : file));
    // The text is drawn into the frame, in the colour asked for.
    QVERIFY(TestMedia::seekPaused(player, 500));
    const QImage withText = TestMedia::captureFrame(player);
    // The frame must be free of red before the colour is set; otherwise the later search could
    // find red that belongs to the video.
    QVERIFY(!hasRedText(withText));
    QFont large = subtitles.font();
    large.setPixelSize(300); // sizes are scaled from a 720 pixel high frame to this small one
    subtitles.setFont(large);
    subtitles.setColor(Qt::red);
    subtitles.setOutline(false);
    QTRY_VERIFY_WITH_TIMEOUT(hasRedText(TestMedia::captureFrame(player)), TestMedia::kWaitMs);
    // Switching the filter off has to clear the text from the paused frame, without a new frame
    // being played.
    subtitles.setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(!hasRedText(TestMedia::captureFrame(player)), TestMedia::kWaitMs);
    delete player;
}

QTEST_MAIN(MediaTest)
#include "tst_vevu_media.moc"
