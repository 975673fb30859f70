#pragma once
#include <string>

// Output files are written under a hidden temporary name in the output folder
// and renamed to their final name only when complete, so that no half-written
// file (killed run, full disk) ever carries the name the user asked for.
namespace encoder {

// ".<file name>.<process id>.partial" beside finalPath.
std::string temporaryOutputPath(const std::string& finalPath);

// Removes the temporary outputs in folder that runs which are no longer alive
// left behind (killed, crashed); returns how many were removed. Files of a
// running process are kept.
int removeLeftoverOutputs(const std::string& folder);

}  // namespace encoder
