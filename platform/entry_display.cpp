// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/entry_display.h"

#include <QLabel>
#include <string_view>

#include "platform/accessibility.h"
#include "platform/display_text.h"

namespace kovra {

const std::string& EntryDisplay::Text() {
    TakeOver();
    return text_;
}

void EntryDisplay::SetText(const std::string& text) {
    const QString before = label_->text();
    text_ = text;
    shown_ = DisplayText(text_);
    label_->setText(shown_);
    NotifyTextReplaced(label_, before);
}

void EntryDisplay::Append(const std::function<void(std::string&)>& edit) {
    TakeOver();
    const std::size_t before = text_.size();
    edit(text_);
    // A long text: the label lets go of the characters first, so that they grow
    // in place instead of being copied whole. A short one is cheaper to copy
    // than to set on the label twice.
    if (shown_.size() > kCopiedLength)
        label_->setText(QString());
    const qsizetype at = shown_.size();
    shown_.append(DisplayText(std::string_view(text_).substr(before)));
    label_->setText(shown_);
    NotifyTextAppended(label_, at, shown_.sliced(at));
}

void EntryDisplay::TakeOver() {
    // The label's text is still ours while it shares our characters.
    const QString current = label_->text();
    if (current.constData() == shown_.constData() && current.size() == shown_.size())
        return;
    shown_ = current;
    text_ = shown_.toStdString();
}

}  // namespace kovra
