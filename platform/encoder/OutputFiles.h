#pragma once
#include <string>

// Output files are written under a hidden temporary name in the output folder
// and renamed to their final name only when complete, so that no half-written
// file (killed run, full disk) ever carries the name the user asked for.
namespace encoder {

// ".<file name>.<process id>.partial" beside finalPath.
std::string temporaryOutputPath(const std::string& finalPath);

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
