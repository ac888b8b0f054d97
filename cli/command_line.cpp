/*
 * Turns the program's argument list into a CommandLine and decides whether to print, write the
 * journal, show help or version, or report one error. Two static tables drive the parse.
 * valueOptions() maps each option that takes a value to its allowed-value text and a take function
 * that checks and stores the value. flags() maps each bare flag to a conflict group and a setter.
 * parseCommandLine first scans for --help and --version, then walks the arguments through both
 * tables, then checks how the options fit together. The message helpers below are also used by
 * checks outside the parser.
 */
#include "command_line.h"

#include "carton_number.h"
#include "output_format.h"
#include "tspl_output.h"
#include "packing_list.h"
#include "print_job_record.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <map>

namespace {

// What each option takes, as the error messages name it.
const QString kWholeNumber = QStringLiteral("1 到 999999 的整数");
const QString kAffixRule = QStringLiteral("最多 %1 个字符，不含控制字符和换行").arg(kNumberAffixMaxLength);
const QString kDesignTypes = QStringLiteral("jpg、jpeg、png、bmp、doc 或 docx 文件，或唛头文件（.larkspan）");

// "应为" and what follows, with a space before a Latin letter or digit.
QString shouldBe(const QString& allowed) {
    // Only the first character decides: an ASCII first character (below 0x80) gets a space, so "1
    // 到…" gives "应为 1 到…", while text starting with a Chinese character, or empty text, gets none.
    const bool latin = !allowed.isEmpty() && allowed[0].unicode() < 0x80;
    return (latin ? QStringLiteral("应为 ") : QStringLiteral("应为")) + allowed;
}

// The option's allowed text serves both this message and invalidValueMessage, so one table entry
// words both errors.
QString missingValueMessage(const QString& option, const QString& allowed) {
    return QStringLiteral("%1 缺少取值：").arg(option) + shouldBe(allowed);
}

// The pattern admits only 1 to 9 ASCII digits, so toInt cannot overflow int (999999999 is below
// 2^31−1). Signs and spaces are rejected, and leading zeros are accepted: "007" gives 7.
std::optional<int> wholeNumber(const QString& text, int lowest, int highest) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch()) return std::nullopt;
    const int v = text.toInt();
    if (v < lowest || v > highest) return std::nullopt;
    return v;
}

// Plain decimal notation only ("0.25", ".5", "-1.5"): no exponents, no
// infinities, no locale's separators.
std::optional<double> decimal(const QString& text, bool signedValue, double lowest, double highest) {
    // Up to 9 integer and 12 fraction digits: "5." and ".5" match, while "." alone, "1e3" and
    // "1,5" do not.
    static const QRegularExpression unsignedForm(QStringLiteral("^([0-9]{1,9}(\\.[0-9]{0,12})?|\\.[0-9]{1,12})$"));
    static const QRegularExpression signedForm(QStringLiteral("^[+-]?([0-9]{1,9}(\\.[0-9]{0,12})?|\\.[0-9]{1,12})$"));
    if (!(signedValue ? signedForm : unsignedForm).match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || v < lowest || v > highest) return std::nullopt;
    return v;
}

// Example: "#FF8000" captures FF8000, which becomes 0xFF8000 and splits into 255, 128, 0; the
// leading '#' is optional.
std::optional<lk::ColorRef> color(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch m = hex.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const uint rgb = m.captured(1).toUInt(nullptr, 16);
    return lk::rgbRef(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                      static_cast<int>(rgb & 0xFF));
}

// One entry of valueOptions(): a failed take makes the parser report invalidValueMessage with this
// allowed text.
struct ValueOption {
    QString allowed;  // what the value may be, for the messages
    // Stores the value; false when it is not acceptable.
    std::function<bool(CommandLine&, const QString&)> take;
};

// Wraps a parser as a take function that writes the field only when parsing succeeds. A repeated
// option overwrites the field, so "--from 3 --from 5" leaves 5.
template <typename T>
std::function<bool(CommandLine&, const QString&)> store(std::optional<T> CommandLine::*field,
                                                        std::function<std::optional<T>(const QString&)> parse) {
    return [field, parse](CommandLine& line, const QString& text) {
        const std::optional<T> v = parse(text);
        if (!v) return false;
        line.*field = *v;
        return true;
    };
}

