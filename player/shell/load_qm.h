#pragma once

#include <QString>
#include <QStringList>

// Installs the translations of `names`, then of the framework and of Qt itself, for
// `language` (empty: the configuration store's choice; "system": the system locale). A file in
// "i18n" beside the executable wins over the embedded copy; missing translations are skipped.
void load_qm(const QStringList &names, const QString &language = QString());
