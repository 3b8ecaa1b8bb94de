// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The base of the program's non-visual components: a QObject whose parent is its
// owner, so the owner destroys it together with itself, and a design-mode flag
// that a form designer hosting the component would set. The program itself
// always runs its components in run mode.

#include <QObject>
#include <functional>

namespace kovra {

class TComponent : public QObject {
    Q_OBJECT
public:
    explicit TComponent(QObject* owner) : QObject(owner) {}

    bool Designing() const { return designing_; }
    void SetDesigning(bool designing) { designing_ = designing; }

private:
    bool designing_ = false;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// The keys and mouse buttons held down during a mouse action; 0 is the empty set.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;
inline constexpr TShiftState ssDouble = 64;

// Events are callbacks bound to an object; an empty one is not assigned.
using TNotifyEvent = std::function<void(QObject* sender)>;
using TMouseEvent =
    std::function<void(QObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;

}  // namespace kovra