std::function<std::optional<int>(const QString&)> inRange(int lowest, int highest) {
    return [lowest, highest](const QString& t) { return wholeNumber(t, lowest, highest); };
}

// Built once, on the first call; lookup is by the exact option name, dashes included, so
// abbreviations are unknown options.
const std::map<QString, ValueOption>& valueOptions() {
    static const std::map<QString, ValueOption> options = {
        {QStringLiteral("--from"), {kWholeNumber, store<int>(&CommandLine::firstNumber, inRange(1, kMaxCartonNumber))}},
        {QStringLiteral("--to"), {kWholeNumber, store<int>(&CommandLine::lastNumber, inRange(1, kMaxCartonNumber))}},
        {QStringLiteral("--per-sheet"),
         {QStringLiteral("1 或 2，或 4、8（A4 标签纸上 2×2、2×4 个）"),
          store<int>(&CommandLine::labelsPerSheet, [](const QString& t) {
              // The range 1 to 8 is checked first, then only 1, 2, 4 and 8 pass; "3" or "6" is
              // rejected.
              const std::optional<int> v = wholeNumber(t, 1, 8);
              return v && (*v == 1 || *v == 2 || *v == 4 || *v == 8) ? v : std::nullopt;
          })}},
        {QStringLiteral("--start-at"), {QStringLiteral("1 到 8 的整数，不大于每版标签数"), store<int>(&CommandLine::startAt, inRange(1, 8))}},
        {QStringLiteral("--numbers"),
         {QStringLiteral("箱号列表，如“17, 45, 102-105”"),
          [](CommandLine& line, const QString& t) {
              // Whitespace-only text is refused, but the list is stored as typed, spaces included.
              if (t.trimmed().isEmpty()) return false;
              line.numbers = t;
              return true;
          }}},
        {QStringLiteral("--paper"),
         {paperTextRule(), [](CommandLine& line, const QString& t) {
              // The field is assigned even on failure, but a false return ends the parse anyway.
              line.paper = paperFromText(t);
              return line.paper.has_value();
          }}},
        {QStringLiteral("--x"),
         {QStringLiteral("0 到 1 之间的小数（页面宽度的比例）"),
          store<double>(&CommandLine::x, [](const QString& t) { return decimal(t, false, 0, 1); })}},
        {QStringLiteral("--y"),
         {QStringLiteral("0 到 1 之间的小数（页面高度的比例）"),
          store<double>(&CommandLine::y, [](const QString& t) { return decimal(t, false, 0, 1); })}},
        {QStringLiteral("--size"), {QStringLiteral("10 到 300 的整数（预览像素）"), store<int>(&CommandLine::size, inRange(10, 300))}},
        {QStringLiteral("--face"),
         {QStringLiteral("已安装的字体名称，最多 %1 个字符").arg(kFaceNameMaxLength),
          store<QString>(&CommandLine::face, [](const QString& t) {
              // Whitespace-only names are refused; the length limit counts the untrimmed text, and
              // the name is stored untrimmed.
              return t.trimmed().isEmpty() || t.size() > kFaceNameMaxLength ? std::nullopt : std::optional(t);
          })}},
        {QStringLiteral("--color"),
         {QStringLiteral("六位十六进制颜色 RRGGBB，如 FF0000"), store<lk::ColorRef>(&CommandLine::color, color)}},
        {QStringLiteral("--prefix"),
         {kAffixRule, store<QString>(&CommandLine::prefix,
                                     [](const QString& t) { return isAcceptableNumberAffix(t) ? std::optional(t) : std::nullopt; })}},
        {QStringLiteral("--digits"),
         {QStringLiteral("1 到 %1 的整数").arg(kMinDigitsMax), store<int>(&CommandLine::digits, inRange(1, kMinDigitsMax))}},
        {QStringLiteral("--suffix"),
         {kAffixRule, store<QString>(&CommandLine::suffix,
                                     [](const QString& t) { return isAcceptableNumberAffix(t) ? std::optional(t) : std::nullopt; })}},
        {QStringLiteral("--total-of"),
         {QStringLiteral("1 到 %1 的整数").arg(kNumberTotalMax), [](CommandLine& line, const QString& t) {
              // Besides storing T, this turns the total on; the parser then puts --total-of in
              // group 2 so it cannot be mixed with --total or --no-total.
              const std::optional<int> v = wholeNumber(t, 1, kNumberTotalMax);
              if (!v) return false;
              line.withTotal = true;
              line.total = *v;
              return true;
          }}},
        {QStringLiteral("--offset-x"),
         {QStringLiteral("-20 到 20 的毫米数"),
          store<double>(&CommandLine::offsetXmm, [](const QString& t) { return decimal(t, true, -kOffsetLimitMm, kOffsetLimitMm); })}},
        {QStringLiteral("--offset-y"),
         {QStringLiteral("-20 到 20 的毫米数"),
          store<double>(&CommandLine::offsetYmm, [](const QString& t) { return decimal(t, true, -kOffsetLimitMm, kOffsetLimitMm); })}},
        {QStringLiteral("--copies"), {QStringLiteral("1 到 999 的整数"), store<int>(&CommandLine::copies, inRange(1, 999))}},
        {QStringLiteral("--output"),
         {QStringLiteral("以 .pdf 结尾的文件名（ZPL 为 .zpl）"),
          [](CommandLine& line, const QString& t) {
              // A .csv file is the journal's, checked with --journal below.
              const bool csv = QFileInfo(t).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
              // Names ending in a recognized output format or in .csv pass here; the action
              // decides later which is right. A name like ".pdf" has an empty complete base name
              // and is refused.
              if ((!outputFormatOf(t) && !csv) || QFileInfo(t).completeBaseName().isEmpty()) return false;
              line.outputFile = t;
              return true;
          }}},
        {QStringLiteral("--language"),
         {outputFormatNames(),
          [](CommandLine& line, const QString& t) {
              // The name is looked up in the output format table, so the allowed list and the
              // accepted names come from the same place.
              const OutputFormat* format = outputFormatNamed(t);
              if (format) line.language = format->language;
              return format != nullptr;
          }}},
        {QStringLiteral("--dpi"),
         {QStringLiteral("203、300 或 600"), store<int>(&CommandLine::dpi, [](const QString& t) {
              // The range 203 to 600 is checked first, then isPrinterDpi decides among the values
              // inside it.
              const std::optional<int> v = wholeNumber(t, 203, 600);
              return v && isPrinterDpi(*v) ? v : std::nullopt;
          })}},
        {QStringLiteral("--gap"),
         {QStringLiteral("0 到 50 的毫米数"),
          store<double>(&CommandLine::gapMm, [](const QString& t) { return decimal(t, false, 0, kTsplMaxGapMm); })}},
        {QStringLiteral("--data"),
         {QStringLiteral("装箱单文件（csv、xlsx、xls、ods 或 et）"),
          [](CommandLine& line, const QString& t) {
              // Only emptiness is checked here; the file is not opened during parsing.
              if (t.trimmed().isEmpty()) return false;
              line.dataFile = t;
              return true;
          }}},
        {QStringLiteral("--carton-column"),
         {QStringLiteral("装箱单表头中箱号列的名称"),
          [](CommandLine& line, const QString& t) {
              // The header name is trimmed before the length check and stored trimmed: "  CTN NO.
              // " becomes "CTN NO.".
              if (t.trimmed().isEmpty() || t.trimmed().size() > lk::kMaxCartonColumnName) return false;
              line.cartonColumn = t.trimmed();
              return true;
          }}},
        {QStringLiteral("--ledger"),
         {QStringLiteral("postgresql://用户@主机:端口/数据库，或账本文件的路径"),
          [](CommandLine& line, const QString& t) {
              if (t.trimmed().isEmpty()) return false;
              line.ledger = t;
              return true;
          }}},
        {QStringLiteral("--order"),
         {QStringLiteral("订单号"),
          [](CommandLine& line, const QString& t) {
              if (t.trimmed().isEmpty()) return false;
              line.order = t.trimmed();
              return true;
          }}},
        {QStringLiteral("--since"),
         {QStringLiteral("日期 YYYY-MM-DD"),
          [](CommandLine& line, const QString& t) {
              // The pattern makes the shape exact, since ISODate parsing alone would judge the
              // text differently. A day past the end of its month still fits the pattern, and
              // isValid() rejects it.
              static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
              if (!form.match(t).hasMatch()) return false;
              line.since = QDate::fromString(t, Qt::ISODate);
              return line.since.isValid();
          }}},
        {QStringLiteral("--printer"),
         {QStringLiteral("CUPS 打印队列的名称，或 default（默认打印机）"),
          [](CommandLine& line, const QString& t) {
              if (t.trimmed().isEmpty()) return false;
              line.printer = t;
              return true;
          }}},
    };
    return options;
}

