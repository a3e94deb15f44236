/*
 * Works with the kept originals of one invoice, each step run on DeskWorker with a waiting text
 * handed over for the screen. FilesOf lists the vault's files for a code and number. Load fetches
 * one file's bytes, checks them against their SHA-256 and turns them into pages or invoice facts.
 * SaveAs writes those same bytes to a path the clerk picks, and Attach reads a dropped file and
 * registers it only for the invoice it was dropped on. Results come back as plain structs carrying
 * a problem or message text for the window to show.
 */
#include "desk/OriginalsDesk.h"

#include "desk/DeskScreen.h"
#include "desk/DeskSettings.h"
#include "desk/DeskWorker.h"
#include "einvoice/InvoiceFileBatch.h"
#include "einvoice/InvoiceFileReader.h"
#include "einvoice/InvoiceFileReading.h"
#include "einvoice/OriginalPages.h"
#include "query/AmountText.h"
#include "query/InvoiceTypeName.h"
#include "vault/InvoiceVault.h"
#include "vault/VaultFileWriter.h"
#include "vault/VaultRegistrar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QString kLoading = QStringLiteral("正在读取原件，请稍候…");
const QString kAttaching = QStringLiteral("正在读取文件，请稍候…");

// An invoice file read in a reader process of its own, as a batch reads
// it: a hostile file costs that process, within its time and memory.
EInvoiceReadResult ReadInReader(const QString& path, const DeskWorker::Task& task)
{
    // Only this path is read, with default InvoiceReaderLimits; Next gives nothing when the task's
    // stop flag ends the read, and that is turned into an unreadable result so callers handle one
    // shape.
    InvoiceFileReading reading({path}, InvoiceReaderLimits{}, 1, {});
    std::optional<EInvoiceReadResult> read = reading.Next(task.StopFlag());
    return read ? *read : EInvoiceReadResult::Unreadable(QStringLiteral("读取已停止"));
}

QString InvoiceName(const QString& code, const QString& number)
{
    // An invoice without a code is named by its number alone, otherwise by code, a space and
    // number.
    return code.isEmpty() ? number : code + QLatin1Char(' ') + number;
}

} // namespace

OriginalsDesk::OriginalsDesk(CAdoConnection& connection, DeskWorker& worker, DeskScreen& screen)
    : m_connection(connection), m_worker(worker), m_screen(screen)
{
}

OriginalsDesk::Listing OriginalsDesk::FilesOf(const QString& code, const QString& number)
{
    CAdoConnection& connection = m_connection;
    // code and number are copied into the task; only the connection is shared by reference.
    return m_worker.Run<Listing>([&connection, code, number](const DeskWorker::Task&) {
        Listing listing;
        QString error;
        const std::optional<QList<VaultFile>> files = InvoiceVault(connection).FilesOf(code, number, error);
        // A failed read, an empty list and a list of files are told apart: problem is set in the
        // first two cases, files only in the last.
        if (!files)
            listing.problem = QStringLiteral("无法读取原件：%1").arg(error);
        else if (files->isEmpty())
            listing.problem = QStringLiteral("发票 %1 没有保存原件").arg(InvoiceName(code, number));
        else
            listing.files = *files;
        return listing;
    });
}

QStringList OriginalsDesk::Facts(const InvoiceRecord& invoice)
{
    QStringList facts;
    // Empty values are left out, so the facts list holds only lines the invoice actually has.
    const auto add = [&facts](const QString& name, const QString& value) {
        if (!value.isEmpty())
            facts << name + QStringLiteral("：") + value;
    };
    // An empty SubType or Value skips formatting and becomes an empty value, which add then drops.
    add(QStringLiteral("发票类型"), invoice.SubType.isEmpty() ? QString() : InvoiceTypeName::ForSubType(invoice.SubType));
    add(QStringLiteral("发票代码"), invoice.Code);
    add(QStringLiteral("发票号码"), invoice.Number);
    add(QStringLiteral("开票日期"), invoice.Date);
    add(QStringLiteral("金额"), invoice.Value.isEmpty() ? QString() : AmountText::Shown(invoice.Value));
    add(QStringLiteral("校验码"), invoice.CheckCode);
    return facts;
}

