#include "gedcom/import.h"

namespace korvel::gedcom {

int runImport(const ImportOptions&, std::ostream& messages) {
  messages << "korvel: import is not available in this build\n";
  return 1;
}

}  // namespace korvel::gedcom
