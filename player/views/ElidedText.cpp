/*
 * Shortens text around a middle ellipsis; the start gets the odd character: "abcdefgh" at 4
 * becomes "ab…h".
 */
#include "ElidedText.h"

QString elidedText(const QString &text, int maxLength)
{
    if (text.size() <= maxLength)
        return text;
    const QChar ellipsis(0x2026);
    const int kept = qMax(0, maxLength - 1);
    const int head = (kept + 1) / 2;
    return text.left(head) + ellipsis + text.right(kept - head);
}
