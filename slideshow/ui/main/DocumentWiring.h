#pragma once

namespace DocumentPackage {
class DocumentCommands;
}
class TfrmSorvel;
class AddingCommands;
class CommandTable;

// The main window's part in opening and saving documents, beyond the commands
// themselves: the output profile written into and taken from a document, edit
// results drawn again for the items read, and the panels, gauges and the cancel
// button while lists are written or read.
void WireDocumentCommands(TfrmSorvel& window, DocumentPackage::DocumentCommands& documents);

// The window's commands that belong to documents: the saving panel's cancel
// button, usable while a document is written.
void AddDocumentCommands(TfrmSorvel& window, CommandTable& table, DocumentPackage::DocumentCommands& documents);
