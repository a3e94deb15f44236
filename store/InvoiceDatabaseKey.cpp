#include "store/InvoiceDatabaseKey.h"

#include "store/engine/ConnectionString.h"
#include "store/engine/EngineError.h"
#include "store/engine/SqlCipherProvider.h"

bool InvoiceDatabaseKey::Rekey(const QString& path, const QString& oldKey, const QString& newKey,
                               QString* error)
{
    try {
        engine::ConnectionString connection;
        connection.SetValue(QStringLiteral("Data Source"), path);
        connection.SetValue(QStringLiteral("Password"), oldKey);
        engine::SqlCipherProvider file;
        file.Open(connection);
        file.ChangeKey(newKey);
        file.Close();
        return true;
    } catch (const engine::EngineError& failure) {
        if (error)
            *error = failure.Description();
        return false;
    }
}

QString InvoiceDatabaseKey::DataLinkText(const QString& path, const QString& key)
{
    using engine::ConnectionString;
    return QStringLiteral("[oledb]\n; Everything after this line is an OLE DB initstring\n"
                          "Provider=SQLCipher;Data Source=%1;Password=%2\n")
        .arg(ConnectionString::QuoteValue(path), ConnectionString::QuoteValue(key));
}
