/*
 * Checks exported archive packages against their SHA256SUMS manifests. Verify takes either one
 * package (a folder holding the manifest) or a folder of packages, and runs one PackageCheck per
 * package, all adding to one shared Result. A PackageCheck reads the manifest into a table of path
 * to expected sum, walks the package's files marking each listed entry as seen and hashing regular
 * files, then reports listed paths that were never seen. Result.ok is true only when no package
 * had any problem.
 */
#include "archive/ArchiveVerifier.h"

#include "store/Sha256.h"
#include "text/VisibleText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A manifest line is a sum and a path; a longer one is no manifest line.
constexpr qint64 kMaxLineBytes = 4096;
// What one package's manifest may hold: far above any month of invoices
// (a line is some 120 bytes), far below what would take a desk's memory.
constexpr qint64 kMaxManifestLines = 1'000'000;
// 64 MiB, compared with the file's size before a single line is read.
constexpr qint64 kMaxManifestBytes = 64 << 20;
// Problems named one by one; beyond them only counted.
constexpr int kMaxProblemsNamed = 1000;
// Files are hashed in 1 MiB pieces, so memory stays bounded whatever a file's size.
constexpr qint64 kReadPiece = 1 << 20;

// One manifest entry: its sum, its line number (used to order reports of missing files) and
// whether the folder walk saw it.
struct Listed {
    QString sha256;
    int line = 0;
    bool found = false;
};

// A manifest path that stays inside its package: relative, no "." or ".."
// part, no empty part, no character sha256sum would have escaped.
bool InsidePackage(const QString& path)
{
    // Anything starting with a slash, or holding a backslash or a NUL character, is rejected
    // outright.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QChar(0)))
        return false;
    // An empty part also catches "a//b" and a trailing slash, so "files/../x" and "files/" both
    // fail.
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// Checks one package. Run reads the manifest before walking the files, because the walk looks
// every file up in m_listed.
class PackageCheck {
public:
    PackageCheck(const QString& package, const QString& shownAs, ArchiveVerifier::Result& result)
        : m_package(package)
        , m_shownAs(shownAs)
        , m_result(result)
    {
    }

    void Run()
    {
        // A package is counted even when its manifest cannot be read.
        ++m_result.packages;
        if (!ReadManifest())
            return;
        CheckFiles();
        // In the manifest's order, whatever the hash's.
        std::vector<std::pair<int, QString>> missing;
        for (auto it = m_listed.cbegin(); it != m_listed.cend(); ++it) {
            if (!it.value().found)
                missing.emplace_back(it.value().line, it.key());
        }
        // Pairs sort by line number first. Each entry has its own line, so the path never decides
        // the order.
        std::sort(missing.begin(), missing.end());
        for (const auto& [line, path] : missing)
            Problem(path, QStringLiteral("缺少（清单第 %1 行）").arg(line));
    }

private:
    // When a folder of packages is verified, the subfolder's name is put in front, so each problem
    // shows which package it came from.
    QString Shown(const QString& relative) const
    {
        return VisibleText(m_shownAs.isEmpty() ? relative : m_shownAs + QLatin1Char('/') + relative);
    }
    void Problem(const QString& relative, const QString& what)
    {
        // Past 1000 named problems, problemCount still grows, so the total stays right and ok
        // stays false.
        if (m_result.problems.size() < kMaxProblemsNamed)
            m_result.problems << QStringLiteral("%1：%2").arg(Shown(relative), what);
        ++m_result.problemCount;
    }

    bool ReadManifest()
    {
        const QString manifest = ArchiveVerifier::ManifestName();
        QFile file(QDir(m_package).filePath(manifest));
        if (!file.open(QIODevice::ReadOnly)) {
            Problem(manifest, QStringLiteral("无法读取清单：%1").arg(file.errorString()));
            return false;
        }
        if (file.size() > kMaxManifestBytes) {
            Problem(manifest, QStringLiteral("清单超过 %1 MB，未核对").arg(kMaxManifestBytes >> 20));
            return false;
        }
        // sha256sum's text and binary forms; a path with a backslash or a
        // line break (which sha256sum escapes) is never written by the export.
        static const QRegularExpression form(QStringLiteral("^([0-9a-fA-F]{64}) [ *](.+)$"));
        int lineNumber = 0;
        while (!file.atEnd()) {
            // The size cap lets a full-length line come back together with its newline, while a
            // longer line comes back cut off.
            QByteArray bytes = file.readLine(kMaxLineBytes + 1);
            ++lineNumber;
            // Past the line limit, this package's files are not checked at all.
            if (lineNumber > kMaxManifestLines) {
                Problem(manifest, QStringLiteral("清单超过 %1 行，未核对").arg(kMaxManifestLines));
                m_listed.clear();
                return false;
            }
            const bool ended = bytes.endsWith('\n');
            // No newline with more bytes still to read means the line was cut by the cap. A last
            // line with no newline at the end of the file is accepted.
            if (!ended && !file.atEnd()) {
                // Too long: read to its end, named, never held whole.
                while (!file.atEnd() && !file.readLine(kMaxLineBytes + 1).endsWith('\n')) {
                }
                Problem(manifest, QStringLiteral("第 %1 行过长，格式有误").arg(lineNumber));
                continue;
            }
            if (ended)
                bytes.chop(1);
            // This lets a manifest with CRLF line endings pass.
            if (bytes.endsWith('\r'))
                bytes.chop(1);
            const QString line = QString::fromUtf8(bytes);
            const QRegularExpressionMatch match = form.match(line);
            // Bytes that are not valid UTF-8 do not survive the round trip through QString, so
            // such a line fails here.
            if (!match.hasMatch() || line.toUtf8() != bytes) {
                Problem(manifest, QStringLiteral("第 %1 行格式有误，应为“SHA-256 两个空格 文件路径”").arg(lineNumber));
                continue;
            }
            const QString path = match.captured(2);
            if (!InsidePackage(path)) {
                Problem(manifest, QStringLiteral("第 %1 行的路径“%2”指向档案包之外").arg(lineNumber).arg(VisibleText(path)));
                continue;
            }
            // The manifest may not list itself. For a duplicate path, the first line listing it is
            // kept.
            if (path == manifest || m_listed.contains(path)) {
                Problem(manifest, QStringLiteral("第 %1 行重复列出“%2”").arg(lineNumber).arg(VisibleText(path)));
                continue;
            }
            m_listed.insert(path, Listed{match.captured(1).toLower(), lineNumber, false});
        }
        // A read error part-way through the manifest stops this package from being checked.
        if (file.error() != QFileDevice::NoError) {
            Problem(manifest, QStringLiteral("无法读取清单：%1").arg(file.errorString()));
            return false;
        }
        return true;
    }

    void CheckFiles()
    {
        const QDir root(m_package);
        // Links are listed, not followed: a link to a file elsewhere must not
        // pass for a file of the package.
        QDirIterator it(m_package, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            // Example: files/ab12cd34ef56ab78-x.pdf, the same form the manifest paths take.
            const QString relative = root.relativeFilePath(info.filePath());
            if (info.isDir() && !info.isSymLink())
                continue;
            // Only the manifest at the package root is skipped. A SHA256SUMS file inside a
            // subfolder counts as an extra file.
            if (relative == ArchiveVerifier::ManifestName())
                continue;
            const auto listed = m_listed.find(relative);
            if (listed == m_listed.end()) {
                Problem(relative, QStringLiteral("不在清单中（多出的文件）"));
                continue;
            }
            // The entry is marked as seen before the type check, so a listed link is reported as
            // not a regular file rather than as missing.
            listed->found = true;
            if (info.isSymLink() || !info.isFile()) {
                Problem(relative, QStringLiteral("不是普通文件（链接或设备），未核对"));
                continue;
            }
            QString error;
            const std::optional<QString> sum = ArchiveVerifier::Sha256OfFile(info.filePath(), error);
            if (!sum)
                Problem(relative, error);
            else if (*sum != listed->sha256)
                Problem(relative, QStringLiteral("内容已改动（SHA-256 与清单不符）"));
            else
                ++m_result.files;
        }
    }

    QString m_package;
    QString m_shownAs;
    ArchiveVerifier::Result& m_result;
    QHash<QString, Listed> m_listed;
};

} // namespace

