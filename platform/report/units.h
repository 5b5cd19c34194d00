#pragma once
// Lengths. The engine lays out in dots of a 1200 dpi reference device, so every device
// replays the same positions and line breaks; mm() and inches() convert design values.

namespace platform::report {

inline constexpr double kDotsPerInch = 1200.0;

constexpr double inches(double v) { return v * kDotsPerInch; }
constexpr double mm(double v) { return v * kDotsPerInch / 25.4; }
constexpr double points(double v) { return v * kDotsPerInch / 72.0; }
constexpr double toMm(double dots) { return dots * 25.4 / kDotsPerInch; }
constexpr double toInches(double dots) { return dots / kDotsPerInch; }

enum class Units { Millimeters, Inches };

}  // namespace platform::report
