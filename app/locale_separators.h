// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include "app/amount.h"

namespace kovra {

// The decimal and thousands separators of the user's regional settings: "." and
// "," where the locale gives none.
Separators SystemSeparators();

// Installs the system's separators as the process-wide ones now and again each
// time the system announces a change of its regional settings; then emits
// separatorsChanged so that widgets showing a separator can follow.
class LocaleSeparatorWatcher : public QObject {
    Q_OBJECT
public:
    explicit LocaleSeparatorWatcher(QObject* parent = nullptr);

signals:
    void separatorsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kovra
