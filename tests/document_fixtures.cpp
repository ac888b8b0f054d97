/*
 * Builds the documents the document tests use: LibreOffice conversions run with a private profile,
 * colour tests for the page and its bar, fixed noise, and Office Open XML packages assembled part
 * by part in memory. Every package goes through zipArchive, which stores each entry uncompressed
 * with its CRC-32 and ends with a central directory pointing back at each local header. The .docx
 * and .xlsx builders write the XML text themselves, pass caller text through xmlText, and tie
 * parts together by relationship ids that must match across parts, such as rIdLinked between
 * linkedPic and linkedImageRels, or rIdDrawing between the sheet and its relationships.
 */
#include "document_fixtures.h"

#include "child_process.h"

#include <QProcessEnvironment>
#include <QRandomGenerator>

bool convertWithLibreOffice(const QString& filter, const QStringList& sources, const QString& outDir,
                            const QString& profile) {
    // One folder serves as the UserInstallation URL, HOME, XDG_CACHE_HOME and TMPDIR at once, so
    // the caller has a single folder to create beforehand and delete afterwards.
    lk::ChildProcessOptions o;
    o.program = QStringLiteral("soffice");
    o.arguments = {QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                   QStringLiteral("--norestore"), QStringLiteral("--convert-to"), filter,
                   QStringLiteral("--outdir"), outDir};
    // All sources go into one call, and LibreOffice names each output after its source's base name
    // inside outDir.
    o.arguments << sources;
    QStringList env = QProcessEnvironment::systemEnvironment().toStringList();
    // These are appended after the inherited variables rather than replacing the whole
    // environment.
    env << QStringLiteral("HOME=") + profile << QStringLiteral("XDG_CACHE_HOME=") + profile
        << QStringLiteral("TMPDIR=") + profile;
    o.environment = env;
    o.timeoutMs = 120000;
    return lk::runChildProcess(o).ok();
}

// Worked cases: (255, 210, 0) passes; white fails because green 255 is not below 240 and blue is
// not below 70; orange (255, 140, 0) fails because green is not above 165.
bool isPageYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 165 && qGreen(c) < 240 && qBlue(c) < 70; }
// Dark grey counts as well, because each channel only has to be below 60: (50, 50, 50) passes,
// while (70, 0, 0) fails on red.
bool isBarBlack(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }

QByteArray documentNoise() {
    QByteArray noise(20000, '\0');
    // The fixed seed 5 is what makes the bytes repeat from run to run, and bounded(256) yields any
    // value from 0 to 255.
    QRandomGenerator rng(5);
    for (char& c : noise) c = static_cast<char>(rng.bounded(256));
    return noise;
}

