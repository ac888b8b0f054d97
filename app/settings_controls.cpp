// The settings panel: what the lists hold, what is selected at start, and
// what each change does at once.

#include "color_ref.h"
#include "decimal_text.h"
#include "default_face.h"
#include "font_description.h"
#include "larkspan_dlg.h"
#include "more_settings_dlg.h"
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
    g_textDirection = 0;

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
    if (TextElement* t = SelectedText()) {
        // The selected text's colour; the number keeps its own.
        t->fontColor = lk::toColorRef(*chosen);
        invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
        return;
    }
    g_fontColor = lk::toColorRef(*chosen);
}

void CLarkspanDlg::OnCbnSelchangeFont() {
    if (TextElement* t = SelectedText()) {
        if (m_comboFont->currentIndex() >= 0) t->fontFace = m_comboFont->currentText();
        if (m_comboSize->currentIndex() >= 0)
            t->heightRatio = static_cast<double>(decimalToInt(m_comboSize->currentText())) / m_previewHeight;
    }
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
}

void CLarkspanDlg::OnCbnSelchangeRangeFrom() {
    const int first = decimalToInt(controlText(ctl::kRangeFrom));
    const int last = decimalToInt(controlText(ctl::kRangeTo));
    if (first >= last) setListText(ctl::kRangeFrom, intToDecimal(last));
    g_numberText = FirstNumberText();
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
}

void CLarkspanDlg::OnCbnSelchangeRangeTo() {
    // Only a total taken from the range shows the last number; otherwise
    // nothing that is shown changes.
    if (!m_numberFormat.withTotal || m_numberFormat.total != 0) return;
    g_numberText = FirstNumberText();
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
}

void CLarkspanDlg::OnCbnSelchangeDirection() {
    const QString text = controlText(ctl::kDirection);
    if (TextElement* t = SelectedText()) {
        t->textDirection = text == kDirectionTurned ? 1 : 0;
        invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
        return;
    }
    if (text == kDirectionUpright) g_textDirection = 0;
    else if (text == kDirectionTurned) g_textDirection = 1;
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
}

void CLarkspanDlg::OnBnClickedMoreSettings() {
    CMoreSettingsDlg more(this);
    more.m_format = m_numberFormat;
    more.m_offsetXmm = m_offsetXmm;
    more.m_offsetYmm = m_offsetYmm;
    more.m_remember = m_rememberSettings;
    more.m_labelsPerSheet = LabelsPerSheet();
    more.m_cutLines = m_cutLines;
    more.m_keepProportions = m_keepProportions;
    more.m_designOnly = m_designOnly;
    more.m_reprint = m_reprintText;
    more.m_startAt = m_startAt;
    more.m_printer = m_printer;
    if (more.runModal() != lk::kIdOk) return;

    const bool wasRemembering = m_rememberSettings;
    m_numberFormat = more.m_format;
    m_offsetXmm = more.m_offsetXmm;
    m_offsetYmm = more.m_offsetYmm;
    m_rememberSettings = more.m_remember;
    // The stock: read by the print command and 整页预览, not by the preview.
    if (more.m_labelsPerSheet != LabelsPerSheet()) SetLabelsPerSheet(more.m_labelsPerSheet);
    m_cutLines = more.m_cutLines;
    m_keepProportions = more.m_keepProportions;
    m_designOnly = more.m_designOnly;
    m_reprintText = more.m_reprint;
    m_startAt = more.m_startAt;
    m_printer = more.m_printer;
    // The button is locked in preview mode: the preview shows the first number.
    g_numberText = FirstNumberText();
    // A number that the new format makes wider stays on the label: it moves
    // in as far as a drag would hold it.
    MeasureNumberText(g_fontFace, g_numberText, g_fontSize);
    m_numberRect = NumberRectInPreview(m_numberRect.left, m_numberRect.top);
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);

    if (m_rememberSettings) {
        SaveSettings();
    } else if (wasRemembering && !clearSavedSettings()) {
        lk::showMessage(this, unwritableSettingsMessage());
    }
}
