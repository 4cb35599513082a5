/*
 * Switches LC_COLLATE to German, trying the machine's own locale first and the directory
 * VELMAR_TEST_LOCALE_DIR through LOCPATH only when that fails.
 */
#include "tests/support/german_collation.h"

#include <clocale>
#include <cstdlib>

namespace testsupport {

GermanCollation::GermanCollation() {
  ok_ = std::setlocale(LC_COLLATE, "de_DE.UTF-8") != nullptr;
  if (ok_) return;
  setenv("LOCPATH", VELMAR_TEST_LOCALE_DIR, 1);
  ok_ = std::setlocale(LC_COLLATE, "de_DE.UTF-8") != nullptr;
}

GermanCollation::~GermanCollation() {
  std::setlocale(LC_COLLATE, "C");
  unsetenv("LOCPATH");
}

}  // namespace testsupport
