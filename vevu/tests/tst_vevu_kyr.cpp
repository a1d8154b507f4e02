// kyr streams in VeVU: libkyr opened at run time, frames decoded ahead in parallel and handed
// to the engine as raw video. Fixtures are made by the kyr tool from ffmpeg-generated clips.
#include "TestMedia.h"

#include "kyr/KyrFrameDecoder.h"
#include "kyr/KyrFrameIndex.h"
#include "kyr/KyrLibrary.h"
#include "kyr/KyrParallelDecoder.h"
#include "kyr/KyrPreview.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/Statistics.h>
#include <VeVU/VideoPreviewWidget.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>

using VeVU::AVPlayer;

namespace {
constexpr int kWidth = 176;
constexpr int kHeight = 96;
// Has to agree with the clip made in initTestCase: 0.4 s at 25 frames a second is 10 frames, and
// at 40 ms each the streams last 400 ms.
constexpr int kFrames = 10;
constexpr int kFrameMs = 40; // 25 fps, the default rate of kyr streams

// Runs a program to its end and reports whether it succeeded. A program that cannot be started,
// takes longer than 60 seconds or exits with another code than 0 gives false, with its error
// output logged.
bool run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << program << args.join(QLatin1Char(' '))
                             << process.readAllStandardError();
        return false;
    }
    return true;
}

// "-y" overwrites existing files instead of asking, as nobody is there to answer. The log level
// keeps the error output down to what run() should print on failure.
bool ffmpeg(const QStringList &args)
{
    return run(QStringLiteral("ffmpeg"),
               QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                           QStringLiteral("error"), QStringLiteral("-y")}
                   + args);
}

bool kyrTool(const QStringList &args)
{
    return run(QStringLiteral(VEVU_KYR_TOOL), args);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Mean absolute difference of the RGB channels of two images of the same size.
double meanDifference(const QImage &a, const QImage &b)
{
    // 255 is the largest difference there can be, so a missing or wrongly sized image fails the
    // checks for likeness instead of being read out of bounds.
    if (a.size() != b.size() || a.isNull())
        return 255.0;
    // In this format a pixel is one QRgb, so the rows can be walked by pointer whatever format the
    // images came in.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // 64 bits, because a 3840x2160 picture can sum up to 3840 * 2160 * 765, about 6.3 billion.
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += qAbs(qRed(p[col]) - qRed(q[col])) + qAbs(qGreen(p[col]) - qGreen(q[col]))
                   + qAbs(qBlue(p[col]) - qBlue(q[col]));
    }
    // The mean is per channel: if just the red of each pixel is off by 3, the result is 1.0.
    return double(sum) / (3.0 * x.width() * x.height());
}
} // namespace

// Runs in one of two modes, chosen by the environment: with the library, or with
// VEVU_KYR_LIBRARY_DIR set for missingLibrary. Tests that do not fit the mode skip themselves;
// indexSkipsDamagedHeader needs no library and runs in both. initTestCase makes the shared
// fixtures in m_dir first, and if it fails Qt Test runs none of the tests. The tests read these
// fixtures and must not change them, since later tests and cached decodes depend on them.
class KyrTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playsEachVersion_data();
    void playsEachVersion();
    void indexSkipsDamagedHeader();
    void parallelDecodeMatchesTool_data();
    void parallelDecodeMatchesTool();
    void pauseAndSpeed();
    void decodeAheadStaysBounded();
    void corruptedFramePlaysThrough_data();
    void corruptedFramePlaysThrough();
    void statisticsNameTheCodec();
    void previewUsesThumbnail();
    void previewOfFrameWithoutThumbnail();
    void previewWidgetShowsKyrFrames();
    void missingLibrary();

private:
    QString media(const QString &name) const { return m_dir.filePath(name); }
    // The tool's own decode of every frame of a stream.
    QVector<QByteArray> referencePictures(const QString &stream);
    bool encodeRgbStream(const QString &out);
    bool writeDamaged(const QString &out, qint64 from, int count);
    void addVersionRows();
    bool waitForEnd(AVPlayer *player);
    QVector<QImage> capturedFrames(AVPlayer *player, const QVector<int> &frames);

    // Holds all fixtures and is removed together with the test object.
    QTemporaryDir m_dir;
    bool m_libraryExpected = true;
};

void KyrTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_libraryExpected = qEnvironmentVariableIsEmpty("VEVU_KYR_LIBRARY_DIR");
    // The test source changes from frame to frame, which the checks against neighbouring frames
    // depend on.
    const QString clip = QStringLiteral("testsrc2=s=%1x%2:r=25:d=0.4").arg(kWidth).arg(kHeight);
    QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), clip,
                    QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), media("clip.y4m")}));
    QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), clip,
                    QStringLiteral("-pix_fmt"), QStringLiteral("yuv422p"), media("clip422.y4m")}));
    // The file names carry the version, as in "v2.1.kyr"; the data rows refer to the streams by
    // these names.
    for (const char *version : {"1.0", "1.1", "2.1"})
        QVERIFY(kyrTool({QStringLiteral("encode"), QStringLiteral("-v"), QLatin1String(version),
                         media("clip.y4m"), media(QStringLiteral("v%1.kyr").arg(version))}));
    QVERIFY(kyrTool({QStringLiteral("encode"), QStringLiteral("-v"), QStringLiteral("1.1"),
                     media("clip422.y4m"), media("v1.1-422.kyr")}));
    QVERIFY(encodeRgbStream(media("v1.2.kyr")));
    // One frame of a picture large enough for the library to embed a thumbnail.
    QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc2=s=3840x2160"), QStringLiteral("-frames:v"),
                    QStringLiteral("1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                    media("big.y4m")}));
    QVERIFY(kyrTool({QStringLiteral("encode"), QStringLiteral("--thumbnail"), media("big.y4m"),
                     media("thumb.kyr")}));

    // Frame 4 of the 1.1 stream damaged: in its entropy-coded data (the decoder takes it) and
    // in its block positions (the decoder refuses it).
    const VeVU::KyrFrameIndex index(media("v1.1.kyr"));
    // The damage below is placed by the offsets in this index, so a wrong frame count has to stop
    // the setup here.
    QCOMPARE(index.frameCount(), kFrames);
    const VeVU::KyrFrameIndex::Frame frame = index.frame(4);
    // Distance from the start of a frame to its block positions.
    const int positions = 36 + KYR_QTBL_BLOCK_SIZE;
    // Overwrites the second half of the frame except its last 8 bytes: in a frame of 10000 bytes,
    // 4992 bytes from 5000 on. The frame's beginning stays intact, so the index still finds it.
    QVERIFY(writeDamaged(media("damaged.kyr"), frame.offset + frame.size / 2, frame.size / 2 - 8));
    QVERIFY(writeDamaged(media("refused.kyr"), frame.offset + positions, 64));
    // Its header damaged: the label, or the data length (beyond the file).
    QVERIFY(writeDamaged(media("badlabel.kyr"), frame.offset, 3));
    // One byte of the data length becomes 0xff, which makes the frame claim more data than the
    // file has. indexSkipsDamagedHeader damages the same byte.
    QVERIFY(writeDamaged(media("badlength.kyr"), frame.offset + 21, 1));
}

