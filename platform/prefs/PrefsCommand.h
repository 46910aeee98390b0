#pragma once
// `rampline prefs ...`: looks at and edits the preference store from the command line, for testers and
// for fixing a player's store by hand. The caller opens the store first (Prefs::Open).
//
//   list                                  every key, sorted: KEY <tab> int|float|string <tab> VALUE
//   get KEY                               the value; exit 1 when the key is absent
//   set KEY VALUE --int|--float|--string  writes and flushes; exit 2 when VALUE does not parse as the kind
//   delete KEY                            removes the key and flushes; exit 1 when it is absent
//   delete-all                            empties the store and flushes
//
// Usage errors exit 2 (a key or text that is not UTF-8 included), a store that cannot be written exits 1,
// and so do list and get when the store could not be read at all.
#include <iosfwd>
#include <string>
#include <vector>

// `args` are the words after "prefs". Prints to stdout and stderr; returns the process exit code.
int RunPrefsCommand(const std::vector<std::string>& args);
// The same with the two streams given, for tests.
int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
