/*
 * Shows and adds kept original files for a row of the query page. A shown row becomes a key and
 * then a QueryRow through the desk's list. OpenOriginals fills a preview dialog that loads each
 * file only when asked. AttachDroppedFiles hands each dropped path to the originals desk and
 * rereads the row after any success.
 */
#include "app/CKestrinWnd.h"
#include "app/SkinControls.h"

#include "query/AmountText.h"
#include "ui/COriginalPreviewDlg.h"
#include "ui/kit/CListUI.h"

#include <QLocale>

#include <memory>

namespace {

// Below 1024 the byte count is shown as is, e.g. 512 B. Larger sizes use QLocale's formatting with
// one decimal.
QString SizeText(qint64 bytes)
{
    return bytes < 1024 ? QStringLiteral("%1 B").arg(bytes) : QLocale::c().formattedDataSize(bytes, 1);
}

// The type picture becomes 图片; any other is upper-cased, e.g. pdf as PDF.
QString TypeText(const QString& type)
{
    return type == QLatin1String("picture") ? QStringLiteral("图片") : type.toUpper();
}

} // namespace

// -1 when the query page is not shown or there is no list.
int CKestrinWnd::QueryRowAt(const QPoint& point) const
{
    if (m_nCurTab != 1)
        return -1;
    const auto* list = dynamic_cast<const CListUI*>(FindControl(skin::kList));
    return list != nullptr ? list->RowAtPoint(point) : -1;
}

void CKestrinWnd::OpenSelectedOriginals()
{
    if (const auto* list = dynamic_cast<const CListUI*>(FindControl(skin::kList)); list && list->GetCurSel() >= 0)
        OpenOriginals(list->GetCurSel());
}

void CKestrinWnd::OpenOriginals(int shownRow)
{
    const std::optional<QueryDesk::RowKey> key = m_queryDesk.List().KeyAt(shownRow);
    const std::optional<QueryRow> row = key ? m_queryDesk.List().RowOf(*key) : std::nullopt;
    if (!row)
        return;
    // With no files the listing's problem goes to the query state, and no dialog opens.
    const OriginalsDesk::Listing listing = m_originalsDesk.FilesOf(row->Code, row->Number);
    if (listing.files.isEmpty()) {
        ShowQueryState(listing.problem, kStateError);
        return;
    }
    // The loaded files stay with the dialog: 另存为 writes the bytes shown.
    auto previews = std::make_shared<std::vector<OriginalsDesk::Preview>>();
    COriginalPreviewDlg::Content content;
    // An empty code is left out of the title.
    content.title = QStringLiteral("原件预览 — 发票 %1（金额 %2）")
                        .arg(row->Code.isEmpty() ? row->Number : row->Code + QLatin1Char(' ') + row->Number,
                             AmountText::Shown(row->Value));
    for (const VaultFile& file : listing.files) {
        content.files << QStringList{file.name, TypeText(file.type), SizeText(file.size), file.time.left(16)};
        OriginalsDesk::Preview unloaded;
        unloaded.file = file;
        previews->push_back(unloaded);
    }
    // load replaces the slot with the loaded preview. save reads the same shared vector, so it
    // writes the pages shown.
    content.load = [this, previews](int index) {
        OriginalsDesk::Preview& preview = (*previews)[static_cast<size_t>(index)];
        preview = m_originalsDesk.Load(preview.file);
        return COriginalPreviewDlg::Shown{preview.pages, preview.facts, preview.problem};
    };
    content.save = [this, previews](int index) { return m_originalsDesk.SaveAs((*previews)[static_cast<size_t>(index)]); };
    COriginalPreviewDlg::Show(GetHWND(), std::move(content));
}

void CKestrinWnd::AttachDroppedFiles(int shownRow, const QStringList& paths)
{
    const std::optional<QueryDesk::RowKey> key = m_queryDesk.List().KeyAt(shownRow);
    const std::optional<QueryRow> row = key ? m_queryDesk.List().RowOf(*key) : std::nullopt;
    if (!row)
        return;
    if (row->Voided) {
        ShowQueryState(QStringLiteral("已作废的发票不能补存原件，请先恢复"), kStateError);
        return;
    }
    QStringList done;
    QStringList refused;
    for (const QString& path : paths) {
        // Each path is attached on its own, and a refusal does not stop the others.
        const OriginalsDesk::Attached attached = m_originalsDesk.Attach(row->Code, row->Number, path);
        (attached.done ? done : refused) << attached.message;
    }
    if (!done.isEmpty()) {
        // The row's mark follows what is kept now.
        QueryDesk::Outcome outcome = m_queryDesk.Reread({*key});
        ShowQueryOutcome(outcome);
    }
    // Refusals go to the state joined by semicolons and to a prompt, one per line. Successes show
    // only when nothing was refused.
    if (!refused.isEmpty()) {
        ShowQueryState(refused.join(QStringLiteral("；")), kStateError);
        Prompt(refused.join(QLatin1Char('\n')));
    } else if (!done.isEmpty()) {
        ShowQueryState(done.join(QStringLiteral("；")), kStateSuccess);
    }
}