// Writes a copy of the 1.1 stream with `count` bytes overwritten from offset `from`. It starts
// from the intact stream each time, so damage does not add up between fixtures. The range has to
// lie within the stream.
bool KyrTest::writeDamaged(const QString &out, qint64 from, int count)
{
    QByteArray bytes = readAll(media("v1.1.kyr"));
    // The values run from 0xff down to 0xf9 and repeat every 7 bytes, so the damage is the same on
    // every run.
    for (int i = 0; i < count; ++i)
        bytes[int(from) + i] = char(0xff - (i % 7));
    QFile file(out);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Version 1.2 codes single RGB pictures: one stream per picture, concatenated.
bool KyrTest::encodeRgbStream(const QString &out)
{
    // ffmpeg puts the picture number in place of %d, starting at 1; hence the loop from 1 to
    // kFrames, while frame numbers elsewhere start at 0.
    if (!ffmpeg({QStringLiteral("-i"), media("clip.y4m"), media("rgb%d.png")}))
        return false;
    QByteArray stream;
    for (int i = 1; i <= kFrames; ++i) {
        const QString frame = media(QStringLiteral("rgb%1.kyr").arg(i));
        // No version is passed here; statisticsNameTheCodec checks that streams made from these
        // pictures report 1.2.
        if (!kyrTool({QStringLiteral("encode"), media(QStringLiteral("rgb%1.png").arg(i)), frame}))
            return false;
        stream += readAll(frame);
    }
    QFile file(out);
    return file.open(QIODevice::WriteOnly) && file.write(stream) == stream.size();
}

QVector<QByteArray> KyrTest::referencePictures(const QString &stream)
{
    // The decode is kept beside the stream, so that several tests can use it while the tool runs
    // once per stream.
    const QString raw = stream + QLatin1String(".raw");
    if (!QFile::exists(raw) && !kyrTool({QStringLiteral("decode"), stream, raw}))
        return {};
    const QByteArray bytes = readAll(raw);
    const VeVU::KyrFrameIndex index(stream);
    const int size = int(index.pictureSize());
    QVector<QByteArray> pictures;
    // A size of 0 would never advance the offset, so it ends the loop at once. An incomplete
    // picture at the end is left out. A 4:2:0 picture takes 176 * 96 * 3 / 2 = 25344 bytes, ten of
    // them 253440.
    for (int offset = 0; size > 0 && offset + size <= bytes.size(); offset += size)
        pictures.append(bytes.mid(offset, size));
    return pictures;
}

void KyrTest::addVersionRows()
{
    QTest::addColumn<QString>("stream");
    QTest::newRow("1.0") << QStringLiteral("v1.0.kyr");
    // parallelDecodeMatchesTool looks for the row name "1.1" to run its extra checks once; under
    // another name they would be left out without a failure.
    QTest::newRow("1.1") << QStringLiteral("v1.1.kyr");
    QTest::newRow("1.1 4:2:2") << QStringLiteral("v1.1-422.kyr");
    QTest::newRow("1.2 RGB") << QStringLiteral("v1.2.kyr");
    QTest::newRow("2.1") << QStringLiteral("v2.1.kyr");
}

bool KyrTest::waitForEnd(AVPlayer *player)
{
    // Waiting this way keeps the event loop running, which the player needs to report its status.
    // False means the time ran out.
    return QTest::qWaitFor([player] { return player->mediaStatus() == VeVU::EndOfMedia; },
                           TestMedia::kWaitMs);
}

void KyrTest::playsEachVersion_data()
{
    addVersionRows();
}

// Accurate seeks (forwards and back) show exactly the frame at the time, as the tool decodes it:
// YUV pictures as the engine shows the tool's Y4M decode of the stream, RGB ones as they are.
void KyrTest::playsEachVersion()
{
    if (!m_libraryExpected)
        QSKIP("runs with the library");
    QFETCH(QString, stream);
    // Frames 6 and 5 are neighbours, so a seek that lands one frame off shows up. The order goes
    // back to the start and then forward to the last frame.
    const QVector<int> frames{6, 5, 2, 0, 9};
    const VeVU::KyrFrameIndex index(media(stream));
    const bool rgb = index.format() == KYR_FORMAT_RGB24;
    std::unique_ptr<AVPlayer> player(TestMedia::quietPlayer(nullptr));
    // Set up before playback starts, so that errors while opening are caught as well.
    QSignalSpy errors(player.get(), &AVPlayer::error);
    QVERIFY(TestMedia::playAndWait(player.get(), media(stream)));
    // The duration may arrive after playback has begun, so it is polled until it reads 10 * 40 =
    // 400 ms.
    QTRY_COMPARE_WITH_TIMEOUT(player->duration(), qint64(kFrames * kFrameMs), TestMedia::kWaitMs);
    QVector<QImage> shown = capturedFrames(player.get(), frames);
    QVERIFY(errors.isEmpty());

    QVector<QImage> expected;
    if (rgb) {
        const QVector<QByteArray> pictures = referencePictures(media(stream));
        QCOMPARE(pictures.size(), kFrames);
        for (int n : frames)
            expected.append(
                VeVU::kyrPictureToImage(reinterpret_cast<const uint8_t *>(pictures[n].data()),
                                        kWidth, kHeight, index.format()));
    } else {
        // The same player shows the tool's decode, so both sides go through the same conversion to
        // RGB. A separate conversion in the test could round differently and spoil the comparison
        // with exactly 0.0.
        const QString y4m = media(stream + QLatin1String(".y4m"));
        QVERIFY(kyrTool({QStringLiteral("decode"), media(stream), y4m}));
        QVERIFY(TestMedia::playAndWait(player.get(), y4m));
        expected = capturedFrames(player.get(), frames);
    }
    for (int i = 0; i < frames.size(); ++i) {
        // Each shown frame is held against all five expected ones: the pair with the same number
        // has to match and the other four have to differ.
        for (int j = 0; j < frames.size(); ++j) {
            const double difference = meanDifference(shown[i], expected[j]);
            // Identical bytes; other frames differ, so a frame off by one is caught.
            QVERIFY2(i == j ? difference == 0.0 : difference > 1.0,
                     qPrintable(QStringLiteral("frame %1 against %2: %3")
                                    .arg(frames[i])
                                    .arg(frames[j])
                                    .arg(difference)));
        }
    }
}

// Returns one image per requested frame, in the order asked. A seek that does not finish is logged
// and its image still added, so callers can index the result by position and the comparison
// reports the failure.
QVector<QImage> KyrTest::capturedFrames(AVPlayer *player, const QVector<int> &frames)
{
    QVector<QImage> images;
    for (int n : frames) {
        // A frame is sought by its start time: frame 6 is at 6 * 40 = 240 ms.
        if (!TestMedia::seekPaused(player, n * kFrameMs))
            qWarning("seek to frame %d did not finish", n);
        images.append(TestMedia::captureFrame(player));
    }
    return images;
}

// A damaged header is skipped up to the next intact frame; the frames before a truncated one
// stay playable; a file without frames is invalid.
void KyrTest::indexSkipsDamagedHeader()
{
    const QByteArray stream = readAll(media("v1.1.kyr"));
    const VeVU::KyrFrameIndex intact(media("v1.1.kyr"));
    // Frames count from 0, so this is the start of frame 5, the sixth in the stream.
    const qint64 fifth = intact.frame(5).offset;
    struct Case {
        const char *name;
        QByteArray bytes;
        int frames;
        int damaged; // the frame that stands for the damaged bytes, or -1
    };
    QByteArray badLabel = stream;
    badLabel[int(fifth)] = 'x';
    QByteArray hugeLength = stream;
    hugeLength[int(fifth) + 21] = char(0x7f); // data length beyond the file
    // The truncated case keeps frames 0 to 6 and 100 bytes of frame 7, which makes 7 playable
    // frames. In the label and length cases the damaged frame still counts, so all 10 remain.
    const Case cases[] = {
        {"truncated", stream.left(int(intact.frame(7).offset) + 100), 7, -1},
        {"label", badLabel, kFrames, 5},
        {"length", hugeLength, kFrames, 5},
        {"other file", readAll(media("clip.y4m")).left(4096), 0, -1},
    };
    for (const Case &c : cases) {
        const QString path = media(QStringLiteral("index-%1.kyr").arg(QLatin1String(c.name)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        // Expected messages have to be announced before the index is built. Qt Test fails the test
        // if one does not arrive, so this also checks that the index resumes exactly at the next
        // intact frame.
        if (c.damaged >= 0)
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("frame %1 at offset %2 is damaged "
                                                                ".*goes on at offset %3")
                                                     .arg(c.damaged)
                                                     .arg(intact.frame(c.damaged).offset)
                                                     .arg(intact.frame(c.damaged + 1).offset)));
        else if (c.frames > 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("stream ends")));
        const VeVU::KyrFrameIndex index(path);
        QCOMPARE(index.frameCount(), c.frames);
        QCOMPARE(index.isValid(), c.frames > 0);
        QCOMPARE(VeVU::KyrFrameIndex::isKyrFile(path), c.frames > 0);
        for (int n = 0; n < c.frames; ++n) {
            // The damaged frame keeps its place and offset, so the numbers, and with them the
            // times, of the later frames do not shift.
            QCOMPARE(index.frame(n).offset, intact.frame(n).offset);
            QCOMPARE(index.frame(n).damaged, n == c.damaged);
        }
    }
}

