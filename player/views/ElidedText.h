#pragma once

#include <QString>

// `text` cut in the middle to at most `maxLength` characters, so that a name of any length
// (a URI sent over the session bus may be megabytes) fits a title or a message box; the start
// and the end, where names differ, stay.
QString elidedText(const QString &text, int maxLength = 160);
