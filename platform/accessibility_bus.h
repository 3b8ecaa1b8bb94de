// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Qt's accessibility connects to the desktop's accessibility bus on the GUI
// thread and waits for it without a bound: a bus that accepts and never
// answers (a hung accessibility service) would keep the program from ever
// showing its window. The bus is checked first, with a short deadline.

namespace kovra {

// Asks the accessibility buses Qt would connect to (AT_SPI_BUS_ADDRESS, else
// the one the session bus's org.a11y.Bus names and the one the X server's root
// window publishes) whether they answer, waiting
// at most half a second for each answer. When one does
// not come, Qt's accessibility is kept off for this run (it is given an
// address that fails at once) and stderr says so. Call once the application
// object exists and before the first widget does.
void CheckAccessibilityBus();

}  // namespace kovra