void KyrTest::parallelDecodeMatchesTool_data()
{
    addVersionRows();
}

// Every worker count hands out the tool's bytes, in order and after jumps. With
// VEVU_KYR_HEADROOM_STREAM set, the decode rate of that stream is printed as well.
void KyrTest::parallelDecodeMatchesTool()
{
    if (!m_libraryExpected)
        QSKIP("runs with the library");
    QFETCH(QString, stream);
    const VeVU::KyrLibrary *library = VeVU::KyrLibrary::instance();
    QVERIFY2(library, qPrintable(VeVU::KyrLibrary::errorString()));
    const QVector<QByteArray> pictures = referencePictures(media(stream));
    const QByteArray bytes = readAll(media(stream));
    const VeVU::KyrFrameIndex index(media(stream));
    // A bare pointer into `bytes`, which is therefore kept for the whole function, longer than the
    // decoders.
    const auto *frames = reinterpret_cast<const uint8_t *>(bytes.constData());
    // One worker decodes strictly in turn; three can finish frames out of order, and the output
    // must not show it.
    for (int workers : {1, 3}) {
        VeVU::KyrParallelDecoder decoder(*library, index, frames, workers);
        QByteArray picture(int(index.pictureSize()), 0);
        auto *dst = reinterpret_cast<uint8_t *>(picture.data());
        // Reads all frames in order, then jumps back to 3, forward to 8 and back to 0, where
        // pictures decoded ahead are of no use.
        for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 3, 8, 0}) {
            // In two parts, as the engine reads.
            const qint64 half = index.pictureSize() / 2;
            decoder.read(n, 0, half, dst);
            // Takes what the first half left, so an odd picture size loses no byte.
            decoder.read(n, half, index.pictureSize() - half, dst + half);
            QVERIFY2(picture == pictures[n], qPrintable(QStringLiteral("frame %1").arg(n)));
        }
        QCOMPARE(decoder.refusedCount(), 0);
    }
    if (QTest::currentDataTag() == QLatin1String("1.1")) {
        // A refused frame is replaced by the one before it.
        const QByteArray refused = readAll(media("refused.kyr"));
        const VeVU::KyrFrameIndex refusedIndex(media("refused.kyr"));
        // Announced before the decoder exists, because its workers may reach frame 4 before it is
        // asked for.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("frame 4 refused")));
        VeVU::KyrParallelDecoder decoder(*library, refusedIndex,
                                         reinterpret_cast<const uint8_t *>(refused.constData()), 2);
        QByteArray picture(int(index.pictureSize()), 0);
        for (int n = 0; n < kFrames; ++n) {
            decoder.read(n, 0, picture.size(), reinterpret_cast<uint8_t *>(picture.data()));
            // Frame 4 has to come out as picture 3, and frame 5 as itself again.
            QVERIFY(picture == pictures[n == 4 ? 3 : n]);
        }
        QCOMPARE(decoder.refusedCount(), 1);
    }

    const QString headroom = qEnvironmentVariable("VEVU_KYR_HEADROOM_STREAM");
    // The measurement belongs to one row, so that it is not repeated for each version.
    if (headroom.isEmpty() || QTest::currentDataTag() != QLatin1String("1.1"))
        return;
    QFile file(headroom);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The mapping lasts no longer than `file`, which is declared before the decoder and so is
    // destroyed after it.
    const uchar *mapped = file.map(0, file.size());
    const VeVU::KyrFrameIndex big(headroom);
    QVERIFY(mapped && big.isValid());
    VeVU::KyrParallelDecoder decoder(*library, big, mapped);
    std::vector<uint8_t> picture(size_t(big.pictureSize()));
    QElapsedTimer timer;
    timer.start();
    for (int n = 0; n < big.frameCount(); ++n)
        decoder.read(n, 0, big.pictureSize(), picture.data());
    // The minimum of 1 ms avoids a division by zero on a tiny stream. 300 frames in 2500 ms give
    // 120 fps, printed as 2.00x of 60 fps.
    const double fps = big.frameCount() * 1000.0 / qMax<qint64>(1, timer.elapsed());
    qInfo("%dx%d %s: %d frames, %d workers: %.1f fps (%.2fx of 60 fps)", big.width(), big.height(),
          qPrintable(big.versionName()), big.frameCount(), decoder.workerCount(), fps, fps / 60.0);
}