OriginalsDesk::Preview OriginalsDesk::Load(const VaultFile& file)
{
    CAdoConnection& connection = m_connection;
    return m_worker.Run<Preview>(
        [&connection, file](const DeskWorker::Task& task) {
            Preview preview;
            preview.file = file;
            QString error;
            // The vault is asked for the bytes by their SHA-256, not by file name.
            const std::optional<QByteArray> content = InvoiceVault(connection).Content(file.sha256, error);
            if (!content) {
                preview.problem = QStringLiteral("无法读取原件：%1").arg(error);
                return preview;
            }
            // The bytes are the ones registered, or they are not shown as such.
            if (InvoiceVault::Sha256Of(*content) != file.sha256) {
                preview.problem = QStringLiteral("原件“%1”与登记时不一致（SHA-256 不符），请运行日志核对").arg(file.name);
                return preview;
            }
            preview.content = *content;
            // PDFs and pictures become images; both pages and problem are copied, so a partial
            // render can show pages together with a problem.
            if (file.type == QLatin1String("pdf") || file.type == QLatin1String("picture")) {
                const OriginalPages::Result pages = file.type == QLatin1String("pdf")
                    ? OriginalPages::Pdf(preview.content)
                    : OriginalPages::Picture(preview.content);
                preview.pages = pages.pages;
                preview.problem = pages.problem;
                return preview;
            }
            // XML and OFD: their invoice data, as the reader finds it.
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("original.") + file.type);
            QFile copy(path);
            // A short write counts as failure, so the reader never gets a truncated copy.
            if (!folder.isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(preview.content) != preview.content.size()) {
                preview.problem = QStringLiteral("无法读取原件：临时文件无法写入");
                return preview;
            }
            // Closed before reading so the written bytes are in the file the reader opens.
            copy.close();
            const EInvoiceReadResult read = ReadInReader(path, task);
            switch (read.GetOutcome()) {
            case EInvoiceReadResult::Outcome::Found:
                for (const InvoiceRecord& invoice : read.Invoices()) {
                    // When a file holds several invoices, an empty line separates each one's block
                    // of facts.
                    if (!preview.facts.isEmpty())
                        preview.facts << QString();
                    preview.facts << Facts(invoice);
                }
                break;
            case EInvoiceReadResult::Outcome::NoInvoice:
                preview.problem = QStringLiteral("文件中没有读到发票数据");
                break;
            case EInvoiceReadResult::Outcome::Unreadable:
                preview.problem = QStringLiteral("无法显示：%1").arg(read.Reason());
                break;
            }
            return preview;
        },
        [this] { m_screen.ShowWaiting(kLoading); });
}

QString OriginalsDesk::SaveAs(const Preview& preview)
{
    // An empty preview is saved only when the kept file itself has size 0; otherwise its bytes
    // failed to load.
    if (preview.content.isEmpty() && preview.file.size != 0)
        return QStringLiteral("原件未能读取，无法另存");
    // The suggested name is passed through VaultFileWriter::SafeName and placed in the last
    // invoice-file folder.
    const QString suggested = QDir(DeskSettings::LastFolder(DeskSettings::Folder::InvoiceFiles))
                                  .filePath(VaultFileWriter::SafeName(preview.file.name));
    const QString suffix = QFileInfo(preview.file.name).suffix();
    const QString filter = suffix.isEmpty() ? QStringLiteral("所有文件 (*)")
                                            : QStringLiteral("原件 (*.%1);;所有文件 (*)").arg(suffix);
    const QString path = m_screen.PickSaveFile(QStringLiteral("另存原件"), suggested, filter);
    if (path.isEmpty())
        return QString();
    DeskSettings::RememberFolderOf(DeskSettings::Folder::InvoiceFiles, path);
    // The save dialog asked before it chose a file that exists; one that
    // appears meanwhile is kept.
    const bool replace = QFileInfo::exists(path);
    QString error;
    // A local copy is captured by value, so the task does not refer to the caller's preview.
    const QByteArray content = preview.content;
    // error is captured by reference, filled on the worker and read only after Run has returned.
    const bool saved = m_worker.Run<bool>([path, content, replace, &error](const DeskWorker::Task&) {
        return VaultFileWriter::SaveAs(path, content, replace, error);
    });
    return saved ? QStringLiteral("已另存到 %1").arg(QDir::toNativeSeparators(path))
                 : QStringLiteral("另存失败：%1").arg(error);
}

