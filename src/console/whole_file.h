// A file written whole by a command (a GEDCOM export, a picture): the bytes
// are ready in memory and go out with the system's writes, so that a full
// disk or the file-size limit is seen with its cause.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

// Writes `bytes` to `path`, created or truncated.  False with `cause` (the
// system's words) when the file cannot be made or a write fails; then the
// regular file made here is removed, so that no file cut short is left.
// What `path` names when it is not a regular file (a device such as
// /dev/full, a FIFO, a link to one) is the user's and is never removed.
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& cause);

// Whether `a` and `b` name one existing file (the same device and inode,
// whatever the spelling, links included): an output named like one of the
// files a command reads would destroy what it was made from.
bool sameFile(const std::string& a, const std::string& b);

// Whether descriptor 0 is open for reading: false for a standard input that
// was closed ("korvel import - DIR <&-"), whose place the program holds
// with /dev/null opened for writing only.
bool standardInputReadable();

// Whether `path` names the file `name` of the directory `dir` in any case
// of its name ("sample/indiv2.dat" for "INDIV2.DAT" of sample/), whether or
// not the file is there yet.  A database's files are looked for in any
// case, the name as the program spells it first: a file written as
// "indiv2.dat" beside "INDIV2.DAT" would be read in its place.
bool namesFileOfDirectory(const std::string& path, const std::string& dir, std::string_view name);

}  // namespace korvel
