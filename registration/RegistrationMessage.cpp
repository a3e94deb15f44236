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
