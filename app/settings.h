#pragma once
// The entries of the main window's direction list: an element's direction 0
// and 1.

#include <QString>

inline const QString kDirectionUpright = QStringLiteral("文字竖排");  // 0: upright
inline const QString kDirectionTurned = QStringLiteral("文字横排");   // 1: turned to read downwards