QString ArchiveVerifier::ManifestName()
{
    return QStringLiteral("SHA256SUMS");
}

std::optional<QString> ArchiveVerifier::Sha256OfFile(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("无法读取：%1").arg(file.errorString());
        return std::nullopt;
    }
    Sha256Digest hash;
    QByteArray piece;
    while (!file.atEnd()) {
        piece = file.read(kReadPiece);
        // A read that returns nothing because of an error ends the loop, and the error is reported
        // just below.
        if (piece.isEmpty() && file.error() != QFileDevice::NoError)
            break;
        hash.Add(piece);
    }
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("无法读取：%1").arg(file.errorString());
        return std::nullopt;
    }
    const QByteArray sum = hash.HexResult();
    // An empty hex result is treated as a failure.
    if (sum.isEmpty()) {
        error = QStringLiteral("无法计算 SHA-256");
        return std::nullopt;
    }
    return QString::fromLatin1(sum);
}

ArchiveVerifier::Result ArchiveVerifier::Verify(const QString& folder)
{
    Result result;
    const QFileInfo info(folder);
    if (!info.isDir()) {
        result.error = QStringLiteral("文件夹不存在：%1").arg(folder);
        return result;
    }
    // Here the folder is itself the package, and problems show paths relative to it.
    if (QFileInfo(QDir(folder).filePath(ManifestName())).exists()) {
        PackageCheck(folder, QString(), result).Run();
    } else {
        // A folder of packages: each subfolder with a manifest is one.
        const QStringList subfolders =
            QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
        for (const QString& name : subfolders) {
            const QString package = QDir(folder).filePath(name);
            if (QFileInfo(QDir(package).filePath(ManifestName())).exists())
                PackageCheck(package, name, result).Run();
        }
        // Set only when no subfolder held a manifest.
        if (result.packages == 0) {
            result.error = QStringLiteral("%1 中没有电子档案包（没有 %2 清单）").arg(folder, ManifestName());
            return result;
        }
    }
    // Any problem in any package makes the whole result not ok.
    result.ok = result.problemCount == 0;
    return result;
}
