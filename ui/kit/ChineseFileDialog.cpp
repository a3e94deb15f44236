/*
 * Forces Qt's own file dialog and routes its file list through a QIdentityProxyModel that rewrites
 * three texts: the type shown for folders, the header of the size column, and the modified date,
 * shown in the Chinese short format. After installing the proxy, the constructor widens the date
 * column of the dialog's "treeView" child when it is narrower than a long Chinese date. Choose
 * runs the dialog modally.
 */
#include "ui/kit/ChineseFileDialog.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace kit {
namespace {

// Columns of QFileSystemModel.
constexpr int kSizeColumn = 1;
// Column indexes of QFileSystemModel, which the proxy keeps unchanged.
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

class ChineseFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only DisplayRole is rewritten; other roles, and any source that is not a
        // QFileSystemModel, pass through to the base model unchanged.
        if (role == Qt::DisplayRole && index.isValid()) {
            const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
            const QModelIndex source = mapToSource(index);
            if (files != nullptr && index.column() == kTypeColumn && files->isDir(source))
                return QStringLiteral("文件夹");
            if (files != nullptr && index.column() == kDateColumn)
                return m_chinese.toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == kSizeColumn)
            return QStringLiteral("大小");
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    // A locale owned by each proxy, so dates stay Chinese whatever QLocale::setDefault holds.
    const QLocale m_chinese{QLocale::Chinese, QLocale::China};
};

} // namespace

ChineseFileDialog::ChineseFileDialog(QWidget* owner, const QString& title, const QString& start,
                                     const QString& filters)
    : QFileDialog(owner, title, start, filters)
{
    // The proxy model is only applied to Qt's non-native dialog, so this option must be set before
    // setProxyModel.
    setOption(QFileDialog::DontUseNativeDialog);
    setProxyModel(new ChineseFileList(this));
    // The date column is sized for Qt's shorter English dates: widened so
    // that a whole Chinese one shows (a width the clerk chose is kept).
    if (auto* view = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QString widest = QLocale(QLocale::Chinese, QLocale::China)
                                   .toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58)), QLocale::ShortFormat);
        // The sample date has a two-digit month, day and hour, so its short form is among the
        // longest; two average character widths are added as margin. If the tree view child is not
        // found, nothing is widened.
        const int needed = view->fontMetrics().horizontalAdvance(widest) + 2 * view->fontMetrics().averageCharWidth();
        if (view->header()->sectionSize(kDateColumn) < needed)
            view->header()->resizeSection(kDateColumn, needed);
    }
}

QStringList ChineseFileDialog::Choose()
{
    // A cancelled dialog gives an empty list, not the last selection.
    return exec() == QDialog::Accepted ? selectedFiles() : QStringList();
}

} // namespace kit
