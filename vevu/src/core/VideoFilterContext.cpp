/*
 * Gives filters simple drawing calls on top of a QPainter that lives from begin() to end(). The
 * public font, pen, brush and opacity are applied again before each drawing, so a filter may
 * change them between calls. Outside begin() and end() the drawing calls do nothing.
 */
#include <VeVU/VideoFilterContext.h>

#include <QPainter>
#include <QTextDocument>

namespace VeVU {

VideoFilterContext::VideoFilterContext() = default;

VideoFilterContext::~VideoFilterContext()
{
    end();
}

bool VideoFilterContext::begin(QPaintDevice *device, const QRect &area)
{
    // Ends a drawing still open, so that its painter is neither leaked nor left active on the old
    // device.
    end();
    if (!device)
        return false;
    m_painter = new QPainter;
    // A painter that cannot start is deleted at once, since a non-null m_painter means ready to
    // draw to the other methods.
    if (!m_painter->begin(device)) {
        delete m_painter;
        m_painter = nullptr;
        return false;
    }
    rect = area;
    return true;
}

void VideoFilterContext::end()
{
    // May be called repeatedly; the destructor relies on this after a normal end().
    if (!m_painter)
        return;
    m_painter->end();
    delete m_painter;
    m_painter = nullptr;
}

void VideoFilterContext::prepare()
{
    // Uses the painter without a check, so callers test it first.
    m_painter->setFont(font);
    m_painter->setPen(pen);
    m_painter->setBrush(brush);
    m_painter->setOpacity(opacity);
}

void VideoFilterContext::drawPlainText(const QRectF &area, int flags, const QString &text)
{
    if (!m_painter)
        return;
    prepare();
    m_painter->drawText(area, flags, text);
}

void VideoFilterContext::drawPlainText(const QPointF &position, const QString &text)
{
    if (!m_painter)
        return;
    prepare();
    m_painter->drawText(position, text);
}

void VideoFilterContext::drawRichText(const QRectF &area, const QString &html)
{
    if (!m_painter)
        return;
    prepare();
    QTextDocument document;
    document.setDefaultFont(font);
    document.setHtml(html);
    // The width makes lines wrap within the area; it has to be set before drawing.
    document.setTextWidth(area.width());
    m_painter->save();
    // The document draws from its own origin, so the painter is moved to the area's corner and the
    // drawing clipped to its size. Saving and restoring keeps this shift out of later drawings.
    m_painter->translate(area.topLeft());
    document.drawContents(m_painter, QRectF(QPointF(0, 0), area.size()));
    m_painter->restore();
}

void VideoFilterContext::drawImage(const QPointF &position, const QImage &image)
{
    if (!m_painter)
        return;
    prepare();
    m_painter->drawImage(position, image);
}

void VideoFilterContext::drawRect(const QRectF &area)
{
    if (!m_painter)
        return;
    prepare();
    m_painter->drawRect(area);
}

} // namespace VeVU