// Flags, and the group of each: two different flags of one group contradict each other.
struct Flag {
    // Conflicts exist only where a group holds two flags: 1 (--turned, --upright) and 2 (--total,
    // --no-total, plus --total-of from the parser); every other group has one flag. Giving one
    // flag twice is never a conflict.
    int group;
    std::function<void(CommandLine&)> set;
};

const std::map<QString, Flag>& flags() {
    static const std::map<QString, Flag> options = {
        {QStringLiteral("--turned"), {1, [](CommandLine& l) { l.direction = 1; }}},
        {QStringLiteral("--upright"), {1, [](CommandLine& l) { l.direction = 0; }}},
        {QStringLiteral("--total"),
         {2,
          [](CommandLine& l) {
              // total 0 with withTotal means the last carton number is shown as the total, as for
              // 12/250.
              l.withTotal = true;
              l.total = 0;
          }}},
        {QStringLiteral("--no-total"),
         {2,
          [](CommandLine& l) {
              // total is reset too, so this flag leaves no total behind.
              l.withTotal = false;
              l.total = 0;
          }}},
        {QStringLiteral("--settings"), {3, [](CommandLine& l) { l.useSettings = true; }}},
        {QStringLiteral("--cut-lines"), {4, [](CommandLine& l) { l.cutLines = true; }}},
        {QStringLiteral("--keep-proportions"), {5, [](CommandLine& l) { l.keepProportions = true; }}},
        {QStringLiteral("--design-only"), {6, [](CommandLine& l) { l.designOnly = true; }}},
        {QStringLiteral("--verbose"), {9, [](CommandLine& l) { l.verbose = true; }}},
        {QStringLiteral("--new-sscc"), {7, [](CommandLine& l) { l.newSscc = true; }}},
        {QStringLiteral("--journal"), {8, [](CommandLine& l) { l.journal = true; }}},
        {QStringLiteral("--tspl-no-store"), {10, [](CommandLine& l) { l.tsplNoStore = true; }}},
    };
    return options;
}

}  // namespace

