#pragma once
// What keeps the key inside the process that holds it: no core file of it,
// and no other process of the user reading its memory.

// Makes the process non-dumpable (prctl): no core file, no ptrace by others
// of the same user, its /proc files the superuser's. Sets its core limit to
// nothing as well, hard, for the systems that still write a core of a
// non-dumpable process for the superuser (fs.suid_dumpable=2) or hand it to
// a crash collector, which goes by that limit. Called first thing in main,
// before any key can be in memory.
void KeepKeysPrivate();
