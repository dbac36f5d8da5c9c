#include "drawing/drawing_library.h"

#include <dlfcn.h>

namespace korvel::drawing {
namespace {

const DrawingLibrary* load() {
  // Global, so that pango finds its modules' symbols as a linked program
  // would; the handle's dependencies (pango, cairo, gobject) are searched by
  // dlsym with it.
  void* handle = dlopen(kDrawingLibraryName, RTLD_LAZY | RTLD_GLOBAL);
  if (handle == nullptr) return nullptr;
  static DrawingLibrary lib;
  bool complete = true;
#define KORVEL_DRAWING_FIND(name)                                              \
  lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name));       \
  complete = complete && lib.name != nullptr;
  KORVEL_DRAWING_FUNCTIONS(KORVEL_DRAWING_FIND)
#undef KORVEL_DRAWING_FIND
  if (!complete) {
    dlclose(handle);
    return nullptr;
  }
  // Kept loaded for the rest of the run.
  return &lib;
}

}  // namespace

const DrawingLibrary* drawingLibrary() {
  static const DrawingLibrary* const lib = load();
  return lib;
}

}  // namespace korvel::drawing