namespace {

// CRC-32 computed bit by bit without a table. Each byte is XORed into the low end, then eight
// shifts follow, and the polynomial is XORed in whenever the bit shifted out is 1. The register
// starts all ones and is inverted at the end, so the bytes "123456789" give 0xCBF43926 and empty
// input gives 0.
quint32 crc32Of(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void le(QByteArray& out, quint32 value, int bytes) {
    // Appends `bytes` bytes of value, low byte first, and drops the higher bytes: le(out, 0x0800,
    // 2) appends 00 08.
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Escapes &, <, > and the double quote, so caller text can go into element text and into the
// quoted Target attribute alike: "A&B" becomes "A&amp;B".
QByteArray xmlText(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// Ends in a newline; every part built here starts with this head.
const QByteArray kXmlHead = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n";
const QByteArray kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const QByteArray kImageRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// Holds a single relationship, rIdLinked, with TargetMode External, so the target is taken as a
// name outside the package, not as a part in it.
QByteArray linkedImageRels(const QString& target) {
    return kXmlHead + "<Relationships xmlns=\"" + kRelsNs + "\"><Relationship Id=\"rIdLinked\" Type=\"" + kImageRel +
           "\" Target=\"" + xmlText(target) + "\" TargetMode=\"External\"/></Relationships>";
}

// The picture element of DrawingML, its bitmap only linked.
QByteArray linkedPic(const char* prefix, int emu) {
    // prefix must match how the container declares the picture namespace (pic in the .docx, xdr in
    // the sheet drawing), and emu sets both width and height. The blip uses r:link, not r:embed,
    // so no bitmap lives in the package and rIdLinked has to resolve through linkedImageRels. The
    // container must also declare the a and r prefixes.
    const QByteArray p(prefix), size = QByteArray::number(emu);
    return "<" + p + ":pic><" + p + ":nvPicPr><" + p + ":cNvPr id=\"2\" name=\"Linked\"/><" + p + ":cNvPicPr/></" + p +
           ":nvPicPr><" + p + ":blipFill><a:blip r:link=\"rIdLinked\"/><a:stretch><a:fillRect/></a:stretch></" + p +
           ":blipFill><" + p + ":spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + size + "\" cy=\"" + size +
           "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></" + p + ":spPr></" + p + ":pic>";
}

}  // namespace

QByteArray zipArchive(const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    QByteArray out, directory;
    for (const auto& [name, data] : entries) {
        const quint32 crc = crc32Of(data);
        // This is where the entry's local header starts, taken before anything of it is written,
        // so the central directory record can point back to it.
        const quint32 offset = static_cast<quint32>(out.size());
        // These are the fields the local header and the central directory record share, written in
        // the same order into both, so the two copies always agree.
        auto common = [&](QByteArray& to) {
            le(to, 20, 2);                          // version needed
            le(to, 0x0800, 2);                      // names in UTF-8
            le(to, 0, 2);                           // stored
            le(to, 0, 2);                           // time
            le(to, 0x21, 2);                        // date: 1980-01-01
            le(to, crc, 4);
            le(to, static_cast<quint32>(data.size()), 4);
            le(to, static_cast<quint32>(data.size()), 4);
            le(to, static_cast<quint32>(name.size()), 2);
            le(to, 0, 2);                           // no extra field
        };
        // Local file header: the signature, then the shared fields, then the name and data
        // directly after.
        le(out, 0x04034b50, 4);
        common(out);
        out += name + data;
        // Central directory record: its signature and the made-by version come before the shared
        // fields, and the comment length, attributes and offset come after.
        le(directory, 0x02014b50, 4);
        le(directory, 20, 2);                       // made by
        common(directory);
        le(directory, 0, 2);                        // no comment
        le(directory, 0, 4);                        // disk, internal attributes
        le(directory, 0, 4);                        // external attributes
        le(directory, offset, 4);
        directory += name;
    }
    // The central directory starts right after the last entry's data, and the end record points at
    // this offset.
    const quint32 at = static_cast<quint32>(out.size());
    out += directory;
    le(out, 0x06054b50, 4);
    // Both disk numbers are zero, written as one 4-byte value.
    le(out, 0, 4);
    // Entries on this disk and entries in all are the same count, since there is only one disk.
    le(out, static_cast<quint32>(entries.size()), 2);
    le(out, static_cast<quint32>(entries.size()), 2);
    le(out, static_cast<quint32>(directory.size()), 4);
    le(out, at, 4);
    // No archive comment.
    le(out, 0, 2);
    return out;
}

QByteArray docxWithLinkedPicture(const QString& target) {
    // 2880000 EMU at 360000 EMU per centimetre is 8 cm, used for both wp:extent and the picture's
    // own size.
    const QByteArray document =
        kXmlHead +
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>"
        "<w:p><w:r><w:t>SHIPPING MARK</w:t></w:r></w:p><w:p><w:r><w:drawing><wp:inline>"
        "<wp:extent cx=\"2880000\" cy=\"2880000\"/><wp:docPr id=\"1\" name=\"Linked\"/><a:graphic>"
        "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">" +
        linkedPic("pic", 2880000) + "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p></w:body></w:document>";
    // Four parts: the content types, the package relationship pointing at word/document.xml, the
    // document itself, and the document's relationships, which resolve rIdLinked to target.
    return zipArchive({
        {"[Content_Types].xml",
         kXmlHead + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {"_rels/.rels", kXmlHead + "<Relationships xmlns=\"" + kRelsNs +
                            "\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml", document},
        {"word/_rels/document.xml.rels", linkedImageRels(target)},
    });
}

QByteArray packingListXlsx(int rows, const QString& po, const QString& linkedPicture) {
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Row 1 holds the two headings as inline strings, so they need no shared-string entry.
    QByteArray sheet = kXmlHead + "<worksheet xmlns=\"" + main + "\" xmlns:r=\"" + relNs +
                       "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>CTN NO.</t></is></c>"
                       "<c r=\"B1\" t=\"inlineStr\"><is><t>PO</t></is></c></row>";
    // Data row numbers are i + 1 because the heading is row 1: rows = 3 gives rows 2 to 4 with
    // cartons 1 to 3 in column A. Each B cell has t="s" and value 0, the index of the only shared
    // string, so every PO cell shows po. A rows value of 0 or less leaves only the heading row.
    for (int i = 1; i <= rows; ++i) {
        const QByteArray r = QByteArray::number(i + 1);
        sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + QByteArray::number(i) + "</v></c><c r=\"B" + r +
                 "\" t=\"s\"><v>0</v></c></row>";
    }
    sheet += "</sheetData>";
    // The drawing reference goes after </sheetData>, and its id rIdDrawing must match the sheet's
    // relationship part added below.
    if (!linkedPicture.isEmpty()) sheet += "<drawing r:id=\"rIdDrawing\"/>";
    sheet += "</worksheet>";
    QByteArray types = kXmlHead + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                  "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                                  "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                                  "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                                  "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                                  "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                                  "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    // The drawing part's content type is declared only when that part is written.
    if (!linkedPicture.isEmpty())
        types += "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.drawing+xml\"/>";
    types += "</Types>";
    std::vector<std::pair<QByteArray, QByteArray>> parts = {
        {"[Content_Types].xml", types},
        {"_rels/.rels", kXmlHead + "<Relationships xmlns=\"" + kRelsNs + "\"><Relationship Id=\"rId1\" Type=\"" + relNs +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", kXmlHead + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + relNs +
                                "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         kXmlHead + "<Relationships xmlns=\"" + kRelsNs + "\"><Relationship Id=\"rId1\" Type=\"" + relNs +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + relNs +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", kXmlHead + "<sst xmlns=\"" + main + "\" count=\"1\" uniqueCount=\"1\"><si><t>" +
                                     xmlText(po) + "</t></si></sst>"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    // Three more parts chain the picture in. The sheet's relationships point rIdDrawing at the
    // drawing. The drawing anchors linkedPic at zero-based column 3 and row 1, which is cell D2,
    // 1000000 EMU square. The drawing's own relationships resolve rIdLinked to linkedPicture.
    if (!linkedPicture.isEmpty()) {
        parts.push_back({"xl/worksheets/_rels/sheet1.xml.rels",
                         kXmlHead + "<Relationships xmlns=\"" + kRelsNs + "\"><Relationship Id=\"rIdDrawing\" Type=\"" +
                             relNs + "/drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>"});
        parts.push_back({"xl/drawings/drawing1.xml",
                         kXmlHead +
                             "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                             "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" + relNs +
                             "\"><xdr:oneCellAnchor><xdr:from><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff>"
                             "<xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
                             "<xdr:ext cx=\"1000000\" cy=\"1000000\"/>" +
                             linkedPic("xdr", 1000000) + "<xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>"});
        parts.push_back({"xl/drawings/_rels/drawing1.xml.rels", linkedImageRels(linkedPicture)});
    }
    return zipArchive(parts);
}

QByteArray workbookXlsx(const std::vector<XlsxSheet>& sheets) {
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray types = kXmlHead + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                  "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                                  "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    QByteArray list, rels;
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    // active is the first sheet not hidden. If all sheets are hidden it stops at the last one, and
    // with no sheets it stays 0. Hidden, hidden, shown gives 2; three hidden sheets also give 2.
    int active = 0;
    while (active + 1 < int(sheets.size()) && sheets[size_t(active)].hidden) ++active;
    for (size_t i = 0; i < sheets.size(); ++i) {
        // Sheets are numbered from 1. Sheet n gets sheetId n, relationship rIdn and part
        // worksheets/sheetn.xml, so the list, the rels and the parts built in this loop agree.
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        const XlsxSheet& s = sheets[i];
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        // A hidden sheet gets state="hidden"; shown sheets leave the attribute out.
        list += "<sheet name=\"" + xmlText(s.name) + "\" sheetId=\"" + n + "\"" +
                (s.hidden ? QByteArray(" state=\"hidden\"") : QByteArray()) + " r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + relNs + "/worksheet\" Target=\"worksheets/sheet" + n +
                ".xml\"/>";
        parts.push_back({"xl/worksheets/sheet" + n + ".xml",
                         kXmlHead + "<worksheet xmlns=\"" + main + "\" xmlns:r=\"" + relNs + "\"><sheetData>" + s.rows +
                             "</sheetData>" + s.merges + "</worksheet>"});
    }
    types += "</Types>";
    // firstSheet and activeTab count from 0, unlike n, so active is used as it is.
    const QByteArray a = QByteArray::number(active);
    // The fixed parts come after the worksheets, because types is only complete after the loop has
    // added one override per sheet.
    parts.push_back({"[Content_Types].xml", types});
    parts.push_back({"_rels/.rels", kXmlHead + "<Relationships xmlns=\"" + kRelsNs + "\"><Relationship Id=\"rId1\" Type=\"" +
                                        relNs + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
    parts.push_back({"xl/workbook.xml", kXmlHead + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + relNs +
                                            "\"><bookViews><workbookView firstSheet=\"" + a + "\" activeTab=\"" + a +
                                            "\"/></bookViews><sheets>" + list + "</sheets></workbook>"});
    parts.push_back({"xl/_rels/workbook.xml.rels", kXmlHead + "<Relationships xmlns=\"" + kRelsNs + "\">" + rels +
                                                       "</Relationships>"});
    return zipArchive(parts);
}
