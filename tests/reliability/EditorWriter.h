#pragma once

#include <QString>

class TForm3;

namespace reliability {

// Fills the editor's fields for an offline "VCA" matrix of that name and size.
void fillEditor(TForm3 &editor, const QString &name, int in, int out);

// The matrix editor over the program folder, offscreen, adding, changing and deleting matrices
// without end through its own buttons, as chosen by the seed. Says "ready" once shown, then for
// each operation
//   "begin add <name> <in> <out>" | "begin modify <old> <new> <in> <out>" | "begin delete <name>"
// before the click and "done" (or "refused <message>") once the click returned. New
// identifiers are "矩阵<n>" with n counting from firstId.
int runEditorWriter(const QString &appDirectory, quint32 seed, int firstId);

} // namespace reliability
