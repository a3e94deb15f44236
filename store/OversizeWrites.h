#pragma once

// What a write past the file-size limit (ulimit -f) does. By default the
// kernel ends the process with SIGXFSZ, without a word and in the middle of
// whatever it wrote; every program of ours turns that into an ordinary write
// error (EFBIG), which the database and the backup file report with their
// own messages.
class OversizeWrites {
public:
    // Ignores SIGXFSZ for the whole process. Call once at the start of main.
    static void ReportAsErrors();
};
