// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ascii_digits.h"

namespace kovra {

QString WithAsciiDigits(QString text) {
    // Read first, written only where a digit changes: an ASCII text keeps
    // sharing its characters instead of being copied.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() > 127 && c.category() == QChar::Number_DecimalDigit)
            text[i] = QChar(u'0' + c.digitValue());
    }
    return text;
}

}  // namespace kovra
