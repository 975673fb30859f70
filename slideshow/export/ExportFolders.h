#pragma once
#include <QString>

// The folders exports wrote their hidden temporary outputs into, noted before
// each export starts so that the next start cleans every one of them, not only
// the output folder the settings name then: the output folder can be changed
// for one export, and a killed export's leftover stays where that export wrote.
namespace ExportFolders {

// The note, in the per-user cache folder.
QString listFile();

// Notes folder before an export writes into it; the most recent folders are kept.
void remember(const QString& folder);

// Removes the temporary outputs that runs no longer alive left in every folder
// noted and in current (only those: names of our own pattern and a dead
// process), then forgets the noted folders. Returns how many were removed.
int cleanLeftovers(const QString& current);

}  // namespace ExportFolders
