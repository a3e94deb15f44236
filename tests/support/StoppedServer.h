#pragma once

#include <QList>

#include <sys/types.h>

// Stops every process of the test PostgreSQL server (SIGSTOP) while it
// lives, as a hung machine or a lost network would: connections stay open
// and nothing answers. Continue, or the end of the object, resumes them.
class StoppedServer {
public:
    StoppedServer();
    ~StoppedServer() { Continue(); }
    StoppedServer(const StoppedServer&) = delete;
    StoppedServer& operator=(const StoppedServer&) = delete;

    // True when the server and at least one of its back ends were found.
    bool IsStopped() const { return m_processes.size() > 1; }
    void Continue();

private:
    QList<pid_t> m_processes;
};
