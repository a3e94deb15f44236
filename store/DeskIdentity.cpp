#include "store/DeskIdentity.h"

#include "store/CAdoConnection.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

QString OperatingSystemUser()
{
    // The account the process runs as; the environment only when the
    // password database does not know it (a container without an entry).
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_name != nullptr)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

QString DeskIdentity::Who() const
{
    if (osUser.isEmpty() && desk.isEmpty())
        return QString();
    return osUser + QLatin1Char('@') + desk;
}

DeskIdentity DeskIdentity::Local()
{
    // Asked once per process: the account and the host name do not change
    // while it runs, and the password database may live on a slow server.
    static const DeskIdentity local = [] {
        DeskIdentity identity;
        identity.osUser = OperatingSystemUser();
        identity.desk = QSysInfo::machineHostName();
        return identity;
    }();
    return local;
}

DeskIdentity DeskIdentity::Current(const CAdoConnection& connection)
{
    DeskIdentity identity = Local();
    identity.dbUser = connection.ServerUser();
    return identity;
}
