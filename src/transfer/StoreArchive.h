#pragma once

#include <QIODevice>
#include <QString>

class TransferControl;

// The archive written straight from the store: the rows are read over a read-only connection of
// its own, in one read transaction (so one saved state of every table, whatever the application
// saves meanwhile), and each row goes through the archive's writer into the device as it is read.
// Neither the records nor the text are ever whole in memory, and the bytes are those the writer
// gives for the same records in memory: each kind in row-key order, the order of a whole load.
// Runs on any thread; it touches nothing but the store file and the device.
namespace StoreArchive {

struct Outcome
{
    bool written = false;
    // Why not, for the user; empty when the device refused a write (its error string says why) or
    // the writing was cancelled.
    QString failure;
    bool cancelled = false;
};

// The clock is read once, before the first row, for "exportedAt". `control` (may be null) gets the
// total number of rows and a count per row written; a cancel it receives ends the writing before
// the next row.
Outcome write(const QString &storePath, QIODevice &device, TransferControl *control = nullptr);

} // namespace StoreArchive
