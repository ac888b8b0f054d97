// Picking up where the user left off: when "记住设置，下次启动时恢复" is on,
// the settings are saved when the dialog is confirmed and when the program
// ends, and restored after the next start's set-up. With it off, nothing is
// read and every start is the default start.

#include "decimal_text.h"
#include "import_request.h"
#include "larkspan_dlg.h"
#include "page_picture_cache.h"
#include "saved_settings.h"
#include "settings.h"
#include "user_dialogs.h"

#include <QComboBox>

namespace {

// The entry of the list whose text is exactly this one, or -1.
int entryOf(const lk::DialogWindow& w, int id, const QString& text) {
    for (int i = 0; i < w.listCount(id); ++i)
        if (w.listEntry(id, i) == text) return i;
    return -1;
}

// Selects the entry with this text; a text the list does not hold keeps
// the selection as it is.
void selectText(lk::DialogWindow& w, int id, const QString& text) {
    const int i = entryOf(w, id, text);
    if (i >= 0) w.setListSelection(id, i);
}

}  // namespace

void CLarkspanDlg::RestoreSettings() {
    SavedSettings saved;
    switch (readSavedSettings(saved)) {
    case SavedSettingsStatus::NotFound:
        return;
    case SavedSettingsStatus::Unreadable:
        // Told once the window is up; the start is the default start.
        QMetaObject::invokeMethod(
            this, [this] { lk::showMessage(this, unreadableSettingsMessage()); }, Qt::QueuedConnection);
        return;
    case SavedSettingsStatus::Found:
        break;
    }
    if (!saved.remember) return;

    m_rememberSettings = true;
    m_mark.numberFormat = saved.format;
    m_mark.offsetXmm = saved.offsetXmm;
    m_mark.offsetYmm = saved.offsetYmm;

    // Only what the lists still offer: a face no longer installed keeps the
    // desktop's face.
    if (!saved.fontFace.isEmpty()) selectText(*this, ctl::kFontFace, saved.fontFace);
    selectText(*this, ctl::kFontSize, intToDecimal(saved.fontSize));
    selectText(*this, ctl::kDirection, saved.textDirection == 1 ? kDirectionTurned : kDirectionUpright);
    // Typed numbers beyond the lists' entries come back as typed.
    setListText(ctl::kRangeFrom, intToDecimal(saved.firstNumber));
    setListText(ctl::kRangeTo, intToDecimal(saved.lastNumber));
    setChecked(saved.labelsPerSheet == 2 ? ctl::kTwoPerSheet : ctl::kOnePerSheet, true);

    // The number in its restored face, size, colour and direction, where it
    // was left.
    m_numberText = FirstNumberText();
    if (NumberElement* n = Number()) {
        n->textDirection = controlText(ctl::kDirection) == kDirectionTurned ? 1 : 0;
        n->fontColor = saved.fontColor;
        n->fontFace = controlText(ctl::kFontFace);
        n->size = decimalToInt(controlText(ctl::kFontSize));
        MeasureNumberText(n->fontFace, m_numberText, n->size);
        PlaceNumber(saved.numberLeft, saved.numberTop);
    }
    m_lastImportFolder = saved.importFolder;
    m_lastPdfFolder = saved.pdfFolder;

    // The last design, as after its import, while the cache still holds it.
    const PageCacheFolder cache = pageCacheFolder();
    if (cache.ok() && m_image.load(cache.filePath())) {
        ImportRequest.pagePicturePath = cache.filePath();
        m_mark.designRect = readDesignRect(cache.filePath());
    }
}

bool CLarkspanDlg::SaveSettings() {
    SavedSettings s;
    s.format = m_mark.numberFormat;
    s.offsetXmm = m_mark.offsetXmm;
    s.offsetYmm = m_mark.offsetYmm;
    s.remember = m_rememberSettings;
    s.fontFace = controlText(ctl::kFontFace);
    s.fontSize = decimalToInt(controlText(ctl::kFontSize));
    // The number's look and place; a mark without one keeps the defaults.
    if (const NumberElement* n = Number()) {
        s.fontColor = n->fontColor;
        s.textDirection = n->textDirection;
        const lk::Rect r = NumberRect();
        s.numberLeft = r.left;
        s.numberTop = r.top;
    }
    s.firstNumber = decimalToInt(controlText(ctl::kRangeFrom));
    s.lastNumber = decimalToInt(controlText(ctl::kRangeTo));
    s.labelsPerSheet = isChecked(ctl::kTwoPerSheet) ? 2 : 1;
    s.importFolder = m_lastImportFolder;
    s.pdfFolder = m_lastPdfFolder;
    if (writeSavedSettings(s)) return true;
    lk::showMessage(this, unwritableSettingsMessage());
    return false;
}
