/*
 * Checks FFmpeg format options before use and returns at most one message per option, for an
 * unknown name or a refused value. Each name is looked up first; a known one is then tried on a
 * scratch context that lives only for the call, so no media is opened.
 */
#include <VeVU/FormatOptions.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

namespace VeVU {
namespace {

QString errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

bool isKnown(const QByteArray &key)
{
    const AVClass *cls = avformat_get_class();
    // FAKE_OBJ lets the class pointer stand in for an object, and SEARCH_CHILDREN extends the
    // lookup to options private to single formats.
    return av_opt_find(&cls, key.constData(), nullptr, 0,
                       AV_OPT_SEARCH_FAKE_OBJ | AV_OPT_SEARCH_CHILDREN)
           != nullptr;
}

// A demuxer's own option can only be tried on that demuxer: only the common ones are set here.
int trySet(AVFormatContext *context, const QByteArray &key, const QByteArray &value)
{
    return av_opt_set(context, key.constData(), value.constData(), 0);
}

} // namespace

QStringList formatOptionProblems(const QVariantHash &options)
{
    QStringList problems;
    AVFormatContext *context = avformat_alloc_context();
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        const QByteArray key = it.key().toUtf8();
        if (!isKnown(key)) {
            problems.append(QStringLiteral("Unknown format option '%1'").arg(it.key()));
            continue;
        }
        // Without a context only the names are checked.
        const int result = context ? trySet(context, key, it.value().toString().toUtf8()) : 0;
        if (result < 0 && result != AVERROR_OPTION_NOT_FOUND)
            problems.append(QStringLiteral("Format option '%1' cannot be '%2': %3")
                                .arg(it.key(), it.value().toString(), errorText(result)));
    }
    avformat_free_context(context);
    // A hash has no stable iteration order; sorting makes the list repeatable.
    problems.sort();
    return problems;
}

} // namespace VeVU
