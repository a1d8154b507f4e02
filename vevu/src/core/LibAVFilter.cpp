/*
 * Lists the libavfilter filters usable in a one-in, one-out chain and checks graph texts written
 * by the user of the class. validate() parses a text into a temporary graph and returns a message,
 * empty when the graph fits the media type. setOptions() does not call it, so checking is up to
 * the caller.
 */
#include <VeVU/LibAVFilter.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/error.h>
}

namespace VeVU {
namespace {

QStringList filtersWith(AVMediaType type)
{
    QStringList names;
    // av_filter_iterate() keeps its position here and must start from null.
    void *opaque = nullptr;
    while (const AVFilter *filter = av_filter_iterate(&opaque)) {
        const int inputs = avfilter_filter_pad_count(filter, 0);
        const int outputs = avfilter_filter_pad_count(filter, 1);
        // A filter for the chain takes one stream of the type in and gives one out.
        if (inputs < 1 || outputs < 1)
            continue;
        // Only the first pad on each side is compared, so a filter with two video inputs, such as
        // overlay, is listed as well.
        if (avfilter_pad_get_type(filter->inputs, 0) == type
            && avfilter_pad_get_type(filter->outputs, 0) == type)
            names.append(QString::fromLatin1(filter->name));
    }
    names.sort();
    return names;
}

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

LibAVFilter::~LibAVFilter() = default;

QStringList LibAVFilter::videoFilters()
{
    // Built on the first call and kept, as the scan covers every registered filter.
    static const QStringList names = filtersWith(AVMEDIA_TYPE_VIDEO);
    return names;
}

QStringList LibAVFilter::audioFilters()
{
    static const QStringList names = filtersWith(AVMEDIA_TYPE_AUDIO);
    return names;
}

QString LibAVFilter::filterDescription(const QString &name)
{
    const AVFilter *filter = avfilter_get_by_name(name.toLatin1().constData());
    return filter && filter->description ? QString::fromUtf8(filter->description) : QString();
}

QString LibAVFilter::validate(const QString &graphText, MediaType type)
{
    AVFilterGraph *graph = avfilter_graph_alloc();
    AVFilterInOut *inputs = nullptr;
    AVFilterInOut *outputs = nullptr;
    const QByteArray text = graphText.toUtf8();
    // The pads left unconnected come back in inputs and outputs: "hflip" leaves one in each. The
    // graph is parsed but not configured, so errors that show up only in format negotiation are
    // not found.
    int result = avfilter_graph_parse2(graph, text.constData(), &inputs, &outputs);
    QString problem;
    if (result < 0) {
        problem = QStringLiteral("'%1': %2").arg(graphText, avError(result));
    } else if (!inputs || !outputs || inputs->next || outputs->next) {
        // "split" ends here because its second open output makes outputs->next non-null.
        problem = QStringLiteral("'%1' must take one stream in and give one out").arg(graphText);
    } else {
        const AVMediaType wanted = type == Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
        const AVMediaType in =
            avfilter_pad_get_type(inputs->filter_ctx->input_pads, inputs->pad_idx);
        const AVMediaType out =
            avfilter_pad_get_type(outputs->filter_ctx->output_pads, outputs->pad_idx);
        if (in != wanted || out != wanted)
            problem = QStringLiteral("'%1' does not filter %2")
                          .arg(graphText,
                               type == Video ? QStringLiteral("video") : QStringLiteral("audio"));
    }
    // The pad lists point into the graph's filters, so their types are read before anything is
    // freed. Null lists are accepted, which lets all branches end here.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    avfilter_graph_free(&graph);
    return problem;
}

void LibAVFilter::setOptions(const QString &graph)
{
    m_options = graph;
}

} // namespace VeVU
