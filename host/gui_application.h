#pragma once
// The toolkit's application object the module brings along when its host has none (a host
// written in C, say). A Qt host's own application object is used as it is and never touched.

class QWidget;

namespace korvo::host {

// Makes sure the process has a QApplication. When it has no application object at all, the
// module creates its own, on the display the environment names: QT_QPA_PLATFORM (a list of
// platforms separated by ';' is tried in order), otherwise WAYLAND_DISPLAY, then DISPLAY.
// The display is reached before the application object is built, since Qt ends the process
// when it cannot open one: with no display, or a host that runs an application object of
// another kind (a QCoreApplication cannot carry windows), it throws platform::Error with a
// Portuguese message and nothing is created.
void ensureGuiApplication();

// True while the QApplication in the process is the module's own.
bool ownsGuiApplication();

// Destroys the module's own QApplication; does nothing when the module made none.
void destroyOwnGuiApplication();

// With the module's own application object nothing may run an event loop after a call
// returns: a window just shown would not even reach the screen. This runs one until the
// window has been drawn once (a second at most).
void waitUntilDrawn(QWidget* window);

}  // namespace korvo::host
