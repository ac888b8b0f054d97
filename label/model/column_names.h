#pragma once
// Packing-list column names as clerks spell them. Lists name the same
// column many ways ("PO NO.", "P/O #", "订单号"; "G.W.(KGS)", "毛重"); a
// mark's text names it once, by a usual name ({PO}, {G.W.}), and finds the
// list's own column by what it means.

#include <QString>
#include <QStringList>

namespace lk {

// A column's name as names are compared: without case, spaces, dots,
// slashes and brackets (ASCII and full-width ones, folded by NFKC, which
// also turns "№" into "No"; "。" is the ideographic full stop), "#" read as
// "NO", and without a final S. "C/NOS." is "CNO", "CTN#" is "CTNNO",
// "CARTON NO(S)." is "CARTONNO". Empty for a cell too long to be a name.
QString squeezedColumnName(const QString& cell);

// The column of `columns` that `field` names: the column of exactly that
// name, else the first whose name means the same by the usual names of an
// export packing list, compared squeezed and without a unit after them
// ("(KG)", "(CM)", "(PCS)", "CBM"):
//   PO, PO NO., ORDER, ORDER NO., 订单号
//   STYLE, STYLE NO., 款号
//   COLOR, COLOUR, 颜色
//   QTY, QUANTITY, PCS, 数量, 件数
//   G.W., GROSS WEIGHT, 毛重
//   N.W., NET WEIGHT, 净重
//   MEAS., MEASUREMENT, DIMENSION, 尺寸, 外箱尺寸
//   CONSIGNEE, DESTINATION, 收货人, 目的地, 目的港
//   BATCH/LOT, BATCH, LOT, 批号
// -1 when there is none.
qsizetype usualColumn(const QString& field, const QStringList& columns);

}  // namespace lk