void KyrTest::pauseAndSpeed()
{
    if (!m_libraryExpected)
        QSKIP("runs with the library");
    std::unique_ptr<AVPlayer> player(TestMedia::quietPlayer(nullptr));
    QVERIFY(TestMedia::playAndWait(player.get(), media("v1.1.kyr")));
    QSignalSpy paused(player.get(), &AVPlayer::paused);
    player->pause(true);
    QVERIFY(paused.wait(TestMedia::kWaitMs));
    QVERIFY(player->isPaused());
    QSignalSpy speed(player.get(), &AVPlayer::speedChanged);
    player->setSpeed(4.0);
    // The last reported speed counts, as other changes may be signalled before it.
    QTRY_VERIFY_WITH_TIMEOUT(!speed.isEmpty() && speed.last().first().toDouble() == 4.0,
                             TestMedia::kWaitMs);
    // Setting the speed must not resume playback: a player that ran on at four times the speed
    // would soon pass the 400 ms.
    QVERIFY(player->position() < kFrames * kFrameMs); // held by the pause
    player->pause(false);
    QVERIFY(waitForEnd(player.get()));
}

namespace {
// The process's resident memory now, MiB.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    const QRegularExpressionMatch match = rss.match(QString::fromLatin1(status.readAll()));
    // The kernel reports kB: 204800 kB are 200 MiB. A result of 0 means that the figure could not
    // be read.
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}