QString invalidValueMessage(const QString& option, const QString& value, const QString& allowed) {
    // The message stays on one line and reads as typed: control and
    // invisible format characters are shown escaped, and a long value is
    // cut as every message cuts a stranger's text.
    constexpr qsizetype kShownChars = 80;
    QString shown;
    for (QChar c : value.left(kShownChars)) {
        if (c == u'\n') shown += QStringLiteral("\\n");
        else if (c == u'\t') shown += QStringLiteral("\\t");
        else if (c == u'\r') shown += QStringLiteral("\\r");
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
                 c.category() == QChar::Separator_Paragraph || c.category() == QChar::Other_Format)
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else shown += c;
    }
    if (value.size() > kShownChars) shown += QChar(0x2026);
    return QStringLiteral("%1 的值“%2”无效：").arg(option, shown) + shouldBe(allowed);
}

// The format comes from outputFormatOfFile, which reads the file name's ending.
std::optional<PrinterLanguage> outputFormatOf(const QString& path) {
    if (const OutputFormat* format = outputFormatOfFile(path)) return format->language;
    return std::nullopt;
}

QString outputNameMismatch(const QString& path, PrinterLanguage language) {
    // Empty means the name suits the language, and callers test for exactly that.
    if (outputFormatOf(path) == language) return QString();
    const OutputFormat& wanted = outputFormat(language);
    const QString display = QString::fromUtf8(wanted.displayName);
    // Any language other than the first listed format gets a message naming the ending it needs
    // and saying it writes that format's file.
    if (wanted.language != outputFormats().front().language)
        return QStringLiteral("--output 的文件名“%1”应以 .%2 结尾：用 %3 打印时写成 %3 文件")
            .arg(path, QLatin1String(wanted.suffix), display);
    // A PDF file's name ending as another format's file does.
    const OutputFormat* named = outputFormatOfFile(path);
    // When the name has no known ending, the message falls back to the second listed format, so
    // the format table must hold at least two entries.
    const OutputFormat& other = named ? *named : outputFormats()[1];
    return QStringLiteral("--output 的文件名“%1”应以 .%2 结尾：只有用 %3 打印（--language %4）时才写成 .%5 文件")
        .arg(path, QLatin1String(wanted.suffix), QString::fromUtf8(other.displayName), QLatin1String(other.name),
             QLatin1String(other.suffix));
}

