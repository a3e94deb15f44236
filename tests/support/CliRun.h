#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// kestrin-cli run as a process by the tests. The including target defines
// KESTRIN_CLI, the program's path.
struct CliRun {
    int exitCode = -1; // -1: did not start, crashed or did not finish in time
    QString out;
    QString err;
    QByteArray outBytes; // as written (QString::fromUtf8 drops a byte order mark)

    QStringList OutLines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QStringList ErrLines() const { return err.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// `input` is its standard input; `prepare` may redirect the output or limit
// the child before it starts. A run that outlasts five minutes is killed.
inline CliRun RunCli(const QStringList& arguments, const QByteArray& input = QByteArray(),
                     const std::function<void(QProcess&)>& prepare = {})
{
    QProcess process;
    if (prepare)
        prepare(process);
    process.start(QStringLiteral(KESTRIN_CLI), arguments);
    CliRun run;
    if (!process.waitForStarted(10000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.outBytes = process.readAllStandardOutput();
    run.out = QString::fromUtf8(run.outBytes);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
