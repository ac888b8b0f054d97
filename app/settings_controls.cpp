// The settings panel: what the lists hold, what is selected at start, and
// what each change does at once.

#include "color_ref.h"
#include "decimal_text.h"
#include "default_face.h"
#include "element_visit.h"
#include "font_description.h"
#include "larkspan_dlg.h"
#include "more_settings_dlg.h"
#include "preview_area.h"
#include "saved_settings.h"
#include "settings.h"
#include "user_dialogs.h"

#include <QComboBox>
#include <QFontDatabase>

void CLarkspanDlg::FillSettingsLists() {
    addListEntry(ctl::kConverter, QStringLiteral("MS Office"));
    addListEntry(ctl::kConverter, QStringLiteral("WPS"));
    setListSelection(ctl::kConverter, 0);

    // The desktop's general font, as the desktop platform gives it to the
    // running application.
    const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    setListSelection(ctl::kFontFace, addListEntry(ctl::kFontFace, lk::defaultNumberFace(general)));
    m_lastFontFace.clear();
    // Each face is reported once per writing system it covers, one system
    // after the other; AddFontFaceProc drops the runs of repeats.
    for (const QString& family : QFontDatabase::families()) {
        const auto systems = QFontDatabase::writingSystems(family);
        if (systems.isEmpty()) AddFontFaceProc(family);
        for (qsizetype i = 0; i < systems.size(); ++i) AddFontFaceProc(family);
    }

    for (int n = 10; n <= 300; n += 2) addListEntry(ctl::kFontSize, intToDecimal(n));
    setListSelection(ctl::kFontSize, 20);

    addListEntry(ctl::kDirection, kDirectionUpright);
    addListEntry(ctl::kDirection, kDirectionTurned);
    setListSelection(ctl::kDirection, 1);

    for (int n = 1; n <= 1000; ++n) {
        const QString text = intToDecimal(n);
        addListEntry(ctl::kRangeFrom, text);
        addListEntry(ctl::kRangeTo, text);
    }
    setListSelection(ctl::kRangeFrom, 0);
    setListSelection(ctl::kRangeTo, 9);
}

void CLarkspanDlg::AddFontFaceProc(const QString& face) {
    if (face == m_lastFontFace) return;
    m_lastFontFace = face;
    addListEntry(ctl::kFontFace, face);
}

void CLarkspanDlg::OnBnClickedFontColor() {
    const std::optional<QColor> chosen = lk::userDialogs().chooseColor(this, lk::toQColor(SelectedColor()));
    if (!chosen) return;
    const QRect client = clientRect();
    const int right = client.x() + client.width();
    invalidate(QRect(QPoint(right - 200, 110), QPoint(right - 160 - 1, 135 - 1)), true);
    const lk::ColorRef color = lk::toColorRef(*chosen);
    // The selected element's colour where it has one, else the number's.
    for (int index : {m_selectedElement, NumberIndex()}) {
        if (!IsElement(index)) continue;
        bool taken = true;
        // Barcodes print black on white, pictures as they are: no colour.
        visitKinds(
            Element(index), [&](NumberElement& e) { e.fontColor = color; },
            [&](TextElement& e) { e.fontColor = color; }, [&](BarcodeElement&) { taken = false; },
            [&](LineElement& e) { e.color = color; }, [&](BoxElement& e) { e.color = color; },
            [&](EllipseElement& e) { e.color = color; }, [&](PictureElement&) { taken = false; });
        if (!taken) continue;
        if (!std::holds_alternative<NumberElement>(Element(index)))
            invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
        return;
    }
}

