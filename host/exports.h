/* The module's exported routines, with C linkage and the argument positions the host
   uses. A host resolves them by name after loading libkorvo_expedicao.so. */
#ifndef KORVO_HOST_EXPORTS_H
#define KORVO_HOST_EXPORTS_H

#ifdef __cplusplus
extern "C" {
#endif

#define KORVO_EXPORT __attribute__((visibility("default")))

/* Adopts the host's open connection (the engine handle, second argument), reads and
   empties the host's hand-off rows and switches to the language they name. The first
   and third arguments are not read. */
KORVO_EXPORT void DBSync(void* unused1, void* handle, void* unused3);

/* Opens the shipping report window; modal is a one-byte Boolean. The first argument is
   not read. */
KORVO_EXPORT void Ex_F_RExpedicao(void* unused1, bool modal);

/* Releases the module before the host unloads it. */
KORVO_EXPORT void LibExit(void);

typedef void (*DBSyncFn)(void*, void*, void*);
typedef void (*Ex_F_RExpedicaoFn)(void*, bool);
typedef void (*LibExitFn)(void);

#ifdef __cplusplus
}
#endif

#endif
