#include "query/KeptOriginals.h"

namespace {

// The files linked to the row's invoice. A fully digital invoice has no
// code: the vault links it under an empty one, the register may hold NULL.
const QString kLinked = QStringLiteral(
    "FROM VAULT_LINK L JOIN VAULT_FILE F ON F.VF_SHA256 = L.VL_SHA256 "
    "WHERE L.VL_NUMBER = INVOICE.INV_NUMBER AND L.VL_CODE = coalesce(INVOICE.INV_CODE, '')");
const QString kLinks = QStringLiteral(
    "SELECT L.VL_CODE, L.VL_NUMBER, F.VF_TYPE FROM VAULT_LINK L JOIN VAULT_FILE F ON F.VF_SHA256 = L.VL_SHA256");
const QString kFullyDigital = QStringLiteral("INVOICE.INV_SUBTYPE IN ('31', '32')");

} // namespace

QString KeptOriginals::SelectExpression()
{
    // D or P (fully digital or not), then 0 (no file), 1 (files, no XML) or
    // 2 (an XML among them): one sub-select a row, the most a row can cost.
    return QStringLiteral("(CASE WHEN %1 THEN 'D' ELSE 'P' END || "
                          "coalesce((SELECT max(CASE WHEN F.VF_TYPE = 'xml' THEN 2 ELSE 1 END) %2), 0)) AS %3")
        .arg(kFullyDigital, kLinked, QLatin1String(kColumn));
}

QString KeptOriginals::KindExpression()
{
    return QStringLiteral("(CASE WHEN %1 THEN 'D0' ELSE 'P0' END) AS %2").arg(kFullyDigital, QLatin1String(kColumn));
}

QString KeptOriginals::AllLinksStatement()
{
    return QStringLiteral("SELECT VL_CODE, VL_NUMBER, VL_SHA256 FROM VAULT_LINK");
}

QString KeptOriginals::XmlFilesStatement()
{
    return QStringLiteral("SELECT VF_SHA256 FROM VAULT_FILE WHERE VF_TYPE = 'xml'");
}

QString KeptOriginals::LinksStatement(int numbers)
{
    QString statement = kLinks + QStringLiteral(" WHERE L.VL_NUMBER IN (?");
    statement.reserve(statement.size() + 3 * numbers);
    for (int i = 1; i < numbers; ++i)
        statement += QStringLiteral(", ?");
    return statement + QLatin1Char(')');
}

QString KeptOriginals::MissingXmlCondition()
{
    return QStringLiteral(" and %1 and not exists (SELECT 1 %2 AND F.VF_TYPE = 'xml')").arg(kFullyDigital, kLinked);
}

QString KeptOriginals::Shown(const QString& code)
{
    if (code == QLatin1String("D0"))
        return QStringLiteral("缺少XML");
    if (code == QLatin1String("D1"))
        return QStringLiteral("有（缺少XML）");
    if (code == QLatin1String("D2") || code == QLatin1String("P1") || code == QLatin1String("P2"))
        return QStringLiteral("有");
    return QString();
}

QString KeptOriginals::ShownWithFiles(const QString& shownWithout, bool xml)
{
    const bool fullyDigital = shownWithout == Shown(QStringLiteral("D0"));
    return Shown(QString::fromLatin1(fullyDigital ? (xml ? "D2" : "D1") : (xml ? "P2" : "P1")));
}
