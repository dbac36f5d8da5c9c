/*
 * Fills one static table of function pointers by symbol name and hands out either the complete
 * table or nullptr, so callers need not test single entries.
 */
#include "console/cups_library.h"

#include <dlfcn.h>

namespace korvel {
namespace {

// Finds `name` in `handle` and stores it in `function`; false when missing.
template <typename Function>
bool find(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

const CupsLibrary* load() {
  // RTLD_NOW resolves the library's own undefined symbols here, so an unresolvable one makes
  // dlopen fail instead of ending the program at a later call; RTLD_LOCAL keeps its symbols out of
  // the lookup for libraries loaded afterwards.
  void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  static CupsLibrary lib;
  // The chain stops at the first missing symbol and leaves the later entries null; such a partly
  // filled table is not handed out.
  const bool complete =
      find(handle, "httpConnect2", lib.httpConnect2) &&
      find(handle, "httpSetTimeout", lib.httpSetTimeout) &&
      find(handle, "httpClose", lib.httpClose) && find(handle, "cupsServer", lib.cupsServer) &&
      find(handle, "ippPort", lib.ippPort) && find(handle, "cupsEncryption", lib.cupsEncryption) &&
      find(handle, "cupsGetOption", lib.cupsGetOption) &&
      find(handle, "cupsGetNamedDest", lib.cupsGetNamedDest) &&
      find(handle, "cupsFreeDests", lib.cupsFreeDests) &&
      find(handle, "cupsCopyDestInfo", lib.cupsCopyDestInfo) &&
      find(handle, "cupsFreeDestInfo", lib.cupsFreeDestInfo) &&
      find(handle, "cupsCreateDestJob", lib.cupsCreateDestJob) &&
      find(handle, "cupsStartDestDocument", lib.cupsStartDestDocument) &&
      find(handle, "cupsWriteRequestData", lib.cupsWriteRequestData) &&
      find(handle, "cupsFinishDestDocument", lib.cupsFinishDestDocument) &&
      find(handle, "cupsCancelDestJob", lib.cupsCancelDestJob);
  if (!complete) {
    dlclose(handle);
    return nullptr;
  }
  // Kept loaded for the rest of the run.
  return &lib;
}

}  // namespace

const CupsLibrary* cupsLibrary() {
  // The initializer runs once, so a failed load is not tried again.
  static const CupsLibrary* const lib = load();
  return lib;
}

}  // namespace korvel
