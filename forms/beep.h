#pragma once
// The default system beep of the window framework. Controls that refuse a key or a value
// answer with it; tests replace the sink to count beeps instead of making noise.

#include <functional>

namespace forms {

void beep();
// Replaces the beep (nullptr restores the system beep); returns the previous sink.
std::function<void()> setBeepHandler(std::function<void()> handler);

}  // namespace forms