void CLarkspanDlg::OnCbnSelchangeFont() {
    const int look = LookElement();
    if (TextElement* t = ElementAs<TextElement>(look)) {
        if (m_comboFont->currentIndex() >= 0) t->fontFace = m_comboFont->currentText();
        if (m_comboSize->currentIndex() >= 0)
            t->heightRatio = static_cast<double>(decimalToInt(m_comboSize->currentText())) / kPreviewHeight;
    } else if (NumberElement* n = ElementAs<NumberElement>(look)) {
        // The face at once; the size is taken by the next paint.
        if (m_comboFont->currentIndex() >= 0) n->fontFace = m_comboFont->currentText();
    }
    RestartDrag();
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
}

void CLarkspanDlg::OnCbnSelchangeRangeFrom() {
    const int first = decimalToInt(controlText(ctl::kRangeFrom));
    const int last = decimalToInt(controlText(ctl::kRangeTo));
    if (first >= last) setListText(ctl::kRangeFrom, intToDecimal(last));
    m_numberText = FirstNumberText();
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
}

void CLarkspanDlg::OnCbnSelchangeRangeTo() {
    // Only a total taken from the range shows the last number; otherwise
    // nothing that is shown changes.
    if (!m_mark.numberFormat.withTotal || m_mark.numberFormat.total != 0) return;
    m_numberText = FirstNumberText();
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
}

void CLarkspanDlg::OnCbnSelchangeDirection() {
    const QString text = controlText(ctl::kDirection);
    const int look = LookElement();
    if (TextElement* t = ElementAs<TextElement>(look)) {
        t->textDirection = text == kDirectionTurned ? 1 : 0;
    } else if (NumberElement* n = ElementAs<NumberElement>(look)) {
        if (text == kDirectionUpright) n->textDirection = 0;
        else if (text == kDirectionTurned) n->textDirection = 1;
    }
    RestartDrag();
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
}

void CLarkspanDlg::OnBnClickedMoreSettings() {
    CMoreSettingsDlg more(this);
    more.m_format = m_mark.numberFormat;
    more.m_offsetXmm = m_mark.offsetXmm;
    more.m_offsetYmm = m_mark.offsetYmm;
    more.m_remember = m_rememberSettings;
    more.m_labelsPerSheet = LabelsPerSheet();
    more.m_cutLines = m_mark.cutLines;
    more.m_keepProportions = m_mark.keepProportions;
    more.m_designOnly = m_mark.designOnly;
    more.m_reprint = m_reprintText;
    more.m_startAt = m_mark.startAt;
    more.m_printer = m_mark.printer;
    if (more.runModal() != lk::kIdOk) return;

    const bool wasRemembering = m_rememberSettings;
    m_mark.numberFormat = more.m_format;
    m_mark.offsetXmm = more.m_offsetXmm;
    m_mark.offsetYmm = more.m_offsetYmm;
    m_rememberSettings = more.m_remember;
    // The stock: read by the print command and 整页预览, not by the preview.
    if (more.m_labelsPerSheet != LabelsPerSheet()) SetLabelsPerSheet(more.m_labelsPerSheet);
    m_mark.cutLines = more.m_cutLines;
    m_mark.keepProportions = more.m_keepProportions;
    m_mark.designOnly = more.m_designOnly;
    m_reprintText = more.m_reprint;
    m_mark.startAt = more.m_startAt;
    m_mark.printer = more.m_printer;
    // The button is locked in preview mode: the preview shows the first number.
    m_numberText = FirstNumberText();
    // A number that the new format makes wider stays on the label: it moves
    // in as far as a drag would hold it. One that still fits keeps its place
    // as the mark has it, which need not be a whole preview pixel.
    if (const NumberElement* n = Number()) {
        MeasureNumberText(n->fontFace, m_numberText, n->size);
        const lk::Rect r = NumberRect();
        const lk::Rect held = NumberRectInPreview(r.left, r.top);
        if (held.left != r.left || held.top != r.top) PlaceNumber(held.left, held.top);
    }
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);

    if (m_rememberSettings) {
        SaveSettings();
    } else if (wasRemembering && !clearSavedSettings()) {
        lk::showMessage(this, unwritableSettingsMessage());
    }
}
