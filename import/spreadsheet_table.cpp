#include "spreadsheet_table.h"

#include "flat_ods_sheet.h"
#include "libreoffice_environment.h"
#include "office_file_signature.h"

#include "child_process.h"
#include "csv_table.h"
#include "private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

namespace lk {

namespace {

// LibreOffice's flat ODS export: every sheet, with each cell's text as it
// is shown (so a range such as "1-20" stays text), its merged ranges, the
// sheets' visibility, and the formulas' error values, which a CSV export
// loses.
const QString kFlatOdsFilter = QStringLiteral("fods:OpenDocument Spreadsheet Flat XML");

// The flat XML holds each cell's markup beside its text: the file may be
// this many times the table limit's size.
constexpr qint64 kMarkupPerText = 4;

TableFileResult refused(const QString& message) {
    TableFileResult r;
    r.error = message;
    return r;
}
TableFileResult refused(const char* message) { return refused(QString::fromUtf8(message)); }

QString megabytes(qint64 bytes) { return QString::number(bytes / (1024 * 1024)); }

// The texts Excel, WPS and LibreOffice show for a formula's error, as a
// CSV file saved from one of them holds them.
bool isErrorText(const QString& cell) {
    static const QSet<QString> errors = {
        QStringLiteral("#NULL!"), QStringLiteral("#DIV/0!"), QStringLiteral("#VALUE!"), QStringLiteral("#REF!"),
        QStringLiteral("#NAME?"), QStringLiteral("#NUM!"),   QStringLiteral("#N/A"),    QStringLiteral("#SPILL!"),
        QStringLiteral("#CALC!"), QStringLiteral("#FIELD!"), QStringLiteral("#BLOCKED!"), QStringLiteral("#CONNECT!"),
        QStringLiteral("#BUSY!"), QStringLiteral("#UNKNOWN!"), QStringLiteral("#GETTING_DATA"),
    };
    const QString text = cell.trimmed();
    if (text.size() < 4 || text.size() > 14) return false;
    if (errors.contains(text)) return true;
    // LibreOffice's "Err:508".
    static const QRegularExpression err(QStringLiteral("^Err:[0-9]{3}$"));
    return err.match(text).hasMatch();
}

TableFileResult fromCsv(const QByteArray& bytes, const TableLimits& limits) {
    CsvReadResult csv = readCsvTable(bytes, limits);
    TableFileResult result;
    result.table = std::move(csv.table);
    result.error = std::move(csv.error);
    for (size_t r = 0; r < result.table.rows.size(); ++r) {
        const QStringList& cells = result.table.rows[r];
        for (qsizetype c = 0; c < cells.size(); ++c)
            if (isErrorText(cells[c])) result.table.errorCells.push_back({int(r) + 1, int(c)});
    }
    return result;
}

// A password-protected .xlsx (or .ods saved by Excel) is a compound file
// holding the encrypted package instead of the zip.
bool isEncryptedPackage(const QByteArray& bytes) {
    return bytes.startsWith(kCompoundSignature) && bytes.contains(utf16Le("EncryptedPackage"));
}

// Whether the bytes can be a spreadsheet of the kind the suffix names.
// LibreOffice "converts" whatever it cannot read as a spreadsheet as plain
// text, so a damaged file has to be caught before. .xlsx and .ods files are
// zip packages. An .xls or .et file in a compound file holds the workbook
// stream ("Workbook", or "Book" from Excel 5); .xls files that are web pages
// or XML spreadsheets are left to LibreOffice.
bool looksLikeItsKind(const QString& suffix, const QByteArray& bytes) {
    if (suffix == QStringLiteral("xlsx") || suffix == QStringLiteral("ods")) return bytes.startsWith(kZipSignature);
    if (bytes.startsWith(kCompoundSignature))
        return bytes.contains(utf16Le("Workbook")) || bytes.contains(utf16Le("Book"));
    return true;
}

// Whether the bytes are text without a workbook's marks: no NUL byte (every
// binary workbook has them, UTF-16 text too, which is left to LibreOffice),
// and not a web page or XML spreadsheet, which LibreOffice reads as such.
bool isPlainText(const QByteArray& bytes) {
    if (bytes.contains('\0')) return false;
    const QByteArray start = (bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3, 64) : bytes.left(64)).trimmed();
    return !start.startsWith('<');
}

QString findSoffice(const QString& soffice) {
    const QString name = soffice.isEmpty() ? QStringLiteral("soffice") : soffice;
    if (name.contains(QLatin1Char('/'))) return QFileInfo(name).isExecutable() ? name : QString();
    return QStandardPaths::findExecutable(name);
}

TableFileResult convertSpreadsheet(const QString& path, const QString& suffix, const QByteArray& bytes,
                                   const SpreadsheetReadOptions& options) {
    const QString soffice = findSoffice(options.soffice);
    if (soffice.isEmpty() || !hasSpreadsheetConverter(soffice))
        return refused("无法读取电子表格：请安装 libreoffice-calc-nogui");
    if (isEncryptedPackage(bytes)) return refused("电子表格受密码保护，无法读取");
    if (!looksLikeItsKind(suffix, bytes)) return refused("电子表格已损坏或受密码保护，无法读取");

    PrivateFolder dir(QStringLiteral("larkspan-sheet-"));
    if (!dir.isValid()) return refused("无法创建临时文件夹");
    const QString folder = dir.path();
    for (const char* sub : {"profile", "home", "cache", "config", "tmp", "in", "out"})
        if (!QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(sub))) return refused("无法创建临时文件夹");
    if (!writeLibreOfficeProfile(folder + QStringLiteral("/profile"))) return refused("无法创建临时文件夹");
    // LibreOffice reads a copy under a plain name: the user's file is never
    // locked, and an odd file name cannot confuse its command line.
    const QString input = folder + QStringLiteral("/in/sheet.") + suffix;
    if (!QFile::copy(path, input)) return refused("无法读取装箱单文件");

