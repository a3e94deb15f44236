#include "registration/InvoiceFormCheck.h"

#include "registration/InvoiceRules.h"
#include "registration/ScanPayload.h"
#include "text/DateText.h"

InvoiceFormCheck::Problem InvoiceFormCheck::Check(const InvoiceFormTexts& form, const QDate& today)
{
    // A fully digital e-invoice has no code: an empty code is missing only
    // when the number is not one of theirs.
    if (form.Code.isEmpty() && !IsDigitalInvoiceNumber(form.Number))
        return Problem{Field::Code, QStringLiteral("发票代码不能为空！")};
    if (form.Number.isEmpty())
        return Problem{Field::Number, QStringLiteral("发票号码不能为空！")};
    if (form.Value.isEmpty())
        return Problem{Field::Value, QStringLiteral("发票金额不能为空！")};
    if (form.Date.isEmpty() && form.TypedDate.trimmed().isEmpty())
        return Problem{Field::Date, QStringLiteral("开票日期不能为空！")};

    if (!InvoiceRules::IsValidCode(form.Code))
        return Problem{Field::Code, QStringLiteral("发票代码应为10位或12位数字！")};
    if (!InvoiceRules::IsValidNumber(form.Number))
        return Problem{Field::Number, QStringLiteral("发票号码应为8位或20位数字！")};
    if (!InvoiceRules::IsValidAmount(form.Value))
        return Problem{Field::Value, QStringLiteral("发票金额应为数字，最多两位小数！")};
    // The date field holds a date only when the typed text names a real
    // day; otherwise what was typed says what is wrong with it.
    const QString dateText = form.Date.isEmpty() ? form.TypedDate.trimmed() : form.Date;
    QDate date;
    switch (DateText::Read(dateText, date)) {
    case DateText::Reading::NotADate:
        return Problem{Field::Date, QStringLiteral("开票日期有误，应为年-月-日形式的日期，如2024-03-01！")};
    case DateText::Reading::NoSuchDay:
        return Problem{Field::Date, QStringLiteral("开票日期有误，%1 这一天不存在！").arg(dateText)};
    case DateText::Reading::Date:
        break;
    }
    if (!InvoiceRules::IsValidInvoiceDate(date, today)) {
        return Problem{Field::Date, QStringLiteral("开票日期有误，应为%1至%2之间的日期！")
                                        .arg(InvoiceRules::EarliestInvoiceDate().toString(QStringLiteral("yyyy-MM-dd")),
                                           today.addDays(1).toString(QStringLiteral("yyyy-MM-dd")))};
    }
    return {};
}
