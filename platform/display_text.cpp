// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/display_text.h"

#include <string>

#include "platform/stored_text.h"

namespace kovra {

// Turns stored bytes into a QString through UTF-8, passing the length so that a zero byte cannot
// end it.
QString DisplayText(std::string_view bytes) {
    const std::string text = StoredTextAsUtf8(bytes);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace kovra
