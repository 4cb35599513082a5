/*
 * Turns off dumping first, then sets both core-size limits, soft and hard, to zero.
 */
#include "cipher/key_privacy.h"

#include <sys/prctl.h>
#include <sys/resource.h>

void KeepKeysPrivate() {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}