QString copiesToFileMessage() { return QStringLiteral("--copies 只用于 --printer：写成 PDF 文件时只有一份"); }

QString reversedRangeMessage(int first, int last) {
    return QStringLiteral("--from %1 大于 --to %2：起始箱号不能大于结束箱号").arg(first).arg(last);
}

// Only the text after the last dot counts, in lower case: "LOGO.PNG" is a Picture, and ".png"
// (empty base name) is Unsupported.
DesignKind designKind(const QString& path) {
    const QString ending = QFileInfo(path).suffix().toLower();
    if (QFileInfo(path).completeBaseName().isEmpty()) return DesignKind::Unsupported;
    if (ending == QLatin1String("jpg") || ending == QLatin1String("jpeg") || ending == QLatin1String("png") ||
        ending == QLatin1String("bmp"))
        return DesignKind::Picture;
    if (ending == QLatin1String("doc") || ending == QLatin1String("docx")) return DesignKind::Document;
    if (ending == QLatin1String("larkspan")) return DesignKind::Mark;
    return DesignKind::Unsupported;
}

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    ParsedCommandLine out;
    // --help and --version answer whatever else is given.
    for (const QString& a : arguments) {
        // Arguments after "--" are not scanned, so "-- --help" makes "--help" a design file name,
        // not a help request.
        if (a == QLatin1String("--")) break;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out.action = ParsedCommandLine::Action::Help;
            return out;
        }
        if (a == QLatin1String("--version")) {
            out.action = ParsedCommandLine::Action::Version;
            return out;
        }
    }

    CommandLine& line = out.line;
    // Returns a copy of out with the error set, so every check can end the parse with "return
    // fail(…)".
    auto fail = [&out](const QString& message) {
        out.action = ParsedCommandLine::Action::Error;
        out.error = message;
        return out;
    };
    QStringList designs;
    std::map<int, QString> flagOfGroup;  // the flag given for each group
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // A lone "-" or any argument not starting with '-' is a design file, and so is every
        // argument after "--". The count of design files is checked after the loop.
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            designs << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // A single dash followed by letters, such as "-v", is unknown here; the pre-scan handles
        // "-h" only.
        if (!a.startsWith(QLatin1String("--")))
            return fail(QStringLiteral("未知的选项“%1”：可用的选项见下面的用法").arg(a));
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        // "--from=5" splits into "--from" and "5". "--from=" gives an empty value, which the
        // option's check then refuses.
        const QString name = eq < 0 ? a : a.left(eq);
        if (auto f = flags().find(name); f != flags().end()) {
            // A flag written with '=', for example "--total=1", is refused rather than ignored.
            if (eq >= 0) return fail(QStringLiteral("%1 不带取值").arg(name));
            // emplace keeps the first flag seen in the group: "--turned --upright" fails naming
            // both, while "--turned --turned" passes.
            auto [it, fresh] = flagOfGroup.emplace(f->second.group, name);
            if (!fresh && it->second != name) return fail(QStringLiteral("%1 与 %2 只能给出一个").arg(it->second, name));
            f->second.set(line);
            continue;
        }
        auto v = valueOptions().find(name);
        if (v == valueOptions().end()) return fail(QStringLiteral("未知的选项“%1”：可用的选项见下面的用法").arg(name));
        QString value;
        if (eq >= 0) {
            value = a.mid(eq + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, which lets "--offset-x -5" give
            // −5.
            value = arguments[++i];
        } else {
            return fail(missingValueMessage(name, v->second.allowed));
        }
        if (!v->second.take(line, value)) return fail(invalidValueMessage(name, value, v->second.allowed));
        // --total-of belongs with the total flags.
        if (name == QLatin1String("--total-of")) {
            auto [it, fresh] = flagOfGroup.emplace(2, name);
            if (!fresh && it->second != name) return fail(QStringLiteral("%1 与 %2 只能给出一个").arg(it->second, name));
        }
    }

    // The journal branch returns before any design, range or output-format check, so those options
    // are accepted and left unchecked with --journal.
    if (line.journal) {
        // The journal is read, nothing printed: only where it goes and what of it.
        if (!designs.isEmpty()) return fail(QStringLiteral("多余的参数“%1”：--journal 不打印，不用设计文件").arg(designs[0]));
        if (!line.printer.isEmpty()) return fail(QStringLiteral("--journal 与 --printer 只能给出一个"));
        // The ending is compared case-insensitively, so "out.CSV" passes; with no --output the
        // journal goes to standard output.
        if (!line.outputFile.isEmpty() &&
            QFileInfo(line.outputFile).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0)
            return fail(invalidValueMessage(QStringLiteral("--output"), line.outputFile,
                                            QStringLiteral("以 .csv 结尾的文件名（与 --journal 一起用时）")));
        out.action = ParsedCommandLine::Action::Journal;
        return out;
    }
    // --order is named first when both --order and --since are given outside --journal.
    if (line.order || line.since.isValid())
        return fail(QStringLiteral("%1 只用于 --journal").arg(line.order ? QStringLiteral("--order") : QStringLiteral("--since")));
    // This refuses a .csv name that the --output table entry let through for the journal's sake.
    if (!line.outputFile.isEmpty() && !outputFormatOf(line.outputFile))
        return fail(invalidValueMessage(QStringLiteral("--output"), line.outputFile,
                                        QStringLiteral("以 .pdf 结尾的文件名（ZPL 为 .zpl）")));

    if (designs.isEmpty()) return fail(QStringLiteral("缺少设计文件：") + shouldBe(kDesignTypes));
    if (designs.size() > 1) return fail(QStringLiteral("多余的参数“%1”：只能给出一个设计文件").arg(designs[1]));
    line.design = designs[0];
    if (designKind(line.design) == DesignKind::Unsupported)
        return fail(QStringLiteral("设计文件“%1”的类型不受支持：").arg(line.design) + shouldBe(kDesignTypes));

    // A mark file carries its range, and a packing list its cartons.
    if (!line.useSettings && designKind(line.design) != DesignKind::Mark && line.dataFile.isEmpty()) {
        if (!line.firstNumber) return fail(QStringLiteral("缺少 --from：应为起始箱号，") + kWholeNumber);
        if (!line.lastNumber) return fail(QStringLiteral("缺少 --to：应为结束箱号，") + kWholeNumber);
    }
    if (line.firstNumber && line.lastNumber && *line.firstNumber > *line.lastNumber)
        return fail(reversedRangeMessage(*line.firstNumber, *line.lastNumber));

    // Exactly one destination is required: neither or both is an error.
    if (line.outputFile.isEmpty() && line.printer.isEmpty())
        return fail(QStringLiteral("缺少输出：应给出 --output 文件.pdf 或 --printer 打印机"));
    if (!line.outputFile.isEmpty() && !line.printer.isEmpty())
        return fail(QStringLiteral("--output 与 --printer 只能给出一个"));
    // A mark file may name its printer's language; the rest is known now.
    const bool markFile = designKind(line.design) == DesignKind::Mark;
    const PrinterLanguage language = line.language.value_or(PrinterLanguage::Pdf);
    // With a mark file and no --language, the language may come from the file, so the name check
    // is left for later. Example: a picture design with "--output a.zpl" and no --language is
    // checked against PDF and fails.
    if (!line.outputFile.isEmpty() && (line.language || !markFile)) {
        if (const QString why = outputNameMismatch(line.outputFile, language); !why.isEmpty()) return fail(why);
    }
    // Copies to a file are refused unless the format can carry them in the document; this too
    // waits for a mark file's own language.
    if (line.copies && line.printer.isEmpty() && (line.language || !markFile) && !outputFormat(language).copiesInDocument())
        return fail(copiesToFileMessage());

    out.action = ParsedCommandLine::Action::Print;
    return out;
}

