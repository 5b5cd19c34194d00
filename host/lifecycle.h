#pragma once
// What the exported routines do: start-up at load, the hand-over of the host's
// connection, the report window and the release.

#include <exception>

namespace korvo::host {

class ModuleApplication;

enum class ModuleState { NotStarted, Loaded, Synchronised, Released };

ModuleState moduleState();
ModuleApplication* moduleApplication();

// The units' own start-up at load, before the module's start-up: the service catalogue
// registers its interfaces and types, then the data utility builds the boleto field maps.
// Never throws: a failure is written to stderr and leaves what was built so far, which
// finalizeUnits() releases.
void initializeUnits() noexcept;
// The units' own shutdown at unload, after the application object is gone, in the reverse
// order of their start-up.
void finalizeUnits() noexcept;

// Start-up: platform initialisation, the singletons in their order, the short date format.
// Needs a running QApplication; without one it waits for the first export, which brings
// the module's own (host/gui_application.h).
void startUp();
void ensureStarted();

void dbSync(void* handle);
void openShippingReport(bool modal);
void libExit();

// Shows an exception that reached an exported routine, whose C caller cannot receive it:
// through the installed exception handler while a QApplication runs (no message box can
// exist without one), on stderr otherwise. e == nullptr: an exception of unknown type.
void reportEscaped(const char* routine, const std::exception* e) noexcept;

// At unload: reports a missing LibExit and destroys whatever the application object owns.
void atUnload();

// Message of the clock guard.
inline constexpr const char16_t* kClockMessage = u"Data/hora do servidor é muito diferente do computador local.";
// Largest tolerated distance between the server and the local clock, in days (three hours).
inline constexpr double kClockTolerance = 0.125;

}  // namespace korvo::host