int allowedCores()
{
    cpu_set_t set;
    // Counts the processors this thread may run on, which can be fewer than the machine has; if
    // the call fails, 1 is assumed.
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Runs `body` with the process allowed onto its first `cores` processors only.
template <typename Body>
void onCores(int cores, Body body)
{
    // The mask is set for the calling thread and inherited by threads started from it, so whatever
    // `body` measures has to be created inside `body`.
    cpu_set_t all, some;
    CPU_ZERO(&some);
    sched_getaffinity(0, sizeof all, &all);
    // Takes the lowest-numbered allowed processors. With 64 asked for and 8 allowed, the loop runs
    // out and all 8 are taken.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &some);
            ++taken;
        }
    sched_setaffinity(0, sizeof some, &some);
    body();
    // Reached even when a check in `body` fails, since QVERIFY in a lambda returns from the lambda
    // alone; later tests get all their processors back.
    sched_setaffinity(0, sizeof all, &all);
}
} // namespace

// Playing a 1080p stream holds a few decoded pictures, not a second of them or a set per core:
// what the playback adds (ring, workers and their handles, the engine's own pictures) stays
// within 24 pictures however many cores there are, and no more workers decode than the
// process may use cores.
void KyrTest::decodeAheadStaysBounded()
{
    if (!m_libraryExpected)
        QSKIP("runs with the library");
    const QString stream = media("big-clip.kyr");
    if (!QFile::exists(stream)) {
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc2=s=1920x1080:r=25:d=2"), QStringLiteral("-pix_fmt"),
                        QStringLiteral("yuv420p"), media("big-clip.y4m")}));
        QVERIFY(kyrTool({QStringLiteral("encode"), media("big-clip.y4m"), stream}));
        // The raw clip is large, 50 pictures of 3110400 bytes or about 155 MB, and is not needed
        // once it is encoded.
        QFile::remove(media("big-clip.y4m"));
    }
    // In MiB: a 1920x1080 4:2:0 picture is about 2.97, so the limit of 24 pictures is roughly 71
    // MiB.
    const double picture = VeVU::KyrFrameIndex(stream).pictureSize() / 1048576.0;
    for (int cores : {1, 2, 64}) {
        onCores(cores, [&] {
            // Counted inside onCores, so it is the restricted number, or the machine's own where
            // that is below the number asked for.
            const int allowed = allowedCores();
            const int workers = VeVU::KyrParallelDecoder::defaultWorkerCount();
            QVERIFY2(
                workers >= 1 && workers <= allowed,
                qPrintable(QStringLiteral("%1 workers on %2 cores").arg(workers).arg(allowed)));
            std::unique_ptr<AVPlayer> player(TestMedia::quietPlayer(nullptr));
            // What any kyr playback needs first (the library, the engine's buffers) is in place
            // after a small stream: what the big one adds is what its pictures take.
            QVERIFY(TestMedia::playAndWait(player.get(), media("v1.1.kyr")));
            QVERIFY(waitForEnd(player.get()));
            const double before = residentMiB();
            double peak = before;
            QVERIFY(TestMedia::playAndWait(player.get(), stream));
            QElapsedTimer playing;
            playing.start();
            // Samples the memory every 20 ms for up to 1.5 s of the two-second clip and keeps the
            // peak, as a single reading could miss it.
            while (player->mediaStatus() != VeVU::EndOfMedia && playing.elapsed() < 1500) {
                QTest::qWait(20);
                peak = qMax(peak, residentMiB());
            }
            // Ends this playback before the next core count takes its own starting figure.
            player.reset();
            QVERIFY2(peak - before < 24 * picture,
                     qPrintable(QStringLiteral("%1 cores: %2 MiB added by playback, %3 MiB a "
                                               "picture")
                                    .arg(allowed)
                                    .arg(peak - before, 0, 'f', 1)
                                    .arg(picture, 0, 'f', 1)));
        });
    }
}

void KyrTest::corruptedFramePlaysThrough_data()
{
    QTest::addColumn<QString>("stream");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("warnings"); // logged, in order
    const QString refusedWarning = QStringLiteral("frame 4 refused");
    const QString skippedWarning = QStringLiteral("frame 4 at offset \\d+ is damaged");
    QTest::newRow("decoded damaged") << QStringLiteral("damaged.kyr") << false << QStringList();
    QTest::newRow("refused") << QStringLiteral("refused.kyr") << true
                             << QStringList{refusedWarning};
    // A damaged header is reported twice: first by the index, which skips to the next frame, then
    // by the decoder, which refuses the bytes standing for frame 4.
    QTest::newRow("label damaged")
        << QStringLiteral("badlabel.kyr") << true << QStringList{skippedWarning, refusedWarning};
    QTest::newRow("lengths damaged")
        << QStringLiteral("badlength.kyr") << true << QStringList{skippedWarning, refusedWarning};
}

