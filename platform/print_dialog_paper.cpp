#include "print_dialog_paper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QPageSize>
#include <QPrinter>
#include <QWidget>

namespace lk {

namespace {

// The print dialog's properties, which hold its page settings (on a tab
// that need not be shown).
bool isProperties(const QObject* o) { return o->isWidgetType() && o->inherits("QPrintPropertiesDialog"); }

template <class T>
T* child(QWidget& parent, const char* name) {
    return parent.findChild<T*>(QLatin1String(name));
}

}  // namespace

PrintDialogPaper::PrintDialogPaper(QPrinter& printer) : printer_(printer), paper_(printer.pageLayout()) {
    // The properties dialog that holds the page settings is made anew each
    // time another printer is chosen in the dialog, and only when needed.
    qApp->installEventFilter(this);
}

PrintDialogPaper::~PrintDialogPaper() { qApp->removeEventFilter(this); }

void PrintDialogPaper::apply() {
    if (changed_ || !paper_.isValid()) return;
    printer_.setPageSize(paper_.pageSize());
    printer_.setPageOrientation(paper_.orientation());
}

bool PrintDialogPaper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && isProperties(watched)) {
        // Qt's page settings, by the name of its own form's class.
        QWidget* page = nullptr;
        for (QWidget* w : watched->findChildren<QWidget*>())
            if (w->inherits("QPageSetupWidget")) page = w;
        if (page && !page->property("larkspanPaperShown").toBool()) {
            page->setProperty("larkspanPaperShown", true);
            showPaper(*page);
        }
    }
    return QObject::eventFilter(watched, event);
}

void PrintDialogPaper::showPaper(QWidget& page) {
    auto* size = child<QComboBox>(page, "pageSizeCombo");
    if (!size || !paper_.isValid()) return;

    // The orientation first: the size's entry is the page upright.
    const bool landscape = paper_.orientation() == QPageLayout::Landscape;
    if (auto* turn = child<QAbstractButton>(page, landscape ? "landscape" : "portrait"); turn && !turn->isChecked())
        turn->click();
    // Qt's entries carry their page size, and its page settings take the
    // page size of the entry chosen; a size that none of them is (Qt lists
    // no custom size for a PDF file) gets an entry of its own, by its name.
    const QVariant paper = QVariant::fromValue(paper_.pageSize());
    int entry = size->findData(paper);
    if (entry < 0) {
        size->addItem(paper_.pageSize().name(), paper);
        entry = size->count() - 1;
    }
    size->setCurrentIndex(entry);

    // From here on, only what the person does counts as a change.
    const auto changed = [this] { changed_ = true; };
    connect(size, qOverload<int>(&QComboBox::activated), this, changed);
    for (const char* name : {"pageWidth", "pageHeight"})
        if (auto* edge = child<QDoubleSpinBox>(page, name)) connect(edge, &QAbstractSpinBox::editingFinished, this, changed);
    for (const char* name : {"portrait", "landscape", "reverseLandscape", "reversePortrait"})
        if (auto* turn = child<QAbstractButton>(page, name)) connect(turn, &QAbstractButton::clicked, this, changed);
}

}  // namespace lk
