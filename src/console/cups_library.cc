/*
 * Resolves libcups entry points at run time and hands them out as one table of function pointers.
 * The first cupsLibrary() call runs load(), which opens the library, fills the table and installs
 * the password callback before a caller can send a request. That callback records a question in
 * one flag for the whole process, so a caller clears the flag before a call and reads it
 * afterwards.
 */
#include "console/cups_library.h"

#include <dlfcn.h>

namespace korvel {
namespace {

bool gPasswordAsked = false;

// libcups's password question, answered with no password: the request that
// wanted one fails, and the printer reports why.
const char* declinePassword(const char* prompt, http_t* http, const char* method,
                            const char* resource, void* data) {
  static_cast<void>(prompt);
  static_cast<void>(http);
  static_cast<void>(method);
  static_cast<void>(resource);
  static_cast<void>(data);
  gPasswordAsked = true;
  return nullptr;
}

// Finds `name` in `handle` and stores it in `function`; false when missing.
template <typename Function>
bool find(void* handle, const char* name, Function& function) {
  // The target type is deduced from the table member, so the compiler cannot notice a name string
  // paired with the wrong member.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

const CupsLibrary* load() {
  // RTLD_NOW resolves undefined functions here, so a missing one gives a null handle instead of
  // ending the program at a later call.
  void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  static CupsLibrary lib;
  // The chain stops at the first missing name and leaves later members null; returning nullptr
  // below keeps such a partial table from callers.
  const bool complete =
      find(handle, "httpConnect2", lib.httpConnect2) &&
      find(handle, "httpSetTimeout", lib.httpSetTimeout) &&
      find(handle, "httpFlushWrite", lib.httpFlushWrite) &&
      find(handle, "httpClose", lib.httpClose) && find(handle, "cupsServer", lib.cupsServer) &&
      find(handle, "ippPort", lib.ippPort) && find(handle, "cupsEncryption", lib.cupsEncryption) &&
      find(handle, "cupsSetPasswordCB2", lib.cupsSetPasswordCB2) &&
      find(handle, "cupsGetOption", lib.cupsGetOption) &&
      find(handle, "cupsAddOption", lib.cupsAddOption) &&
      find(handle, "cupsFreeOptions", lib.cupsFreeOptions) &&
      find(handle, "cupsGetNamedDest", lib.cupsGetNamedDest) &&
      find(handle, "cupsFreeDests", lib.cupsFreeDests) &&
      find(handle, "cupsCopyDestInfo", lib.cupsCopyDestInfo) &&
      find(handle, "cupsFreeDestInfo", lib.cupsFreeDestInfo) &&
      find(handle, "cupsCreateDestJob", lib.cupsCreateDestJob) &&
      find(handle, "cupsStartDestDocument", lib.cupsStartDestDocument) &&
      find(handle, "cupsWriteRequestData", lib.cupsWriteRequestData) &&
      find(handle, "cupsFinishDestDocument", lib.cupsFinishDestDocument) &&
      find(handle, "cupsCancelDestJob", lib.cupsCancelDestJob) &&
      find(handle, "cupsDoRequest", lib.cupsDoRequest) &&
      find(handle, "ippNewRequest", lib.ippNewRequest) &&
      find(handle, "ippAddString", lib.ippAddString) &&
      find(handle, "ippAddInteger", lib.ippAddInteger) &&
      find(handle, "ippGetInteger", lib.ippGetInteger) &&
      find(handle, "ippFindAttribute", lib.ippFindAttribute) &&
      find(handle, "ippGetCount", lib.ippGetCount) &&
      find(handle, "ippGetString", lib.ippGetString) && find(handle, "ippDelete", lib.ippDelete);
  if (!complete) {
    dlclose(handle);
    return nullptr;
  }
  lib.cupsSetPasswordCB2(declinePassword, nullptr);
  // Kept loaded for the rest of the run.
  return &lib;
}

}  // namespace

const CupsLibrary* cupsLibrary() {
  // A failed load is kept too: nullptr is not retried. A child forked before the first call loads
  // its own copy, leaving the parent without libcups.
  static const CupsLibrary* const lib = load();
  return lib;
}

bool passwordWasAsked() { return gPasswordAsked; }
void clearPasswordRequest() { gPasswordAsked = false; }

}  // namespace korvel
