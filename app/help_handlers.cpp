// Placeholder until the about dialog lands: replaced by the "?" menu handlers.
#include "app/main.h"

namespace kovra {
void TForm1::Info2Click() {}
void TForm1::Author1Click() {}
}  // namespace kovra
