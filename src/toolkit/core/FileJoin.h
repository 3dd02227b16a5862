#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace brl {

// Joins text files line by line into one target, older parts first, so that a process cut off
// at any step leaves either the parts with the target as it was, or the joined target: never
// lines lost, never lines twice. An intent file beside the target names each part (size and
// digest) and the digest of the result before anything moves; the target is written under a
// temporary name and takes its name in one step; the parts and then the intent go last.
// FinishFileJoin completes a join that was cut off.
//
// Lines end at CR, LF or the pair; each line of the result ends in CR LF.

// Writes the bytes under a temporary name beside `path` ("<name>.new-" + random letters), makes
// them durable and gives them the name in one rename, replacing the file there. A process cut
// off before that rename leaves the file as it was and, at most, the temporary file, which
// RemoveUnfinishedWrites takes away. Throws Error naming the file.
void WriteFileInPlace(const QString& path, const QByteArray& bytes);

// Removes what writes of `path` that were cut off left beside it ("<name>.new-..."). Call it
// only when no write of that file is under way (after a restart, before the file is used).
void RemoveUnfinishedWrites(const QString& path);

// The lines of the parts, in order, each ended by CR LF.
QByteArray joinedLines(const QList<QByteArray>& parts);

// Joins `parts` (files in the target's folder, by name; the target itself may be one of them,
// usually the first) into `target`. A single part that is not the target simply takes the
// target's name. Throws Error naming the file when one cannot be read, written or moved; what
// is on disk then is the parts as they were, or a state FinishFileJoin completes.
void JoinFiles(const QString& target, const QStringList& parts, const QString& intent);

// Completes the join the intent file describes, if there is one: when the target already holds
// the joined lines, the parts left are removed; otherwise, when every part is still there
// unchanged, the join is done again. Answers false when there was no intent file. Throws Error
// and leaves every file as it is when neither holds (a part gone or changed): nothing is
// removed on a guess.
bool FinishFileJoin(const QString& target, const QString& intent);

} // namespace brl
