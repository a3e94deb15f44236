#include "cli/RegisterCommand.h"

#include "cli/CommandArguments.h"
#include "cli/CommandContext.h"
#include "cli/ExitCode.h"
#include "registration/InvoiceRegistrar.h"
#include "registration/RegistrationMessage.h"
#include "registration/ScanPayload.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdio>

namespace {

// A scanner payload is some hundred characters; a longer line is no invoice,
// and reading it whole would let a hostile input take any amount of memory.
constexpr qint64 kMaxPayloadLine = 4096;

// One line of `input` without its line feed; false at the end of the input.
// A line longer than kMaxPayloadLine is read to its end but kept only in
// part, with `tooLong` set, so that no input can take much memory.
bool ReadInputLine(std::FILE* input, QByteArray& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    bool readAnything = false;
    for (int c = std::getc(input); c != EOF; c = std::getc(input)) {
        readAnything = true;
        if (c == '\n')
            return true;
        if (line.size() < kMaxPayloadLine + 1)
            line.append(static_cast<char>(c));
        else
            tooLong = true;
    }
    return readAnything;
}

} // namespace

QString RegisterCommand::Name() const
{
    return QStringLiteral("register");
}

QString RegisterCommand::Usage() const
{
    return QStringLiteral("  register PAYLOAD...     登记二维码内容；- 表示从标准输入逐行读取\n");
}

QString RegisterCommand::Parse(const CommandArguments& arguments)
{
    if (arguments.Words().isEmpty())
        return QStringLiteral("register 需要二维码内容或 -");
    m_payloads = arguments.Words();
    return QString();
}

int RegisterCommand::Run(CommandContext& context)
{
    int exitCode = kExitDone;
    for (const QString& payload : m_payloads) {
        const int code =
            payload == QLatin1String("-") ? RegisterStandardInput(context) : RegisterOne(context, payload);
        exitCode = std::max(exitCode, code);
    }
    return exitCode;
}

int RegisterCommand::RegisterOne(CommandContext& context, const QString& payload)
{
    InvoiceRecord invoice;
    if (!ParseScanPayload(payload, invoice)) {
        context.Console().Out(RegistrationMessage::ScanRejected());
        return kExitRefused;
    }
    const RegistrationResult result = InvoiceRegistrar(context.Connection()).Register(invoice, 1);
    if (result.outcome == RegistrationResult::Outcome::Failed && result.refusal.isEmpty())
        context.ReportDatabaseError(result.error);
    context.Console().Out(RegistrationMessage::For(result));
    switch (result.outcome) {
    case RegistrationResult::Outcome::Stored:
    case RegistrationResult::Outcome::StoredAgain:
        return kExitDone;
    case RegistrationResult::Outcome::AlreadyStored:
        return kExitRefused;
    case RegistrationResult::Outcome::Failed:
        break;
    }
    return kExitDatabaseError;
}

int RegisterCommand::RegisterStandardInput(CommandContext& context)
{
    int exitCode = kExitDone;
    QByteArray line;
    bool tooLong = false;
    qint64 lineNumber = 0;
    while (ReadInputLine(stdin, line, tooLong)) {
        ++lineNumber;
        while (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() && !tooLong)
            continue; // an empty line is no payload
        // A NUL or bytes that are no UTF-8 would reach the register cut
        // short or as U+FFFD: such a line is no payload as it was meant.
        QString why;
        QString payload;
        if (tooLong || line.size() > kMaxPayloadLine) {
            why = QStringLiteral("第%1行过长").arg(lineNumber);
        } else if (line.contains('\0')) {
            why = QStringLiteral("第%1行含有空字符（NUL）").arg(lineNumber);
        } else {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            payload = decoder.decode(line);
            if (decoder.hasError())
                why = QStringLiteral("第%1行不是有效的 UTF-8 文字").arg(lineNumber);
        }
        if (!why.isEmpty()) {
            context.Console().Out(RegistrationMessage::ScanRejected());
            context.Console().Err(why);
            exitCode = std::max<int>(exitCode, kExitRefused);
            continue;
        }
        exitCode = std::max(exitCode, RegisterOne(context, payload));
    }
    if (std::ferror(stdin) != 0) {
        context.Console().Err(QStringLiteral("无法读取标准输入"));
        exitCode = std::max<int>(exitCode, kExitBadInput);
    }
    return exitCode;
}
