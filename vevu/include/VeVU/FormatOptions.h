#pragma once

#include <QStringList>
#include <QVariantHash>

namespace VeVU {

// Why demuxer options ("probesize" = "5000000", ...) cannot be used: one text per unknown
// option or unusable value. Empty when every option can be used.
QStringList formatOptionProblems(const QVariantHash &options);

} // namespace VeVU
