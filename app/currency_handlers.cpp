// Placeholder until the currency table lands: replaced by the "&Nazioni" handler.
#include "app/main.h"

namespace kovra {
void TForm1::Nazioni1Click() {}
}  // namespace kovra
