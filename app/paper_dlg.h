#pragma once
// "标签纸张": the paper a mark prints on, which is also a blank label's
// shape: A4, A5, A6, 100 × 150 mm, 4 × 6 in, 100 × 100 mm, or a width and
// height of the user's own in millimetres. For a mark with a design the
// first entry leaves the paper to the print dialog. For a new mark the
// shipped templates follow the papers ("模板：侧唛"). The caller runs the
// dialog modally and takes m_paper, or m_template, after OK.

#include "dialog_window.h"
#include "label_paper.h"
#include "mark_templates.h"
#include "message_map.h"

#include <optional>
#include <vector>

// Control ids of the dialog.
namespace paper {
constexpr int kList = 1400;
constexpr int kWidth = 1401;
constexpr int kHeight = 1402;
}  // namespace paper

class CPaperDlg : public lk::DialogWindow {
    Q_OBJECT
public:
    // `shown`: the paper selected when the dialog opens (none: the first
    // entry when `allowNone`, else A4); `allowNone` offers no paper at all.
    CPaperDlg(QWidget* owner, std::optional<LabelPaper> shown, bool allowNone,
              std::vector<MarkTemplate> templates = {});

    void OnSelchangeList();
    // OK: the paper chosen, or a custom size the papers refuse said and the
    // dialog kept open.
    void OnOK();

    std::optional<LabelPaper> m_paper;
    // The template chosen instead of a paper; empty when a paper was.
    QString m_template;

protected:
    bool onInitDialog() override;
    bool routeMessage(lk::WindowMessage& m) override;

private:
    // The list's entries: a paper each, nothing for "none", and the custom
    // size last.
    struct Entry {
        QString name;
        std::optional<LabelPaper> paper;
        bool custom = false;
        QString templatePath;
    };
    std::vector<Entry> entries_;
    std::vector<MarkTemplate> templates_;
    bool allowNone_ = false;
};

// How the window names a paper: "A4（210 × 297 mm）", "100 × 150 mm".
QString paperName(const LabelPaper& paper);
