#pragma once

// The exit codes of kestrin-cli; when several apply, the highest wins.
enum ExitCode : int {
    kExitDone = 0,          // everything was done
    kExitRefused = 1,       // some were refused: already stored, not an invoice, not exportable, nothing there
    kExitBadInput = 2,      // bad arguments, dates or files
    kExitDatabaseError = 3, // the database could not be opened or failed
    kExitOutputFailed = 4,  // standard output could not be written (full disk, file-size limit)
};
