/*
 * Turns an error code, an optional detail and the engine's own code into one value whose message
 * is built on demand. string() picks an English source text for the code, has Qt translate it and
 * appends the detail unchanged.
 */
#include <VeVU/AVError.h>

#include <QCoreApplication>

namespace VeVU {

AVError::AVError(ErrorCode code, const QString &detail, int engineCode)
    : m_code(code), m_detail(detail), m_engineCode(engineCode)
{}

QString AVError::string() const
{
    const char *kind = nullptr;
    switch (m_code) {
    case NoError:
        kind = QT_TRANSLATE_NOOP("VeVU::AVError", "No error");
        break;
    case OpenError:
        kind = QT_TRANSLATE_NOOP("VeVU::AVError", "Failed to open the media");
        break;
    case OpenTimedout:
        kind = QT_TRANSLATE_NOOP("VeVU::AVError", "Opening the media timed out");
        break;
    case FormatError:
        kind = QT_TRANSLATE_NOOP("VeVU::AVError", "Unrecognised media format");
        break;
    case NetworkError:
        kind = QT_TRANSLATE_NOOP("VeVU::AVError", "Network error");
        break;
    case StreamNotFound:
        kind = QT_TRANSLATE_NOOP("VeVU::AVError", "Stream not found");
        break;
    case OptionError:
        kind = QT_TRANSLATE_NOOP("VeVU::AVError", "Invalid option");
        break;
    case FilterError:
        kind = QT_TRANSLATE_NOOP("VeVU::AVError", "Invalid filter graph");
        break;
    case AudioOutputError:
        kind = QT_TRANSLATE_NOOP("VeVU::AVError", "Audio output error");
        break;
    case CaptureError:
        kind = QT_TRANSLATE_NOOP("VeVU::AVError", "Capture failed");
        break;
    case UnknownError:
        kind = QT_TRANSLATE_NOOP("VeVU::AVError", "Unknown error");
        break;
    }
    // QT_TRANSLATE_NOOP above only marks the texts for extraction; the lookup happens here on each
    // call, so the message follows the translators installed at that moment.
    const QString text = QCoreApplication::translate("VeVU::AVError", kind);
    // OpenTimedout with the detail "a.mkv" gives "Opening the media timed out: a.mkv"; without a
    // detail there is no colon.
    return m_detail.isEmpty() ? text : text + QLatin1String(": ") + m_detail;
}

} // namespace VeVU
