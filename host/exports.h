/* The module's exported routines, with C linkage and the argument positions the host
   uses. A host resolves them by name after loading libkorvo_expedicao.so.

   Every routine returns normally, whatever goes wrong inside it: nothing is thrown to
   the caller, which may be written in C. A failure is shown to the user through the
   module's error display while a QApplication runs, or written to stderr when none does
   (no message box can exist then); an action the user cancelled ends without a message.
   The module stays usable after a failure: a later call with correct arguments works.

   A host with no application object of its own (one written in C, say) needs none: the
   first DBSync or Ex_F_RExpedicao creates the module's own QApplication on the display the
   environment names (QT_QPA_PLATFORM, else WAYLAND_DISPLAY, else DISPLAY), and LibExit
   destroys it. With no display to reach, each call writes why to stderr, in Portuguese,
   and returns; the host process goes on. A host running a QCoreApplication, which cannot
   carry windows (or a QGuiApplication), gets the same. A Qt host's own QApplication is used and never touched. */
#ifndef KORVO_HOST_EXPORTS_H
#define KORVO_HOST_EXPORTS_H

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

#define KORVO_EXPORT __attribute__((visibility("default")))

/* Adopts the host's open connection (the engine handle, second argument), reads and
   empties the host's hand-off rows and switches to the language they name. The first
   and third arguments are not read. A null handle, a value that is no live handle of
   the engine, or a handle of another engine session is refused (reported, never
   followed): the hand-off rows, the parameters and the language stay as they were, the
   connection adopted before is dropped all the same. */
KORVO_EXPORT void DBSync(void* unused1, void* handle, void* unused3);

/* Opens the shipping report window; modal is a one-byte Boolean. The first argument is
   not read. When the server clock cannot be read (as before DBSync, without the host's
   connection), the failure is reported and no window is left behind.

   Modal: runs an event loop of its own and returns once the window is closed, in any host.
   Not modal: shows the window and returns, at once in a Qt host; with the module's own
   application object once the window has been drawn (a second at most). The window then
   works only while an event loop runs on the host's thread: the host's Qt loop, or, with
   the module's own application object, a GLib main loop (Qt's events go through GLib's
   default context here) or a later modal call. A host that runs no loop at all gets a
   window that stays on the screen as it was drawn, answering neither the user nor
   repaints until then; such a host opens the report modally. */
KORVO_EXPORT void Ex_F_RExpedicao(void* unused1, bool modal);

/* Releases the module before the host unloads it. With the module's own application
   object this destroys it, together with any report window still open; in a Qt host the
   windows left open stay until the unload. */
KORVO_EXPORT void LibExit(void);

typedef void (*DBSyncFn)(void*, void*, void*);
typedef void (*Ex_F_RExpedicaoFn)(void*, bool);
typedef void (*LibExitFn)(void);

#ifdef __cplusplus
}
#endif

#endif