    ChildProcessOptions o;
    o.program = soffice;
    o.arguments = {
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(folder + QStringLiteral("/profile")).toString(QUrl::FullyEncoded),
        QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--nologo"),
        QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"), QStringLiteral("--nodefault"),
        QStringLiteral("--convert-to"), kFlatOdsFilter,
        QStringLiteral("--outdir"), folder + QStringLiteral("/out"), input};
    o.environment = libreOfficeEnvironment(folder);
    o.workingDirectory = folder;
    o.outputFile = folder + QStringLiteral("/tmp/soffice.log");
    o.timeoutMs = options.timeoutMs;
    // A linked picture or a web query would reach the network: it gets none.
    o.withoutNetwork = true;
    // A small workbook can stand for a huge sheet (one long text shared by
    // every row). LibreOffice writes the XML into the output folder (under
    // a name of its own first): once that holds more than is read, the
    // conversion ends. Files twice as large cannot be written at all, should
    // LibreOffice write faster than the folder is looked at.
    const QDir out(folder + QStringLiteral("/out"));
    const qint64 most = kMarkupPerText * options.limits.fileBytes;
    o.keepRunning = [&out, most] {
        qint64 bytes = 0;
        for (const QFileInfo& f : out.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) bytes += f.size();
        return bytes <= most;
    };
    o.maxFileBytes = 2 * most + 1;
    const ChildProcessResult r = runChildProcess(o);
    const QString tooLarge =
        QStringLiteral("装箱单过大：转换后的表格超过 ") + megabytes(most) + QStringLiteral(" MB");
    if (r.outcome == ChildProcessResult::Outcome::NotStarted) return refused("无法运行LibreOffice");
    if (r.outcome == ChildProcessResult::Outcome::TimedOut) return refused("读取电子表格超时");
    if (r.outcome == ChildProcessResult::Outcome::Stopped) return refused(tooLarge);
    // LibreOffice reports success even when it converted nothing: the
    // document itself is the only trustworthy sign.
    QFile xml(folder + QStringLiteral("/out/sheet.fods"));
    if (!xml.open(QIODevice::ReadOnly)) return refused("电子表格已损坏或受密码保护，无法读取");
    if (xml.size() > most) return refused(tooLarge);
    FlatOdsSheet sheet = readFlatOdsSheet(xml, options.limits);
    TableFileResult result;
    result.table = std::move(sheet.table);
    result.error = std::move(sheet.error);
    return result;
}

}  // namespace

bool isTableFileName(const QString& path) {
    static const QStringList suffixes = {QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("xls"),
                                         QStringLiteral("ods"), QStringLiteral("et")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

bool hasSpreadsheetConverter(const QString& soffice) {
    const QString program = findSoffice(soffice);
    if (program.isEmpty()) return false;
    // The spreadsheet component (libreoffice-calc) lies beside the program;
    // without it LibreOffice starts but converts no spreadsheet.
    const QString dir = QFileInfo(QFileInfo(program).canonicalFilePath()).absolutePath();
    return QFileInfo::exists(dir + QStringLiteral("/libsclo.so"));
}

TableFileResult readTableFile(const QString& path, const SpreadsheetReadOptions& options) {
    const QFileInfo info(path);
    if (!info.exists()) return refused("找不到装箱单文件");
    if (!info.isFile()) return refused("无法读取装箱单文件");
    if (!isTableFileName(path)) return refused("装箱单必须是 CSV、Excel（.xlsx、.xls）、ODS 或 WPS 表格（.et）文件");
    if (info.size() == 0) return refused("装箱单文件是空文件");
    if (info.size() > options.limits.fileBytes)
        return refused(QStringLiteral("装箱单过大：文件超过 ") + megabytes(options.limits.fileBytes) + QStringLiteral(" MB"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return refused("无法读取装箱单文件");
    // A file that grew since it was looked at is read no further than its size then.
    const QByteArray bytes = f.read(info.size() + 1);
    if (bytes.size() != info.size()) return refused("无法读取装箱单文件");

    const QString suffix = info.suffix().toLower();
    if (suffix == QStringLiteral("csv")) return fromCsv(bytes, options.limits);
    // A CSV file named as a workbook (as some programs export one) is read
    // as the CSV it is: LibreOffice would take its text in another encoding.
    if ((suffix == QStringLiteral("xls") || suffix == QStringLiteral("et")) && isPlainText(bytes))
        return fromCsv(bytes, options.limits);
    return convertSpreadsheet(path, suffix, bytes, options);
}

}  // namespace lk
