// Placeholder until the tray component lands: replaced by the tray mode handlers.
#include "app/main.h"

namespace kovra {
void TForm1::SysTray1Click() {}
void TForm1::Visualizza1Click() {}
void TForm1::Chiudi1Click() { close(); }
void TForm1::RemoveTrayIcon() {}
}  // namespace kovra
