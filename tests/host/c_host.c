/* A host written in C: no Qt of its own and no event loop. It loads the module and drives
   its three exports in the order the ERP does, printing a line after each step so that the
   test driving it can follow.

     c_host PLANT_HELPER MODULE PLANT_FILE MODE

   PLANT_HELPER is the test's small library that opens the plant through the engine and
   writes the hand-off rows, as the ERP does on its own connection. MODE is "modal" or
   "non-modal"; "non-modal-pause" also waits for a line on stdin before LibExit, so the
   window can be looked at while it is up. */
#include "host/exports.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef void* (*OpenPlantFn)(const char* path, int empresa, int language);
typedef void (*ClosePlantFn)(void* handle);

static void step(const char* what)
{
    printf("%s\n", what);
    fflush(stdout);
}

static void* symbol(void* library, const char* name)
{
    void* found = dlsym(library, name);
    if (!found)
        fprintf(stderr, "c_host: %s\n", dlerror());
    return found;
}

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: c_host PLANT_HELPER MODULE PLANT_FILE modal|non-modal|non-modal-pause\n");
        return 2;
    }
    const bool modal = strcmp(argv[4], "modal") == 0;
    const bool pause = strcmp(argv[4], "non-modal-pause") == 0;

    void* helper = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!helper) {
        fprintf(stderr, "c_host: %s\n", dlerror());
        return 1;
    }
    OpenPlantFn openPlant = (OpenPlantFn)symbol(helper, "korvo_test_open_plant");
    ClosePlantFn closePlant = (ClosePlantFn)symbol(helper, "korvo_test_close_plant");
    if (!openPlant || !closePlant)
        return 1;
    void* handle = openPlant(argv[3], 1, 1);
    if (!handle)
        return 1;

    void* module = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        fprintf(stderr, "c_host: %s\n", dlerror());
        return 1;
    }
    DBSyncFn dbSync = (DBSyncFn)symbol(module, "DBSync");
    Ex_F_RExpedicaoFn exRExpedicao = (Ex_F_RExpedicaoFn)symbol(module, "Ex_F_RExpedicao");
    LibExitFn libExit = (LibExitFn)symbol(module, "LibExit");
    if (!dbSync || !exRExpedicao || !libExit)
        return 1;
    step("loaded");

    dbSync(NULL, handle, NULL);
    step("DBSync returned");
    exRExpedicao(NULL, modal);
    step("Ex_F_RExpedicao returned");
    if (pause) {
        char line[16];
        if (!fgets(line, sizeof line, stdin))
            fprintf(stderr, "c_host: stdin closed\n");
    }
    libExit();
    step("LibExit returned");
    if (dlclose(module) != 0) {
        fprintf(stderr, "c_host: %s\n", dlerror());
        return 1;
    }
    if (dlopen(argv[2], RTLD_NOW | RTLD_NOLOAD)) {
        fprintf(stderr, "c_host: the module stayed in memory after dlclose\n");
        return 1;
    }
    step("unloaded");

    closePlant(handle);
    dlclose(helper);
    return 0;
}
