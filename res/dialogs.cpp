#include "dialogs.h"

using namespace lk;

namespace res {
namespace {

// Main window, in tab order. Positions are x, y, width, height in dialog units.
constexpr ControlTemplate kMainControls[] = {
    {1, ControlKind::DefaultPushButton, "确定", 290, 389, 50, 14, kHidden | kTabStop},
    {2, ControlKind::PushButton, "取消", 342, 389, 50, 14, kHidden | kTabStop},
    {1000, ControlKind::PushButton, "导入文件", 313, 15, 50, 23, kTabStop},
    // Above 导入文件, in the strip the seed's controls leave free.
    {1032, ControlKind::PushButton, "新建空白唛头…", 303, 1, 70, 13, kTabStop},
    {1001, ControlKind::PushButton, "字体颜色选取", 330, 63, 50, 14, kTabStop},
    {1002, ControlKind::PushButton, "预览", 45, 387, 50, 14, kTabStop},
    {1003, ControlKind::PushButton, "下一页", 110, 387, 50, 14, kTabStop},
    {1004, ControlKind::DropDownList, "", 332, 83, 48, 30, kTabStop | kSorted | kVScroll},
    {1005, ControlKind::DropDownList, "", 332, 101, 48, 30, kTabStop | kVScroll},
    {1006, ControlKind::DropDownList, "", 305, 175, 28, 13, kTabStop | kVScroll | kTypedNumber, {1, 999999}},
    {1014, ControlKind::DropDownList, "", 359, 175, 28, 30, kTabStop | kVScroll | kTypedNumber, {1, 999999}},
    {1027, ControlKind::PushButton, "更多设置", 345, 203, 50, 14, kTabStop},
    {1028, ControlKind::PushButton, "标签内容", 290, 203, 50, 14, kTabStop},
    {1015, ControlKind::PushButton, "上一页", 175, 387, 50, 14, kTabStop},
    {-1, ControlKind::Label, "打印范围：", 290, 155, 35, 8, kGroup},
    {-1, ControlKind::Label, "——", 340, 176, 14, 8, kGroup},
    {1016, ControlKind::AutoRadioButton, "每版打印一页", 288, 235, 51, 10, kNone},
    {1017, ControlKind::AutoRadioButton, "每版打印两页", 288, 252, 51, 10, kNone},
    {-1, ControlKind::GroupBox, "设置", 279, 49, 125, 144, kNone},
    {1018, ControlKind::PushButton, "打印", 345, 238, 50, 25, kTabStop},
    // Below 打印, between the groups "打印" and "关于我们".
    {1030, ControlKind::PushButton, "整页预览", 345, 271, 50, 14, kTabStop},
    // Beside 整页预览: what was printed, to reprint or export.
    {1035, ControlKind::PushButton, "打印记录", 290, 271, 50, 14, kTabStop},
    {1020, ControlKind::DropDownList, "", 332, 119, 48, 30, kTabStop | kSorted | kVScroll},
    {-1, ControlKind::Label, "字体选取：", 290, 84, 35, 8, kGroup},
    {-1, ControlKind::Label, "字体大小：", 290, 103, 35, 8, kGroup},
    {-1, ControlKind::Label, "文字方向：", 290, 122, 35, 8, kGroup},
    {-1, ControlKind::GroupBox, "打印", 279, 226, 125, 43, kNone},
    {1023, ControlKind::PushButton, "关于我们", 345, 316, 50, 14, kTabStop},
    {-1, ControlKind::GroupBox, "关于我们", 280, 286, 124, 66, kNone},
    {1024, ControlKind::PushButton, "访问官网", 345, 300, 50, 14, kTabStop},
    {-1, ControlKind::Label, "Word版本：", 290, 139, 39, 8, kGroup},
    {1026, ControlKind::DropDownList, "", 332, 137, 48, 30, kTabStop | kVScroll},
    {1029, ControlKind::Label, "", 45, 402, 200, 8, kHidden},
    // Beside 上一页, in preview mode only: the carton to show.
    {1034, ControlKind::LineEdit, "", 232, 387, 40, 14, kHidden | kTabStop, {0, 7}},
    // Below the preview's buttons, where preview mode shows its counter (1029)
    // instead, and clear of the print's progress on the right: what 打印
    // will print.
    {1033, ControlKind::Label, "", 45, 402, 260, 8, kNone},
    {1031, ControlKind::PushButton, "取消", 360, 392, 44, 14, kHidden | kTabStop},
};

constexpr DialogTemplate kMain{
    kMainDialog, "Larkspan", 411, 410, "MS Shell Dlg", 9,
    kMinimizeBox | kSystemMenu | kTaskbarButton, kMainControls,
};

constexpr ControlTemplate kAboutControls[] = {
    {1, ControlKind::DefaultPushButton, "关闭", 138, 15, 50, 14, kHidden | kTabStop | kGroup},
    {1000, ControlKind::PushButton, "访问官网", 127, 94, 54, 14, kTabStop},
    {1001, ControlKind::PushButton, "访问官方淘宝店", 68, 94, 54, 14, kTabStop},
};

constexpr DialogTemplate kAbout{
    kAboutDialog, "关于 Larkspan", 195, 116, "MS Shell Dlg", 9, kSystemMenu, kAboutControls,
};

// "更多设置": the carton number's format, the print calibration and the
// remembering of the settings in the left column, and below them the
// printer's language and resolution; the label stock, the reprint list and
// the first sheet's first label in the right column. The stock and the
// printer are reached with the mouse (Tab keeps to the first fields and the
// buttons). Each label stands before the field it names.
constexpr ControlTemplate kMoreSettingsControls[] = {
    {-1, ControlKind::Label, "前缀：", 10, 12, 82, 8, kNone},
    {1100, ControlKind::LineEdit, "", 95, 10, 70, 12, kTabStop, {0, 16}},
    {-1, ControlKind::Label, "最少位数：", 10, 30, 82, 8, kNone},
    {1101, ControlKind::SpinBox, "", 95, 28, 40, 12, kTabStop, {1, 6}},
    {-1, ControlKind::Label, "后缀：", 10, 48, 82, 8, kNone},
    {1102, ControlKind::LineEdit, "", 95, 46, 70, 12, kTabStop, {0, 16}},
    {1103, ControlKind::AutoCheckBox, "加上总箱数（如 1/250）", 10, 64, 150, 10, kTabStop},
    {-1, ControlKind::Label, "总箱数（0 为结束箱号）：", 10, 82, 82, 8, kNone},
    {1104, ControlKind::SpinBox, "", 95, 80, 50, 12, kTabStop, {0, 99999}},
    {-1, ControlKind::Label, "水平偏移（毫米）：", 10, 100, 82, 8, kNone},
    {1105, ControlKind::DoubleSpinBox, "", 95, 98, 50, 12, kTabStop, {-20, 20, 0.1, 1}},
    {-1, ControlKind::Label, "垂直偏移（毫米）：", 10, 118, 82, 8, kNone},
    {1106, ControlKind::DoubleSpinBox, "", 95, 116, 50, 12, kTabStop, {-20, 20, 0.1, 1}},
    {1107, ControlKind::AutoCheckBox, "记住设置，下次启动时恢复", 10, 134, 150, 10, kTabStop},
    {-1, ControlKind::Label, "每版标签数：", 180, 12, 60, 8, kNone},
    {1108, ControlKind::DropDownList, "", 245, 10, 80, 60, kVScroll},
    {1109, ControlKind::AutoCheckBox, "打印裁切线", 180, 30, 150, 10, kNone},
    {1110, ControlKind::AutoCheckBox, "保持设计比例", 180, 46, 150, 10, kNone},
    {1111, ControlKind::AutoCheckBox, "按设计本身大小打印", 180, 62, 150, 10, kNone},
    {-1, ControlKind::Label, "补打箱号（如 17, 45, 102-105）：", 180, 82, 150, 8, kNone},
    {1112, ControlKind::LineEdit, "", 180, 94, 145, 12, kNone, {0, 4000}},
    {-1, ControlKind::Label, "从第", 180, 118, 16, 8, kNone},
    {1113, ControlKind::SpinBox, "", 198, 116, 30, 12, kNone, {1, 8}},
    {-1, ControlKind::Label, "个标签开始", 231, 118, 60, 8, kNone},
    {1, ControlKind::DefaultPushButton, "确定", 220, 152, 50, 14, kTabStop},
    {2, ControlKind::PushButton, "取消", 275, 152, 50, 14, kTabStop},
    {-1, ControlKind::Label, "打印机语言：", 10, 154, 82, 8, kNone},
    {1114, ControlKind::DropDownList, "", 95, 152, 85, 40, kVScroll},
    {-1, ControlKind::Label, "打印机分辨率：", 10, 172, 82, 8, kNone},
    {1115, ControlKind::DropDownList, "", 95, 170, 85, 60, kVScroll},
    {1118, ControlKind::AutoCheckBox, "TSPL：相同部分存入打印机内存", 190, 172, 140, 10, kNone},
    // Below the rest: the station's shared ledger, and what overrides it.
    {-1, ControlKind::Label, "共享账本（几台电脑共用，如 postgresql://用户@主机:端口/数据库；空为本机账本）：", 10, 192, 315, 8, kNone},
    {1116, ControlKind::LineEdit, "", 10, 203, 315, 12, kNone, {0, 2000}},
    {1117, ControlKind::Label, "", 10, 218, 315, 8, kNone},
};

constexpr DialogTemplate kMoreSettings{
    kMoreSettingsDialog, "更多设置", 335, 232, "MS Shell Dlg", 9, kSystemMenu, kMoreSettingsControls,
};

// "标签内容": the label's elements in drawing order and the buttons that add,
// order and delete them, the selected element's line width and fill and
// its text's template, the packing list, the paper, and the mark files.
constexpr ControlTemplate kLabelContentControls[] = {
    {-1, ControlKind::Label, "标签上的内容（在预览中点选、拖动，拖动四角改变大小）：", 10, 8, 240, 8, kNone},
    {1200, ControlKind::ListBox, "", 10, 20, 170, 103, kTabStop},
    {1201, ControlKind::PushButton, "添加文字", 188, 20, 60, 14, kTabStop},
    {1209, ControlKind::PushButton, "添加条码", 188, 37, 60, 14, kTabStop},
    {1211, ControlKind::PushButton, "添加箱号", 188, 54, 60, 14, kTabStop},
    {1216, ControlKind::PushButton, "添加图片…", 188, 71, 60, 14, kTabStop},
    {1212, ControlKind::PushButton, "添加直线", 252, 20, 60, 14, kTabStop},
    {1213, ControlKind::PushButton, "添加方框", 252, 37, 60, 14, kTabStop},
    {1214, ControlKind::PushButton, "添加菱形", 252, 54, 60, 14, kTabStop},
    {1215, ControlKind::PushButton, "添加椭圆", 252, 71, 60, 14, kTabStop},
    {1210, ControlKind::PushButton, "编辑条码", 188, 92, 60, 14, kTabStop},
    {1202, ControlKind::PushButton, "删除", 252, 92, 60, 14, kTabStop},
    {1217, ControlKind::PushButton, "上移一层", 188, 109, 60, 14, kTabStop},
    {1218, ControlKind::PushButton, "下移一层", 252, 109, 60, 14, kTabStop},
    {-1, ControlKind::Label, "线宽（毫米）：", 10, 132, 55, 8, kNone},
    {1219, ControlKind::DoubleSpinBox, "", 68, 130, 40, 12, kTabStop, {0.1, 5, 0.1, 1}},
    {1220, ControlKind::AutoCheckBox, "填充", 118, 131, 36, 10, kTabStop},
    {1221, ControlKind::PushButton, "填充颜色…", 158, 129, 56, 14, kTabStop},
    {-1, ControlKind::Label, "文字内容（可多行；字段：{箱号} {n} {N} 及装箱单的列名）：", 10, 150, 300, 8, kNone},
    {1203, ControlKind::MultiLineEdit, "", 10, 161, 302, 40, kTabStop},
    // Under the text: each of its fields the packing list has no column for.
    {1225, ControlKind::Label, "", 10, 204, 302, 18, kNone},
    {-1, ControlKind::GroupBox, "装箱单", 6, 229, 310, 50, kNone},
    {1204, ControlKind::Label, "未选择装箱单", 12, 242, 298, 16, kNone},
    {1205, ControlKind::PushButton, "选择装箱单…", 12, 260, 60, 14, kTabStop},
    {1206, ControlKind::PushButton, "清除装箱单", 78, 260, 60, 14, kTabStop},
    {-1, ControlKind::Label, "标签纸张：", 10, 288, 40, 8, kNone},
    {1222, ControlKind::Label, "", 52, 288, 120, 8, kNone},
    {1223, ControlKind::PushButton, "纸张…", 178, 285, 50, 14, kTabStop},
    {1224, ControlKind::PushButton, "新建空白唛头…", 234, 285, 78, 14, kTabStop},
    {1207, ControlKind::PushButton, "打开唛头…", 10, 308, 60, 14, kTabStop},
    {1208, ControlKind::PushButton, "保存唛头…", 76, 308, 60, 14, kTabStop},
    // Right of the rest: the packing list's columns; a click puts "{列名}"
    // into the text (or starts a text of it).
    {-1, ControlKind::Label, "装箱单的列（点击插入）：", 322, 8, 102, 8, kNone},
    {1226, ControlKind::ListBox, "", 322, 20, 102, 259, kTabStop | kVScroll},
    {1227, ControlKind::Label, "选择装箱单后，这里列出它的各列", 324, 22, 98, 18, kNone},
    // Under the columns: the order a ledger SSCC belongs to.
    {-1, ControlKind::Label, "订单号：", 322, 288, 30, 8, kNone},
    {1228, ControlKind::LineEdit, "", 354, 286, 70, 12, kTabStop, {0, 200}},
    {2, ControlKind::PushButton, "关闭", 374, 308, 50, 14, kTabStop},
};

constexpr DialogTemplate kLabelContent{
    kLabelContentDialog, "标签内容", 432, 330, "MS Shell Dlg", 9, kSystemMenu, kLabelContentControls,
};

// "打印记录": the journal's runs newest first; the chosen run's cartons
// reprinted (with new SSCCs when asked) or its rows exported as CSV.
constexpr ControlTemplate kPrintLogControls[] = {
    {-1, ControlKind::Label, "打印记录（最新的在上）：时间 ｜ 唛头 ｜ 订单 ｜ 箱号 ｜ 打印到 ｜ 状态", 10, 8, 400, 8, kNone},
    {1500, ControlKind::ListBox, "", 10, 20, 400, 140, kTabStop | kVScroll},
    {1501, ControlKind::Label, "", 10, 164, 400, 16, kNone},
    {-1, ControlKind::Label, "补打箱号（如 17, 45, 102-105）：", 10, 188, 118, 8, kNone},
    {1502, ControlKind::LineEdit, "", 130, 186, 150, 12, kTabStop, {0, 4000}},
    {1503, ControlKind::AutoCheckBox, "重新分配 SSCC", 290, 187, 80, 10, kTabStop},
    {1504, ControlKind::PushButton, "补打", 10, 206, 50, 14, kTabStop},
    {1505, ControlKind::PushButton, "导出…", 66, 206, 50, 14, kTabStop},
    {1506, ControlKind::PushButton, "刷新", 122, 206, 50, 14, kTabStop},
    {2, ControlKind::PushButton, "关闭", 360, 206, 50, 14, kTabStop},
};

constexpr DialogTemplate kPrintLog{
    kPrintLogDialog, "打印记录", 420, 228, "MS Shell Dlg", 9, kSystemMenu, kPrintLogControls,
};

// "标签纸张": the paper a mark prints on (and a blank label's shape): the
// common label stocks, or a custom width and height in millimetres; for a
// new mark, the shipped templates after them.
constexpr ControlTemplate kPaperControls[] = {
    {-1, ControlKind::Label, "标签纸张：", 10, 8, 150, 8, kNone},
    {1400, ControlKind::ListBox, "", 10, 20, 170, 130, kTabStop | kVScroll},
    {-1, ControlKind::Label, "宽（毫米）：", 10, 160, 50, 8, kNone},
    {1401, ControlKind::DoubleSpinBox, "", 62, 158, 50, 12, kTabStop, {20, 1000, 1, 1}},
    {-1, ControlKind::Label, "高（毫米）：", 10, 178, 50, 8, kNone},
    {1402, ControlKind::DoubleSpinBox, "", 62, 176, 50, 12, kTabStop, {20, 1000, 1, 1}},
    {1, ControlKind::DefaultPushButton, "确定", 74, 198, 50, 14, kTabStop},
    {2, ControlKind::PushButton, "取消", 130, 198, 50, 14, kTabStop},
};

constexpr DialogTemplate kPaper{
    kPaperDialog, "标签纸张", 190, 220, "MS Shell Dlg", 9, kSystemMenu, kPaperControls,
};

// "条码": a barcode element's kind, data template, SSCC, box and text. Each
// label stands before the field it names.
constexpr ControlTemplate kBarcodeControls[] = {
    {-1, ControlKind::Label, "条码类型：", 10, 12, 95, 8, kNone},
    {1300, ControlKind::DropDownList, "", 110, 10, 90, 60, kTabStop | kVScroll},
    {-1, ControlKind::Label, "条码内容（字段：{箱号} {n} {N} {SSCC} 及装箱单的列名）：", 10, 30, 210, 8, kNone},
    {1301, ControlKind::LineEdit, "", 10, 41, 210, 12, kTabStop},
    {-1, ControlKind::GroupBox, "SSCC", 6, 60, 218, 46, kNone},
    {-1, ControlKind::Label, "扩展位（0–9）：", 12, 74, 95, 8, kNone},
    {1302, ControlKind::LineEdit, "", 110, 72, 20, 12, kTabStop, {0, 1}},
    {-1, ControlKind::Label, "厂商识别代码（7–10 位）：", 12, 90, 95, 8, kNone},
    {1303, ControlKind::LineEdit, "", 110, 88, 70, 12, kTabStop, {0, 16}},
    {-1, ControlKind::Label, "宽度（预览像素）：", 10, 114, 95, 8, kNone},
    {1304, ControlKind::SpinBox, "", 110, 112, 50, 12, kTabStop, {20, 470}},
    {-1, ControlKind::Label, "高度（预览像素）：", 10, 130, 95, 8, kNone},
    {1305, ControlKind::SpinBox, "", 110, 128, 50, 12, kTabStop, {20, 665}},
    {1306, ControlKind::AutoCheckBox, "条码下方显示文字", 10, 146, 150, 10, kTabStop},
    // Right of the rest: the packing list's columns; a click puts "{列名}"
    // into the data at its cursor.
    {-1, ControlKind::Label, "装箱单的列（点击插入）：", 230, 8, 102, 8, kNone},
    {1307, ControlKind::ListBox, "", 230, 20, 102, 158, kTabStop | kVScroll},
    {1308, ControlKind::Label, "选择装箱单后，这里列出它的各列", 232, 22, 98, 18, kNone},
    {1, ControlKind::DefaultPushButton, "确定", 60, 164, 50, 14, kTabStop},
    {2, ControlKind::PushButton, "取消", 115, 164, 50, 14, kTabStop},
};

constexpr DialogTemplate kBarcode{
    kBarcodeDialog, "条码", 340, 186, "MS Shell Dlg", 9, kSystemMenu, kBarcodeControls,
};

}  // namespace

const DialogTemplate& barcodeDialog() { return kBarcode; }
const DialogTemplate& labelContentDialog() { return kLabelContent; }
const DialogTemplate& paperDialog() { return kPaper; }
const DialogTemplate& printLogDialog() { return kPrintLog; }
const DialogTemplate& mainDialog() { return kMain; }
const DialogTemplate& aboutDialog() { return kAbout; }
const DialogTemplate& moreSettingsDialog() { return kMoreSettings; }
const char* aboutMenuText() { return "关于 Larkspan(&A)..."; }

}  // namespace res
