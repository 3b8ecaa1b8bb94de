#pragma once

#include <QLabel>
#include <string>

namespace kovra {

// Sets a label's caption; a label made to size itself to its caption does so.
inline void SetCaption(QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
    if (label->property("autoSize").toBool()) label->adjustSize();
}

inline std::string Caption(const QLabel* label) { return label->text().toStdString(); }

}  // namespace kovra