// The ranges and limits in this text are written out by hand, so a limit changed in valueOptions()
// must also be changed here.
QString usageText() {
    return QStringLiteral(
        "用法：larkspan-print 设计文件 --from N --to M [选项] (--output 文件.pdf | --printer 打印机)\n"
        "      larkspan-print --journal [--order 订单号] [--since YYYY-MM-DD] [--output 文件.csv]\n"
        "\n"
        "不用窗口、不用显示器，打印一批唛头标签：每个标签都是同一个设计，带着自己的箱号。\n"
        "标签的画法与窗口程序的打印完全相同。\n"
        "\n"
        "设计文件：图片（jpg、jpeg、png、bmp）、Word 文档（doc、docx，取第一页）或唛头文件（.larkspan，\n"
        "带着设计（或空白标签的纸张）、箱号、文字和其他元素；命令行给出的值优先），扩展名不分大小写。\n"
        "\n"
        "箱号范围：\n"
        "  --from N           起始箱号，1 到 999999\n"
        "  --to M             结束箱号，N 到 999999\n"
        "\n"
        "选项（默认值与窗口程序启动时相同）：\n"
        "  --per-sheet 1|2|4|8  每张纸打印的标签数（默认 1）：2 个时转向各占半张，\n"
        "                     4、8 个时直立排成 2×2、2×4，从左到右、从上到下\n"
        "  --cut-lines        在标签之间印出细的裁切线\n"
        "  --keep-proportions 标签保持设计的比例，居中放在格子里（默认拉伸到格子）\n"
        "  --start-at K       第一张纸从第 K 个标签开始（前面的已经用掉），默认 1\n"
        "  --numbers 列表     补打：只打印这些箱号，如 \"17, 45, 102-105\"，须在打印范围内\n"
        "  --design-only      只打印设计本身（图片在页面上的范围），保持其比例，尽量大地居中放在格子里，\n"
        "                     哪个方向放得更大就转到哪个方向；箱号和文字相对设计的位置不变\n"
        "  --paper 纸张       纸张：A4（默认）、A5、A6、宽x高mm 或 宽x高in；PDF 的页面取这个大小，\n"
        "                     与 --printer 一起用时向打印机要这种纸，并且不缩放（print-scaling=none）\n"
        "  --x F              箱号框左上角的横向位置，页面宽度的比例 0 到 1（默认 0.5）\n"
        "  --y F              箱号框左上角的纵向位置，页面高度的比例 0 到 1（默认 332/665）\n"
        "  --size PX          箱号字高，预览像素 10 到 300；印出的字高为页面高度的 PX/665（默认 50）\n"
        "  --face 字体        箱号字体，须已安装（默认：窗口程序的默认字体）\n"
        "  --color RRGGBB     箱号颜色，六位十六进制（默认 000000，黑色）\n"
        "  --turned           文字横排：箱号转向，从上往下读（默认不转）\n"
        "  --upright          文字竖排：箱号不转（与 --settings 一起用时有意义）\n"
        "  --prefix 文字      箱号前缀，最多 16 个字符（默认无）\n"
        "  --digits D         箱号最少位数，不足补零，1 到 6（默认 1）\n"
        "  --suffix 文字      箱号后缀，最多 16 个字符（默认无）\n"
        "  --total            箱号后加“/”和结束箱号，如 12/250\n"
        "  --total-of T       箱号后加“/T”，T 为 1 到 99999\n"
        "  --no-total         不加总箱数（与 --settings 一起用时有意义）\n"
        "  --offset-x MM      打印校准：整张纸向右移动的毫米数，-20 到 20（默认 0）\n"
        "  --offset-y MM      打印校准：整张纸向下移动的毫米数，-20 到 20（默认 0）\n"
        "  --copies K         份数，1 到 999，只用于 --printer（默认 1）；ZPL 文件也可带份数，每个标签连着印 K 份\n"
        "  --settings         命令行没有给出的值取自窗口程序记住的设置；没有保存的设置时用默认值\n"
        "  --data 装箱单      装箱单（csv、xlsx、xls、ods、et）：打印其中的箱号，文字元素的 {列名} 取自各箱所在的行；\n"
        "                     不给 --from/--to 时打印整张装箱单\n"
        "  --carton-column 列名  装箱单中箱号列的表头，用于表头名称不是 箱号、C/NO.、CTN NO. 等的装箱单；\n"
        "                     不给时用唛头文件中选定的箱号列\n"
        "  --dpi 203|300|600  打印机的分辨率：条码的每个模块占整数个打印点，条的边落在打印点上\n"
        "  --language pdf|zpl|tspl  打印机语言：pdf（默认）由打印系统的驱动程序打印；zpl 或 tspl 直接发送\n"
        "                     热敏标签打印机的 ZPL 或 TSPL 指令（须给出 --dpi，TSPL 为 203 或 300；\n"
        "                     每张纸一个标签，元素只能是黑色或白色）\n"
        "  --gap MM           TSPL：标签之间的间隙，毫米（默认 3；连续纸为 0）\n"
        "  --tspl-no-store    TSPL：不把各标签相同的部分存入打印机内存，每个标签都发送（用于没有文件内存的打印机）\n"
        "\n"
        "输出（二选一）：\n"
        "  --output 文件.pdf  写成 PDF 文件（A4，或 --paper 给出的纸张）；用 ZPL 打印时为 文件.zpl，TSPL 为 文件.tspl\n"
        "  --printer 打印机   作为一个打印作业“Print Window”发送到该 CUPS 打印队列；default 表示默认打印机；\n"
        "                     ZPL 和 TSPL 作业原样发送（raw）\n"
        "\n"
        "  --verbose          说明运行中略过的东西（如不安全而没有使用的 ZPL 设计点阵缓存）\n"
        "\n"
        "SSCC 与打印记录：\n"
        "  --ledger 地址      账本：postgresql://用户@主机:端口/数据库（几台电脑共用），或账本文件的路径；\n"
        "                     不给时取环境变量 LARKSPAN_LEDGER，再不然是窗口“更多设置 → 共享账本”的地址，\n"
        "                     再不然是 $XDG_DATA_HOME/larkspan/ledger.sqlite3\n"
        "  --new-sscc         这次打印的箱子重新分配 SSCC，原来的作废（记在打印记录里）\n"
        "  --journal          不打印，把打印记录写成 CSV（到标准输出，或 --output 文件.csv）\n"
        "  --order 订单号     与 --journal 一起用：只要这个订单的记录\n"
        "  --since YYYY-MM-DD 与 --journal 一起用：只要这一天起的记录\n"
        "\n"
        "  --help             显示本说明\n"
        "  --version          显示版本\n"
        "\n"
        "退出状态：0 已打印；2 参数错误，或作业会印出错误的标签；3 设计文件、唛头文件或装箱单无法读取或转换；\n"
        "4 打印失败。\n");
}
