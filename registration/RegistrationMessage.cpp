/*
 * Turns a RegistrationResult into the clerk's text. For picks a fixed sentence for each outcome
 * and hands the already-stored day to RegisteredWhen and the re-registration to StoredAgain.
 * IsError says which of these texts are shown as errors.
 */
#include "registration/RegistrationMessage.h"

QString RegistrationMessage::ScanRejected()
{
    return QStringLiteral("二维码格式有误，解析失败！");
}

QString RegistrationMessage::ScanWhilePrompt()
{
    return QStringLiteral("有提示窗口未关闭，本次扫码未处理！请先关闭提示，再重新扫码。");
}

QString RegistrationMessage::For(const RegistrationResult& result)
{
    switch (result.outcome) {
    case RegistrationResult::Outcome::Stored:
        return QStringLiteral("报销入库成功！");
    case RegistrationResult::Outcome::StoredAgain:
        return StoredAgain(result);
    case RegistrationResult::Outcome::AlreadyStored:
        return QStringLiteral("发票已存在,入库日期【%1】").arg(RegisteredWhen(result));
    case RegistrationResult::Outcome::Failed:
        break;
    }
    // A Failed outcome lands here, and the registrar's own refusal wins over the generic retry
    // text.
    if (!result.refusal.isEmpty())
        return result.refusal;
    return QStringLiteral("入库失败，请重新操作！");
}

QString RegistrationMessage::RegisteredWhen(const RegistrationResult& result)
{
    // The day alone for an invoice registered before the register knew
    // who and when.
    QString when = result.registeredAt.isEmpty() ? result.opDate : result.registeredAt;
    // Who registered it follows the time after a full-width comma; without it, only the time or
    // the day is shown.
    if (!result.registeredBy.isEmpty())
        when += QStringLiteral("，") + result.registeredBy;
    return when;
}

QString RegistrationMessage::StoredAgain(const RegistrationResult& result)
{
    const QString reason = result.voidReason.isEmpty() ? QStringLiteral("未注明原因") : result.voidReason;
    return QStringLiteral("该发票曾于%1登记，于%2作废（%3），本次重新入库")
        .arg(result.registeredAt, result.voidedAt, reason);
}

bool RegistrationMessage::IsError(const RegistrationResult& result)
{
    // AlreadyStored counts as an error alongside Failed, so a repeated scan is shown in red.
    return result.outcome != RegistrationResult::Outcome::Stored
        && result.outcome != RegistrationResult::Outcome::StoredAgain;
}
