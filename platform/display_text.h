// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stored bytes shown on screen: a name or a rate from a data file, a file name
// in a message. See stored_text.h for how bytes that are not UTF-8 read.

#include <QString>
#include <string_view>

namespace kovra {

QString DisplayText(std::string_view bytes);

}  // namespace kovra
