#pragma once

#include <QString>
#include <QStringList>

namespace VeVU {

// A libavfilter graph text ("negate", "volume=volume=2.0", "scale=320:-2,hflip").
class LibAVFilter
{
public:
    enum MediaType { Video, Audio };

    static QStringList videoFilters();
    static QStringList audioFilters();
    static QString filterDescription(const QString &name);
    // Parses and initialises the graph; empty on success, else why it is not usable.
    static QString validate(const QString &graph, MediaType type);

    virtual ~LibAVFilter();
    QString options() const { return m_options; }
    virtual void setOptions(const QString &graph);

protected:
    QString m_options;
};

} // namespace VeVU
