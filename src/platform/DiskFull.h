#pragma once

#include <QString>

// Where a failed write of the program's own files is reported. Every failure
// is logged; one that says the disk (or the user's quota) is full is also
// told to the user, once per run: the first alert names the folder and says
// that the files already there were kept, and while the disk stays full every
// later write would only repeat it. The log keeps each one.
namespace DiskFull {

// True for the errors of a full disk: ENOSPC and EDQUOT.
bool isDiskFull(int errorNumber);

// Logs that writing `path` failed with `errorNumber` (an errno value) during
// `step` ("writing", "flushing", ...), and tells the user when the disk is
// full and they have not been told in this run.
void reportFailedWrite(const QString& path, const QString& step, int errorNumber);

} // namespace DiskFull
