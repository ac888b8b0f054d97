#pragma once
// Keeps the paper set on a printer through Qt's print dialog.
//
// Qt's dialog (6.4, Unix) builds its page settings from a list of the
// standard sizes: a paper that is none of them (100 x 150 mm) shows as the
// locale's default there, and accepting the dialog writes that default onto
// the printer even when nobody opened the page settings. While one of these
// lives, the dialog's page settings open on the printer's own paper (a
// custom size as an entry of its own, by its name), and apply() puts that
// paper back after the dialog unless the person changed the paper, its size
// or its orientation, in the page settings.

#include <QObject>
#include <QPageLayout>
#include <QPointer>

class QPrinter;
class QWidget;

namespace lk {

class PrintDialogPaper final : public QObject {
public:
    explicit PrintDialogPaper(QPrinter& printer);
    ~PrintDialogPaper() override;
    PrintDialogPaper(const PrintDialogPaper&) = delete;
    PrintDialogPaper& operator=(const PrintDialogPaper&) = delete;

    // After the dialog was accepted: the paper the dialog opened with, unless
    // the person chose another.
    void apply();
    bool changedByUser() const { return changed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPaper(QWidget& pageSettings);

    QPrinter& printer_;
    QPageLayout paper_;
    bool changed_ = false;
};

}  // namespace lk
