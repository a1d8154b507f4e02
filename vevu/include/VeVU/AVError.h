#pragma once

#include <QMetaType>
#include <QString>

namespace VeVU {

// What went wrong in playback, with the engine's own detail where it gave one.
class AVError
{
public:
    enum ErrorCode {
        NoError,
        OpenError,
        OpenTimedout,
        FormatError,
        NetworkError,
        StreamNotFound,
        OptionError,
        FilterError,
        AudioOutputError,
        CaptureError,
        UnknownError
    };

    AVError(ErrorCode code = NoError, const QString &detail = QString(), int engineCode = 0);

    ErrorCode error() const { return m_code; }
    QString detail() const { return m_detail; }
    int engineCode() const { return m_engineCode; }
    // A sentence naming the kind of failure, followed by the detail.
    QString string() const;

private:
    ErrorCode m_code;
    QString m_detail;
    int m_engineCode;
};

} // namespace VeVU

Q_DECLARE_METATYPE(VeVU::AVError)
