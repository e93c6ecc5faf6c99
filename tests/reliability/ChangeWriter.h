#pragma once

#include <QString>

namespace reliability {

// One change of the matrix editor, killed at a chosen moment of its file work. The catalogue
// must hold the matrices "矩阵A" (to change) and "矩阵B"; kind is one of
//   add     a new matrix "矩阵C", 3 inputs and 2 outputs
//   modify  "矩阵A" to 5 inputs and 1 output, name kept
//   rename  "矩阵A" to "矩阵D" with 2 inputs and 2 outputs
//   delete  "矩阵A"
// Says "ready" once the editor is shown and its fields filled, then clicks; the process is
// killed before its write, sync, truncation or deletion number killAt (KillingVfs.h), or,
// with killAt 0 or past the last one, says "done <number of those events>" and ends.
int runChangeWriter(const QString &appDirectory, const QString &kind, int killAt);

} // namespace reliability
