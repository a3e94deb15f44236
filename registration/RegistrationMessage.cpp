#include "registration/RegistrationMessage.h"

QString RegistrationMessage::ScanRejected()
{
    return QStringLiteral("二维码格式有误，解析失败！");
}

QString RegistrationMessage::For(const RegistrationResult& result)
{
    switch (result.outcome) {
    case RegistrationResult::Outcome::Stored:
        return QStringLiteral("报销入库成功！");
    case RegistrationResult::Outcome::AlreadyStored:
        return QStringLiteral("发票已存在,入库日期【%1】").arg(result.opDate);
    case RegistrationResult::Outcome::Failed:
        break;
    }
    if (!result.refusal.isEmpty())
        return result.refusal;
    return QStringLiteral("入库失败，请重新操作！");
}

bool RegistrationMessage::IsError(const RegistrationResult& result)
{
    return result.outcome != RegistrationResult::Outcome::Stored;
}
