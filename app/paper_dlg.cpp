#include "paper_dlg.h"

#include "dialogs.h"
#include "user_dialogs.h"


namespace {
using P = CPaperDlg;
const lk::MessageBinding<P> kPaperMap[] = {
    {lk::msg::kCommand, paper::kList, lk::notify::kSelectionChanged, &P::OnSelchangeList},
    {lk::msg::kCommand, lk::kIdOk, lk::notify::kClicked, &P::OnOK},
};

// The stocks a clerk meets, as the papers name them.
constexpr const char* kStocks[] = {"A4", "A5", "A6", "100x150mm", "4x6in", "100x100mm"};

// Millimetres as a paper's text takes them: up to one decimal.
QString millimetres(double mm) {
    QString text = QString::number(mm, 'f', 1);
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    return text;
}
}  // namespace

QString paperName(const LabelPaper& p) {
    const QString size = millimetres(p.mm.width()) + QStringLiteral(" × ") + millimetres(p.mm.height()) + QStringLiteral(" mm");
    if (p.text.endsWith(QLatin1String("in"))) {
        QString inches = p.text;
        inches.chop(2);
        return inches.replace(QLatin1Char('x'), QStringLiteral(" × ")) + QStringLiteral(" in（") + size + QStringLiteral("）");
    }
    if (!p.text.endsWith(QLatin1String("mm"))) return p.text + QStringLiteral("（") + size + QStringLiteral("）");
    return size;
}

CPaperDlg::CPaperDlg(QWidget* owner, std::optional<LabelPaper> shown, bool allowNone,
                     std::vector<MarkTemplate> templates)
    : lk::DialogWindow(res::paperDialog(), owner), m_paper(std::move(shown)), templates_(std::move(templates)),
      allowNone_(allowNone) {}

bool CPaperDlg::routeMessage(lk::WindowMessage& m) { return lk::routeMessage<P>(*this, kPaperMap, m); }

bool CPaperDlg::onInitDialog() {
    if (allowNone_) entries_.push_back({QStringLiteral("不指定（在打印对话框中选择）"), std::nullopt, false, {}});
    for (const char* stock : kStocks) {
        const std::optional<LabelPaper> p = paperFromText(QString::fromLatin1(stock));
        entries_.push_back({paperName(*p), p, false, {}});
    }
    entries_.push_back({QStringLiteral("自定义尺寸"), std::nullopt, true, {}});
    for (const MarkTemplate& t : templates_) entries_.push_back({QStringLiteral("模板：") + t.title, std::nullopt, false, t.path});
    // The first entry: no paper, or A4.
    int selected = 0;
    if (!m_paper && !allowNone_) m_paper = paperFromText(QStringLiteral("A4"));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        addListEntry(paper::kList, entries_[i].name);
        if (m_paper && entries_[i].paper && *entries_[i].paper == *m_paper) selected = static_cast<int>(i);
    }
    // A paper that is none of the stocks is a custom size.
    if (m_paper && !(entries_[static_cast<std::size_t>(selected)].paper == m_paper))
        selected = static_cast<int>(entries_.size() - templates_.size()) - 1;
    const QSizeF mm = m_paper ? m_paper->mm : QSizeF(100, 150);
    setControlValue(paper::kWidth, mm.width());
    setControlValue(paper::kHeight, mm.height());
    setListSelection(paper::kList, selected);
    OnSelchangeList();
    control(paper::kList)->setFocus();
    return true;
}

void CPaperDlg::OnSelchangeList() {
    const int i = listSelection(paper::kList);
    const bool custom = i >= 0 && entries_[static_cast<std::size_t>(i)].custom;
    enableControl(paper::kWidth, custom);
    enableControl(paper::kHeight, custom);
    if (i >= 0 && entries_[static_cast<std::size_t>(i)].paper) {
        setControlValue(paper::kWidth, entries_[static_cast<std::size_t>(i)].paper->mm.width());
        setControlValue(paper::kHeight, entries_[static_cast<std::size_t>(i)].paper->mm.height());
    }
}

void CPaperDlg::OnOK() {
    const int i = listSelection(paper::kList);
    if (i < 0) return;
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    if (e.custom) {
        const QString text = millimetres(controlValue(paper::kWidth)) + QLatin1Char('x') +
                             millimetres(controlValue(paper::kHeight)) + QStringLiteral("mm");
        const std::optional<LabelPaper> p = paperFromText(text);
        if (!p) {
            lk::showMessage(this, QStringLiteral("纸张尺寸无效：") + paperTextRule());
            return;
        }
        m_paper = p;
    } else if (!e.templatePath.isEmpty()) {
        m_template = e.templatePath;
        m_paper.reset();
    } else {
        m_paper = e.paper;
    }
    endDialog(lk::kIdOk);
}
