// Qt's own dialogs behind the user-dialogs interface: the default of every
// program that opens windows. Setting the main window makes them the default.

#include "user_dialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "dialog_window.h"
#include "print_dialog_paper.h"
#include "window_handle.h"

namespace lk {

namespace {

// Turns "label|pat1;pat2||" into Qt's "label (pat1 pat2)".
QString qtFilter(const QString& filter) {
    QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) patterns << p.trimmed();
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

class QtDialogs final : public UserDialogs {
public:
    MessageAnswer messageBox(QWidget* owner, const QString& text, const QString& caption,
                             MessageButtons buttons) override {
        if (buttons == MessageButtons::SaveDiscardCancel) return saveQuestion(owner, text, caption);
        QMessageBox box(QMessageBox::NoIcon, caption, text,
                        buttons == MessageButtons::YesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                        owner);
        const int r = box.exec();
        if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
        return r == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }

    // 保存 / 不保存 / 取消, worded in the program's own language whatever
    // Qt's translations say; Escape and the close button answer 取消.
    static MessageAnswer saveQuestion(QWidget* owner, const QString& text, const QString& caption) {
        QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, owner);
        QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save) return MessageAnswer::Save;
        if (box.clickedButton() == discard) return MessageAnswer::Discard;
        return MessageAnswer::Cancel;
    }

    std::optional<QColor> chooseColor(QWidget* owner, QColor initial) override {
        QColorDialog dlg(initial, owner);
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return dlg.selectedColor();
    }

    std::optional<QString> openFile(QWidget* owner, const QString& filter, const QString& startFolder) override {
        const std::unique_ptr<QFileDialog> dlg = makeOpenFileDialog(owner, filter, startFolder);
        if (dlg->exec() != QDialog::Accepted) return std::nullopt;
        const QStringList files = dlg->selectedFiles();
        if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
        return files.first();
    }

    std::optional<QString> saveFile(QWidget* owner, const QString& filter, const QString& suggested) override {
        QFileDialog dlg(owner, QString(), suggested, qtFilter(filter));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setOption(QFileDialog::HideNameFilterDetails, true);
        // A name typed without its ending gets the filter's first.
        const QStringList parts = filter.split(QLatin1Char('|'));
        if (parts.size() > 1 && parts[1].startsWith(QLatin1String("*.")))
            dlg.setDefaultSuffix(parts[1].mid(2).section(QLatin1Char(';'), 0, 0));
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList files = dlg.selectedFiles();
        if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
        return files.first();
    }

    bool choosePrinter(QWidget* owner, QPrinter& printer, const QString& pdfFile) override {
        QPrintDialog dlg(&printer, owner);
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
        dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
        // Qt's dialog proposes the current folder and the job's name for its
        // "print to file" entry. Giving the printer an output file instead
        // would make that entry the dialog's choice (Return would then write
        // a file rather than print), so the proposal goes into the entry's
        // file field, which the dialog fills once, when it is made.
        if (!pdfFile.isEmpty()) {
            if (auto* field = dlg.findChild<QLineEdit*>(QStringLiteral("filename")))
                field->setText(QDir::toNativeSeparators(pdfFile));
        }
        // The paper set on the printer is the job's: the dialog's page
        // settings open on it and it stays unless the person changes it there.
        PrintDialogPaper paper(printer);
        // A PDF file that exists already is replaced only once the person has
        // said so: Qt's dialog asks before it closes on its file entry.
        if (dlg.exec() != QDialog::Accepted) return false;
        paper.apply();
        return true;
    }

    std::optional<int> chooseItem(QWidget* owner, const QString& question, const QStringList& items) override {
        if (items.isEmpty()) return std::nullopt;
        QInputDialog dlg(owner);
        dlg.setWindowTitle(applicationName());
        dlg.setLabelText(question);
        dlg.setComboBoxItems(items);
        dlg.setComboBoxEditable(false);
        dlg.setOkButtonText(QStringLiteral("确定"));
        dlg.setCancelButtonText(QStringLiteral("取消"));
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        const qsizetype index = items.indexOf(dlg.textValue());
        if (index < 0) return std::nullopt;
        return static_cast<int>(index);
    }
};

QtDialogs g_qtDialogs;

QWidget* mainWindowWidget() {
    QWidget* owner = nullptr;
    if (WindowRef w = mainWindow()) w->runOnWindowThread([&](DialogWindow& d) { owner = &d; });
    return owner;
}

}  // namespace

std::unique_ptr<QFileDialog> makeOpenFileDialog(QWidget* owner, const QString& filter, const QString& startFolder) {
    auto dlg = std::make_unique<QFileDialog>(owner, QString(), startFolder, qtFilter(filter));
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setOption(QFileDialog::HideNameFilterDetails, true);
    return dlg;
}

void useQtDialogs() {
    setDefaultUserDialogs(&g_qtDialogs);
    setMainWindowLookup(mainWindowWidget);
}

}  // namespace lk