OriginalsDesk::Attached OriginalsDesk::Attach(const QString& code, const QString& number, const QString& path)
{
    Attached attached;
    // The name is checked before any worker runs, so a file of another kind is refused without a
    // read.
    if (!InvoiceFileReader::IsInvoiceFileName(path)) {
        attached.message = QStringLiteral("“%1”不是发票文件（PDF、OFD、XML 或图片），未保存").arg(QFileInfo(path).fileName());
        return attached;
    }
    CAdoConnection& connection = m_connection;
    return m_worker.Run<Attached>(
        [&connection, code, number, path](const DeskWorker::Task& task) {
            Attached result;
            const QString name = QFileInfo(path).fileName();
            const EInvoiceReadResult read = ReadInReader(path, task);
            // Any outcome but Unreadable goes on to the invoice list below; an empty list there
            // leads to the no-invoice message.
            if (read.GetOutcome() == EInvoiceReadResult::Outcome::Unreadable) {
                result.message = QStringLiteral("“%1”无法读取：%2").arg(name, read.Reason());
                return result;
            }
            const InvoiceRecord* match = nullptr;
            QStringList others;
            // If the file lists the selected code and number more than once, the last entry wins;
            // every other invoice is collected to be named in the refusal.
            for (const InvoiceRecord& invoice : read.Invoices()) {
                if (invoice.Code == code && invoice.Number == number)
                    match = &invoice;
                else
                    others << InvoiceName(invoice.Code, invoice.Number);
            }
            if (match == nullptr) {
                // Example: a file holding only invoice A dropped on invoice B's row is refused
                // with A named; a file with no invoices gets the no-invoice wording.
                result.message = others.isEmpty()
                    ? QStringLiteral("“%1”中没有读到发票，未保存为发票 %2 的原件").arg(name, InvoiceName(code, number))
                    : QStringLiteral("“%1”是发票 %2 的文件，不是所选发票 %3 的，未保存")
                          .arg(name, others.join(QStringLiteral("、")), InvoiceName(code, number));
                return result;
            }
            // The file is read again for storing, with the first read passed in; changed means it
            // was altered between the reads, and then nothing is kept.
            const InvoiceFileBatch::ForVault again = InvoiceFileBatch::ReadForVault(path, read);
            if (!again.problem.isEmpty() || again.changed) {
                result.message = QStringLiteral("“%1”无法读取：%2")
                                     .arg(name, again.changed ? QStringLiteral("文件在读取期间被改动，请重新拖入")
                                                              : again.problem);
                return result;
            }
            // Only the dropped-on invoice: another one the file holds is not
            // registered by a drop on this row.
            const VaultRegistrar::Result kept =
                VaultRegistrar(connection).Attach(again.file, again.attachments, {*match}, again.sha256);
            // SameFile and Failed stop here with their own text; only Done goes on to check the
            // invoice itself.
            switch (kept.kind) {
            case VaultRegistrar::Result::Kind::SameFile:
                result.message = VaultRegistrar::SameFileText(kept.sameFile);
                return result;
            case VaultRegistrar::Result::Kind::Failed:
                result.message = QStringLiteral("“%1”未能保存：%2").arg(name, kept.error);
                return result;
            case VaultRegistrar::Result::Kind::Done:
                break;
            }
            // Done alone does not mean this invoice was attached: the first per-invoice entry, the
            // only one asked for, is checked, and its refusal is appended when it has one.
            if (kept.invoices.isEmpty() || !kept.invoices.first().attached) {
                const QString refusal = kept.invoices.isEmpty() ? QString() : kept.invoices.first().registration.refusal;
                result.message = QStringLiteral("“%1”未能保存为发票 %2 的原件%3")
                                     .arg(name, InvoiceName(code, number),
                                          refusal.isEmpty() ? QString() : QStringLiteral("：") + refusal);
                return result;
            }
            result.done = true;
            result.message = QStringLiteral("已补存原件“%1”（发票 %2）").arg(name, InvoiceName(code, number));
            return result;
        },
        [this] { m_screen.ShowWaiting(kAttaching); });
}
