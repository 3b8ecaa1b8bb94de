// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text of a display that keys append to. A key costs the same whatever the
// length of the text: the stored text (UTF-8, as the calculator works on it) and
// the label's text are both kept here and grown, instead of the label's text
// being read back, converted and set whole for every key. A long text grows in
// place; a short one is copied, which costs less than taking it back from the
// label first. A text that something else sets on the label is taken over when
// it is next read. Screen readers hear of each change (accessibility.h); a key
// sends them only what it appended.

#include <QString>
#include <functional>
#include <string>

class QLabel;

namespace kovra {

class EntryDisplay {
public:
    explicit EntryDisplay(QLabel* label = nullptr) : label_(label) {}

    // The label's text, as stored text.
    const std::string& Text();
    void SetText(const std::string& text);
    // Runs edit on the stored text; edit may only append to it. The label shows
    // the text with what was appended.
    void Append(const std::function<void(std::string&)>& edit);

private:
    // Takes over the label's text when something else set it.
    void TakeOver();

    // Up to this length the shown text is copied when it grows.
    static constexpr qsizetype kCopiedLength = 256;

    QLabel* label_;
    std::string text_;
    QString shown_;  // shares its characters with the label's text
};

}  // namespace kovra
