// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/locale_separators.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

namespace kovra {

namespace {

// Gives the first whole character of text as UTF-8, or fallback when the locale supplies none, so
// the result is empty only if the fallback is.
std::string FirstCharacter(const QString& text, const char* fallback) {
    if (text.isEmpty())
        return fallback;
    // A separator may be a surrogate pair; keep the whole first character.
    const qsizetype length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(length).toStdString();
}

}  // namespace

Separators SystemSeparators() {
    const QLocale locale = QLocale::system();
    return Separators{FirstCharacter(locale.decimalPoint(), "."),
                      FirstCharacter(locale.groupSeparator(), ",")};
}

// The separators are set before the application check, so they are installed even when no
// application object exists; only the watching needs one.
LocaleSeparatorWatcher::LocaleSeparatorWatcher(QObject* parent) : QObject(parent) {
    SetCurrentSeparators(SystemSeparators());
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool LocaleSeparatorWatcher::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees the events of other objects too, so the watched test
    // keeps one change from being handled repeatedly.
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance()) {
        // Stored before the signal, because ApplySeparators reads the current separators when it
        // runs.
        SetCurrentSeparators(SystemSeparators());
        emit separatorsChanged();
    }
    return false;
}

}  // namespace kovra