// A damaged frame is shown as decoded, or, when the decoder refuses it, skipped with a logged
// message and the previous frame shown in its place; playback reaches the end without an error.
void KyrTest::corruptedFramePlaysThrough()
{
    if (!m_libraryExpected)
        QSKIP("runs with the library");
    QFETCH(QString, stream);
    QFETCH(bool, refused);
    QFETCH(QStringList, warnings);
    std::unique_ptr<AVPlayer> intact(TestMedia::quietPlayer(nullptr));
    QVERIFY(TestMedia::playAndWait(intact.get(), media("v1.1.kyr")));
    // expected[0], [1] and [2] are the intact frames 3, 4 and 6.
    const QVector<QImage> expected = capturedFrames(intact.get(), {3, 4, 6});
    std::unique_ptr<AVPlayer> player(TestMedia::quietPlayer(nullptr));
    QSignalSpy errors(player.get(), &AVPlayer::error);
    for (const QString &warning : warnings)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QVERIFY(TestMedia::playAndWait(player.get(), media(stream)));
    // Every frame is there: the damaged one stands in its own place.
    QTRY_COMPARE_WITH_TIMEOUT(player->duration(), qint64(kFrames * kFrameMs), TestMedia::kWaitMs);
    const QVector<QImage> shown = capturedFrames(player.get(), {4, 6});
    QCOMPARE(shown[0].size(), QSize(kWidth, kHeight));
    // A refused frame has to look exactly like frame 3 before it, while one that was decoded in
    // spite of its damage must not. The next check rules out the intact frame 4 in both cases.
    QCOMPARE(meanDifference(shown[0], expected[0]) == 0.0, refused);
    QVERIFY(meanDifference(shown[0], expected[1]) > 0.0);
    QCOMPARE(meanDifference(shown[1], expected[2]), 0.0); // the frames after it are intact
    // Capturing the frames left the player paused, so it has to be resumed to reach the end.
    player->pause(false);
    QVERIFY(waitForEnd(player.get()));
    QVERIFY(errors.isEmpty());
}

// Also the frame rate option: 25 unless the player's frame rate is set.
void KyrTest::statisticsNameTheCodec()
{
    if (!m_libraryExpected)
        QSKIP("runs with the library");
    struct Case {
        const char *stream, *codec, *pixelFormat;
        double fps, expectedFps;
    };
    for (const Case &c : {Case{"v2.1.kyr", "kyr 2.1", "yuv420p", 0, 25},
                          Case{"v1.1-422.kyr", "kyr 1.1", "yuv422p", 0, 25},
                          Case{"v1.2.kyr", "kyr 1.2", "rgb24", 50, 50}}) {
        std::unique_ptr<AVPlayer> player(TestMedia::quietPlayer(nullptr));
        // Set before playing, as the rate decides the frame times: 0 leaves the default of 25 and
        // a duration of 400 ms, while 50 halves it to 200 ms.
        player->setFrameRate(c.fps);
        QVERIFY(TestMedia::playAndWait(player.get(), media(QLatin1String(c.stream))));
        QTRY_COMPARE_WITH_TIMEOUT(player->duration(), qint64(kFrames * 1000 / c.expectedFps),
                                  TestMedia::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player->statistics().video.available, TestMedia::kWaitMs);
        const VeVU::Statistics s = player->statistics();
        // The short name is the same for all versions; the version appears in the long one.
        QCOMPARE(s.video.codec, QStringLiteral("kyr"));
        QCOMPARE(s.video.codec_long, QLatin1String(c.codec));
        QCOMPARE(s.video_only.width, kWidth);
        QCOMPARE(s.video_only.height, kHeight);
        QCOMPARE(s.video_only.pixel_format, QLatin1String(c.pixelFormat));
        QCOMPARE(s.video.frames, qint64(kFrames));
        QCOMPARE(s.video.frame_rate, c.expectedFps);
    }
}

// The fast path: the embedded thumbnail, exactly as the tool decodes it.
void KyrTest::previewUsesThumbnail()
{
    if (!m_libraryExpected)
        QSKIP("runs with the library");
    QVERIFY(kyrTool({QStringLiteral("decode"), QStringLiteral("--thumbnail"), media("thumb.kyr"),
                     media("thumb.yuv")}));
    const QByteArray thumbnail = readAll(media("thumb.yuv"));
    const QImage expected = VeVU::kyrPictureToImage(
        reinterpret_cast<const uint8_t *>(thumbnail.constData()), 1280, 720, 0);
    QCOMPARE(thumbnail.size(), 1280 * 720 * 3 / 2);
    const QImage preview = VeVU::kyrPreviewImage(media("thumb.kyr"), 0);
    // The coded picture is 3840x2160, so this size shows that the preview was taken from the
    // thumbnail and not from the whole frame.
    QCOMPARE(preview.size(), QSize(1280, 720));
    QCOMPARE(meanDifference(preview, expected), 0.0);
}

