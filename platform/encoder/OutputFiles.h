#pragma once
#include <cstddef>
#include <string>

// Output files are written under a hidden temporary name in the output folder
// and renamed to their final name only when complete, so that no half-written
// file (killed run, full disk) ever carries the name the user asked for.
namespace encoder {

// The longest name a folder takes on Linux file systems (NAME_MAX), in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;

// Whether folder takes a file called name (UTF-8 bytes): no longer than its
// file system allows, and never longer than kMaxFileNameBytes. The export
// refuses a name by this before it writes anything, and the output dialog
// refuses it by the same rule.
bool fileNameFits(const std::string& folder, const std::string& name);

// ".<16 hex digits>.<process id>.partial" beside finalPath, the digits a hash
// of finalPath's name: short, so that any name the folder takes has room for
// its temporary (a name near the 255-byte limit would not with a suffix).
std::string temporaryOutputPath(const std::string& finalPath);

// The n-th numbered name for a finished file whose own name was taken:
// numberedBase (a path without extension; empty: finalPath without its
// extension) + n + finalPath's extension. Where that name would pass the
// file system's limit the base is cut short, never inside a UTF-8 character.
std::string numberedOutputPath(const std::string& finalPath, const std::string& numberedBase, int n);

// Gives the file at from the name to, but only where no file carries that
// name yet: a stopped export's cut video never takes the place of an earlier
// complete one. NameTaken leaves from where it is; Failed sets *error (errno).
enum class Placing { Placed, NameTaken, Failed };
Placing renameWithoutReplacing(const std::string& from, const std::string& to, int* error);

// Removes the temporary outputs in folder that runs which are no longer alive
// left behind (killed, crashed); returns how many were removed. Files of a
// running process are kept.
int removeLeftoverOutputs(const std::string& folder);

}  // namespace encoder