// Without thumbnails the frame at the time is decoded whole and scaled down.
void KyrTest::previewOfFrameWithoutThumbnail()
{
    if (!m_libraryExpected)
        QSKIP("runs with the library");
    const QVector<QByteArray> pictures = referencePictures(media("v2.1.kyr"));
    // Half the stream's size in both directions, so keeping the aspect ratio still fills it
    // completely.
    const QSize size(88, 48);
    const auto expected = [&](int n) {
        return VeVU::kyrPictureToImage(reinterpret_cast<const uint8_t *>(pictures[n].data()),
                                       kWidth, kHeight, 0)
            .scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    };
    // 7 * 40 + 10 = 290 ms lies inside frame 7, which lasts from 280 to 320 ms; a time between two
    // frame starts has to give the frame being shown.
    const QImage preview = VeVU::kyrPreviewImage(media("v2.1.kyr"), 7 * kFrameMs + 10, 25, size);
    QCOMPARE(preview.size(), size);
    // Scaling may round differently, so a small difference is allowed, but frame 6 has to stay
    // clearly apart.
    QVERIFY(meanDifference(preview, expected(7)) < 1.0);
    QVERIFY(meanDifference(preview, expected(6)) > 2.0);
    QVERIFY(VeVU::kyrPreviewImage(media("clip.y4m"), 0).isNull());
}

// The seek preview widget takes kyr streams (which libavformat does not read) through
// kyrPreviewImage: it paints the thumbnail of the frame at the time.
void KyrTest::previewWidgetShowsKyrFrames()
{
    if (!m_libraryExpected)
        QSKIP("runs with the library");
    VeVU::VideoPreviewWidget widget;
    // The same 16:9 shape as the thumbnail, so the picture fills the widget without borders that
    // would upset the comparison.
    widget.resize(320, 180);
    QSignalSpy frames(&widget, &VeVU::VideoPreviewWidget::gotFrame);
    QSignalSpy errors(&widget, &VeVU::VideoPreviewWidget::gotError);
    widget.setFile(media("thumb.kyr"));
    widget.setTimestamp(0);
    widget.preview();
    // The widget delivers its picture by signal, so grabbing it has to wait for the first frame.
    QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 1, TestMedia::kWaitMs);
    QVERIFY(errors.isEmpty());
    const QImage painted = widget.grab().toImage();
    // Scaled to the size of the grab, which can be larger than 320x180 on a display with a higher
    // pixel ratio.
    const QImage expected =
        VeVU::kyrPreviewImage(media("thumb.kyr"), 0)
            .scaled(painted.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QVERIFY(meanDifference(painted, expected) < 2.0);
}

// Run with VEVU_KYR_LIBRARY_DIR pointing at an empty folder.
void KyrTest::missingLibrary()
{
    if (m_libraryExpected)
        QSKIP("runs with VEVU_KYR_LIBRARY_DIR set to a folder without the library");
    QVERIFY(!VeVU::KyrLibrary::instance());
    QVERIFY(VeVU::kyrPreviewImage(media("v1.1.kyr"), 0).isNull());
    std::unique_ptr<AVPlayer> player(TestMedia::quietPlayer(nullptr));
    QSignalSpy errors(player.get(), &AVPlayer::error);
    player->play(media("v1.1.kyr"));
    // Checked without waiting: the failure to open the library has to be signalled before play()
    // returns.
    QCOMPARE(errors.size(), 1);
    const VeVU::AVError e = errors.first().first().value<VeVU::AVError>();
    QCOMPARE(e.error(), VeVU::AVError::OpenError);
    QVERIFY2(e.detail().contains(QLatin1String("libkyr")), qPrintable(e.detail()));
    QCOMPARE(player->mediaStatus(), VeVU::InvalidMedia);
    // Other media still play.
    QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc2=s=64x48:r=25:d=0.4"), media("other.y4m")}));
    QVERIFY(TestMedia::playAndWait(player.get(), media("other.y4m")));
    // Still the one error from the kyr stream: the same player recovers, and the second file adds
    // none.
    QCOMPARE(errors.size(), 1);
}

// Provides a full application object, which the preview widget needs.
QTEST_MAIN(KyrTest)
#include "tst_vevu_kyr.moc"
